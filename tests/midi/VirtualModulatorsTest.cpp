/*
 * Checks modulation against fixed numbers, from the wave tables up to parameter values. Table
 * lookup and offset scaling are tested without an engine; the other tests share a fixture that
 * joins an engine to a parameter set. There a modulator registers as a listener on a source, the
 * driver advances the sources, and their values arrive through listener calls. A test either waits
 * for the driver's timer or calls tick with a span in milliseconds, which makes the expected level
 * exact. The macro test adds parameters to the same set and reads them back after each position.
 */
#include "midi/MIDIProcessor.h"
#include "midi/VirtualModulators.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

// The virtual LFO and envelope sources, the modulators that follow them, the one timer that
// drives them and the virtual macros' positions.

namespace
{
using qdk_midi::LFO;
using qdk_midi::VMod;

TEST (VirtualLfo, TheFiveTablesHoldTheirWavesAndOtherShapesHaveNone)
{
    struct Case
    {
        int shape, entry, expected;
    };

    // The entries sit at the ends and on both sides of the midpoint, where an off-by-one would
    // show: shape 3 still rises at 511 (126), peaks at 512 (127) and is back at 0 by 1023.
    const Case cases[] = {
        {0, 700, 0},   {1, 0, 0},     {1, 512, 63}, {1, 1023, 126}, {2, 0, 127},   {2, 1023, 1}, {3, 256, 63},
        {3, 511, 126}, {3, 512, 127}, {3, 1023, 0}, {4, 0, 127},    {4, 511, 127}, {4, 512, 0},  {4, 1023, 0},
    };

    for (const auto& c : cases)
    {
        const auto* table = LFO::get_table (c.shape);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE (table, nullptr);
        EXPECT_EQ ((*table)[(size_t) c.entry], c.expected) << "shape " << c.shape << " entry " << c.entry;
    }

    EXPECT_EQ (LFO::get_table (5), nullptr);
    EXPECT_EQ (LFO::get_table (-1), nullptr);

    LFO lfo (2);
    EXPECT_EQ (lfo.get_current_table(), LFO::get_table (1));
    EXPECT_FLOAT_EQ (lfo.rate, 3.0f);
    EXPECT_FLOAT_EQ (LFO (0).rate, 1.0f);
    // A shape without a table is accepted and leaves the LFO with a null current table, so users
    // of the table have to check for it.
    lfo.set_shape (7);
    EXPECT_EQ (lfo.get_current_table(), nullptr);
}

TEST (VirtualModulator, TheOffsetScalesWithDepthFromTheBottomOfTheRange)
{
    struct Case
    {
        int depth, v;
        int expected; // truncated towards zero
    };

    // The expected values fit (v + 128) x depth / 127 - 128. Depth 64 with v 0 gives 64.5 - 128 =
    // -63.5, cut to -63. Depth 0 stays at -128 whatever v is, and a v outside -128..127 gives 0.
    const Case cases[] = {
        {127, -20, -20}, {127, 127, 127}, {0, 0, -128}, {0, 127, -128}, {64, 0, -63}, {127, 128, 0}, {64, -129, 0},
    };

    for (const auto& c : cases)
        EXPECT_EQ ((int) VMod::offset_for (c.depth, c.v), c.expected) << c.depth << ", " << c.v;
}

class Virtual_Sources : public vx_test::MessageLoop
{
protected:
    // The engine holds a pointer to the set, so it is declared after the set and destroyed before
    // it, with that pointer already cleared here.
    void TearDown() override { engine.parameters = nullptr; }

