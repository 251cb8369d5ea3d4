/*
 * Drives a MIDI engine through in-memory devices and checks how arriving messages turn into
 * parameter values, monitor lines, reports and outgoing bytes. A test builds an engine, maps
 * parameters or opens further ports, injects messages through `from_synth` or `from_surface`, then
 * reads the parameters, the monitor or `sent()`. Both helpers wait until the devices are idle, so
 * the checks can follow directly; reports that travel through the message loop need `runUntil` as
 * well. Port 0 is the synthesizer, port 2 the control surface, and ports 3 to 6 do the routing.
 */
#include "midi/Sysex_Processor.h"
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

using vx_test::MidiIoFixture;

namespace
{
// Channels count from 1 here but from 0 in the status byte, so `cc (3, 30, 5)` travels as 0xB2,
// 30, 5.
juce::MidiMessage cc (int channel, int controller, int value)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}
} // namespace

class IncomingMidi : public MidiIoFixture
{
protected:
    void SetUp() override
    {
        MidiIoFixture::SetUp();
        surface = devices.add_pair ("Pivot Deck");
    }

    /** A connected engine with every parameter mapped on port 0, channel 1. */
    vx_test::MidiIoProcessor& make_mapped_engine()
    {
        auto& e = make_engine();
        // `controls` has 16 entries and is indexed by parameter, so there must be no more than 16
        // parameters.
        for (int i = 0; i < params->size(); ++i)
            e.map_control (0, i, &controls[(size_t) i], 1, true);
        return e;
    }

    // Sends the messages in order, then waits up to two seconds for the devices to go idle. A
    // failed ASSERT leaves just this helper; the calling test carries on.
    void inject (const juce::String& input, std::initializer_list<juce::MidiMessage> messages)
    {
        for (const auto& m : messages)
            ASSERT_TRUE (devices.inject (input, m));
        ASSERT_TRUE (devices.wait_until_idle (2000));
    }

    void from_synth (std::initializer_list<juce::MidiMessage> messages) { inject (synth.input.identifier, messages); }
    void from_surface (std::initializer_list<juce::MidiMessage> messages)
    {
        inject (surface.input.identifier, messages);
    }

    // Returns the first monitor line with this beginning, or null. The pointer goes into `lines`,
    // which the next call replaces, so finish with one line before asking for another.
    const qdk_midi::MIDI_Monitor_Line* line_starting (const juce::String& start)
    {
        lines = engine().get_monitor().get_lines_copy();
        for (const auto& l : lines)
            if (l.text.startsWith (start))
                return &l;
        return nullptr;
    }

    qdk_platform::InMemoryMidiDevices::Pair surface;
    std::array<juce::Component, 16> controls;
    std::vector<qdk_midi::MIDI_Monitor_Line> lines;
};

// Controllers 99 and 98 select an NRPN by MSB and LSB, 6 carries the high data byte and 38 the low
// one. `/lfo/rate` is set by controller 6 alone; `/filter/cutoff` needs both data bytes.
TEST_F (IncomingMidi, NrpnSequencesApplySevenAndFourteenBitValues)
{
    make_mapped_engine();

    from_synth ({cc (1, 99, 2), cc (1, 98, 7), cc (1, 6, 3)});
    EXPECT_EQ (param ("/lfo/rate").get_value(), 3);

    from_synth ({cc (1, 99, 1), cc (1, 98, 2), cc (1, 6, 3)});
    EXPECT_NE (param ("/filter/cutoff").get_value(), 384) << "a 14-bit value waits for controller 38";
    // The low half completes 3 * 128 + 4 = 388. The 384 ruled out above would be the high half
    // applied by itself.
    from_synth ({cc (1, 38, 4)});
    EXPECT_EQ (param ("/filter/cutoff").get_value(), 388);

    const auto* line = line_starting ("/filter/cutoff (C) val: 388");
    ASSERT_NE (line, nullptr);
    EXPECT_TRUE (line->incoming);
    EXPECT_EQ (line->label, "NRPN 1-1/2");
    EXPECT_EQ (line->bytes.size(), 12u) << "the whole sequence";
}

