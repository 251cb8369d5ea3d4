/*
 * Drives the arpeggiator and note-repeat engine tick by tick and checks which MIDI messages leave
 * it and at which tick. The fixture builds a processor on an in-memory port and hooks a receiver
 * to that port; each message is stored with the engine's tick count, and helpers reduce the list
 * to note numbers, note-on ticks or intervals. Most tests call make_arp(), change settings, start
 * notes, then run() a number of ticks that stand for milliseconds. A few use the real timer
 * instead, so the recorded list is guarded by a lock and the engine pointer is atomic.
 */
#include "midi/ArpRepeat.h"
#include "support/MidiIoFixture.h"

#include "app/ProcessFlags.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using qdk_midi::ArpRepeat;
using vx_test::MidiIoFixture;

namespace
{
/** One message the device received, with the engine's tick count at that moment. */
struct Sent_Note
{
    juce::int64 tick = 0;
    std::vector<juce::uint8> bytes;

    // A note-on with velocity 0 counts as neither on nor off here. The status byte is tested
    // first, so bytes[2] is read just for note-on messages, which have three bytes.
    bool is_on() const { return (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0; }
    bool is_off() const { return (bytes[0] & 0xF0) == 0x80; }
    int note() const { return bytes[1]; }
};

// Semitones above the root, closed by the octave: eight entries for seven degrees.
const std::vector<int> c_major{0, 2, 4, 5, 7, 9, 11, 12};
} // namespace

/** A connected processor on the in-memory synthesizer port whose engine runs on a hand-driven
    clock; the layout is the tablet's unless a test says otherwise.
*/
class ArpRepeatTest : public MidiIoFixture
{
protected:
    // The pointer is cleared before the base class tears down, so that a message sent during
    // shutdown does not ask a dying engine for its tick count.
    void TearDown() override
    {
        arp_ptr = nullptr;
        MidiIoFixture::TearDown();
        // The layout flag is global and would otherwise leak into the tests that follow.
        qdk_app::layout_tablet = false;
    }

    /** Destroys the processor and with it the engine. */
    void destroy_engine()
    {
        // Note-offs sent while the engine is being destroyed are still recorded, with tick -1,
        // because the receiver finds no engine to ask.
        arp_ptr = nullptr;
        processor.reset();
    }

    void clear_notes()
    {
        const juce::ScopedLock sl (notes_lock);
        notes.clear();
    }

    size_t sent_count() { return devices.get_sent (synth.output.identifier).size(); }

    // Builds a fresh engine and starts recording its output. The returned reference belongs to
    // that engine and dangles after destroy_engine(), so a test that loops over cases has to call
    // this again for each of them.
    ArpRepeat& make_arp (bool touch_layout = true, bool manual_clock = true)
    {
        qdk_app::layout_tablet = touch_layout;
        auto& e = make_engine();
        // Notes keep the channel they are built with.
        e.midi_channel = -1;
        auto& arp = e.get_arp_repeat();
        arp.set_manual_clock (manual_clock);
        arp_ptr = &arp;
        // With the real timer the receiver can run on the timer's thread while the test reads the
        // list, hence the lock around the push.
        devices.set_output_receiver (
            synth.output.identifier,
            [this] (const juce::MidiMessage& m)
            {
                const auto* a = arp_ptr.load();
                const auto* raw = m.getRawData();
                const juce::ScopedLock sl (notes_lock);
                notes.push_back ({a != nullptr ? a->get_tick_count() : -1, {raw, raw + m.getRawDataSize()}});
            });
        return arp;
    }

    // Advances the hand-driven clock. The count goes on from earlier calls: after run (arp, 1),
    // another 749 ticks end at tick 749 + 1 = 750.
    void run (ArpRepeat& arp, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            arp.tick();
    }

    // Returns a copy taken under the lock, so callers can walk through it while further messages
    // arrive.
    std::vector<Sent_Note> sent_notes()
    {
        const juce::ScopedLock sl (notes_lock);
        return notes;
    }

    std::vector<juce::int64> note_on_ticks()
    {
        std::vector<juce::int64> ticks;
        for (const auto& n : sent_notes())
            if (n.is_on())
                ticks.push_back (n.tick);
        return ticks;
    }

    std::vector<int> played_notes()
    {
        std::vector<int> played;
        for (const auto& n : sent_notes())
            if (n.is_on())
                played.push_back (n.note());
        return played;
    }

