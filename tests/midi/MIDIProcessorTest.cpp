/*
 * Runs a MIDIProcessor against in-memory MIDI devices and checks its handshake, settings, monitor
 * lines and host updates. The handshake tests set a reply pattern on port 0, open input and
 * output, inject replies and follow the port state from 6 (waiting) to 0 (connected) or 4
 * (failed). The settings tests pass a PropertySet through save_settings and load_settings. Work
 * that the processor hands to the message thread is awaited with runUntil. Some tests change
 * process-wide state and have to put it back before they end.
 */
#include "app/ProcessFlags.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/MidiEngineFixture.h"
#include "editions/zorva/EmulatedZorvasynth.h"
#include "support/SmallParameterSet.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__SANITIZE_ADDRESS__)
// Declared by hand so that the heap test can count live bytes when the address sanitizer replaces
// malloc; the other branch asks glibc through mallinfo2.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using qdk_midi::MIDIPort;
using qdk_midi::MIDIProcessor;
using vx_test::PortReports;

namespace
{
// Counts what the edition would do on connection.
class CountingProcessor : public MIDIProcessor
{
public:
    using MIDIProcessor::MIDIProcessor;

    // Replaces the real fetch with a count, so the tests can tell one fetch from two without any
    // patch data being exchanged.
    void fetch_edit_patch (bool) override { ++fetches; }
    void on_connected() override { ++connects; }
    void push_to_host (qdk_midi::Parameter&, int value, juce::uint8) override { pushed.push_back (value); }

    std::atomic<int> fetches{0}, connects{0};
    // Values in the order of the calls, so back() is the last one handed to the host.
    std::vector<int> pushed;
};

// Counts settings_loaded calls. The other callbacks do nothing, so they cannot disturb the count.
struct SettingsListener : MIDIProcessor::Listener
{
    void settings_loaded (MIDIProcessor*) override { ++loaded; }
    void listener_op_2() override {}
    void value_received (MIDIProcessor*, qdk_midi::Parameter*, int) override {}
    void program_change_received (int, int, int) override {}
    void listener_op_5() override {}
    void listener_op_6() override {}
    void edit_patch_pending (bool) override {}
    void program_loaded (qdk_midi::Preset*, int, bool) override {}

    int loaded = 0;
};

// Takes ints so that callers need no casts; each value is cut to its low eight bits, so 0x1F0
// would become 0xF0.
std::vector<juce::uint8> bytes (std::initializer_list<int> values)
{
    std::vector<juce::uint8> b;
    for (int v : values)
        b.push_back ((juce::uint8) v);
    return b;
}

// MidiMessage copies the bytes, so the message may outlive the vector it was built from.
juce::MidiMessage sysex_message (const std::vector<juce::uint8>& b)
{
    return juce::MidiMessage (b.data(), (int) b.size());
}

const std::vector<juce::uint8> all_notes_off_ch1 = bytes ({0xB0, 0x7B, 0x00});
} // namespace

//==============================================================================
class IdentityHandshake : public vx_test::MidiEngineFixture
{
protected:
    // Pattern, channel and listener are set before anything is opened, because the handshake runs
    // inside the two open calls: an empty pattern connects at once, any other leaves the port
    // waiting for a reply. Channel 1 keeps all notes off to a single channel. Open failures are
    // reported with EXPECT, so the engine is returned even then.
    CountingProcessor& open_synth_port (const std::vector<juce::uint8>& expected_reply)
    {
        pair = devices.add_pair ("ZORVASYNTH KB");
        auto& engine = make<CountingProcessor>();
        engine.midi_channel = 1;
        engine.get_port (0)->expected_reply = expected_reply;
        engine.get_port (0)->add_listener (&reports);
        EXPECT_TRUE (engine.open_ports (0, "ZORVASYNTH KB", false));
        EXPECT_TRUE (engine.open_output_by_name (0, "ZORVASYNTH KB", false));
        return engine;
    }

    // Waits until the devices are idle, so that the checks after it see the effect of the message.
    // An ASSERT in here leaves only this helper; the calling test goes on.
    void inject (const std::vector<juce::uint8>& b)
    {
        ASSERT_TRUE (devices.inject (pair.input.identifier, sysex_message (b)));
        ASSERT_TRUE (devices.wait_until_idle (2000));
    }

