#pragma once

#include "editions/zorva/tables/SynthTables.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"
#include "support/TestFixtures.h"

namespace vx_test
{
/** A parameter set holding only the synthesizer rows, registered against the patch image the
    way the edition registers it (part 1, kind 0), with a MIDI engine so that image keys and
    offsets are entered.
*/
struct Synth_Rows_Set
{
    explicit Synth_Rows_Set (bool os2)
        : set ("Test")
    {
        engine.sysex_processor = &sysex;
        engine.parameters = &set;
        set.set_midi_processor (&engine);
        set.add_sysex_template (1, 0, "Patch");
        qdk_vx::Zorva::tables::declare_synth_rows (set, os2);
    }

    /** The row under its derived name; fails the test when absent. */
    qdk_midi::Parameter& get (const juce::String& name)
    {
        auto* p = set.find_param (name);
        EXPECT_NE (p, nullptr) << name;
        static qdk_midi::Parameter missing ("/missing/row");
        return p != nullptr ? *p : missing;
    }

    qdk_midi::Sysex_Processor sysex;
    qdk_midi::MIDIProcessor engine;
    qdk_midi::Parameters set;
};

class SynthRows : public MessageLoop
{
protected:
    Synth_Rows_Set rows{true};
};

/** Patch image size and the row counts of the three tables. */
constexpr int patch_image_length = 2786;
constexpr int first_table_rows = 129;
constexpr int second_table_rows = 222;
constexpr int third_table_rows = 808;
constexpr int synth_rows = first_table_rows + second_table_rows + third_table_rows;
} // namespace vx_test
