/*
 * Checks how a MIDI port turns the devices it finds into name lists and input/output pairs, and
 * how it opens, closes and reopens them by name. `refresh_devices` builds the lists and pairs,
 * with a `[None]` entry in front; the open calls then search the pairs, set the port's numeric
 * state, write a monitor line and tell the listeners. Most tests therefore set the port's filter
 * and name fields first, scan or open next, and compare lists, state and lines last. The remaining
 * tests cover name rewriting, channels per part and the sparse mapping tables.
 */
#include "app/Log.h"
#include "support/MidiEngineFixture.h"

#include <gtest/gtest.h>

#include <thread>

using qdk_midi::MIDIPort;
using qdk_midi::MIDIPort_Info;
using qdk_midi::MIDIProcessor;
using vx_test::PortReports;

namespace
{
// Flattens the pairs to text for comparison. It starts at index 1 because index 0 is the `[None]`
// pair.
juce::StringArray pair_texts (const MIDIPort& port)
{
    juce::StringArray texts;
    for (size_t i = 1; i < port.get_pairs().size(); ++i)
    {
        const auto& p = port.get_pairs()[i];
        texts.add (p.display_name + "|" + p.input_name + "|" + p.output_name);
    }
    return texts;
}

juce::StringArray with_none (juce::StringArray names)
{
    names.insert (0, MIDIPort::none_name);
    return names;
}

// Only the display name is filled in, which is enough for `open_in` and `open_out` to find the
// scanned pair.
MIDIPort_Info pair_named (const juce::String& name)
{
    MIDIPort_Info info;
    info.display_name = name;
    return info;
}
} // namespace

class MIDIPortScan : public vx_test::MidiEngineFixture
{
};

