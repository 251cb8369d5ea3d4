#pragma once

#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

#include <functional>

namespace vx_gallery
{
/** The application object a gallery page stands on: the edition's settings object, a one-patch
    bank, the program's look-and-feel and options of its own, and no window.
*/
class Gallery_App : public qdk_audio_app::AudioApp_Base
{
public:
    Gallery_App()
        : AudioApp_Base (nullptr, "2.0.4", new qdk_midi::Presets ("ZorvaPatches", "Patch", "Patches", 1, 1), 0,
                         new qdk_vx::Zorva::AppState (nullptr))
    {
    }

    const qdk_app::MainGUI_Options& get_main_gui_options() override { return options; }
    std::unique_ptr<juce::LookAndFeel> create_look_and_feel (int) override
    {
        return std::make_unique<qdk_gui::VoxarelleLookAndFeel>();
    }
    std::unique_ptr<qdk_midi::Preset> create_preset (int, const juce::String&, bool) override { return nullptr; }
    void create_gui (bool) override {}

    /** The edition's whole parameter set with its MIDI engine; extra_flag, when given, turns on
        feature flags the settings object leaves off.
    */
    qdk_midi::MIDIProcessor* make_parameters (std::function<bool (const juce::String&)> extra_flag = {})
    {
        auto set = std::make_unique<qdk_vx::Zorva::Parameters> (get_app_state());
        if (extra_flag)
        {
            auto flags = set->context.has_feature_flag;
            set->context.has_feature_flag = [flags, extra_flag] (const juce::String& flag)
            { return extra_flag (flag) || (flags && flags (flag)); };
        }

        auto* engine = new qdk_midi::MIDIProcessor (this, nullptr, set.get(), nullptr, 113);
        set->set_midi_processor (engine);
        set->create_parameters();
        set_parameters (std::move (set));
        return engine;
    }

    qdk_app::MainGUI_Options options;
};
} // namespace vx_gallery
