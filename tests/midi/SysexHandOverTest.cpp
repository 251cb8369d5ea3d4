#include "library/Presets.h"
#include "library/Tuning.h"
#include "midi/Sysex_Processor.h"
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

// Received SysEx goes from the MIDI processor, as it ships, to its SysEx processor's scan.

namespace
{
using Bytes = std::vector<juce::uint8>;

/** The edition's handler in small: records what the scan hands it and has the message shown. */
struct Recording_Sysex : qdk_midi::Sysex_Processor
{
    Handler_Result handle_sysex (int port, const juce::uint8* message, int count, bool from_file) override
    {
        const juce::ScopedLock sl (lock);
        seen.push_back (juce::String (port) + ":" + juce::String::toHexString (message, count) +
                        (from_file ? " file" : ""));
        Handler_Result r;
        r.show = true;
        r.processed = true;
        r.complete = true;
        r.text = "Seen";
        return r;
    }

    std::vector<juce::String> get_seen() const
    {
        const juce::ScopedLock sl (lock);
        return seen;
    }

    juce::CriticalSection lock;
    std::vector<juce::String> seen;
};

class SysexHandOver : public vx_test::MidiIoFixture
{
protected:
    /** The shipped processor on port 0 and on routing port 5, owning the given SysEx processor. */
    qdk_midi::MIDIProcessor& make_with (qdk_midi::Sysex_Processor* sysex)
    {
        auto& e = make_engine<qdk_midi::MIDIProcessor> (true, {}, sysex);
        sysex->load_buffers (*params);
        router = devices.add_pair ("Sysex Router");
        e.get_port (5)->filter = false;
        e.get_port (5)->refresh_devices (true, false);
        EXPECT_TRUE (e.open_ports (5, "Sysex Router", false));
        return e;
    }

    void receive (const juce::String& input, const Bytes& message)
    {
        ASSERT_TRUE (devices.inject (input, juce::MidiMessage (message.data(), (int) message.size())));
        ASSERT_TRUE (devices.wait_until_idle (2000));
    }

    qdk_platform::InMemoryMidiDevices::Pair router;
};
} // namespace

TEST_F (SysexHandOver, TheScanGetsTheBodyWithThePortItCameFrom)
{
    auto* sysex = new Recording_Sysex;
    auto& e = make_with (sysex);
    EXPECT_EQ (sysex->midi_processor, &e);

    const Bytes message{0xF0, 0x00, 0x20, 0x2B, 0x01, 0x02, 0xF7};
    receive (synth.input.identifier, message);
    receive (router.input.identifier, message);

    EXPECT_EQ (sysex->get_seen(), (std::vector<juce::String>{"0:00 20 2b 01 02", "5:00 20 2b 01 02"}));
    EXPECT_EQ (e.get_input_bytes(), message);

    // The scan's own monitor entry: the whole message with the handler's text.
    int shown = 0;
    for (const auto& line : e.get_monitor().get_lines_copy())
        if (line.text == "Seen" && line.incoming && line.bytes == message)
            ++shown;
    EXPECT_EQ (shown, 2);

    // Before the connection nothing but an identity reply is taken.
    e.output_enabled = false;
    receive (synth.input.identifier, message);
    EXPECT_EQ (sysex->get_seen().size(), 2u);
}

/** A whole bulk tuning dump as the instrument sends it, F0 to F7. */
Bytes tuning_dump (juce::uint8 program, const qdk_midi::TuningData::TuningTable& table)
{
    Bytes dump{0xF0, 0x7E, 0x00, 0x08, 0x01, program};
    const auto body = table.make_tuning_dump();
    dump.insert (dump.end(), body.begin(), body.end());
    return dump;
}

TEST_F (SysexHandOver, ATuningDumpIsTakenInByTheProcessorsTuningBank)
{
    auto& e = make_with (new qdk_midi::Sysex_Processor);
    e.set_tuning_bank (qdk_midi::make_tuning_bank (&app.state, &e, 3));
    auto* tuning = dynamic_cast<qdk_midi::Tuning*> (e.get_tuning_bank()->get (2));
    ASSERT_NE (tuning, nullptr);

    qdk_midi::TuningData::TuningTable sent;
    sent.set_name ("Stretch");
    sent.set_entry (60, 61, 100);
    const auto dump = tuning_dump (0x03, sent); // program 3: tuning index 2
    ASSERT_EQ (dump.size(), 408u);
    receive (synth.input.identifier, dump);

    EXPECT_EQ (tuning->table.get_name(), "Stretch");
    EXPECT_EQ (tuning->table.get_entry (60).target, 61);
    EXPECT_EQ (tuning->table.get_entry (60).fine, 100);
    EXPECT_TRUE (tuning->table.changed);

    // The patch takes the name on the message thread, which owns patch names.
    EXPECT_TRUE (runUntil ([&] { return tuning->name == "Stretch"; }));
    EXPECT_EQ (e.get_tuning_bank()->get (1)->name, "Init Table 2");
}

TEST_F (SysexHandOver, DumpsCutShortOrNamingNoTuningChangeNothing)
{
    auto& e = make_with (new qdk_midi::Sysex_Processor);

    qdk_midi::TuningData::TuningTable sent;
    sent.set_name ("Pure");
    sent.set_entry (64, 63, 220);
    const auto dump = tuning_dump (0x01, sent);

    // No bank yet, then the edition's bank: a count of 0 leaves only the temporary tuning, so
    // program 1 names no tuning and program 0 names tuning -1.
    receive (synth.input.identifier, dump);
    e.set_tuning_bank (qdk_midi::make_tuning_bank (&app.state, &e, 0));
    auto* temporary = dynamic_cast<qdk_midi::Tuning*> (e.get_tuning_bank()->get_temp_preset (0));
    ASSERT_NE (temporary, nullptr);

    for (juce::uint8 program : {0x00, 0x01, 0x7F})
    {
        auto m = dump;
        m[5] = program;
        receive (synth.input.identifier, m);
    }
    EXPECT_EQ (temporary->table.to_text (true), ";");

    // With a tuning to take it, a dump cut anywhere before its last note is ignored.
    e.set_tuning_bank (qdk_midi::make_tuning_bank (&app.state, &e, 1));
    auto* first = dynamic_cast<qdk_midi::Tuning*> (e.get_tuning_bank()->get (0));
    ASSERT_NE (first, nullptr);

    for (size_t length : {6, 7, 22, 200, 404, 405})
    {
        Bytes cut (dump.begin(), dump.begin() + (long) length);
        cut.push_back (0xF7);
        receive (synth.input.identifier, cut);
    }
    EXPECT_EQ (first->table.to_text (true), ";");
    EXPECT_FALSE (first->table.changed);

    receive (synth.input.identifier, dump);
    EXPECT_EQ (first->table.to_text (true), "Pure;64:63:220;");
}