// One row: a port's settings and device lists, and what its scan must make of them.
TEST_F (MIDIPortScan, DeviceListsArePairedFilteredAndNumbered)
{
    // The fields up to `outputs` go into the port and the device set before the scan; the `want_`
    // fields hold the result. `want_in` and `want_out` leave out `[None]`, which the comparison
    // adds.
    struct Row
    {
        const char* what;
        int port;
        bool filter, exact;
        juce::StringArray known, excluded;
        juce::String in_suffix, out_suffix;
        juce::StringArray inputs, outputs;
        juce::StringArray want_in, want_out, want_pairs, want_lines;
    };

    // In the first row, " Violin " is trimmed and loses its last two letters as if they were a
    // direction, giving "Viol". "Lonely OUT" becomes "Lonely", finds no input of that name and is
    // skipped. In the third row "Bluetooth Keys" passes the filter but "bluetooth lower" does not,
    // so case counts. In the fourth, the empty known name does not let "Foo" in.
    const std::vector<Row> rows{
        {"port 0 strips in and out in any case, also from a word ending in i-n",
         0,
         false,
         true,
         {},
         {},
         {},
         {},
         {"ZORVASYNTH KB in", " Violin "},
         {"ZORVASYNTH KB Out", "Lonely OUT"},
         {"ZORVASYNTH KB", "Viol"},
         {"ZORVASYNTH KB"},
         {"ZORVASYNTH KB|ZORVASYNTH KB in|ZORVASYNTH KB Out", "Viol| Violin |Out_Unknown"},
         {"Logging portscan: 2 devices", "Scanned input: 1: ZORVASYNTH KB in", "Scanned input: 2:  Violin ",
          "Portscan complete", "Skipping output Lonely OUT as no corresponding in port (Lonely)",
          "Scanned output: 1: ZORVASYNTH KB Out"}},
        {"other ports keep the names, trimmed",
         1,
         false,
         true,
         {},
         {},
         {},
         {},
         {" Violin "},
         {"Violin"},
         {"Violin"},
         {"Violin"},
         {"Violin| Violin |Violin"},
         {}},
        {"exclusions, exact known names, Bluetooth passes the filter",
         1,
         true,
         true,
         {"ZORVASYNTH KB"},
         {"VXVP_1"},
         {},
         {},
         {"VXVP_1", "Other", "ZORVASYNTH KB", "Bluetooth Keys", "bluetooth lower"},
         {"ZORVASYNTH KB", "Other"},
         {"ZORVASYNTH KB", "Bluetooth Keys"},
         {"ZORVASYNTH KB"},
         {"ZORVASYNTH KB|ZORVASYNTH KB|ZORVASYNTH KB", "Bluetooth Keys|Bluetooth Keys|Out_Unknown"},
         {}},
        {"known names by containment with the direction's suffix",
         1,
         true,
         false,
         {"ZORVA", ""},
         {},
         "IN",
         "OUT",
         {"ZORVA IN 2", "ZORVA OUT", "Foo"},
         {"ZORVA OUT", "ZORVA IN"},
         {"ZORVA IN 2"},
         {"ZORVA OUT"},
         {"ZORVA IN 2|ZORVA IN 2|Out_Unknown"},
         {}},
        {"duplicates numbered; one pair",
         1,
         false,
         true,
         {},
         {},
         {},
         {},
         {"Synth", "Synth"},
         {"Synth", "Synth"},
         {"Synth (1)", "Synth (2)"},
         {"Synth (1)", "Synth (2)"},
         {"Synth|Synth|Synth"},
         {}},
        {"port 2 never attaches outputs to pairs",
         2,
         false,
         true,
         {},
         {},
         {},
         {},
         {"Pad"},
         {"Pad"},
         {"Pad"},
         {"Pad"},
         {"Pad|Pad|Out_Unknown"},
         {}},
        {"port 0 with the filter on: known names decide, no skipping line",
         0,
         true,
         true,
         {"ZORVASYNTH KB"},
         {},
         {},
         {},
         {"ZORVASYNTH KB"},
         {"ZORVASYNTH KB", "Lonely Out"},
         {"ZORVASYNTH KB"},
         {"ZORVASYNTH KB"},
         {"ZORVASYNTH KB|ZORVASYNTH KB|ZORVASYNTH KB"},
         {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        // A device set of its own for each row, used in place of the fixture's, so that names from
        // earlier rows cannot turn up in this scan.
        qdk_platform::InMemoryMidiDevices d;
        qdk_platform::ScopedMidiDevices use_d (d);
        for (const auto& n : row.inputs)
            d.add_input (n);
        for (const auto& n : row.outputs)
            d.add_output (n);

        processor.reset();
        auto& engine = make();
        auto& port = *engine.get_port (row.port);
        port.filter = row.filter;
        port.exact_match = row.exact;
        port.known_names = row.known;
        port.excluded_devices = row.excluded;
        port.input_suffix = row.in_suffix;
        port.output_suffix = row.out_suffix;

        const int accepted = port.refresh_devices (true, true);

        EXPECT_EQ (port.get_input_list(), with_none (row.want_in));
        EXPECT_EQ (port.get_output_list(), with_none (row.want_out));
        // The count takes inputs and outputs together, without the two `[None]` entries: the first
        // row gives 2 + 1 = 3.
        EXPECT_EQ (accepted, row.want_in.size() + row.want_out.size());
        EXPECT_EQ (pair_texts (port), row.want_pairs);

        const auto lines = monitor_texts();
        // The wanted lines need only be among those written; further lines are allowed.
        for (const auto& line : row.want_lines)
            EXPECT_TRUE (lines.contains (line)) << line << "\nin:\n" << lines.joinIntoString ("\n");
        if (row.port == 0 && row.filter)
        {
            for (const auto& line : lines)
            {
                EXPECT_FALSE (line.startsWith ("Skipping output")) << line;
            }
        }

        // The engine has to go before `d` and its scope end with this turn of the loop.
        processor.reset();
    }
}

// Two inputs and two outputs share one name but make a single pair, which takes the first input's
// identifier and the last output's. The identifiers are compared because the names cannot tell the
// devices apart.
TEST_F (MIDIPortScan, FirstInputAndLastOutputOfOneNameWinAndOnlyTheFirstScanLogs)
{
    const auto in_a = devices.add_input ("Synth");
    devices.add_input ("Synth");
    devices.add_output ("Synth");
    const auto out_b = devices.add_output ("Synth");

    auto& port = *make().get_port (1);
    port.filter = false;
    port.refresh_devices (true, true);

    ASSERT_EQ (port.get_pairs().size(), 2u);
    EXPECT_EQ (port.get_pairs()[1].input_id, in_a.identifier);
    EXPECT_EQ (port.get_pairs()[1].output_id, out_b.identifier);

    // Scanned lines go to the application log as well.
    qdk_app::Log::flush();
    const auto log_text = qdk_app::Log::default_file().loadFileAsString();
    EXPECT_TRUE (log_text.contains ("Scanned input: 1: Synth"));
    EXPECT_TRUE (log_text.contains ("Scanned output: 2: Synth"));
    EXPECT_TRUE (monitor_has ("Logging portscan: 2 devices"));

    processor->get_monitor().clear();
    // The same arguments as the first scan, yet no log lines this time: asking for logging has an
    // effect on the first scan only.
    port.refresh_devices (true, true);
    EXPECT_FALSE (monitor_texts().contains ("Portscan complete"));
}

// The first call scans although it is not forced, since nothing is stored yet, and counts one
// input and one output. The second finds stored lists and returns their sizes, 2 + 2 = 4, without
// looking for B. The forced one also gives 4, now for two inputs and two outputs, so the number of
// pairs is what tells the two apart.
TEST_F (MIDIPortScan, FrozenListsChangeOnlyWhenForced)
{
    devices.add_pair ("A");
    auto& port = *make().get_port (1);
    port.filter = false;
    EXPECT_EQ (port.refresh_devices (false, false), 2);

    devices.add_pair ("B");
    EXPECT_EQ (port.refresh_devices (false, false), 4) << "the stored lists with their [None] entries";
    EXPECT_EQ (port.get_pairs().size(), 2u);

    EXPECT_EQ (port.refresh_devices (true, false), 4);
    EXPECT_EQ (port.get_pairs().size(), 3u);
}

// The known name matches no device, so with the filter at work a device can enter the lists only
// through the matcher. The matcher takes names ending in A, and the hook supplies the default
// name. Both append spaces on purpose: the list and `default_name` must come out trimmed.
TEST_F (MIDIPortScan, MatchersAndTheDefaultNameHook)
{
    devices.add_input ("Dev A");
    devices.add_input ("Dev B");
    devices.add_output ("Dev A");
    auto& port = *make().get_port (1);
    port.known_names = {"nothing matches"};
    port.input_matcher = [] (const juce::String& n, bool) { return std::pair{n + " ", n.endsWith ("A")}; };
    port.default_name_hook = [] (const juce::String& n) { return std::pair{n + "  ", true}; };
    port.refresh_devices (true, true);

    EXPECT_EQ (port.get_input_list(), with_none ({"Dev A"})) << "a matched device bypasses the filter";
    EXPECT_EQ (port.get_output_list(), with_none ({})) << "the hook does not accept a device";
    EXPECT_EQ (port.default_name, "Dev A");
    EXPECT_TRUE (monitor_has ("Scanned input: 1: Dev A, matched: 1"));
    EXPECT_TRUE (monitor_has ("Scanned input: 2: Dev B, matched: 0"));
    EXPECT_TRUE (monitor_has ("Setting default port: Dev A"));
}

//==============================================================================
class MIDIPortOpen : public vx_test::MidiEngineFixture
{
};

// A name with no pair and a pair whose device will not open are logged differently: the first has
// a space before the colon, as in "Nope : failed", the second has none, as in "[None]: failed". An
// empty name under exact matching is the one case that gives state 7 instead of 3.
TEST_F (MIDIPortOpen, ANameThatFindsNothingGivesState3Or7)
{
    devices.add_pair ("ZORVASYNTH KB");
    auto& engine = make();
    auto& port = *engine.get_port (1);

    struct Case
    {
        bool exact;
        juce::String name;
        int state;
        juce::String line;
    };
    const Case cases[] = {
        {true, "Nope", 3, "Open in(1): Nope : failed"},
        {true, "", 7, "Open in(1):  : failed"},
        // With exact matching "[None]" is the first pair, whose input cannot open.
        {true, "[None]", 3, "Open in(1): [None]: failed"},
        // Without exact matching an empty name finds the "[None]" pair, whose input cannot open.
        {false, "", 3, "Open in(1): [None]: failed"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + (c.exact ? " exact" : " containing"));
        port.exact_match = c.exact;
        // Puts the state back to 0 so that the value checked below comes from this case and not
        // from the one before.
        port.set_state (0, false);
        EXPECT_FALSE (engine.open_ports (1, c.name, true));
        EXPECT_EQ (port.get_state(), c.state);
        EXPECT_TRUE (monitor_has (c.line)) << monitor_texts().joinIntoString ("\n");
    }

    EXPECT_FALSE (engine.open_output_by_name (1, "Nope", true));
    EXPECT_TRUE (monitor_has ("Open out(1): Nope : failed"));
    EXPECT_EQ (port.get_state(), 3);
}

// On port 1 `open_ports` opens the input, and the output needs its own `open_output_by_name`. An
// open device is also entered under its display name in lists shared by the ports, and closing
// takes it out again.
TEST_F (MIDIPortOpen, OpenByNameOpensBothSidesAndReportsThem)
{
    const auto pair = devices.add_pair ("Keys");
    auto& engine = make();
    auto& port = *engine.get_port (1);
    PortReports reports;
    port.add_listener (&reports);

    EXPECT_TRUE (engine.open_ports (1, "Keys", true));
    EXPECT_EQ (port.get_state(), 0);
    EXPECT_TRUE (engine.open_output_by_name (1, "Keys", false));
    EXPECT_TRUE (devices.is_input_open (pair.input.identifier));
    EXPECT_TRUE (devices.is_output_open (pair.output.identifier));
    EXPECT_TRUE (monitor_has ("Open in(1): Keys succeeded"));
    EXPECT_TRUE (monitor_has ("Open out(1): Keys succeeded"));
    EXPECT_EQ (engine.get_port_name (1), "Keys");
    EXPECT_TRUE (MIDIPort::get_claimed_inputs().contains ("Keys"));
    EXPECT_TRUE (MIDIPort::get_claimed_outputs().contains ("Keys"));

    // Opening what is open already answers true at once.
    EXPECT_TRUE (port.open_in (pair_named ("Keys")));

    // The list ends with the output's opening, so the repeated `open_in` above reported nothing.
    EXPECT_EQ (reports.get(),
               juce::StringArray ({"state 7", "opened Keys|Keys in", "state 0", "state 7", "opened Keys|Keys out"}));

    EXPECT_TRUE (port.close_in (true));
    EXPECT_TRUE (port.close_out (false));
    EXPECT_FALSE (devices.is_input_open (pair.input.identifier));
    EXPECT_FALSE (devices.is_output_open (pair.output.identifier));
    EXPECT_FALSE (MIDIPort::get_claimed_inputs().contains ("Keys"));
    EXPECT_FALSE (MIDIPort::get_claimed_outputs().contains ("Keys"));
    EXPECT_EQ (port.get_state(), 7);
    port.remove_listener (&reports);
}

// Pair index 1 is "Keys", because index 0 is `[None]`; index 2 is therefore past the end and
// fails, while index 0 succeeds without opening a device. Asking for the unknown "Gone" still
// closes the output that was open, leaving state 7.
TEST_F (MIDIPortOpen, AnOpenThatDidNotHappenAnswersFalse)
{
    const auto pair = devices.add_pair ("Keys");
    auto& engine = make();
    auto& port = *engine.get_port (1);
    port.refresh_devices (true, false);
    EXPECT_TRUE (engine.open_output (1, 1));

    EXPECT_FALSE (port.open_in (pair_named ("Gone")));
    EXPECT_FALSE (port.open_out (pair_named ("Gone")));
    EXPECT_EQ (port.get_state(), 7);
    EXPECT_FALSE (devices.is_output_open (pair.output.identifier)) << "the previous output was closed";

    EXPECT_FALSE (engine.open_input (1, 2)) << "a pair index beyond the list";
    EXPECT_TRUE (engine.open_input (1, 0)) << "choosing [None] means no device";

    MIDIPort detached (nullptr, 1);
    EXPECT_FALSE (detached.open_in (pair_named ("Keys"))) << "a port without a processor opens no inputs";
}

// State 2 stands for a failed output and 3 for a failed input. `open_ports` still succeeds here
// because the input side is sound.
TEST_F (MIDIPortOpen, FailedOpensSetTheStateAndAListenerGetsTheReplay)
{
    const auto pair = devices.add_pair ("Keys");
    devices.set_fail_to_open (pair.output.identifier, true);
    auto& engine = make();
    auto& port = *engine.get_port (1);

    EXPECT_TRUE (engine.open_ports (1, "Keys", false));
    EXPECT_FALSE (engine.open_output_by_name (1, "Keys", false));
    EXPECT_EQ (port.get_state(), 2);
    EXPECT_TRUE (monitor_has ("Open out(1): Keys: failed"));

    PortReports reports;
    port.add_listener (&reports);
    // Adding the same listener twice has no further effect: the replay of the input, the output
    // and the state appears once.
    port.add_listener (&reports);
    EXPECT_EQ (reports.get(), juce::StringArray ({"opened Keys|Keys in", "unavailable Keys|Keys out", "state 2"}));
    port.remove_listener (&reports);

    devices.set_fail_to_open (pair.input.identifier, true);
    // The input must be closed first, since `open_in` on a pair already marked open returns true
    // without trying the device, and the failure would not show.
    port.close_in (false);
    EXPECT_FALSE (port.open_in (pair_named ("Keys")));
    EXPECT_EQ (port.get_state(), 3);
    EXPECT_TRUE (monitor_has ("Open in(1): Keys: failed"));
}

// A scan builds new pairs, and the selection is found again by name. The new pair has `input_open`
// false even though the device is still open, so the next `open_in` does not return early but
// closes the device and opens it again.
TEST_F (MIDIPortOpen, ARescanFindsTheSelectedPairAgainWithItsMarksCleared)
{
    const auto pair = devices.add_pair ("Keys");
    auto& engine = make();
    auto& port = *engine.get_port (1);
    ASSERT_TRUE (engine.open_ports (1, "Keys", false));

    devices.add_pair ("Other");
    port.refresh_devices (true, false);
    ASSERT_NE (port.get_selected(), nullptr);
    EXPECT_EQ (port.get_selected()->display_name, "Keys");
    EXPECT_FALSE (port.get_selected()->input_open);

    // The same pair again closes and reopens the device.
    PortReports reports;
    port.add_listener (&reports);
    EXPECT_TRUE (port.open_in (pair_named ("Keys")));
    EXPECT_TRUE (reports.get().contains ("closed Keys|Keys in"));
    EXPECT_TRUE (devices.is_input_open (pair.input.identifier));
    port.remove_listener (&reports);
}

// `reopen_port` with `[None]` closes both sides and returns false because nothing is opened
// afterwards. With a real name it opens input and output in one call.
TEST_F (MIDIPortOpen, ReopenWithNoneOnlyRescansAndCloses)
{
    const auto pair = devices.add_pair ("Keys");
    auto& engine = make();
    ASSERT_TRUE (engine.open_ports (1, "Keys", false));
    ASSERT_TRUE (engine.open_output_by_name (1, "Keys", false));

    EXPECT_FALSE (engine.reopen_port (1, "[None]"));
    EXPECT_FALSE (devices.is_input_open (pair.input.identifier));
    EXPECT_FALSE (devices.is_output_open (pair.output.identifier));

    EXPECT_TRUE (engine.reopen_port (1, "Keys"));
    EXPECT_TRUE (devices.is_input_open (pair.input.identifier));
    EXPECT_TRUE (devices.is_output_open (pair.output.identifier));
}

// Without `pair_by_suffix`, the suffix of the wanted direction replaces the other one or is
// appended: "Synth OUT" becomes "Synth IN" for the input. With it, the words in and out are
// exchanged wherever they occur, keeping their case, and a leading "from" turns into "to" for
// outputs. `device_perspective` reverses the direction for in and out, so the input of "Synth in"
// is "Synth out".
TEST_F (MIDIPortOpen, NameRewritesBeforeTheSearch)
{
    MIDIPort port (nullptr, 1);

    struct Case
    {
        bool by_suffix, perspective;
        juce::String in_suffix, out_suffix, name;
        juce::String want_in, want_out;
    };
    const Case cases[] = {
        {false, false, "IN", "OUT", "Synth OUT", "Synth IN", "Synth OUT"},
        {false, false, "IN", "OUT", "Synth", "Synth IN", "Synth OUT"},
        {false, false, "", "", "Synth", "Synth", "Synth"},
        {true, false, "", "", "Synth out a out", "Synth in a in", "Synth out a out"},
        {true, false, "", "", "Synth In", "Synth In", "Synth Out"},
        {true, false, "", "", "from Max 1", "from Max 1", "to Max 1"},
        {true, true, "", "", "Synth in", "Synth out", "Synth in"},
        {true, true, "", "", "from Max 1", "from Max 1", "from Max 1"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        port.pair_by_suffix = c.by_suffix;
        port.device_perspective = c.perspective;
        port.input_suffix = c.in_suffix;
        port.output_suffix = c.out_suffix;
        EXPECT_EQ (port.rewrite_name (c.name, true), c.want_in);
        EXPECT_EQ (port.rewrite_name (c.name, false), c.want_out);
    }

    port.input_suffix = "IN";
    port.pair_by_suffix = false;
    // Names the filter refuses are left alone. Without it, "Other" would come back as "Other IN".
    port.name_filter = [] (const juce::String& n) { return n.startsWith ("S"); };
    EXPECT_EQ (port.rewrite_name ("Other", true), "Other");
}

// The text has one field for each of 16 parts and counts channels from 1, while `part_channels`
// holds them from 0: setting channel 1 stores 0. An unset part holds -1 and is written as an empty
// field. `part_of_channel` is indexed by the channel counted from 1.
TEST_F (MIDIPortOpen, ChannelsPerPart)
{
    auto& port = *make().get_port (0);
    PortReports reports;
    port.add_listener (&reports);

    EXPECT_EQ (port.channels_text(), ";;;;;;;;;;;;;;;;");
    port.set_midi_channel (0, 1);
    port.set_midi_channel (3, 10);
    port.set_midi_channel (5, -1);
    // A part set to no channel keeps -2, written as -1, which reads back as no channel.
    EXPECT_EQ (port.channels_text(), "1;;;10;;-1;" + juce::String::repeatedString (";", 10));
    EXPECT_EQ (port.part_channels[5], -2);
    EXPECT_EQ (port.part_of_channel[10], 3);
    EXPECT_EQ (port.highest_part, 3);
    EXPECT_TRUE (monitor_has ("Set MIDI Channel: 3: 10"));
    EXPECT_TRUE (reports.get().contains ("channel 3:10"));

    // Channel 2 is stored as 1. The 9 is for part 4, but `highest_part` is still 3, as giving part
    // 5 no channel did not raise it, so that field is ignored.
    port.set_channels_text ("2;;;;9;");
    EXPECT_EQ (port.part_channels[0], 1);
    EXPECT_EQ (port.part_channels[4], -1) << "part 4 is above the highest part set";
    port.remove_listener (&reports);
}

// A channel has 128 plain controllers, then 114 NRPN MSBs of 16512 slots each: 128 LSBs without a
// fixed data MSB and 128 * 128 with one. Data MSB 127 therefore starts (127 + 1) * 128 slots into
// its block, and MSB 114 is out of range. Channel -1 is indexed like channel 1.
TEST_F (MIDIPortOpen, SparseTablesKeepTheMappingIndices)
{
    auto& port = *make().get_port (2);
    const int s = 16512 * 114 + 128;
    EXPECT_EQ (port.get_slots_per_channel(), s);
    EXPECT_EQ (port.get_mapping_index (1, 7, -1, -1), 7);
    EXPECT_EQ (port.get_mapping_index (2, 7, -1, -1), s + 7);
    EXPECT_EQ (port.get_mapping_index (16, 5, 113, 127), 15 * s + 128 + 113 * 16512 + 128 * 128 + 5);
    EXPECT_EQ (port.get_mapping_index (1, 5, 114, -1), -1);
    EXPECT_EQ (port.get_mapping_index (-1, 5, 2, -1), 128 + 2 * 16512 + 5);

    const int last = port.get_table_size() - 1;
    EXPECT_EQ (port.get_last_value (last), -1);
    // `set_last_value` returns true when the stored value changes, and false for the same value
    // again or for an index past the table.
    EXPECT_TRUE (port.set_last_value (last, 64));
    EXPECT_FALSE (port.set_last_value (last, 64));
    EXPECT_EQ (port.get_last_value (last), 64);
    EXPECT_FALSE (port.set_last_value (last + 1, 1));

    juce::Component control;
    port.set_mapped_control (last, &control);
    EXPECT_EQ (port.get_control_at (last), &control);
    EXPECT_EQ (port.get_learned_index (&control), last);
    // A channel alone spans 1882496 slots, so a limit of 4096 bytes holds only if memory is taken
    // for slots in use.
    EXPECT_LT (port.get_table_memory(), (size_t) 4096);
}

// The first argument acts as the filter: false lists every device, true goes back to the known
// names. The test runs on the message thread, so the first call has rescanned by the time it
// returns.
TEST_F (MIDIPortScan, ShowingAllPortsRescansAtOnceOnTheMessageThreadElseLater)
{
    devices.add_pair ("Keys");
    devices.add_pair ("Hub Port 3");
    auto& port = *make().get_port (0);
    port.known_names = {"Keys"};
    port.refresh_devices (true, false);
    EXPECT_EQ (port.get_input_list(), with_none ({"Keys"}));

    port.set_show_all_ports (false, {}, {});
    EXPECT_EQ (port.get_input_list(), with_none ({"Keys", "Hub Port 3"}));
    EXPECT_EQ (port.known_names, juce::StringArray ({"Keys"})) << "an empty list keeps the known names";

    // Joining makes sure the call has finished, so the list of three, `[None]` and two devices,
    // shows that the rescan is still waiting. `runUntil` then runs the message loop until `[None]`
    // and "Keys" remain.
    std::thread ([&] { port.set_show_all_ports (true, {}, {}); }).join();
    EXPECT_EQ (port.get_input_list().size(), 3) << "not yet: the rescan is posted to the message thread";
    EXPECT_TRUE (runUntil ([&] { return port.get_input_list().size() == 2; }));
}