// For `/filter/fixed` the data MSB 5 is part of the address, and controller 38 alone carries the
// value. The second sequence has data MSB 6, so its 45 must leave the 44 in place.
TEST_F (IncomingMidi, AFixedSelectorCountsOnlyWithItsOwnDataMsb)
{
    make_mapped_engine();

    from_synth ({cc (1, 99, 1), cc (1, 98, 4), cc (1, 6, 5), cc (1, 38, 44)});
    EXPECT_EQ (param ("/filter/fixed").get_value(), 44);

    from_synth ({cc (1, 99, 1), cc (1, 98, 4), cc (1, 6, 6), cc (1, 38, 45)});
    EXPECT_EQ (param ("/filter/fixed").get_value(), 44);
}

// Controller 6 means data entry only after 99 and 98 have selected an NRPN. This engine has
// received neither, so 50 goes to the parameter mapped to controller 6 itself.
TEST_F (IncomingMidi, DataEntryWithoutAnNrpnIsAPlainController)
{
    make_mapped_engine();
    from_synth ({cc (1, 6, 50)});
    EXPECT_EQ (param ("/amp/pan").get_value(), 50);
}

// Controllers 20 and 52 carry the high and low half of one value. The expected 255 is 127 * 2 + 1:
// the high half gives the upper seven bits, and the top bit of 64 gives the lowest.
TEST_F (IncomingMidi, ControllerPairHalvesMakeOneValue)
{
    make_mapped_engine();
    auto& pair = param ("/osc/pair");

    from_synth ({cc (1, 20, 127)});
    EXPECT_NE (pair.get_value(), 127) << "the high half waits";
    from_synth ({cc (1, 52, 64)});
    EXPECT_EQ (pair.get_value(), 255);
    const auto* line = line_starting ("/osc/pair (C) val: 255");
    ASSERT_NE (line, nullptr);
    EXPECT_EQ (line->bytes.size(), 6u);

    // A second high half with no low half between is applied as it is; the first stays pending.
    from_synth ({cc (1, 20, 100), cc (1, 20, 90)});
    EXPECT_EQ (pair.get_value(), 90);
    EXPECT_EQ (pair.names.pending_pair_value, 100);
}

// Applying an incoming value also records it as the last one for that controller, so `output_cc`
// with the same 77 returns false and sends nothing.
TEST_F (IncomingMidi, AnAppliedValueIsRememberedSoItsEchoIsNotSentBack)
{
    auto& e = make_mapped_engine();
    from_synth ({cc (1, 21, 77)});
    EXPECT_EQ (param ("/amp/level").get_value(), 77);
    EXPECT_TRUE (e.values_changed);

    clear_sent();
    EXPECT_FALSE (e.output_cc (0, 1, index_of ("/amp/level"), 77, false, false));
    EXPECT_TRUE (sent().empty());
}

// The cases fit value * 255 / 127, rounded: 64 gives 128.5 and so 129, 1 gives 2.008 and so 2, and
// both ends are hit exactly.
TEST_F (IncomingMidi, ControlSurfaceValuesAreScaledToTheRange)
{
    auto& e = make_engine();
    ASSERT_TRUE (e.open_ports (2, "Pivot Deck", false));
    ASSERT_TRUE (e.map_control (2, index_of ("/amp/range"), &controls[0], 1, false));

    const std::pair<int, int> cases[] = {{64, 129}, {0, 0}, {127, 255}, {1, 2}};
    for (const auto& [in, out] : cases)
    {
        from_surface ({cc (1, 22, in)});
        EXPECT_EQ (param ("/amp/range").get_value(), out) << in;
    }
}

