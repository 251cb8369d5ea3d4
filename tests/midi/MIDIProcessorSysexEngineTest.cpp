/*
 * Checks that a Sysex_Processor reaches ports, monitor and tunings through the
 * MIDIProcessor_Sysex_Engine that wraps a MIDIProcessor. The test opens a port pair first, joins
 * the two objects with set_engine, and then compares what was sent with the count taken after
 * opening.
 */
#include "library/Tuning.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/Sysex_Processor.h"
#include "support/MidiEngineFixture.h"

#include <gtest/gtest.h>

namespace
{
class MIDIProcessorSysexEngine : public vx_test::MidiEngineFixture
{
};

TEST_F (MIDIProcessorSysexEngine, TheProcessorSendsLogsAndAnswersThroughTheMIDIProcessor)
{
    auto pair = devices.add_pair ("ZORVASYNTH KB");
    auto& midi = make();
    ASSERT_TRUE (midi.open_ports (0, "ZORVASYNTH KB", false));
    ASSERT_TRUE (midi.open_output_by_name (0, "ZORVASYNTH KB", false));
    // Opening the output already sends messages, so the checks below count from here and not from
    // zero.
    const auto already_sent = devices.get_sent (pair.output.identifier).size();

    qdk_midi::MIDIProcessor_Sysex_Engine engine (midi);
    qdk_midi::Sysex_Processor sysex;
    sysex.set_engine (&engine);

    EXPECT_EQ (engine.get_sysex_part(), -1);
    // The engine reads part and kind from the processor at each call, so setting them after
    // construction is enough.
    midi.current_part = 1;
    midi.current_patch_type = 0;
    EXPECT_EQ (engine.get_sysex_part(), 1);
    EXPECT_EQ (engine.get_sysex_kind(), 0);

    // Tunings come from the processor's tuning bank; without one a tuning is not sent.
    sysex.send_tuning (0, -1);
    EXPECT_EQ (devices.get_sent (pair.output.identifier).size(), already_sent);

    midi.set_tuning_bank (qdk_midi::make_tuning_bank (&app.state, &midi, 1));
    ASSERT_NE (engine.get_tuning_table (0), nullptr);
    engine.get_tuning_table (0)->set_name ("Just");
    sysex.send_tuning (0, -1);

    const auto sent = devices.get_sent (pair.output.identifier);
    ASSERT_EQ (sent.size(), already_sent + 1);
    const auto& dump = sent.back();
    ASSERT_TRUE (dump.isSysEx());
    // The size includes F0 and F7; index 5 is the sixth byte, with F0 at index 0.
    EXPECT_EQ (dump.getRawDataSize(), 408);
    EXPECT_EQ (dump.getRawData()[5], 0x01);

    sysex.log ("Sysex line", true);
    EXPECT_TRUE (monitor_has ("Sysex line"));

    engine.set_incoming_change();
    EXPECT_TRUE (midi.values_changed);
    EXPECT_EQ (engine.get_fetch_preset(), nullptr);
    EXPECT_EQ (engine.get_tuning_table (3), nullptr);
}
} // namespace