    // Takes the listener off while both it and the port exist. reports is a member of this class
    // and so is destroyed before the members of the base class; a port that still pointed to it
    // could call a dead object. The base TearDown therefore comes last.
    void TearDown() override
    {
        if (processor != nullptr)
            processor->get_port (0)->remove_listener (&reports);
        MidiEngineFixture::TearDown();
    }

    // inject sends to the input of this pair, so a test has to fill it first, through
    // open_synth_port or by itself.
    qdk_platform::InMemoryMidiDevices::Pair pair;
    PortReports reports;
};

TEST_F (IdentityHandshake, WithoutAPatternThePortConnectsAtOnce)
{
    auto& engine = open_synth_port ({});

    EXPECT_EQ (engine.get_port (0)->get_state(), 0);
    EXPECT_TRUE (engine.output_enabled);
    EXPECT_TRUE (monitor_has ("Handshake succeeded"));
    EXPECT_EQ (app.init_app_data_calls, 1);
    EXPECT_EQ (engine.connects, 2);
    EXPECT_TRUE (devices.get_sent (pair.output.identifier).size() == 2);
    // One message is three bytes: B0 for a controller on channel 1, 7B (123) for all notes off,
    // and the value 0. get_sent_bytes joins both messages into one run of six.
    const auto twice = bytes ({0xB0, 0x7B, 0x00, 0xB0, 0x7B, 0x00});
    EXPECT_EQ (devices.get_sent_bytes (pair.output.identifier), twice) << "no identity request, all notes off twice";

    // The order counts: state 7 is reported ahead of each opened port, the input comes before the
    // output, and state 0 follows only when both are open.
    EXPECT_EQ (reports.get(), juce::StringArray ({"state 7", "opened ZORVASYNTH KB|ZORVASYNTH KB in", "state 7",
                                                  "opened ZORVASYNTH KB|ZORVASYNTH KB out", "state 0"}));

    // The first asynchronous update fetches the current patch once.
    EXPECT_TRUE (runUntil ([&] { return engine.fetches == 1; }));
    // Runs the update once more by hand. The count must stay at 1, or each later update would
    // fetch the patch again and replace edits.
    engine.handleAsyncUpdate();
    EXPECT_EQ (engine.fetches, 1);
}

TEST_F (IdentityHandshake, AllNotesOffGoesToEveryChannelWithoutAChannelSetting)
{
    pair = devices.add_pair ("ZORVASYNTH KB");
    auto& engine = make();
    engine.midi_channel = 0;
    ASSERT_TRUE (engine.open_output_by_name (0, "ZORVASYNTH KB", false));

    const auto sent = devices.get_sent (pair.output.identifier);
    // With channel 0 the message goes to all 16 channels, twice: 32 in all. Index 15 is channel
    // 16, so the first round is complete before the second begins.
    ASSERT_EQ (sent.size(), 32u);
    EXPECT_EQ (sent[15].getChannel(), 16);
    EXPECT_TRUE (sent[31].isAllNotesOff());
}

