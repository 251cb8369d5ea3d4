/*
 * Checks how a parameter stores, converts and reports its value, first alone and then inside a set
 * with threads and listeners. The early tests call the setters and the two conversions,
 * value_to_midi and midi_to_value, directly, and compare results with worked numbers. The later
 * ones follow a change from set_val through the set's queued update to callbacks, listeners and a
 * bound control. Those tests change values on a second thread, join it, and then pump the message
 * loop, because what is delivered before and after the pump is the point of the check.
 */
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/SmallParameterSet.h"
#include "support/RecordingControl.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <atomic>
#include <thread>

using qdk_midi::Parameter;
using qdk_midi::unset_value;

namespace
{
/** Registers a built parameter in a set without a MIDI engine and returns the registered copy. */
Parameter& registered (qdk_midi::Parameters& set, Parameter& built)
{
    // Callers pass a local that dies when their factory returns, so the reference handed back must
    // be to the element the set holds. This relies on add_to appending at the end of params.
    built.add_to (set);
    return *set.params.back();
}

// One row of the conversion table: to_midi picks the direction, and with it whether value_or_raw
// is a parameter value to send or a raw number to read.
struct Conversion_Case
{
    const char* label;
    std::function<Parameter&(qdk_midi::Parameters&)> make;
    int value_or_raw;
    bool to_midi;
    bool sysex;
    int expected;
};
} // namespace

// The test thread acts as the message thread, so posted calls run while a test pumps the loop and
// not before.
class ParameterValues : public vx_test::MessageLoop
{
};

