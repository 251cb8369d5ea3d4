#pragma once

#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/AppState.h"
#include "library/Presets.h"

namespace vx_test
{
/** The generic application object over the edition's settings object (version 2040, product code
    "VX-513", name "Voxarelle-Zorva") and an empty bank, with nothing else of an edition behind it.
*/
class BareAudioApp : public qdk_audio_app::AudioApp_Base
{
public:
    BareAudioApp()
        : AudioApp_Base (nullptr, "2.0.4", new qdk_midi::Presets ("ZorvaPatches", "Patch", "Patches", 16, 1, 1), 0,
                         new qdk_vx::Zorva::AppState (nullptr))
    {
    }

    std::unique_ptr<juce::LookAndFeel> create_look_and_feel (int) override
    {
        return std::make_unique<juce::LookAndFeel_V4>();
    }
    std::unique_ptr<qdk_midi::Preset> create_preset (int, const juce::String&, bool) override { return nullptr; }
    void create_gui (bool) override {}

    using AudioApp_Base::data_folder_initialised;
    using AudioApp_Base::external_instance;
    using AudioApp_Base::update_checked;
};
} // namespace vx_test