TEST_F (IdentityHandshake, APatternWithAnyAndEndBytesMatchesAfterTheEchoIsIgnored)
{
    // FF in the pattern accepts any byte and FE ends the comparison. Here 7E, any, 06 02 00 20 2B
    // must match and whatever follows is free. The pattern has no F0, because replies are compared
    // without it.
    auto& engine = open_synth_port (bytes ({0x7E, 0xFF, 0x06, 0x02, 0x00, 0x20, 0x2B, 0xFE}));

    EXPECT_EQ (engine.get_port (0)->get_state(), 6);
    EXPECT_FALSE (engine.output_enabled);
    EXPECT_TRUE (monitor_has ("Sending handshake"));
    EXPECT_TRUE (monitor_has ("Enquiry"));
    EXPECT_EQ (devices.get_sent_bytes (pair.output.identifier), qdk_midi::Sysex_Messages::identity_request);

    // If the echo were judged it would fail the pattern, and since only one reply is judged per
    // request, the real answer would come too late.
    inject (qdk_midi::Sysex_Messages::identity_request);
    EXPECT_EQ (engine.get_port (0)->get_state(), 6) << "the echoed request is not the reply";

    inject (bytes ({0xF0, 0x7E, 0x05, 0x06, 0x02, 0x00, 0x20, 0x2B, 0x01, 0x02, 0x03, 0x04, 0xF7}));
    EXPECT_EQ (engine.get_port (0)->get_state(), 0);
    EXPECT_TRUE (engine.output_enabled);
    // The device ID is the byte that the pattern's FF let through, 05 in this reply.
    EXPECT_EQ (engine.device_id, 5);
    EXPECT_TRUE (monitor_has ("Device ID: 5"));
    EXPECT_TRUE (monitor_has ("Handshake succeeded"));

    // Shows that the loop met a matching line; without the flag a missing line would skip the
    // checks inside and go unnoticed.
    bool pass_line = false;
    for (const auto& e : engine.get_monitor().get_lines_copy())
        if (e.text.startsWith ("Enquiry: pass ("))
        {
            pass_line = true;
            EXPECT_TRUE (e.incoming);
            EXPECT_EQ (e.bytes.front(), 0xF0) << "F0 is put back in front";
            // The injected message has 13 bytes. The line holds the 11 between F0 and F7 plus the
            // F0 in front, which makes 12.
            EXPECT_EQ (e.bytes.size(), 12u) << "and no F7 added";
        }
    EXPECT_TRUE (pass_line);

    // Only the first reply after a request is judged.
    inject (bytes ({0xF0, 0x01, 0xF7}));
    EXPECT_EQ (engine.get_port (0)->get_state(), 0);
}

TEST_F (IdentityHandshake, APatternWithoutEndNeedsTheExactLength)
{
    auto& engine = open_synth_port (bytes ({0x7E, 0xFF, 0x06, 0x02}));
    // The first four bytes, 7E 05 06 02, match the pattern, but the reply has a fifth, 00. Without
    // FE in the pattern that one extra byte is enough to fail.
    inject (bytes ({0xF0, 0x7E, 0x05, 0x06, 0x02, 0x00, 0xF7}));

    EXPECT_EQ (engine.get_port (0)->get_state(), 4);
    EXPECT_FALSE (engine.output_enabled);
    EXPECT_TRUE (monitor_has ("Enquiry: fail"));
    EXPECT_TRUE (monitor_has ("Handshake failed"));
    EXPECT_TRUE (reports.get().contains ("state 4"));
}

TEST_F (IdentityHandshake, AReplyDuringShutDownIsDroppedAndChangesNothing)
{
    // FE right after 7E would accept the reply below, so the unchanged state comes from the
    // shut-down and not from a mismatch.
    auto& engine = open_synth_port (bytes ({0x7E, 0xFE}));
    // Removing the global state is what the processor sees as shut-down. It has to happen after
    // opening and before the reply arrives.
    global_state.remove();
    inject (bytes ({0xF0, 0x7E, 0x05, 0xF7}));

    EXPECT_FALSE (monitor_texts().joinIntoString ("\n").contains ("Enquiry: pass"));
    EXPECT_EQ (engine.get_port (0)->get_state(), 6);
    EXPECT_FALSE (engine.output_enabled);
}

TEST_F (IdentityHandshake, TheEmulatedInstrumentAnswersTheRequestThroughTheSeam)
{
    // The emulated instrument brings its own ports under this name, so no pair is added here.
    qdk_platform::EmulatedZorvasynth synth (devices);
    synth.set_device_id (0x10);
    auto& engine = make<CountingProcessor>();
    engine.midi_channel = 1;
    engine.get_port (0)->expected_reply = bytes ({0x7E, 0xFF, 0x06, 0x02, 0x00, 0x20, 0x2B, 0xFE});

    ASSERT_TRUE (engine.open_ports (0, "ZORVASYNTH KB", false));
    ASSERT_TRUE (engine.open_output_by_name (0, "ZORVASYNTH KB", false));
    // The answer travels through the devices and the message loop, so the state is awaited and not
    // read straight after opening.
    EXPECT_TRUE (runUntil ([&] { return engine.get_port (0)->get_state() == 0; }));
    EXPECT_EQ (synth.get_identity_requests(), 1);
    EXPECT_EQ (engine.device_id, 0x10);
    EXPECT_TRUE (engine.output_enabled);

    // A dropped answer leaves the port waiting: there is no time-out.
    synth.add_fault (qdk_platform::EmulatedZorvasynth::Fault::drop_answer,
                     qdk_platform::EmulatedZorvasynth::identity_answer);
    // Reopening sends a second request, hence the count of 2 at the end. The fault has to be added
    // before this call so that it meets the answer to it.
    ASSERT_TRUE (engine.reopen_port (0, "ZORVASYNTH KB"));
    EXPECT_EQ (engine.get_port (0)->get_state(), 6);
    vx_test::runMessageLoopFor (100);
    EXPECT_EQ (engine.get_port (0)->get_state(), 6);
    EXPECT_EQ (synth.get_identity_requests(), 2);
}

