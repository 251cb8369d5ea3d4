#pragma once

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "support/TestFixtures.h"

#include <memory>

namespace vx_test
{
/** The edition's parameter set with a MIDI engine and SysEx processor of its own, built on the
    message thread. `settings` may be replaced before `build` (the edition's object has "os_2.0").
*/
class ZorvaSetFixture : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        edition_settings = std::make_unique<qdk_vx::Zorva::AppState> (nullptr);
    }

    /** A set whose table is declared by create_parameters. */
    qdk_vx::Zorva::Parameters& build (const qdk_app::AppState* settings)
    {
        make_set (settings);
        set->create_parameters();
        // The engine edits the patch's block, as the edition's engine does.
        engine.select_sysex_part (1, 0);
        return *set;
    }

    /** An empty set wired to the engine, with the patch image registered. */
    qdk_vx::Zorva::Parameters& make_set (const qdk_app::AppState* settings)
    {
        set = std::make_unique<qdk_vx::Zorva::Parameters> (settings);
        engine.sysex_processor = &sysex;
        set->set_midi_processor (&engine);
        set->add_sysex_template (1, 0, "Patch");
        set->set_default_block_keys (1, 0);
        return *set;
    }

    qdk_midi::Parameter& param (const juce::String& name)
    {
        auto* p = set->find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return p != nullptr ? *p : fallback;
    }

    std::unique_ptr<qdk_vx::Zorva::AppState> edition_settings;
    qdk_midi::Sysex_Processor sysex;
    qdk_midi::MIDIProcessor engine;
    std::unique_ptr<qdk_vx::Zorva::Parameters> set;
    qdk_midi::Parameter fallback{"/missing/param"};
};
} // namespace vx_test
