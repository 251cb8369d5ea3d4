#pragma once

#include "library/BrowserDB.h"
#include "support/FakeAudioApp.h"

namespace vx_test
{
/** An application object with a data folder, a main bank and a browser database, as the edition's
    bank archive handlers find them.
*/
struct Zorva_Browser_App : FakeAudioApp
{
    juce::File get_data_folder() override { return folder; }
    qdk_app::Presets_Interface* get_presets() override { return presets; }
    qdk_audio_app::BrowserDB* get_browser_db() override { return database; }

    juce::File folder;
    qdk_app::Presets_Interface* presets = nullptr;
    qdk_audio_app::BrowserDB* database = nullptr;
};
} // namespace vx_test