// Port 2 has no mappings here, so both messages pass on with their channel and order kept: 0xB2 is
// a controller on channel 3, 0x90 a note-on on channel 1.
TEST_F (IncomingMidi, AnUnmappedSurfaceControllerGoesToTheSynthUnchanged)
{
    auto& e = make_engine();
    ASSERT_TRUE (e.open_ports (2, "Pivot Deck", false));

    from_surface ({cc (3, 30, 5), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90)});
    EXPECT_EQ (sent(), bytes ({0xB2, 30, 5, 0x90, 60, 90}));
    EXPECT_TRUE (line_starting (" ()") != nullptr);
}

// Even with `forward_unmapped` set, controller 120 is held back while 40 passes; 120 belongs to
// MIDI's channel mode messages.
TEST_F (IncomingMidi, UnmappedSynthControllersAreForwardedOnlyWhenAsked)
{
    auto& e = make_engine();
    from_synth ({cc (1, 40, 1)});
    EXPECT_TRUE (sent().empty());

    e.forward_unmapped = true;
    from_synth ({cc (1, 40, 2), cc (1, 120, 0)});
    EXPECT_EQ (sent(), bytes ({0xB0, 40, 2}));
}

TEST_F (IncomingMidi, MidiLearnTakesTheNextSurfaceControllerOnce)
{
    auto& e = make_engine();
    ASSERT_TRUE (e.open_ports (2, "Pivot Deck", false));

    std::atomic<int> learned{-1};
    e.get_port (2)->add_learn_callback (
        [&learned] (int port, int index)
        {
            learned = port * 10000000 + index;
            return true;
        });

    from_surface ({cc (2, 7, 1)});
    // The learned index equals the one computed for channel 2, controller 7. The callback is gone
    // after this one use, so the next controller message is handled as a normal value.
    EXPECT_EQ (learned, 2 * 10000000 + e.get_mapping_index (2, 7, -1, -1));
    EXPECT_FALSE (e.get_port (2)->has_learn_callback());
    EXPECT_EQ (e.get_mapping_text (e.get_mapping_index (2, 7, -1, -1), -1), "CC 2-7");

    // Bind the learned index and use it.
    e.get_port (2)->set_mapped_control (e.get_mapping_index (2, 7, -1, -1), &controls[1]);
    e.get_port (2)->set_param_at (e.get_mapping_index (2, 7, -1, -1), &param ("/amp/level"));
    EXPECT_EQ (e.get_port (2)->get_mapped_index (&controls[1]), e.get_mapping_index (2, 7, -1, -1));
    from_surface ({cc (2, 7, 127)});
    EXPECT_EQ (param ("/amp/level").get_value(), 127);
}

// The index is built from channel, controller or NRPN LSB, NRPN MSB and data MSB, with -1 for a
// part that does not apply. Thus (3, 2, 76, 127) reads as channel 3, MSB 76, LSB 2, data MSB 127.
TEST_F (IncomingMidi, MappingTexts)
{
    auto& e = make_engine();
    const std::pair<int, const char*> cases[] = {
        {e.get_mapping_index (2, 7, -1, -1), "CC 2-7"},
        {e.get_mapping_index (16, 127, -1, -1), "CC 16-127"},
        {e.get_mapping_index (1, 2, 1, -1), "NRPN 1-1/2"},
        {e.get_mapping_index (3, 2, 76, 127), "NRPN 3-76/2-127"},
    };
    for (const auto& [index, text] : cases)
        EXPECT_EQ (e.get_mapping_text (index, -1), text);

    EXPECT_EQ (e.get_mapping_index (1, 0, 77, -1), -1) << "MSB above the table";
    // The second argument replaces the channel held in the index and counts from 0, so 4 prints as
    // channel 5; -1 keeps the index's own channel.
    EXPECT_EQ (e.get_mapping_text (e.get_mapping_index (2, 7, -1, -1), 4), "CC 5-7");
}