TEST_F (ParameterValues, IntegerAndPositionSetters)
{
    Parameter p ("/t/a");
    // The setter's result means "the value changed": 128 lies above the top of 127 and is refused
    // rather than clamped, and the repeated 127 below also returns false without overwriting
    // previous_value.
    EXPECT_FALSE (p.set_val (128, false));
    EXPECT_EQ (p.value, 0);
    EXPECT_TRUE (p.set_val (127, false));
    EXPECT_FALSE (p.set_val (127, false));
    EXPECT_EQ (p.previous_value, 0);

    EXPECT_TRUE (p.set_val (0.5, false, true));
    EXPECT_EQ (p.value, 64); // 63.5 goes to the even neighbour
    EXPECT_FALSE (p.set_val (1.2, false, true));
    EXPECT_FALSE (p.set_val (std::nan (""), false, true));
    EXPECT_EQ (p.value, 64);

    Parameter q ("/t/b");
    // With a top of 126 the middle is exactly 63, so this case involves no rounding, unlike 63.5
    // above.
    q.set_max (126);
    EXPECT_TRUE (q.set_val (0.5, false, true));
    EXPECT_EQ (q.value, 63);

    // Positions no integer can hold, on a range through zero and a wide one: refused, nothing changes.
    Parameter bipolar ("/t/c");
    bipolar.set_range (-64, 63, -1, -1, false);
    Parameter wide ("/t/d");
    // The span of this range is 4294967293, more than a 32-bit int holds, so position arithmetic
    // done in int would overflow.
    wide.set_range (INT_MIN + 1, INT_MAX - 1, -1, -1, false);
    const double lowest = std::numeric_limits<double>::lowest(), highest = std::numeric_limits<double>::max();

    for (auto* r : {&bipolar, &wide})
    {
        // A quarter of the way is neither end of the range, so the later moves to 1.0 and 0.0 are
        // both real changes and return true.
        ASSERT_TRUE (r->set_val (0.25, false, true));
        const int before = r->value;

        for (double x :
             {1e300, -1e300, highest, lowest, 1e19, -1e19, 1.01, -0.01, std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
            EXPECT_FALSE (r->set_val (x, false, true)) << r->path << " " << x;

        EXPECT_EQ (r->value, before);
        EXPECT_TRUE (r->set_val (1.0, false, true));
        EXPECT_EQ (r->value, r->midi.max);
        EXPECT_TRUE (r->set_val (0.0, false, true));
        EXPECT_EQ (r->value, r->midi.min);
    }
}

TEST_F (ParameterValues, ConversionsOfEveryKind)
{
    auto signed_type = [] (int type, int lo, int hi)
    {
        // Captures by value because the returned factory outlives this call and its arguments.
        return [=] (qdk_midi::Parameters& set) -> Parameter&
        {
            Parameter p ("/t/signed");
            p.set_type (type).set_range (lo, hi, -1, -1, false);
            return registered (set, p);
        };
    };
    auto scaled = [] (qdk_midi::Parameters& set) -> Parameter&
    {
        Parameter p ("/t/scaled");
        // Maps 0..100 onto 0..127: 50 becomes 63.5 and is sent as 64, and 64 reads back as 50.39,
        // stored as 50.
        p.set_range (0, 100, 0, 127, false);
        return registered (set, p);
    };
    auto table = [] (qdk_midi::Parameters& set) -> Parameter&
    {
        Parameter p ("/t/table");
        p.midi.cc = 1;
        // Sending uses the value as an index, so 2 gives 20 and 3, past the end, gives 0. Reading
        // 15, between two entries, gives index 1, the entry 10 below it; 25 lies past the last
        // entry and gives 0.
        p.set_value_names ({"a", "b", "c"}).set_value_map ({0, 10, 20}, {}, true);
        return registered (set, p);
    };
    auto bipolar_zero = [] (qdk_midi::Parameters& set) -> Parameter&
    {
        Parameter p ("/t/bipolar");
        // Builds the same -64..63 range as the next factory by another route; both must send -64
        // as 0 and 63 as 127.
        p.midi.min = -64;
        p.set_max (63).set_bipolar_zero();
        return registered (set, p);
    };
    auto ranged = [] (qdk_midi::Parameters& set) -> Parameter&
    {
        Parameter p ("/t/ranged");
        p.set_range (-64, 63, -1, -1, false);
        return registered (set, p);
    };

    // Negative values wrap by a power of two that depends on type and target. Type 20 sends -5 as
    // 256 - 5 = 251 and reads 123 as 123 - 128 = -5. Type 21 sends -1 as 8192 - 1 = 8191, but as
    // 65536 - 1 = 65535 to the image. Raw 64 and 4096 sit on the boundary and stay positive when
    // the range holds them.
    const std::vector<Conversion_Case> cases = {
        {"type 20 sends -5", signed_type (20, -64, 64), -5, true, false, 251},
        {"type 20 reads 123", signed_type (20, -64, 64), 123, false, false, -5},
        {"type 20 reads 64 as 64 when the range holds +64", signed_type (20, -64, 64), 64, false, false, 64},
        {"type 20 reads 65", signed_type (20, -64, 64), 65, false, false, -63},
        {"type 21 sends -1", signed_type (21, -8192, 8191), -1, true, false, 8191},
        {"type 21 sends -1 to the image", signed_type (21, -8192, 8191), -1, true, true, 65535},
        {"type 21 reads 8191", signed_type (21, -8192, 8191), 8191, false, false, -1},
        {"type 21 reads 4096", signed_type (21, -8192, 8191), 4096, false, false, 4096},
        {"type 21 reads 4097", signed_type (21, -8192, 8191), 4097, false, false, -4095},
        {"MIDI range sends 50", scaled, 50, true, false, 64},
        {"MIDI range reads 64", scaled, 64, false, false, 50},
        {"value table sends 2", table, 2, true, false, 20},
        {"value table sends 3", table, 3, true, false, 0},
        {"value table reads 15", table, 15, false, false, 1},
        {"value table reads 25 as out of range", table, 25, false, false, 0},
        {"bipolar zero sends -64", bipolar_zero, -64, true, false, 0},
        {"bipolar zero sends 63", bipolar_zero, 63, true, false, 127},
        {"bipolar zero reads 0", bipolar_zero, 0, false, false, -64},
        {"ranged bipolar sends -64", ranged, -64, true, false, 0},
        {"ranged bipolar sends 63", ranged, 63, true, false, 127},
        {"ranged bipolar reads 0", ranged, 0, false, false, -64},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        qdk_midi::Parameters set;
        auto& p = c.make (set);
        const int got =
            c.to_midi ? p.value_to_midi (c.value_or_raw, false, c.sysex) : p.midi_to_value (c.value_or_raw, c.sysex);
        EXPECT_EQ (got, c.expected);
    }

    qdk_midi::Parameters set;
    auto& r = ranged (set);
    // Passing -1 for the last two numbers of set_range still turns the offset on for a range
    // starting below zero: 64 is added, so -64 goes out as 0.
    EXPECT_TRUE (r.offset_mode);
    EXPECT_EQ (r.midi.alt_offset, 64);
    EXPECT_EQ (r.midi.bipolar_offset, -1);
}

TEST_F (ParameterValues, SignedTypesSurviveTheRoundTripAcrossTheirRange)
{
    // The wire numbers stay as the instrument expects; reading back resolves the numbers that
    // stand for two values by the parameter's range (-64 and +64 both arrive as 64).
    enum class Wire
    {
        data_7bit,
        data_14bit,
        image
    };

    struct Round_Trip
    {
        int type;
        int lo, hi;
        Wire wire;
    };

    // The type 21 ranges hold 8192 values each, since over -8192..8191 the raw number 8191 reads
    // as -1 and the value 8191 could not come back.
    const std::vector<Round_Trip> trips = {
        {15, -64, 63, Wire::data_7bit},      {20, -64, 63, Wire::data_7bit},      {20, -128, 127, Wire::image},
        {21, -4096, 4095, Wire::data_14bit}, {21, -8192, -1, Wire::data_14bit},   {22, -4096, 4095, Wire::data_14bit},
        {22, -8192, 8191, Wire::image},      {24, -2048, 2047, Wire::data_14bit},
    };

    // The image codec stores two's complement and reads signed values back.
    auto image_read = [] (int type, int w)
    {
        // Type 20 occupies one byte here: 251 becomes 251 - 256 = -5.
        if (type == 20)
            return (w & 0xFF) >= 128 ? (w & 0xFF) - 256 : (w & 0xFF);
        // The threshold separates the two halves: 8191 stays positive, while -8192 is held as
        // 57344 and comes back negative.
        return (w & 0xFFFF) > 0x3FFF ? (w & 0xFFFF) - 65536 : (w & 0xFFFF);
    };

    for (const auto& t : trips)
    {
        SCOPED_TRACE ("type " + std::to_string (t.type) + " range " + std::to_string (t.lo) + ".." +
                      std::to_string (t.hi));
        qdk_midi::Parameters set;
        Parameter built ("/t/signed");
        built.set_nrpn (1, 1, true, t.type).set_range (t.lo, t.hi, -1, -1, false);
        auto& p = registered (set, built);
        int failures = 0;

        // Walks the whole range, because a collision between two values can hide at a single
        // number near a boundary.
        for (int v = t.lo; v <= t.hi; ++v)
        {
            const bool sysex = t.wire == Wire::image;
            // The result may have more bits than the data bytes carry, so the branches below cut
            // it first: -5 gives 251, and 251 & 0x7F is 123, which reads back as -5.
            const int w = p.value_to_midi (v, false, sysex);
            int back = 0;

            if (t.wire == Wire::data_7bit)
                back = p.midi_to_value (w & 0x7F, false);
            else if (t.wire == Wire::data_14bit)
                back = p.midi_to_value (w & 0x3FFF, false);
            else
                back = p.midi_to_value (image_read (t.type, w), true);

            // Every mismatch is counted, but the first three are printed, so a broken type does
            // not flood the log with thousands of lines.
            if (back != v && failures++ < 3)
                ADD_FAILURE() << v << " sent as " << w << " came back as " << back;
        }

        EXPECT_EQ (failures, 0);
    }

    // The wire numbers themselves are unchanged.
    Parameter p ("/t/s");
    p.set_type (15).set_range (-64, 63, -1, -1, false);
    // This is 256 - 64 before any masking; the low seven bits are 64, the number that +64 shares.
    EXPECT_EQ (p.value_to_midi (-64, false, false), 192);
}

TEST_F (ParameterValues, SetFromRawNeverStoresAValueOutsideTheRange)
{
    Parameter p ("/t/narrow");
    p.set_range (10, 20, -1, -1, false);
    p.set_val (15, false);

    // The bounds check used to store 0 here, below the range.
    EXPECT_TRUE (p.set_from_raw (50, false, false));
    EXPECT_EQ (p.value, 10);

    // With this flag an overlarge raw value goes to the top of the range, 20, instead of being
    // reset to the bottom, 10.
    p.clamp_to_max = true;
    // Returns to 15 so that the next store is a change whatever bound it lands on.
    p.set_val (15, false);
    EXPECT_TRUE (p.set_from_raw (50, false, false));
    EXPECT_EQ (p.value, 20);

    Parameter q ("/t/wide");
    q.set_range (0, 20, -1, -1, false);
    q.set_val (5, false);
    EXPECT_TRUE (q.set_from_raw (50, false, false));
    EXPECT_EQ (q.value, 0); // 0 is in range: the reset to 0 stays

    Parameter s ("/t/signed");
    s.set_type (20).set_range (-64, 63, -1, -1, false);
    EXPECT_TRUE (s.set_from_raw (123, false, false));
    EXPECT_EQ (s.value, -5);
    EXPECT_FALSE (s.set_from_raw (123, false, false));
}

TEST_F (ParameterValues, PositionsDirtyAndText)
{
    Parameter p ("/t/p");
    p.set_val (127, false);
    // A value beyond the parameter's own 0..127 gives 0, while one beyond explicit bounds gives 1.
    // With the value unset, the stored 127 is used, which is the top.
    EXPECT_DOUBLE_EQ (p.get_position (200, unset_value, unset_value), 0.0);
    EXPECT_DOUBLE_EQ (p.get_position (200, 10, 90), 1.0);
    EXPECT_DOUBLE_EQ (p.get_position (unset_value, unset_value, unset_value), 1.0);
    EXPECT_EQ (p.from_position (0.5), 64);

    p.set_saved_value (3);
    EXPECT_TRUE (p.is_dirty());
    p.set_no_dirty();
    EXPECT_FALSE (p.is_dirty());

    Parameter t ("/t/text");
    int calls = 0, last = 0;
    // The closing false means no call at registration, so the count of 1 below comes from the text
    // change alone. A text change has no number to report and passes -1.
    t.add_value_callback (
        [&] (int v)
        {
            ++calls;
            last = v;
            return true;
        },
        false);
    EXPECT_TRUE (t.set_val (juce::String ("Pad"), false));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (last, -1);
    EXPECT_FALSE (t.set_val (juce::String ("Pad"), false));
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (t.is_dirty());
    t.set_saved_text ("Pad");
    EXPECT_FALSE (t.is_dirty());
}

namespace
{
using vx_test::Recording_Control;

// Both listener interfaces feed one counter, so a total in the test is the sum of set
// notifications and value updates.
class Thread_Checking_Listener : public qdk_midi::Parameters::Listener, public qdk_midi::UIListener
{
public:
    void parameter_changed (Parameter*) override { record(); }
    void value_updated (int, Parameter*, int) override { record(); }

    void record()
    {
        ++calls;
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++off_thread;
    }

    int calls = 0, off_thread = 0;
};
} // namespace

TEST_F (ParameterValues, DirtyStateIsShownOnTheControlWhenTheSettingIsOn)
{
    vx_test::SmallParameterSet fixture;
    bool show = true;
    // Captures show by reference, so flipping it later takes effect without installing the setting
    // again.
    fixture.set().context.get_bool_setting = [&] (const juce::String& key)
    { return key == "param_show_dirty" && show; };

    auto& p = fixture.get ("/osc1/level");
    Recording_Control control;
    p.control = &control;

    // The saved value is 0, so 5 makes the parameter dirty and the control is told once.
    p.set_val (5, false);
    p.set_val (6, false); // still dirty: not shown again
    p.set_val (0, false); // back to the saved value
    EXPECT_EQ (control.dirty_calls, std::vector<bool> ({true, false}));

    show = false;
    p.set_val (7, false);
    EXPECT_EQ (control.dirty_calls.size(), 2u);
    EXPECT_EQ (fixture.set().find_param_by_control (&control), &p);
}

// A host's parameter thread may change values far faster than the message thread takes messages:
// the set posts one update however many changes come, and its listeners hear each changed
// parameter once, with its latest value, on the message thread.
TEST_F (ParameterValues, ChangesFromOtherThreadsAreCoalescedIntoOneUpdateOnTheMessageThread)
{
    struct Counting_Set : qdk_midi::Parameters
    {
        void handleAsyncUpdate() override
        {
            ++updates;
            // The base call does the delivery; without it the updates would be counted but no
            // listener would hear anything.
            qdk_midi::Parameters::handleAsyncUpdate();
        }
        int updates = 0;
    } set;
    for (const auto* path : {"/t/threaded", "/t/other"})
        Parameter (path).add_to (set);
    auto& p = *set.params[0];
    auto& other = *set.params[1];

    Thread_Checking_Listener listener;
    set.add_listener (&listener);
    set.add_listener (&listener); // a duplicate is ignored
    p.set_value_updated_callback (&listener, 7);
    ASSERT_EQ (listener.calls, 1); // the registration reports the value once

    std::vector<int> seen;
    p.add_value_callback (
        [&] (int v)
        {
            // The vector has no lock, so calls on the writer thread are dropped and the test
            // thread alone touches it.
            if (juce::MessageManager::existsAndIsCurrentThread())
                seen.push_back (v);
            return true;
        },
        false);

    constexpr int changes = 100000;
    const int walks_before = set.get_dirty_walks();
    std::thread writer (
        [&]
        {
            // Starting at 1 makes every step a change for the first parameter and ends on an even
            // number, leaving it at 100. The other ends at 100000 % 50 = 0, its starting value,
            // and is still reported.
            for (int i = 1; i <= changes; ++i)
            {
                p.set_val (i % 2 == 0 ? 100 : 1, true);
                other.set_val (i % 50, true);
            }
        });
    // Joining without pumping keeps the message thread from draining, which is why exactly one
    // update is posted for all the changes.
    writer.join();

    EXPECT_EQ (listener.calls, 1); // nothing ran on the writer thread
    EXPECT_EQ (set.get_posted_updates(), 1);
    EXPECT_EQ (set.get_dirty_walks(), walks_before) << "the walk waits for the message thread";

    ASSERT_TRUE (runUntil ([&] { return !seen.empty(); }));
    // Pumps a little longer so that a surplus message would show up in the counts below.
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (seen, std::vector<int>{100});
    EXPECT_EQ (p.value, 100);
    // The value listener once, the set's listener once per changed parameter.
    EXPECT_EQ (listener.calls, 4);
    // The 4 above is one call at registration, one value update and two set notifications.
    EXPECT_EQ (listener.off_thread, 0);
    EXPECT_EQ (set.get_dirty_walks(), walks_before + 1);

    // While the message thread runs, the messages stay bounded by the drains it makes.
    std::atomic<bool> done{false};
    // Counted before the writer starts: a message it posts first is then on both sides.
    const int posted = set.get_posted_updates(), updates = set.updates;
    std::thread busy (
        [&]
        {
            for (int i = 0; i < changes; ++i)
                p.set_val (i % 2 == 0 ? 100 : 1, true);
            done = true;
        });
    runUntil ([&] { return done.load(); }, 60000);
    busy.join();
    // Lets the last posted message drain; otherwise the posted count could be one ahead of the
    // drains.
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (set.get_posted_updates() - posted, set.updates - updates) << "one message per drain";
    EXPECT_EQ (seen.back(), p.get_value());
    // The listener is declared after the set and is destroyed first, so it must leave the set
    // before the scope ends.
    set.remove_listener (&listener);
}

TEST_F (ParameterValues, APostedCallOfADestroyedParameterDoesNothing)
{
    // Shared with the callback, so the counter can still be read after the parameter and its
    // callbacks are gone.
    auto calls = std::make_shared<std::atomic<int>> (0);
    auto p = std::make_unique<Parameter> ("/t/short_lived");
    p->add_value_callback (
        [calls] (int)
        {
            ++*calls;
            return true;
        },
        false);

    std::thread writer ([&] { p->set_val (9, false); });
    writer.join();
    // Destroyed after the change was made but before the loop runs, so the posted call finds no
    // parameter.
    p.reset();

    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (calls->load(), 0);
}

TEST_F (ParameterValues, AwaitingMarksClearAfterTheOwnersInterval)
{
    vx_test::SmallParameterSet fixture;
    fixture.set().awaiting_interval = 30;
    auto& p = fixture.get ("/fx/mix");
    p.notify_on_send = true;

    p.set_awaiting_update (true, true);
    EXPECT_TRUE (p.is_awaiting_timeout());
    EXPECT_TRUE (p.awaiting_ui);
    EXPECT_TRUE (p.names.notify_control);
    EXPECT_TRUE (fixture.engine.is_refresh_pending());
    EXPECT_TRUE (runUntil ([&] { return !p.is_awaiting_timeout(); }, 1000));

    // Cleared so that the final check shows mark_sent itself asking for a refresh. Unlike the
    // awaiting call, it stores 40 and starts no timeout.
    fixture.engine.set_refresh_pending (false);
    p.mark_sent (40);
    EXPECT_EQ (p.value, 40);
    EXPECT_FALSE (p.is_awaiting_timeout());
    EXPECT_TRUE (fixture.engine.is_refresh_pending());
}
