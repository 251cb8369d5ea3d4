/*
 * Drives the sending side of the MIDI engine and compares the exact bytes that reach a test
 * output. A test makes an engine, looks up a parameter's index by its path, calls a send method
 * and reads sent(), often with the return value, the stored parameter and the monitor's lines. The
 * engine remembers the last value sent per channel and mapping, so a repeat is skipped unless it
 * is forced or that memory is cleared first. The second group of tests covers a parameter without
 * a controller or NRPN, where an edit leads to an upload of the patch image or to a pending
 * report.
 */
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

using vx_test::MidiIoFixture;

namespace
{
// Compares whole texts and returns the first match, or nullptr. The pointer aims into the caller's
// vector, so a caller that reads the line must keep that vector alive; a temporary will do for a
// null check within one expression.
const qdk_midi::MIDI_Monitor_Line* find_line (const std::vector<qdk_midi::MIDI_Monitor_Line>& lines,
                                              const juce::String& text)
{
    for (const auto& l : lines)
        if (l.text == text)
            return &l;
    return nullptr;
}
} // namespace

class ParameterOutput : public MidiIoFixture
{
};

// The value 255 splits into 255 >> 1 = 127 on controller 20 (0x14) and its lowest bit, 1, as 0x40
// on controller 52 (0x34). For 254 the high part is still 127, but both messages go out again.
TEST_F (ParameterOutput, ControllerPairSendsTheHighBitsThenTheLowestBitAsBit6)
{
    auto& e = make_engine();
    const int pair = index_of ("/osc/pair");

    EXPECT_TRUE (e.output_cc (0, 1, pair, 255, false, false));
    EXPECT_EQ (sent(), bytes ({0xB0, 0x14, 0x7F, 0xB0, 0x34, 0x40}));

    clear_sent();
    EXPECT_TRUE (e.output_cc (0, 1, pair, 254, false, false));
    EXPECT_EQ (sent(), bytes ({0xB0, 0x14, 0x7F, 0xB0, 0x34, 0x00}));

    // One monitor entry for the pair, named by its mapping text.
    const auto lines = e.get_monitor().get_lines_copy();
    const auto* line = find_line (lines, "/osc/pair 254");
    ASSERT_NE (line, nullptr);
    EXPECT_EQ (line->label, "CC 1-20");
    EXPECT_EQ (line->bytes, bytes ({0xB0, 0x14, 0x7F, 0xB0, 0x34, 0x00}));
    EXPECT_EQ (lines.size(), 2u);
}

// The NRPN number goes out on controllers 99 and 98, the data on 6 and, for 14 bits, 38. For
// /filter/cutoff 300 = 2 * 128 + 44, hence 0x02 and 0x2C. For /filter/fixed controller 6 carries
// the selector 5, and the value supplies just its low seven bits, 44. The value of /lfo/rate fits
// on controller 6 alone.
TEST_F (ParameterOutput, NrpnBytesForFourteenBitFixedSelectorAndSevenBit)
{
    struct Case
    {
        const char* path;
        int channel, value;
        std::vector<juce::uint8> expected;
    };
    const Case cases[] = {
        {"/filter/cutoff", 16, 300, bytes ({0xBF, 0x63, 0x01, 0xBF, 0x62, 0x02, 0xBF, 0x06, 0x02, 0xBF, 0x26, 0x2C})},
        {"/filter/fixed", 16, 300, bytes ({0xBF, 0x63, 0x01, 0xBF, 0x62, 0x04, 0xBF, 0x06, 0x05, 0xBF, 0x26, 0x2C})},
        {"/lfo/rate", 1, 100, bytes ({0xB0, 0x63, 0x02, 0xB0, 0x62, 0x07, 0xB0, 0x06, 0x64})},
    };

    auto& e = make_engine();
    for (const auto& c : cases)
    {
        clear_sent();
        e.get_monitor().clear();
        EXPECT_TRUE (e.output_cc (0, c.channel, index_of (c.path), c.value, false, true)) << c.path;
        EXPECT_EQ (sent(), c.expected) << c.path;
        EXPECT_EQ (param (c.path).get_value(), c.value) << "stored back";

        const auto lines = e.get_monitor().get_lines_copy();
        ASSERT_EQ (lines.size(), 1u) << c.path << ": one entry for the whole sequence";
        EXPECT_EQ (lines[0].bytes, c.expected);
    }

    // The index takes the NRPN's low half before its high half, while the text prints the high
    // half first: low 4, high 1 and data 5 on channel 16 read as 16-1/4-5.
    EXPECT_EQ (e.get_mapping_text (e.get_mapping_index (16, 4, 1, 5), -1), "NRPN 16-1/4-5");
}

