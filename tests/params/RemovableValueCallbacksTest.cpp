// Value callbacks that a parameter takes off again by the handle it gave for them.

#include "params/Parameter.h"
#include "params/Parameters.h"
#include "params/RemovableCallbacks.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

using qdk_midi::Parameter;

class RemovableValueCallbacks : public vx_test::MessageLoop
{
};

TEST_F (RemovableValueCallbacks, AHandleTakesOffItsOwnCallbackOnlyAndOnlyOnce)
{
    qdk_midi::Parameters set ("Test");
    Parameter built ("/test/x");
    // The set is expected to hold its own row, so the test goes on with the one at the back of
    // params and leaves built alone.
    built.set_max (127).set_sysex_offset (-1).add_to (set);
    auto& p = *set.params.back();

    juce::StringArray calls;
    // Makes a callback that logs its name and the value, so the joined text shows which callbacks
    // ran and in what order.
    const auto recorder = [&calls] (const char* name)
    {
        return [&calls, name] (int v)
        {
            calls.add (juce::String (name) + " " + juce::String (v));
            return true;
        };
    };

    // The row may already carry callbacks, so later counts are relative to this one.
    const auto before = p.value_callbacks.size();
    p.add_value_callback (recorder ("plain"), false);
    const int a = p.add_removable_value_callback (recorder ("a"), true);
    // Added through the free function but removable through the member as well: both ways share
    // one kind of handle.
    const int b = qdk_midi::removable_callbacks::add (p, recorder ("b"), false);
    EXPECT_NE (a, 0);
    EXPECT_NE (a, b);
    EXPECT_EQ (calls.joinIntoString (", "), "a 0") << "called at once when asked";

    EXPECT_TRUE (p.remove_value_callback (a));
    EXPECT_FALSE (p.remove_value_callback (a)) << "already taken off";
    EXPECT_FALSE (p.remove_value_callback (0));
    calls.clear();
    p.set_val (5);
    EXPECT_EQ (calls.joinIntoString (", "), "plain 5, b 5");

    // A copy holds copies of the callbacks: taking one off the copy leaves the original's.
    Parameter copy (p);
    // The handle given by the original also works on its copy.
    EXPECT_TRUE (copy.remove_value_callback (b));
    EXPECT_EQ (p.value_callbacks.size(), before + 2);

    EXPECT_TRUE (qdk_midi::removable_callbacks::remove (p, b));
    EXPECT_EQ (p.value_callbacks.size(), before + 1) << "the plain callback stays";
}
