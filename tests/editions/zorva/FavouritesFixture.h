#pragma once

#include "editions/zorva/ZorvaMidiFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/Presets.h"

namespace vx_test
{
/** Sixteen favourite slots of the edition's patches ("Fav 0" to "Fav 15"), made the application's
    favourites, with a data folder under the given home for "favourites.xml". The application lets
    go of the list when this goes.
*/
struct Test_Favourites
{
    Test_Favourites (Zorva_Instance& instance, const juce::File& home)
        : z (instance)
    {
        for (int i = 0; i < 16; ++i)
            list.attach_preset (
                std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), i, "Fav " + juce::String (i), false),
                false);
        z.app.favourites = &list;
        z.app.data_folder = home.getChildFile ("data");
        folder_made = z.app.data_folder.createDirectory().wasOk();
    }

    ~Test_Favourites()
    {
        if (z.app.favourites == &list)
            z.app.favourites = nullptr;
    }

    Zorva_Instance& z;
    qdk_midi::Presets list{"Favourites", "Favourite", "Favourites", 16, 1, 1, 0};
    bool folder_made = false;
};
} // namespace vx_test