// Counts bytes: a controller message has 3, so the skipped repeat leaves 3 and the forced one
// makes 6. A 14-bit NRPN is four messages or 12 bytes, so two sent and one skipped give 24.
TEST_F (ParameterOutput, UnchangedValuesAreSkippedUnlessForced)
{
    auto& e = make_engine();
    const int level = index_of ("/amp/level");
    const int cutoff = index_of ("/filter/cutoff");

    EXPECT_TRUE (e.output_cc (0, 1, level, 64, false, false));
    EXPECT_FALSE (e.output_cc (0, 1, level, 64, false, false));
    EXPECT_EQ (sent().size(), 3u);
    EXPECT_TRUE (e.output_cc (0, 1, level, 64, true, false));
    EXPECT_EQ (sent().size(), 6u);

    clear_sent();
    EXPECT_TRUE (e.output_nrpn (0, 1, cutoff, 1000, false));
    EXPECT_FALSE (e.output_nrpn (0, 1, cutoff, 1000, false));
    EXPECT_TRUE (e.output_nrpn (0, 1, cutoff, 1000, true));
    EXPECT_EQ (sent().size(), 24u);

    // The same value on another channel is another entry.
    EXPECT_TRUE (e.output_cc (0, 2, level, 64, false, false));
}

// An entry without a send reads as -1, which no valid value equals, so a first 0 counts as a
// change. A memory that started at 0 would swallow it.
TEST_F (ParameterOutput, TheFirstSendOfZeroGoesOutAndAResetForgetsWhatWasSent)
{
    auto& e = make_engine();
    const int level = index_of ("/amp/level");

    EXPECT_EQ (e.get_cached_value (0, 1, 21, -1, -1), -1);
    EXPECT_TRUE (e.output_cc (0, 1, level, 0, false, false));
    EXPECT_EQ (sent(), bytes ({0xB0, 0x15, 0x00}));
    EXPECT_FALSE (e.output_cc (0, 1, level, 0, false, false));

    e.reset_last_values (-1);
    EXPECT_TRUE (e.output_cc (0, 1, level, 0, false, false));

    // The entry holds 0 from the send above, so 7 is a change and the same 7 again is not.
    EXPECT_TRUE (e.set_cached_value (0, 1, 21, -1, 7));
    EXPECT_FALSE (e.set_cached_value (0, 1, 21, -1, 7));
    EXPECT_FALSE (e.set_cached_value (0, 1, 200, -1, 7)) << "no mapping index";
    e.clear_last_value (param ("/amp/level"));
    EXPECT_EQ (e.get_cached_value (0, 1, 21, -1, -1), -1);
}