// check_identity_reply needs only the pattern and the bytes of a reply, so no port is opened and a
// plain TEST is enough.
TEST (IdentityReplyPattern, AnyEndAndLengthRules)
{
    MIDIPort port (nullptr, 0);
    MIDIProcessor engine;

    struct Case
    {
        std::vector<juce::uint8> pattern, reply;
        bool match;
    };
    // With FE in the pattern a reply may be longer, and it may also stop early: in the second row
    // three bytes match and the missing 02 is not held against it. The third row fails at 07
    // against 06. Without FE the lengths must be equal, so the last two rows fail with one byte
    // too many and one too few.
    const Case cases[] = {
        {bytes ({0x7E, 0xFF, 0x06, 0x02, 0xFE}), bytes ({0x7E, 0x11, 0x06, 0x02, 1, 2, 3}), true},
        {bytes ({0x7E, 0xFF, 0x06, 0x02, 0xFE}), bytes ({0x7E, 0x11, 0x06}), true},
        {bytes ({0x7E, 0xFF, 0x06, 0x02, 0xFE}), bytes ({0x7E, 0x11, 0x07, 0x02}), false},
        {bytes ({0x7E, 0xFF, 0x06}), bytes ({0x7E, 0x11, 0x06}), true},
        {bytes ({0x7E, 0xFF, 0x06}), bytes ({0x7E, 0x11, 0x06, 0x00}), false},
        {bytes ({0x7E, 0xFF, 0x06}), bytes ({0x7E, 0x11}), false},
    };

    for (const auto& c : cases)
    {
        port.expected_reply = c.pattern;
        EXPECT_EQ (engine.check_identity_reply (port, c.reply.data(), (int) c.reply.size()), c.match);
    }

    // The file-recognition test never reads past the data it is given.
    const auto head = bytes ({0xF0, 0x00, 0x20});
    // Both patterns agree with the three bytes given. At index 3 the first one has FE and ends
    // with a match; the second wants 01 where the data is over, which counts as a mismatch.
    EXPECT_TRUE (qdk_midi::sysex_matches (head.data(), 3, bytes ({0xF0, 0xFF, 0x20, 0xFE, 0x55})));
    EXPECT_FALSE (qdk_midi::sysex_matches (head.data(), 3, bytes ({0xF0, 0xFF, 0x20, 0x01})));
}

//==============================================================================
class MIDIProcessorSettings : public vx_test::MidiEngineFixture
{
};

TEST_F (MIDIProcessorSettings, SaveWritesTheKeysInOrder)
{
    auto& engine = make();
    juce::PropertySet props;
    engine.save_settings (props);

    // The full list is compared, order included, so a key added, renamed or moved in save_settings
    // has to be changed here too.
    const juce::StringArray want{"midi_ch",
                                 "midi_thru",
                                 "midi_in",
                                 "midi_sets_dirty",
                                 "midi_port_0",
                                 "midi_ch_0",
                                 "midi_filter_0",
                                 "midi_chs_0",
                                 "midi_port_2",
                                 "midi_map_2",
                                 "send_pc_on_load",
                                 "send_state_on_pc",
                                 "local_off",
                                 "remote_mode",
                                 "pattern_play",
                                 "vst_note_out",
                                 "vst_cc_out",
                                 "dc_mode",
                                 "show_vals",
                                 "show_vals_above",
                                 "show_val",
                                 "session_preset",
                                 "ignore_session_patch",
                                 "bootloader_agreed",
                                 "skin",
                                 "track_pc"};
    EXPECT_EQ (props.getAllProperties().getAllKeys(), want);
    // One semicolon for each of the 16 channels, with nothing in front of those that are not set.
    EXPECT_EQ (props.getValue ("midi_chs_0"), ";;;;;;;;;;;;;;;;");
    EXPECT_EQ (props.getValue ("midi_port_2"), "[None]");

    engine.get_port (0)->set_midi_channel (0, 1);
    engine.save_settings (props);
    EXPECT_TRUE (props.getValue ("midi_chs_0").startsWith ("1;"));
    // 16 semicolons and the single digit 1 make 17 characters.
    EXPECT_EQ (props.getValue ("midi_chs_0").length(), 17);
}