TEST_F (IncomingMidi, BeforeTheHandshakeOnlyTheReplyIsProcessed)
{
    // The 0xFF and 0xFE in the expected reply match differing bytes: the reply sent below has 0x00
    // and 0x01 there. Neither can be sysex data, whose bytes stay below 0x80.
    auto& e = make_engine (true, bytes ({0x7E, 0xFF, 0x06, 0x02, 0xFE}));
    for (int i = 0; i < params->size(); ++i)
        e.map_control (0, i, &controls[(size_t) i], 1, true);
    ASSERT_FALSE (e.output_enabled);

    from_synth ({cc (1, 21, 99)});
    EXPECT_NE (param ("/amp/level").get_value(), 99);

    from_synth ({juce::MidiMessage (bytes ({0xF0, 0x7E, 0x00, 0x06, 0x02, 0x01, 0xF7}).data(), 7)});
    EXPECT_TRUE (e.output_enabled);

    from_synth ({cc (1, 21, 99)});
    EXPECT_EQ (param ("/amp/level").get_value(), 99);
}

TEST_F (IncomingMidi, RoutingPortsForwardAndEcho)
{
    auto keys = devices.add_pair ("Key Station");
    auto echo = devices.add_pair ("Echo Out");
    auto& e = make_engine();
    for (int port : {3, 4})
    {
        // With the filter off, the forced rescan lists devices whatever their names; the opens
        // below search that list.
        e.get_port (port)->filter = false;
        e.get_port (port)->refresh_devices (true, false);
    }
    ASSERT_TRUE (e.open_ports (4, "Key Station", false));
    ASSERT_TRUE (e.open_output_by_name (3, "Echo Out", false));

    // Port 4 goes to the synthesizer as it is; clock is logged only every 200th time.
    inject (keys.input.identifier, {juce::MidiMessage::noteOn (2, 64, (juce::uint8) 80)});
    EXPECT_EQ (sent(), bytes ({0x91, 64, 80}));
    EXPECT_TRUE (line_starting ("Routing msg from ") != nullptr);

    // Drops the note's own routing line, so that the count below covers the clocks alone.
    e.get_monitor().clear();
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE (devices.inject (keys.input.identifier, juce::MidiMessage::midiClock()));
    ASSERT_TRUE (devices.wait_until_idle (2000));
    EXPECT_EQ (devices.get_sent (synth.output.identifier).size(), 201u);
    int routing_lines = 0;
    for (const auto& l : e.get_monitor().get_lines_copy())
        routing_lines += l.text.startsWith ("Routing msg from ") ? 1 : 0;
    EXPECT_EQ (routing_lines, 1);

    // What the synthesizer sends is echoed on port 3.
    from_synth ({cc (1, 40, 3)});
    EXPECT_EQ (devices.get_sent_bytes (echo.output.identifier), bytes ({0xB0, 40, 3}));
    EXPECT_TRUE (line_starting ("Routing inbound message to Echo Out") != nullptr);

    // Nothing is routed while input is inactive.
    clear_sent();
    e.input_active = false;
    inject (keys.input.identifier, {juce::MidiMessage::noteOn (2, 64, (juce::uint8) 80)});
    EXPECT_TRUE (sent().empty());
}

TEST_F (IncomingMidi, ARoutedMessageNamesTheInputItCameFrom)
{
    const auto keys = devices.add_input ("Key Station In");
    auto& e = make_engine();
    e.get_port (4)->filter = false;
    e.get_port (4)->refresh_devices (true, false);
    ASSERT_TRUE (e.open_ports (4, "Key Station In", false));

    inject (keys.identifier, {juce::MidiMessage::noteOn (2, 64, (juce::uint8) 80)});
    EXPECT_EQ (sent(), bytes ({0x91, 64, 80}));
    EXPECT_TRUE (line_starting ("Routing msg from Key Station In to synth") != nullptr);
}