// Where the last argument is true, a successful send would store the value. The parameter starts
// at 10 and must still hold 10 afterwards, so the checks of value, channel and port have to come
// before the store.
TEST_F (ParameterOutput, RefusedSendsLeaveTheParameterAndTheWireAlone)
{
    auto& e = make_engine();
    const int level = index_of ("/amp/level");
    param ("/amp/level").set_val (10);

    EXPECT_FALSE (e.output_cc (0, 1, level, -1, false, true));
    EXPECT_FALSE (e.output_cc (0, 1, level, 128, false, true));
    EXPECT_FALSE (e.output_cc (0, 0, level, 5, false, true));
    EXPECT_FALSE (e.output_cc (0, 17, level, 5, false, true));
    EXPECT_FALSE (e.output_cc (0, -1, level, 5, false, true)) << "the port has no default channel";
    EXPECT_FALSE (e.output_cc (9, 1, level, 5, false, true));
    EXPECT_FALSE (e.send_nrpn (0, 1, -1, 1, 5, false, false));
    EXPECT_FALSE (e.output_cc (0, 1, index_of ("/patch/imageonly"), 5, false, false)) << "no controller, no NRPN";
    EXPECT_EQ (param ("/amp/level").get_value(), 10);

    e.output_enabled = false;
    EXPECT_FALSE (e.output_cc (0, 1, level, 5, false, true));
    EXPECT_FALSE (e.send_program_change (0, 1, -1, false));
    EXPECT_FALSE (e.send_note_to_port (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_TRUE (sent().empty());

    // SysEx is not gated.
    EXPECT_TRUE (e.send_sysex (0, bytes ({0xF0, 0x01, 0xF7})));
    EXPECT_EQ (sent(), bytes ({0xF0, 0x01, 0xF7}));
}

// Bank 3 becomes controller 32 (0x20) with value 3, and program 10 becomes 0xC0 0x0A. The bank has
// to go first, because a program change picks from the bank selected by then.
TEST_F (ParameterOutput, ProgramChangeSelectsTheBankOnController32Only)
{
    auto& e = make_engine();
    e.get_monitor().clear();

    EXPECT_TRUE (e.send_program_change (3, 10, -1, false));
    EXPECT_EQ (sent(), bytes ({0xB0, 0x20, 0x03, 0xC0, 0x0A}));
    EXPECT_TRUE (find_line (e.get_monitor().get_lines_copy(), "Prog Change 1 10") != nullptr);
}

// Expects controller 123 (0x7B) with value 0 on status bytes 0xB0 to 0xBF, in channel order. The
// call with true, made in the same state, must send nothing.
TEST_F (ParameterOutput, AllNotesOffGoesToEveryChannelWithoutMonitorLines)
{
    auto& e = make_engine();
    e.midi_channel = 0;
    e.all_notes_off (false);

    std::vector<juce::uint8> expected;
    for (int ch = 0; ch < 16; ++ch)
        expected.insert (expected.end(), {(juce::uint8) (0xB0 + ch), 0x7B, 0x00});
    EXPECT_EQ (sent(), expected);
    EXPECT_TRUE (e.get_monitor().get_lines_copy().empty());

    clear_sent();
    e.all_notes_off (true);
    EXPECT_TRUE (sent().empty());
}

// With midi_channel 0 the port's default channel replaces the message's own: 1 becomes 16, status
// 0x9F. A note-off keeps its velocity 20, and a note-on with velocity 0 leaves as a note-off,
// 0x8F.
TEST_F (ParameterOutput, NotesGoOutOnThePortsChannel)
{
    auto& e = make_engine();
    e.midi_channel = 0;
    e.get_port (0)->default_channel = 16;

    EXPECT_TRUE (e.send_note_to_port (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_TRUE (e.send_note_to_port (0, juce::MidiMessage::noteOff (1, 60, (juce::uint8) 20)));
    EXPECT_TRUE (e.send_note_to_port (0, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 0)));
    EXPECT_EQ (sent(), bytes ({0x9F, 60, 100, 0x8F, 60, 20, 0x8F, 61, 0}));

    // "All channels" keeps the message's own channel.
    clear_sent();
    e.midi_channel = 255;
    EXPECT_TRUE (e.send_note_to_port (0, juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100)));
    EXPECT_EQ (sent(), bytes ({0x92, 60, 100}));
}

TEST_F (ParameterOutput, HostMidiModeHandsEverythingToTheHost)
{
    auto& e = make_engine (false);
    e.host_midi_mode = true;

    EXPECT_TRUE (e.send_raw (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1)));
    EXPECT_TRUE (e.send_sysex (0, bytes ({0xF0, 0x02, 0xF7})));
    EXPECT_EQ (app.get_host_midi().size(), 2u);
    EXPECT_TRUE (sent().empty());
}

// The result of set_param_value tells whether something was sent, not whether the parameter
// changed: with output_enabled off, 40 is stored and the result is still false.
TEST_F (ParameterOutput, SetParamValueSetsSendsAndSkipsAnUnchangedValue)
{
    auto& e = make_engine();
    const int level = index_of ("/amp/level");

    EXPECT_TRUE (e.set_param_value (0, 1, level, 90, true, false));
    EXPECT_EQ (param ("/amp/level").get_value(), 90);
    EXPECT_EQ (sent(), bytes ({0xB0, 0x15, 90}));
    EXPECT_TRUE (find_line (e.get_monitor().get_lines_copy(), "/amp/level 90") != nullptr);

    clear_sent();
    EXPECT_FALSE (e.set_param_value (0, 1, level, 90, true, false));
    EXPECT_TRUE (sent().empty());

    // Without apply the raw value goes out as given and marks the parameter as awaiting its echo.
    auto& p = param ("/amp/level");
    p.awaiting_ui = false;
    EXPECT_TRUE (e.set_param_value (0, 1, level, 33, false, true));
    EXPECT_EQ (sent(), bytes ({0xB0, 0x15, 33}));
    EXPECT_TRUE (p.awaiting_ui);
    EXPECT_FALSE (p.awaiting_device);

    // Before the connection a change is kept but not sent.
    clear_sent();
    e.output_enabled = false;
    EXPECT_FALSE (e.set_param_value (0, 1, level, 40, true, false));
    EXPECT_EQ (p.get_value(), 40);
    EXPECT_TRUE (sent().empty());
}

// Runs each case through send_param and through the SysEx engine's output_cc, so both must resolve
// the channel alike. Entry 4 gives status 0xB4; entry -2 falls back to the port's channel 3,
// status 0xB2.
TEST_F (ParameterOutput, SendParamUsesThePartsChannel)
{
    auto& e = make_engine();
    e.get_port (0)->default_channel = 3;
    auto& p = param ("/amp/level");
    p.set_val (12);

    // The part's entry plus one: an unset part (-1) gives channel 0, which is refused; a part set to
    // no channel (-2) gives -1, the port's default channel. The sweep's controller goes the same way.
    struct Case
    {
        const char* what;
        int entry;
        std::vector<juce::uint8> expected;
    };
    const Case cases[] = {
        {"channel 5", 4, bytes ({0xB4, 0x15, 12})},
        {"unset", -1, {}},
        {"no channel", -2, bytes ({0xB2, 0x15, 12})},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        e.get_port (0)->part_channels[0] = c.entry;
        e.reset_last_values (-1);
        clear_sent();
        EXPECT_EQ (e.send_param (p, false, false, false), !c.expected.empty());
        EXPECT_EQ (sent(), c.expected);

        // send_param may just have recorded 12 for this controller and channel; without a second
        // reset the next send would be skipped as unchanged.
        e.reset_last_values (-1);
        clear_sent();
        e.get_sysex_engine().output_cc (p, 12);
        EXPECT_EQ (sent(), c.expected);
    }
}

// Two parameters share the number 3 * 128 + 9 = 393. The engine has to split it the same way when
// it maps a control, sends the value and looks up the last value sent.
TEST_F (ParameterOutput, ACombinedNrpnNumberIsMappedSentAndForgottenAsTheNrpnItNames)
{
    auto& e = make_engine();
    auto add_combined = [this] (const juce::String& path)
    {
        qdk_midi::Parameter p (path);
        p.midi.cc_spare = 3 * 128 + 9; // MSB 3, LSB 9
        p.midi.offset_spare = 4;
        EXPECT_TRUE (p.add_to (*params));
        // Returns the table's parameter, not the local p, which ends here. The first pointer is
        // used after the second parameter is added, so adding must not move earlier ones.
        return &param (path);
    };
    auto* combined = add_combined ("/mod/combined");
    auto* twin = add_combined ("/mod/twin");
    std::array<juce::Component, 2> controls;

    // Mapped per channel at the data value one above the first extra image offset.
    EXPECT_TRUE (e.map_control (0, combined->index, &controls[0], 1, false));
    const int mapped = e.get_mapping_index (1, 9, 3, 5);
    EXPECT_EQ (e.get_port (0)->get_param_at (mapped), combined);
    EXPECT_EQ (e.get_port (0)->get_control_at (mapped), &controls[0]);
    EXPECT_FALSE (e.map_control (0, twin->index, &controls[1], 1, false)) << "taken";

    // The state sent after a program change includes it.
    const auto nrpn_50 = bytes ({0xB0, 0x63, 0x03, 0xB0, 0x62, 0x09, 0xB0, 0x06, 50});
    combined->set_val (50);
    twin->set_val (50); // it shares the NRPN; sent after it, it would change its last value
    e.get_port (0)->default_channel = 1;
    e.send_state_on_pc = true;
    EXPECT_TRUE (e.send_program_change (0, 5, -1, false));
    const auto state = sent();
    EXPECT_NE (std::search (state.begin(), state.end(), nrpn_50.begin(), nrpn_50.end()), state.end());

    // Unchanged, it is skipped until its last value is forgotten.
    clear_sent();
    EXPECT_FALSE (e.set_param_value (0, 1, combined->index, 50, false, false));
    EXPECT_TRUE (sent().empty());
    e.clear_last_value (*combined);
    EXPECT_TRUE (e.set_param_value (0, 1, combined->index, 50, false, false));
    EXPECT_EQ (sent(), nrpn_50);
}

// Two threads send 14-bit NRPNs and two send controller pairs, each on its own channel, t + 1. The
// sends are forced so that no repeat is skipped, which the exact count needs: 2 * 200 * 4 + 2 *
// 200 * 2 = 2400 messages.
TEST_F (ParameterOutput, ConcurrentSendersNeverInterleaveASequence)
{
    auto& e = make_engine();
    const int cutoff = index_of ("/filter/cutoff");
    const int pair = index_of ("/osc/pair");
    constexpr int per_thread = 200;

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int i = 0; i < per_thread; ++i)
                {
                    if (t % 2 == 0)
                        e.output_nrpn (0, t + 1, cutoff, i * 7 + t, true);
                    else
                        e.output_cc (0, t + 1, pair, (i + t) % 256, true, false);
                }
            });
    for (auto& th : threads)
        th.join();

    // Every NRPN is four messages in a row on one channel, every pair two.
    const auto messages = devices.get_sent (synth.output.identifier);
    ASSERT_EQ (messages.size(), (size_t) (2 * per_thread * 4 + 2 * per_thread * 2));
    for (size_t i = 0; i < messages.size();)
    {
        // The first message of a group decides what must follow: controller 99 opens an NRPN,
        // anything else is taken for a pair. The channel check catches two threads of the same
        // kind getting mixed, such as 99 on channel 1 followed by 98 on channel 3.
        const int channel = messages[i].getChannel();
        const bool nrpn = messages[i].getControllerNumber() == 99;
        const std::vector<int> expected = nrpn ? std::vector<int>{99, 98, 6, 38} : std::vector<int>{20, 52};
        for (size_t k = 0; k < expected.size(); ++k)
        {
            ASSERT_LT (i + k, messages.size());
            ASSERT_EQ (messages[i + k].getControllerNumber(), expected[k]) << "at " << i + k;
            ASSERT_EQ (messages[i + k].getChannel(), channel);
        }
        i += expected.size();
    }
}