TEST_F (MIDIProcessorSettings, LoadFallsBackForMissingKeysAndReadsTheRest)
{
    auto& engine = make();
    engine.get_port (0)->default_channel = 1;
    engine.midi_thru = true;

    juce::PropertySet props;
    // An empty set shows the fallback for each missing key. The channel and midi_thru were changed
    // above, so that a kept value and a reset one can be told apart.
    engine.load_settings (props);
    EXPECT_EQ (engine.get_port (0)->default_channel, 1) << "no midi_ch_0 keeps the channel";
    EXPECT_EQ (engine.midi_channel, 0);
    EXPECT_FALSE (engine.midi_thru) << "booleans are true only for a stored 1";
    EXPECT_EQ (engine.skin, 4) << "no default skin set";
    EXPECT_EQ (engine.session_preset, 0);
    EXPECT_FALSE (engine.get_port (0)->filter);

    props.setValue ("midi_ch_0", -1);
    // 2 is neither 0 nor 1, which shows that a boolean is compared with 1 and not merely tested
    // for being non-zero.
    props.setValue ("midi_thru", 2);
    props.setValue ("midi_in", 1);
    props.setValue ("midi_port_0", "ZORVASYNTH KB");
    // The load before, with neither skin key stored, fell back to 4. With this key at 1 the stored
    // skin, 3, is used.
    props.setValue ("default_skin_set", 1);
    props.setValue ("skin", 3);
    props.setValue ("dc_mode", 2);
    props.setValue ("show_val", 1);
    engine.load_settings (props);
    EXPECT_EQ (engine.get_port (0)->default_channel, 1) << "-1 leaves it unchanged";
    EXPECT_FALSE (engine.midi_thru);
    EXPECT_TRUE (engine.midi_in);
    EXPECT_EQ (engine.get_port (0)->saved_pair_name, "ZORVASYNTH KB");
    EXPECT_EQ (engine.skin, 3);
    EXPECT_EQ (engine.marker_mode, 2);
    EXPECT_TRUE (engine.get_show_val());
}

TEST_F (MIDIProcessorSettings, ControlSurfaceModeKeepsSkinAndDisplayOptions)
{
    // The process-wide flag comes from the settings class's constructor.
    struct ControlSurfaceState : qdk_app::AppState
    {
        ControlSurfaceState()
            : AppState ("Voxarelle-Zorva", "Zorvasynth", "Zorvasynth", 0, {})
        {
            set_flag ("vxcontrol", true);
        }
    };
    // The state is process-wide and is put back in the last line of the test. Use EXPECT in
    // between, not ASSERT: an early return would leave the control-surface flag set for the tests
    // that follow.
    const auto previous = qdk_app::exchange_global_app_state (std::make_shared<ControlSurfaceState>());

    auto& engine = make();
    // Unlike the 4 that a load without skin keys falls back to, so a kept skin cannot be mistaken
    // for a reset one.
    engine.skin = 2;
    engine.marker_mode = 3;
    juce::PropertySet props;
    // A stored 1 that has to be passed over: the option must still be off after loading.
    props.setValue ("show_vals", 1);
    engine.load_settings (props);
    EXPECT_EQ (engine.skin, 2);
    EXPECT_EQ (engine.marker_mode, 3);
    EXPECT_FALSE (engine.get_show_vals());

    qdk_app::exchange_global_app_state (previous);
}