// The listener gets the program as channel * 1000 + program, here 3017, while the bank selects
// show up just in the monitor. The report comes through the message loop, so `runUntil` has to run
// it.
TEST_F (IncomingMidi, ProgramChangesAndBankSelectsAreReported)
{
    auto& e = make_engine();
    vx_test::ProcessorReports reports;
    e.add_listener (&reports);

    from_synth ({cc (1, 0, 1), cc (1, 32, 2), juce::MidiMessage::programChange (3, 17)});
    EXPECT_TRUE (runUntil ([&] { return !reports.programs.empty(); }, 2000));
    EXPECT_EQ (reports.programs, std::vector<int>{3 * 1000 + 17});
    EXPECT_TRUE (line_starting ("Prog Change Bank MSB 1") != nullptr);
    EXPECT_TRUE (line_starting ("Prog Change Bank LSB 2") != nullptr);
    EXPECT_TRUE (line_starting ("Prog Change 17") != nullptr);
    // `reports` is a local that dies before the engine, so it must be removed first.
    e.remove_listener (&reports);
}

// With pass-through off, the incoming channel is looked up among the port's parts. Channel 5 has
// no part at first and the value is dropped; once part 0 owns it, the value reaches the mapping
// made on channel 1.
TEST_F (IncomingMidi, TheSynthPortTranslatesChannelsThroughItsParts)
{
    auto& e = make_mapped_engine();
    e.get_port (0)->pass_channels_through = false;

    from_synth ({cc (5, 21, 11)});
    EXPECT_NE (param ("/amp/level").get_value(), 11);
    EXPECT_TRUE (line_starting ("MIDI Channcel not configured") != nullptr);

    e.get_port (0)->set_midi_channel (0, 5);
    from_synth ({cc (5, 21, 11)});
    EXPECT_EQ (param ("/amp/level").get_value(), 11);
}

// Without capture a sysex is listed as port and length, here `0:7`, and its bytes are kept whole.
// With `sysex_capture` set, the body goes to the capture without 0xF0 and 0xF7, and the list does
// not grow.
TEST_F (IncomingMidi, SysexAfterTheHandshakeGoesToTheScanOrToTheCapture)
{
    auto& e = make_engine();
    const auto message = bytes ({0xF0, 0x00, 0x20, 0x2B, 0x01, 0x02, 0xF7});

    from_synth ({juce::MidiMessage (message.data(), (int) message.size())});
    EXPECT_EQ (e.get_sysex_seen(), std::vector<juce::String>{"0:7"});
    EXPECT_EQ (e.get_input_bytes(), message);

    e.sysex_capture = true;
    from_synth ({juce::MidiMessage (message.data(), (int) message.size())});
    EXPECT_TRUE (e.capture_event.wait (0));
    EXPECT_EQ (e.get_capture(), bytes ({0x00, 0x20, 0x2B, 0x01, 0x02}));

    // A longer body is cut to the size of the first.
    const auto longer = bytes ({0xF0, 0x09, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0xF7});
    from_synth ({juce::MidiMessage (longer.data(), (int) longer.size())});
    EXPECT_EQ (e.get_capture(), bytes ({0x09, 0x08, 0x07, 0x06, 0x05}));
    EXPECT_EQ (e.get_sysex_seen().size(), 1u);
}

TEST_F (IncomingMidi, InThePluginAHostMappedValueIsQueuedForTheHost)
{
    vx_test::ScopedPluginHost plugin;
    auto& e = make_mapped_engine();
    vx_test::ProcessorReports reports;
    e.add_listener (&reports);
    auto& level = param ("/amp/level");
    level.host_index = 3;

    from_synth ({cc (1, 21, 66)});
    EXPECT_TRUE (level.names.from_midi);
    // The value waits in a queue until the message loop hands it to the host and the listener;
    // afterwards the queue is empty again.
    EXPECT_TRUE (runUntil ([&] { return !e.pushed.empty() && !reports.received.empty(); }, 2000));
    EXPECT_EQ (e.pushed, std::vector<int>{66});
    EXPECT_EQ (reports.received, std::vector<int>{66});
    EXPECT_EQ (e.get_host_update_count(), 0u);
    e.remove_listener (&reports);
}