//==============================================================================
class EditPatchUpload : public MidiIoFixture
{
};

// With auto_send at 0 the edit ends as a report: as_sysex turns to 1, the listener hears true for
// pending, and no upload starts.
TEST_F (EditPatchUpload, ImageOnlyParameterWithAutoSendOffSendsNothingAndReportsPending)
{
    auto& e = make_engine();
    vx_test::ProcessorReports reports;
    e.add_listener (&reports);
    app.state.set_setting ("auto_send", 0, false);

    juce::uint8 as_sysex = 0;
    EXPECT_FALSE (e.set_param_value (0, 1, index_of ("/patch/imageonly"), 9, true, false, &as_sysex));
    EXPECT_EQ (as_sysex, 1);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (e.get_patch_upload_count(), 0);
    EXPECT_EQ (reports.pending_reports, std::vector<bool>{true});
    EXPECT_TRUE (find_line (e.get_monitor().get_lines_copy(), "/patch/imageonly 9") != nullptr);

    // Without a main window nothing happens at all.
    e.main_window = false;
    as_sysex = 0;
    e.set_param_value (0, 1, index_of ("/patch/imageonly"), 10, true, false, &as_sysex);
    EXPECT_EQ (as_sysex, 0);
    EXPECT_EQ (reports.pending_reports.size(), 1u);
    // The listener is a local of this test, so it must be taken off before it goes out of scope.
    e.remove_listener (&reports);
}