    // Gives one value fewer than there are ticks: {1, 126, 251} becomes {125, 125}. Starting at 1
    // also makes an empty list come out empty.
    static std::vector<juce::int64> intervals (const std::vector<juce::int64>& ticks)
    {
        std::vector<juce::int64> d;
        for (size_t i = 1; i < ticks.size(); ++i)
            d.push_back (ticks[i] - ticks[i - 1]);
        return d;
    }

    /** Every note-on is followed by a note-off of the same note. */
    ::testing::AssertionResult all_notes_released()
    {
        // Keyed by note number alone, whatever the channel.
        std::map<int, int> on;
        for (const auto& n : sent_notes())
        {
            // A note-off clears the count instead of lowering it by one, because a note
            // retriggered before its note-off gets a single note-off for several note-ons.
            if (n.is_on())
                ++on[n.note()];
            else if (n.is_off())
                on[n.note()] = 0;
        }
        for (const auto& [note, count] : on)
            if (count != 0)
                return ::testing::AssertionFailure() << "note " << note << " still on";
        return ::testing::AssertionSuccess();
    }

    juce::CriticalSection notes_lock;
    std::vector<Sent_Note> notes;
    std::atomic<ArpRepeat*> arp_ptr{nullptr};
};

//==============================================================================
TEST (ArpRepeatOrder, ModesOrderTheNotesAsTheirTableSays)
{
    struct Case
    {
        int mode;
        int n;
        // Whether the notes at the turning points sound twice. Up-down over 4 notes has 2 * 4 - 2
        // = 6 entries without it and 2 * 4 = 8 with it; a plain up or down order has no turn and
        // stays the same.
        bool boundary;
        std::vector<int> order;
    };
    // Orders are indices into the notes, not note numbers. The pinky modes play the top index
    // after each other one and the thumb modes play index 0 before each other one, so a single
    // note leaves nothing to alternate with and the order is empty. A mode equal to num_modes is
    // out of range and gives an empty order too.
    const std::vector<Case> cases{
        {ArpRepeat::mode_up, 4, false, {0, 1, 2, 3}},
        {ArpRepeat::mode_up, 5, true, {0, 1, 2, 3, 4}},
        {ArpRepeat::mode_down, 4, false, {3, 2, 1, 0}},
        {ArpRepeat::mode_down, 5, true, {4, 3, 2, 1, 0}},
        {ArpRepeat::mode_up_down, 4, false, {0, 1, 2, 3, 2, 1}},
        {ArpRepeat::mode_up_down, 4, true, {0, 1, 2, 3, 3, 2, 1, 0}},
        {ArpRepeat::mode_up_down, 5, false, {0, 1, 2, 3, 4, 3, 2, 1}},
        {ArpRepeat::mode_up_down, 5, true, {0, 1, 2, 3, 4, 4, 3, 2, 1, 0}},
        {ArpRepeat::mode_down_up, 4, false, {3, 2, 1, 0, 1, 2}},
        {ArpRepeat::mode_down_up, 4, true, {3, 2, 1, 0, 0, 1, 2, 3}},
        {ArpRepeat::mode_down_up, 5, false, {4, 3, 2, 1, 0, 1, 2, 3}},
        {ArpRepeat::mode_down_up, 5, true, {4, 3, 2, 1, 0, 0, 1, 2, 3, 4}},
        {ArpRepeat::mode_down_up, 2, false, {1, 0}},
        {ArpRepeat::mode_converge, 4, false, {0, 3, 1, 2}},
        {ArpRepeat::mode_converge, 5, false, {0, 4, 1, 3, 2}},
        {ArpRepeat::mode_diverge, 4, false, {1, 2, 0, 3}},
        {ArpRepeat::mode_diverge, 5, false, {2, 1, 3, 0, 4}},
        {ArpRepeat::mode_conv_div, 4, false, {0, 3, 1, 2}},
        {ArpRepeat::mode_conv_div, 4, true, {0, 3, 1, 2, 1, 2, 0, 3}},
        {ArpRepeat::mode_conv_div, 5, false, {0, 4, 1, 3, 2, 1, 3}},
        {ArpRepeat::mode_conv_div, 5, true, {0, 4, 1, 3, 2, 2, 1, 3, 0, 4}},
        {ArpRepeat::mode_pinky_up_down, 4, false, {0, 3, 1, 3, 2, 3, 1, 3}},
        {ArpRepeat::mode_thumb_up_down, 4, false, {0, 1, 0, 2, 0, 3, 0, 2}},
        {ArpRepeat::mode_thumb_up_down, 4, true, {0, 1, 0, 2, 0, 3, 0, 3, 0, 2, 0, 1}},
        {ArpRepeat::mode_pinky_up, 1, false, {}},
        {ArpRepeat::mode_thumb_down, 1, false, {}},
        {ArpRepeat::mode_played, 3, false, {0, 1, 2}},
        {ArpRepeat::num_modes, 4, false, {}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ArpRepeat::build_order (c.mode, c.n, c.boundary), c.order)
            << ArpRepeat::mode_labels[(size_t) juce::jmin (c.mode, 15)] << " N=" << c.n << " B=" << c.boundary;

    // "Rand 2" uses every note once; "Rand 1" stays within the notes.
    auto permutation = ArpRepeat::build_order (ArpRepeat::mode_random_once_each, 5, false);
    // The order is random, so it is sorted first: a permutation of five indices must then read 0
    // to 4 without a gap or a repeat.
    std::sort (permutation.begin(), permutation.end());
    EXPECT_EQ (permutation, (std::vector<int>{0, 1, 2, 3, 4}));
    for (int i : ArpRepeat::build_order (ArpRepeat::mode_random, 5, false))
        EXPECT_TRUE (i >= 0 && i < 5);
}

//==============================================================================
TEST_F (ArpRepeatTest, StepLengthsFollowTempoRateAndSwingCountedInTicks)
{
    struct Case
    {
        int tempo;
        int swing;
        std::vector<juce::int64> steps;
    };
    // A sixteenth at 120 bpm lasts 60000 / 120 / 4 = 125 ms. Swing 60 makes the first of two steps
    // a tenth longer and the second a tenth shorter, 137.5 and 112.5, cut to 137 and 112. At 130
    // bpm a step is 115.38 ms, so one step in three takes 116 ticks to keep the tempo.
    const std::vector<Case> cases{
        {120, 50, {125, 125, 125, 125, 125, 125}},
        {120, 60, {137, 112, 137, 112, 137, 112}},
        {130, 50, {115, 115, 116, 115, 115, 116}},
    };

    auto& arp = make_arp();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tempo) + " bpm, swing " + juce::String (c.swing));
        arp.set_bpm (c.tempo);
        arp.set_swing (true, 0, c.swing);
        clear_notes();
        arp.set_notes (0, {60}, {}, true, 0);
        // Seven note-ons are needed for six intervals; at 125 ticks the seventh comes 750 ticks
        // after the first, so 800 are enough.
        run (arp, 800);
        arp.set_notes (0, {}, {}, true, 0);