TEST_F (MIDIProcessorSettings, LearnedMappingsRoundTripAndBadIndicesAreIgnored)
{
    vx_test::SmallParameterSet small;
    juce::Component cutoff_control, wave_control;
    auto* cutoff = small.set().find_param ("/filter/cutoff");
    auto* wave = small.set().find_param ("/osc1/wave");
    ASSERT_NE (cutoff, nullptr);
    ASSERT_NE (wave, nullptr);
    // The controls are attached before the settings are loaded, so that a restored mapping can
    // lead to its control as well as to its parameter.
    cutoff->control = &cutoff_control;
    wave->control = &wave_control;

    auto& engine = make (&small.set());
    auto& surface = *engine.get_port (2);
    // The highest valid index; the entries below use it and the one after it to test both sides of
    // the limit.
    const int last = surface.get_table_size() - 1;

    juce::PropertySet props;
    // Two of the seven entries survive, 7 and last. Index last + 1 and -3 are outside the table,
    // 99999999999 does not fit into 32 bits, /no/such is not a known parameter, and junk has no
    // index at all.
    props.setValue ("midi_map_2", "7:/filter/cutoff," + juce::String (last) + ":/osc1/wave," + juce::String (last + 1) +
                                      ":/osc1/level,-3:/osc1/level,99999999999:/x," + "12:/no/such,junk");
    engine.load_settings (props);

    EXPECT_EQ (surface.get_param_at (7), cutoff);
    EXPECT_EQ (surface.get_control_at (7), &cutoff_control);
    EXPECT_EQ (surface.get_param_at (last), wave);
    EXPECT_EQ (surface.get_mapped_params().size(), 2u);

    juce::PropertySet saved;
    engine.save_settings (saved);
    // Only live mappings are written, so a bad entry is gone from the settings after the next
    // save.
    EXPECT_EQ (saved.getValue ("midi_map_2"), "7:/filter/cutoff," + juce::String (last) + ":/osc1/wave");
}

TEST_F (MIDIProcessorSettings, AListenerAddedTwiceIsKeptOnceButToldTwice)
{
    auto& engine = make();
    SettingsListener listener;
    engine.add_listener (&listener);
    engine.add_listener (&listener);
    engine.add_listener (nullptr);
    // Adding a listener calls settings_loaded at once, also for the repeated add, while null is
    // ignored: two calls. The load below adds just one more, which shows that the listener is in
    // the list once.
    EXPECT_EQ (listener.loaded, 2);

    juce::PropertySet props;
    engine.load_settings (props);
    EXPECT_EQ (listener.loaded, 3);
    // The listener is a local and the processor lives on until TearDown, so it has to be taken off
    // here.
    engine.remove_listener (&listener);
}

TEST_F (MIDIProcessorSettings, PortNamesAndStates)
{
    auto& engine = make();
    EXPECT_EQ (engine.get_port_name (0), "[None]");
    // A number without a port gives a readable text that contains the number, so callers can show
    // it as it is.
    EXPECT_EQ (engine.get_port_name (7), "Unknown input:7:7");
    engine.set_port_state (3, 5);
    EXPECT_EQ (engine.get_port (3)->get_state(), 5);
    EXPECT_FALSE (engine.get_port (2)->filter) << "the control-surface port offers every device";
}

//==============================================================================
class MIDIProcessorFeed : public vx_test::MidiEngineFixture
{
};

TEST_F (MIDIProcessorFeed, MonitorLinesFollowMonitoringPauseAndForce)
{
    auto& engine = make();
    auto& feed = engine.get_monitor();
    // Creating the processor may log lines of its own; the indices below count from an empty feed.
    feed.clear();
    EXPECT_EQ (feed.get_bytes_per_row(), 40);

    engine.log ("shown");
    // Lines that arrive during a pause are lost, not held back: "dropped" does not turn up after
    // the pause ends.
    feed.set_paused (true);
    engine.log ("dropped");
    engine.log ("forced", true);
    feed.set_paused (false);
    EXPECT_EQ (monitor_texts(), juce::StringArray ({"shown", "forced"}));

    engine.log_sysex (true, bytes ({1, 2, 3, 4, 5, 6}), "in", -1);
    engine.log_midi (false, bytes ({0xB0, 7, 100}), "CC 1-7", "vol");
    const auto lines = feed.get_lines_copy();
    ASSERT_EQ (lines.size(), 4u);
    // Seven bytes do not fill a row of 40, so the row has no "00: " in front. The same seven
    // appear as dots in the text column, since none of them is printable.
    EXPECT_EQ (lines[2].get_line (40, 0, false), "f0 01 02 03 04 05 06") << "F0 put back, no F7";
    EXPECT_EQ (lines[2].get_ascii (40, 0, false), ".......");
    EXPECT_EQ (lines[3].label, "CC 1-7");
    EXPECT_EQ (lines[3].get_line (40, 0, false), "b0 07 64");
    EXPECT_EQ (lines[3].get_ascii (40, 0, false), "");
}