// Edits 2, 3 and 4 arrive while upload 1 is held. Four images are made in all, but once the first
// upload ends just the newest is sent, so the uploads are 1 and 4.
TEST_F (EditPatchUpload, EditsDuringAnUploadCoalesceIntoOneUploadOfTheNewestImage)
{
    auto& e = make_engine();
    vx_test::ProcessorReports reports;
    e.add_listener (&reports);
    app.state.set_setting ("auto_send", 1, false);
    // Holding must be set up before the first upload starts, or that upload could finish at once
    // and leave the later edits nothing to wait behind.
    e.hold_uploads = true;
    e.release.reset();

    bool handled = false;
    EXPECT_FALSE (e.auto_send_patch (0, index_of ("/patch/imageonly"), 1, &handled));
    EXPECT_TRUE (handled);
    ASSERT_TRUE (runUntil ([&] { return e.get_patch_upload_count() == 1; }, 2000));

    // The first upload blocks; the edits meanwhile return without waiting for it or starting another.
    for (int v = 2; v <= 4; ++v)
        e.set_param_value (0, 1, index_of ("/patch/imageonly"), v, true, false);
    EXPECT_EQ (e.uploads_held, 1) << "the first upload is still held";
    EXPECT_EQ (e.get_uploaded(), (std::vector<int>{1}));

    e.release.signal();
    ASSERT_TRUE (e.wait_for_patch_uploads (5000));
    EXPECT_EQ (e.get_uploaded(), (std::vector<int>{1, 4}));
    EXPECT_EQ (e.images_made, 4);

    EXPECT_TRUE (runUntil ([&] { return reports.pending_reports.size() == 4; }, 2000));
    EXPECT_EQ (reports.pending_reports, std::vector<bool> (4, false));
    e.remove_listener (&reports);
}