        auto on = note_on_ticks();
        // The assertion has to come before resize(), which would otherwise pad a short list with
        // zeros.
        ASSERT_GE (on.size(), c.steps.size() + 1);
        on.resize (c.steps.size() + 1);
        EXPECT_EQ (intervals (on), c.steps);
    }
}

TEST_F (ArpRepeatTest, NotesLeaveOnThePartsChannelAndEndAfterTheGate)
{
    auto& arp = make_arp();
    engine().get_port (0)->set_midi_channel (2, 3);
    // A velocity of 200 is above the MIDI range and is expected to leave as 127 (0x7F).
    arp.set_velocity (true, 2, 200);
    arp.set_notes (2, {64}, {}, true, 0);
    run (arp, 102);

    // "1/16" at 120 bpm with an 80 % gate: the note ends 100 + 1 ticks after it began.
    const auto sent = sent_notes();
    ASSERT_EQ (sent.size(), 2u);
    // Channel 3 appears as 2 in the low half of the status byte, since MIDI counts channels from 0
    // there.
    EXPECT_EQ (sent[0].bytes, bytes ({0x92, 64, 0x7F}));
    EXPECT_EQ (sent[0].tick, 1);
    EXPECT_EQ (sent[1].bytes, bytes ({0x82, 64, 0}));
    EXPECT_EQ (sent[1].tick, 102);
}