TEST_F (MIDIProcessorFeed, WithoutTheMonitorSettingOnlyForcedLinesAppear)
{
    // Has to come before the processor is made: the monitor reads the setting once and keeps the
    // answer.
    app.state.set_setting ("show_midi_monitor", 0, false);
    auto& engine = make();
    engine.get_monitor().clear();
    engine.log ("hidden");
    engine.log ("forced", true);
    EXPECT_EQ (monitor_texts(), juce::StringArray ({"forced"}));
}

TEST_F (MIDIProcessorFeed, HostUpdatesQueuedOnAnotherThreadAreDrainedInThePlugIn)
{
    vx_test::SmallParameterSet small;
    auto& engine = make<CountingProcessor>();
    engine.fetch_on_connect = false;
    auto* p = small.set().get_param (0);

    // Process-wide, and reset below once the queue is empty. Keep ASSERT out of the lines between,
    // so that the reset is reached.
    qdk_app::host_is_vst3 = true;
    std::thread producer (
        [&]
        {
            // Odd numbers queue a null parameter, which must be drained without a call to
            // push_to_host. Of 0 to 499 this leaves the 250 even values, the last being 498.
            for (int i = 0; i < 500; ++i)
                engine.queue_host_update (i % 2 == 0 ? p : nullptr, i, 0);
        });
    // With the producer finished first, a count of 0 means that all updates are drained and not
    // that the thread has yet to start.
    producer.join();
    EXPECT_TRUE (runUntil ([&] { return engine.get_host_update_count() == 0; }));
    qdk_app::host_is_vst3 = false;

    ASSERT_EQ (engine.pushed.size(), 250u);
    EXPECT_EQ (engine.pushed.back(), 498);
}

TEST_F (MIDIProcessorSettings, AnInstanceWithItsSevenPortsStaysUnderFiveMegabytes)
{
    // Both branches give the bytes in use at this moment, not a peak, so the difference measures
    // what the instance keeps.
    auto heap_in_use = []
    {
#if defined(__SANITIZE_ADDRESS__)
        return __sanitizer_get_current_allocated_bytes();
#else
        return mallinfo2().uordblks;
#endif
    };

    // Added before the first reading, so that the memory of the devices is not charged to the
    // instance.
    devices.add_pair ("ZORVASYNTH KB");
    const auto before = heap_in_use();
    auto& engine = make (nullptr, 113);
    engine.open_ports (0, "ZORVASYNTH KB", false);
    // Writes a value for each of the 16 * 128 = 2048 controllers, so that storage which is only
    // created on first use would be counted too.
    for (int ch = 1; ch <= 16; ++ch)
        for (int cc = 0; cc < 128; ++cc)
            engine.get_port (0)->set_last_value (engine.get_port (0)->get_mapping_index (ch, cc, -1, -1), cc);

    EXPECT_LT (heap_in_use() - before, (size_t) 5 * 1024 * 1024);
}

TEST_F (MIDIProcessorSettings, TheSavedPortNameIsTheChosenOneElseTheOpenPair)
{
    devices.add_pair ("Keys");
    auto& engine = make();
    juce::PropertySet props;

    engine.save_settings (props);
    // Nothing is chosen and nothing is open, so the saved name is empty, although get_port_name
    // gives "[None]" for such a port.
    EXPECT_EQ (props.getValue ("midi_port_0"), "");

    ASSERT_TRUE (engine.open_ports (0, "Keys", false));
    engine.save_settings (props);
    EXPECT_EQ (props.getValue ("midi_port_0"), "Keys");

    engine.get_port (0)->ignored_names = {"[None]"};
    engine.get_port (0)->set_selected_name ("Chosen");
    // Picking an ignored name also drops the earlier choice: the next save falls back to the open
    // pair, "Keys", and not to "Chosen".
    engine.get_port (0)->set_selected_name ("[None]");
    engine.save_settings (props);
    EXPECT_EQ (props.getValue ("midi_port_0"), "Keys") << "an ignored name is never remembered";
    engine.get_port (0)->set_selected_name ("Chosen");
    engine.save_settings (props);
    EXPECT_EQ (props.getValue ("midi_port_0"), "Chosen");
}