    qdk_midi::Parameters set;
    qdk_midi::MIDIProcessor engine{nullptr, nullptr, &set};
};

TEST_F (Virtual_Sources, AModulatorFollowsOneLfoAtATimeAndTheTimerRunsOnlyWhileOneIsFollowed)
{
    auto& vmod = engine.vmods[0];
    auto& driver = engine.get_virtual_source_driver();
    EXPECT_FALSE (driver.is_running());

    // Source n listens to vlfos[n - 1] and 0 means none. The second call must also take the
    // modulator off the first LFO, or two would drive it.
    vmod.set_source ({1, -1});
    vmod.set_source ({3, -1});
    for (int i = 0; i < qdk_midi::MIDIProcessor::num_vlfos; ++i)
        EXPECT_EQ (engine.vlfos[(size_t) i].has_listener (&vmod), i == 2) << i;
    EXPECT_EQ (vmod.source, 3);
    EXPECT_TRUE (driver.is_running());

    // The timer's own steps reach the modulator: LFO 3 on its square wave sits at the top first.
    engine.vlfos[2].set_shape (4);
    EXPECT_TRUE (runUntil ([&] { return vmod.last_lfo_value == 126; }));

    // Muted, the modulator keeps what it had.
    vmod.muted = true;
    vmod.lfo_value (-5);
    EXPECT_EQ (vmod.last_lfo_value, 126);
    vmod.muted = false;
    vmod.lfo_value (-5);
    EXPECT_EQ (vmod.last_lfo_value, -5);

    vmod.set_source ({0, -1});
    for (auto& lfo : engine.vlfos)
        EXPECT_FALSE (lfo.has_listener (&vmod));
    // The stop is checked after one more callback, run by hand here so that the test need not wait
    // for the timer.
    driver.run_callback();
    EXPECT_FALSE (driver.is_running());
}

TEST_F (Virtual_Sources, AnEnvelopeRunsWhileItMovesAndReportsItsLevel)
{
    struct Recorder : qdk_midi::Env::Listener
    {
        void env_value (int v) override { last = v; }
        // Starts outside the level range, so a reported 0 can be told from no report.
        int last = -1;
    } recorder;

    auto& env = engine.venvs[1];
    auto& driver = engine.get_virtual_source_driver();
    env.add_listener (&recorder);
    env.attack_ms = 100.0;
    env.release_ms = 100.0;

    env.set_gate (true);
    EXPECT_TRUE (driver.is_running());
    // Half of the 100 ms attack gives 127 x 0.5 = 63.5, cut to 63. The next 60 ms overshoot the
    // attack, and the level stops at 127.
    driver.tick (50.0);
    EXPECT_EQ (recorder.last, 63);
    driver.tick (60.0);
    EXPECT_EQ (recorder.last, 127);
    EXPECT_FALSE (driver.is_running()) << "held at the top, nothing moves";

    env.set_gate (false);
    EXPECT_TRUE (driver.is_running());
    driver.tick (200.0);
    EXPECT_EQ (recorder.last, 0);
    EXPECT_FALSE (driver.is_running());

    // A modulator takes the envelope's level unless muted.
    VMod vmod (&engine, 0);
    vmod.env_value (40);
    vmod.muted = true;
    vmod.env_value (90);
    EXPECT_EQ (vmod.last_env_value, 40);
    // The recorder is local to the test while the envelope belongs to the fixture's engine, so it
    // must be taken off before it goes out of scope.
    env.remove_listener (&recorder);
}

//==============================================================================
class Virtual_Macro : public Virtual_Sources
{
protected:
    qdk_midi::Parameter& add (const juce::String& path, int lo, int hi)
    {
        qdk_midi::Parameter p (path);
        p.midi.min = lo;
        p.midi.max = hi;
        p.add_to (set);
        // Refers to the parameter held by the set, not to the local p, which ends with this call.
        return *set.params.back();
    }
};

TEST_F (Virtual_Macro, APositionMovesEachTargetWithinItsRangeAndOutsideTheRangeToZero)
{
    auto& full = add ("/a/full", 0, 127);
    auto& narrow = add ("/a/narrow", 0, 127);
    qdk_midi::VMacro_Data macro (0);
    macro.targets[0] = {&full, 0, 127, 127};
    macro.targets[2] = {&narrow, 20, 100, 64};

    struct Case
    {
        int position, full, narrow;
    };

    // narrow: (100 - 20) x 64/127 x position/127 + 20, truncated.
    for (const auto& c : {Case{64, 64, 40}, Case{127, 127, 60}, Case{0, 0, 20}, Case{200, 0, 0}, Case{-1, 0, 0}})
    {
        // Starting from 5 makes every case a real change, as three of them end at 0. The flag is
        // cleared after set_val, so a raised flag can only come from set_position.
        full.set_val (5, false);
        full.awaiting_ui = false;
        macro.set_position (c.position, false);
        EXPECT_EQ (full.get_value(), c.full) << c.position;
        EXPECT_EQ (narrow.get_value(), c.narrow) << c.position;
        // The position is kept as given, even 200 or -1, although the targets then go to 0, below
        // the narrow one's lower bound of 20.
        EXPECT_EQ (macro.position, c.position);
        EXPECT_TRUE (full.awaiting_ui.load()) << "a changed target awaits its control's refresh";
    }
}
} // namespace