TEST_F (ArpRepeatTest, ADownwardModeStartsAtItsFirstOrderEntry)
{
    auto& arp = make_arp();
    arp.set_mode (0, ArpRepeat::mode_down, false);
    arp.set_notes (0, {60, 64, 67}, {}, true, 0);
    // Steps fall on ticks 1, 126, 251 and 376; the fifth would come at 501, so exactly four notes
    // are played.
    run (arp, 125 * 4);
    EXPECT_EQ (played_notes(), (std::vector<int>{67, 64, 60, 67}));
}

TEST_F (ArpRepeatTest, RestsSkipOrKeepTheirNoteAndResetStepsRestartTheOrder)
{
    struct Case
    {
        const char* name;
        std::vector<juce::uint8> rhythm;
        bool skip;
        // Steps after which the order starts again, 0 for no reset. With 3 notes and 8 steps the
        // third round is cut after its second note: 60 62 64, 60 62 64, 60 62, then 60 again. With
        // 8 notes the reset falls on the end of the order and changes nothing.
        int reset_steps;
        std::vector<int> notes;
        std::vector<int> played;
    };
    const std::vector<Case> cases{
        {"rest skips its note", {1, 0, 1, 1}, false, 0, {60, 62, 64, 65}, {60, 64, 65, 60, 62, 64}},
        {"rest keeps its note", {1, 0, 1, 1}, true, 0, {60, 62, 64, 65}, {60, 62, 64, 65, 60, 62}},
        {"reset after 8 of 3", {}, false, 8, {60, 62, 64}, {60, 62, 64, 60, 62, 64, 60, 62, 60, 62}},
        {"reset after 8 of 8", {}, false, 8, {60, 62, 64, 65, 67, 69, 71, 72}, {60, 62, 64, 65, 67, 69, 71, 72, 60}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& arp = make_arp();
        arp.set_rhythm (0, c.rhythm);
        arp.set_skip_rhythm_notes (0, c.skip);
        arp.set_reset_steps (0, c.reset_steps);
        clear_notes();
        arp.set_notes (0, c.notes, {}, true, 0);
        // One step more than the played notes need, for the rests.
        run (arp, 125 * ((int) c.played.size() + 1));
        auto played = played_notes();
        ASSERT_GE (played.size(), c.played.size());
        // Extra steps that fit into the run are cut off; what matters is how the sequence begins.
        played.resize (c.played.size());
        EXPECT_EQ (played, c.played);
        // The next case gets a new engine, so no rhythm, reset count or position carries over.
        destroy_engine();
    }
}

TEST_F (ArpRepeatTest, ANoteRetriggeredBeforeItsNoteOffRestartsItsCount)
{
    auto& arp = make_arp();
    // 150 % of a 125 ms step is 187.5, cut to 187, so each note is still sounding when the next
    // step plays it again.
    arp.set_gate (true, 0, 150); // 187 ms against 125 ms steps
    arp.set_notes (0, {60}, {}, true, 0);
    run (arp, 400);

    const auto sent = sent_notes();
    ASSERT_EQ (sent.size(), 4u);
    for (const auto& n : sent)
        EXPECT_TRUE (n.is_on()) << "no note-off between the repeats";
    // Counting from the last note-on (tick 376) afresh.
    EXPECT_EQ (arp.get_part (0).note_off[60], 187 - (400 - 376));

    // Emptying the held notes stops the part and sends the pending note-off at once, without
    // another tick.
    arp.set_notes (0, {}, {}, true, 0);
    ASSERT_EQ (sent_notes().size(), 5u);
    EXPECT_EQ (sent_notes()[4].bytes, bytes ({0x80, 60, 0}));
}

TEST_F (ArpRepeatTest, ADeferredRateWaitsForTheEndOfAStartCountdown)
{
    auto& arp = make_arp();
    arp.set_notes (0, {60}, {}, true, 0);
    run (arp, 1);
    // The last argument defers the change: rate_index keeps the old value and the new one waits in
    // pending_rate.
    arp.set_rate (true, 0, 5, true);
    EXPECT_EQ (arp.get_part (0).rate_index, 7);
    EXPECT_EQ (arp.get_part (0).pending_rate, 5);

    // The countdown re-synchronises the part: it steps when it ends, at the new rate ("1/8").
    arp.set_start_delay (true, 0, 10);
    run (arp, 300);
    // The delay of 10 is set at tick 1, so the part steps at 11, and 250 ticks later at 261. The
    // step that was due at tick 126 under the old rate does not happen.
    EXPECT_EQ (note_on_ticks(), (std::vector<juce::int64>{1, 11, 261}));
    EXPECT_EQ (arp.get_part (0).step_ms, 250);
}

TEST_F (ArpRepeatTest, AModeChangedWhileRunningWaitsForTheCycleStart)
{
    auto& arp = make_arp();
    arp.set_notes (0, {60, 62, 64}, {}, true, 0);
    run (arp, 1);
    arp.set_mode (0, ArpRepeat::mode_down, false);
    EXPECT_EQ (arp.get_part (0).mode, ArpRepeat::mode_up);
    // 750 ticks hold six steps. The first three finish the upward cycle, and the downward order
    // takes over at tick 376, which is why 64 sounds twice in a row.
    run (arp, 125 * 6 - 1);
    EXPECT_EQ (played_notes(), (std::vector<int>{60, 62, 64, 64, 62, 60}));
}

TEST_F (ArpRepeatTest, OctaveCopiesAboveTheTopNoteRepeatTheNoteBefore)
{
    auto& arp = make_arp();
    // The notes are sorted and the second 60 is dropped. Each velocity moves with its note, and
    // the first of the two 60s wins, so 80 is kept and 70 is lost.
    arp.set_notes (0, {120, 60, 60}, {90, 80, 70}, true, 0);
    EXPECT_EQ (arp.get_part (0).sequence, (std::vector<int>{60, 120}));
    EXPECT_EQ (arp.get_part (0).sequence_velocities, (std::vector<int>{80, 90}));

    arp.set_notes (0, {}, {}, true, 0);
    // Asks for one octave copy on top. 120 + 12 = 132 is above 127, so the copy falls back to 120
    // itself, and the upward mode then drops it as a duplicate.
    arp.build_chord (0, 1, true, 0);
    arp.set_notes (0, {120}, {}, true, 0);
    EXPECT_EQ (arp.get_part (0).sequence, (std::vector<int>{120}));

    // The played mode keeps duplicates, which makes the fallback copy visible.
    arp.set_mode (0, ArpRepeat::mode_played, true);
    EXPECT_EQ (arp.get_part (0).sequence, (std::vector<int>{120, 120}));
}

TEST_F (ArpRepeatTest, ShiftedNotesBecomeTheHeldNotesAtTheNextCycleStart)
{
    auto& arp = make_arp();
    arp.set_notes (0, {60, 64, 67}, {}, true, 0);
    run (arp, 1);

    // The shifted notes are returned at once although the part goes on playing the old ones;
    // held_notes changes when the cycle of three steps ends, at tick 376.
    EXPECT_EQ (arp.shift_notes (0, 0, 12, c_major), (std::vector<int>{72, 76, 79}));
    EXPECT_EQ (arp.get_part (0).held_notes, (std::vector<int>{60, 64, 67}));
    run (arp, 125 * 6 - 1);
    EXPECT_EQ (played_notes(), (std::vector<int>{60, 64, 67, 72, 76, 79}));
    EXPECT_EQ (arp.get_part (0).held_notes, (std::vector<int>{72, 76, 79}));
    EXPECT_TRUE (arp.get_part (0).pending_notes.empty());
}

TEST_F (ArpRepeatTest, ShiftWithinAScaleOrRefuseWithoutTouchingThePart)
{
    struct Case
    {
        std::vector<int> held;
        int root;
        // Small values move by scale degrees, so 1 turns C into D and E into F. A shift of 12
        // moves by an octave, 60 to 72, rather than by twelve degrees.
        int shift;
        std::vector<int> scale;
        std::vector<int> result;
        // False when the shift is refused; the held notes are then returned unchanged and nothing
        // becomes pending. One note that cannot move refuses the whole chord, as with 120 + 12 =
        // 132, 5 - 12 = -7 or C sharp in C major.
        bool scheduled;
    };
    const std::vector<Case> cases{
        {{60, 64}, 0, 1, c_major, {62, 65}, true},
        {{60}, 0, -1, c_major, {59}, true},
        {{62}, 2, 2, c_major, {66}, true}, // D major's third above its root
        {{120}, 0, 12, c_major, {120}, false},
        {{5}, 0, -12, {}, {5}, false},
        {{60}, 0, 1, {0}, {60}, false},             // one entry: no degree to move by
        {{60}, 0, 1, {}, {60}, false},              // no scale at all
        {{60, 61}, 0, 1, c_major, {60, 61}, false}, // C sharp has no place in C major
    };

    for (const auto& c : cases)
    {
        auto& arp = make_arp();
        arp.set_notes (0, c.held, {}, true, 0);
        EXPECT_EQ (arp.shift_notes (0, c.root, c.shift, c.scale), c.result);
        EXPECT_EQ (arp.get_part (0).pending_notes, c.scheduled ? c.result : std::vector<int>{});
        EXPECT_EQ (arp.get_part (0).held_notes, c.held);
        destroy_engine();
    }
}

//==============================================================================
TEST_F (ArpRepeatTest, ARepeatPlaysOnChannel10AndAReleaseEndsItsNoteAtOnce)
{
    auto& arp = make_arp();
    arp.start_repeat (3, 36, 100, 0);
    run (arp, 1001);

    // "1/4" at 120 bpm with an 80 % gate: a 400 ms note every 500 ms.
    auto sent = sent_notes();
    // On at 1, off at 401, on at 501, off at 901 and on at 1001. The note-off comes exactly 400
    // ticks after its note-on, without the extra tick that a part's note takes.
    ASSERT_EQ (sent.size(), 5u);
    EXPECT_EQ (sent[0].bytes, bytes ({0x99, 36, 100}));
    EXPECT_EQ (sent[0].tick, 1);
    EXPECT_EQ (sent[1].bytes, bytes ({0x89, 36, 0}));
    EXPECT_EQ (sent[1].tick, 401);
    EXPECT_EQ (sent[2].tick, 501);
    EXPECT_EQ (sent[4].tick, 1001);

    // Released while its note sounds: the note-off goes out with the release, and nothing plays.
    arp.start_repeat (3, -1, -1, 0);
    sent = sent_notes();
    ASSERT_EQ (sent.size(), 6u);
    EXPECT_EQ (sent[5].bytes, bytes ({0x89, 36, 0}));
    EXPECT_FALSE (arp.is_timer_running());
    run (arp, 1000);
    EXPECT_EQ (sent_notes().size(), 6u);
}

TEST_F (ArpRepeatTest, ARepeatWaitsOutItsStartDelayAndAReleasedSlotStaysSilent)
{
    auto& arp = make_arp();
    // A delay of 50 set at tick 0 plays on tick 50, while a delay of 0 plays on the next tick, 1.
    arp.start_repeat (0, 36, 100, 50);
    run (arp, 49);
    EXPECT_TRUE (sent_notes().empty());
    run (arp, 1);
    ASSERT_EQ (sent_notes().size(), 1u);
    EXPECT_EQ (sent_notes()[0].tick, 50);

    // A slot released during its start delay never plays, even while another slot keeps the
    // clock going; nor does a slot released before it ever started.
    arp.start_repeat (1, 38, 100, 100);
    arp.start_repeat (1, -1, -1, 100);
    arp.start_repeat (2, -1, -1, 0);
    run (arp, 2000);
    for (const auto& n : sent_notes())
        EXPECT_EQ (n.note(), 36);
}

//==============================================================================
TEST_F (ArpRepeatTest, TheDesktopLayoutPlaysNothingAndKeepsTheClockStill)
{
    // The real clock is chosen here so that is_ticking() would show a timer started by mistake;
    // the direct tick() below must not even advance the count.
    auto& arp = make_arp (false, false);
    arp.set_notes (0, {60, 64}, {}, true, 0);
    arp.start_repeat (0, 36, 100, 0);

    EXPECT_EQ (arp.get_part (0).step_ms, 0);
    EXPECT_FALSE (arp.is_timer_running());
    EXPECT_FALSE (arp.is_ticking());
    arp.tick();
    EXPECT_EQ (arp.get_tick_count(), 0);
    EXPECT_TRUE (sent_notes().empty());
}

TEST_F (ArpRepeatTest, TheTimerRunsOnlyWhileSomethingPlays)
{
    auto& arp = make_arp (true, false);
    EXPECT_FALSE (arp.is_ticking());

    arp.set_notes (0, {60}, {}, true, 0);
    EXPECT_TRUE (arp.is_ticking());
    ASSERT_TRUE (devices.wait_for_sent (synth.output.identifier, 1, 5000));

    // The part stops: its note ends at once, and so does the clock.
    arp.set_notes (0, {}, {}, true, 0);
    EXPECT_FALSE (arp.is_ticking());
    // Read after the timer has stopped. The count is not reset by a restart, so the later
    // comparison proves that the clock ran again.
    const auto ticks = arp.get_tick_count();
    EXPECT_TRUE (all_notes_released());

    arp.start_repeat (0, 36, 100, 0);
    EXPECT_TRUE (arp.is_ticking());
    // sent_count() is read after the repeat has started, so the awaited message may be the first
    // note's note-off instead of its note-on; either one shows that the clock is running.
    ASSERT_TRUE (devices.wait_for_sent (synth.output.identifier, sent_count() + 1, 5000));
    arp.start_repeat (0, -1, -1, 0);
    EXPECT_FALSE (arp.is_ticking());
    EXPECT_GT (arp.get_tick_count(), ticks);
    EXPECT_TRUE (all_notes_released());
}

TEST_F (ArpRepeatTest, DestroyingARunningEngineReleasesEverySoundingNote)
{
    for (const bool manual : {true, false})
    {
        SCOPED_TRACE (manual ? "hand-driven clock" : "timer");
        auto& arp = make_arp (true, manual);
        arp.set_gate (true, 0, 100);
        arp.set_gate (true, 1, 100);
        arp.set_notes (0, {60, 64, 67}, {}, true, 0);
        arp.set_notes (1, {48}, {}, true, 0);
        arp.start_repeat (0, 36, 100, 0);
        if (manual)
            run (arp, 130);
        else
            ASSERT_TRUE (devices.wait_for_sent (synth.output.identifier, 4, 5000));

        const auto before = sent_notes().size();
        destroy_engine();
        // Destruction itself has to send something; a list that did not grow would mean the
        // note-offs were not sent by it.
        EXPECT_GT (sent_notes().size(), before);
        EXPECT_TRUE (all_notes_released());
        clear_notes();
    }
}

TEST_F (ArpRepeatTest, ChangesFromTheMessageThreadAreSafeWhileTheTimerPlays)
{
    constexpr int parts_playing = 4;
    auto& arp = make_arp (true, false);
    arp.set_bpm (2500);
    for (int p = 0; p < parts_playing; ++p)
        arp.set_rate (true, p, 12, false); // a step on every tick

    // Lists are replaced over and over while the timer thread reads them.
    const auto until = juce::Time::getMillisecondCounter() + 300;
    int round = 0;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const int p = round % parts_playing;
        std::vector<int> held;
        for (int i = 0; i <= round % 9; ++i)
            held.push_back (48 + i * 3);
        // Two velocities are given for one to nine notes, so the lists mostly differ in length.
        arp.set_notes (p, held, {100, 90}, true, 0);
        arp.set_mode (p, round % ArpRepeat::num_modes, round % 2 == 0);
        arp.build_chord (p, round % 3, round % 2 == 1, 0);
        arp.shift_notes (p, 0, round % 2 == 0 ? 1 : -1, c_major);
        arp.set_include_boundary (p, round % 3 == 0);
        arp.start_repeat (p, 36 + round % 4, 100, 0);
        ++round;
    }

    EXPECT_GT (arp.get_tick_count(), 0);
    // The engine has to go before the check, because a running timer could start a new note at any
    // moment.
    destroy_engine();
    EXPECT_TRUE (all_notes_released());
}

TEST_F (ArpRepeatTest, IndicesOutsideThePartsAndSlotsAreIgnored)
{
    auto& arp = make_arp();
    // One index below the first and one past the last. If a call wrapped or clamped it onto a real
    // part or slot, the run below would record notes.
    for (int index : {-1, 16})
    {
        arp.set_notes (index, {60}, {}, true, 0);
        arp.set_mode (index, 1, true);
        arp.set_rate (true, index, 5, false);
        arp.set_rate (false, index, 5, false);
        arp.set_rhythm (index, {0, 0});
        arp.build_chord (index, 2, true, 0);
        EXPECT_TRUE (arp.shift_notes (index, 0, 12, c_major).empty());
        arp.start_repeat (index, 36, 100, 0);
    }
    EXPECT_FALSE (arp.is_timer_running());
    run (arp, 200);
    EXPECT_TRUE (sent_notes().empty());
}