class PluginOutput : public MidiIoFixture
{
};

// When the host takes the value, the call returns true, the listener is told and
// `performance_change` is cleared, but no bytes leave.
TEST_F (PluginOutput, AValueTheHostTakesComesBackThroughTheHostInsteadOfTheWire)
{
    vx_test::ScopedPluginHost plugin;
    auto& e = make_engine();
    vx_test::ProcessorReports reports;
    e.add_listener (&reports);
    auto& level = param ("/amp/level");
    level.host_index = 3;
    level.names.performance_change = true;

    e.host_takes_values = true;
    EXPECT_TRUE (e.set_param_value (0, 1, level.index, 50, true, false));
    EXPECT_TRUE (sent().empty());
    EXPECT_FALSE (level.names.performance_change);
    EXPECT_EQ (reports.received, std::vector<int>{50});

    // Not taken: set without marking dirty and sent, also when unchanged.
    e.host_takes_values = false;
    level.set_val (50);
    EXPECT_TRUE (e.set_param_value (0, 1, level.index, 50, true, false));
    EXPECT_EQ (sent(), bytes ({0xB0, 0x15, 50}));
    e.remove_listener (&reports);
}

// Port 5 carries sysex from the router to the synthesizer, port 6 carries it back. The bytes on
// the wire stay packed both ways; the monitor line shows them unpacked.
TEST_F (IncomingMidi, SysexRoutingForwardsBothWaysAndShowsPackedDataUnpacked)
{
    auto router = devices.add_pair ("Sysex Router");
    auto& e = make_engine();
    for (int port : {5, 6})
    {
        e.get_port (port)->filter = false;
        e.get_port (port)->refresh_devices (true, false);
    }
    ASSERT_TRUE (e.open_ports (5, "Sysex Router", false));
    ASSERT_TRUE (e.open_output_by_name (6, "Sysex Router", false));
    app.state.set_setting ("enable_midi_routing", 1, false);
    qdk_midi::Sysex_Processor packer;
    packer.eight_bit = true;
    e.sysex_processor = &packer;

    // Six header bytes, then groups whose first byte 0x60 gives the next two bytes their top bit.
    std::vector<juce::uint8> body{1, 2, 3, 4, 5, 6};
    for (int g = 0; g < 4; ++g)
        body.insert (body.end(), {0x60, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
    std::vector<juce::uint8> message{0xF0};
    message.insert (message.end(), body.begin(), body.end());
    message.push_back (0xF7);

    inject (router.input.identifier, {juce::MidiMessage (message.data(), (int) message.size())});
    EXPECT_EQ (sent(), message);
    const auto* unpacked = line_starting ("Forward outgoing sysex (8bit)");
    ASSERT_NE (unpacked, nullptr);
    EXPECT_EQ (unpacked->bytes.size(), 6u + 4u * 7u);
    // 0x60 has two bits set, so 0x11 and 0x22 gain 0x80 and become 0x91 and 0xA2, while the other
    // five bytes stay. Dropping the first byte of each group turns 38 body bytes into 34.
    EXPECT_EQ (std::vector<juce::uint8> (unpacked->bytes.begin() + 6, unpacked->bytes.begin() + 13),
               bytes ({0x91, 0xA2, 0x33, 0x44, 0x55, 0x66, 0x77}));
    EXPECT_TRUE (e.get_sysex_seen().empty()) << "not processed unless asked";

    // From the synthesizer to port 6.
    from_synth ({juce::MidiMessage (message.data(), (int) message.size())});
    EXPECT_EQ (devices.get_sent_bytes (router.output.identifier), message);
    EXPECT_TRUE (line_starting ("Forward incoming sysex") != nullptr);
    // `packer` is a local, so the engine must let go of the pointer before the test returns.
    e.sysex_processor = nullptr;
}
