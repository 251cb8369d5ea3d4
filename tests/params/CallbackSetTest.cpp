// A panel's value and display callbacks: held together, taken off together, and never run once
// taken off, also when the engine calls display callbacks on another thread.

#include "params/Parameter.h"
#include "params/RemovableCallbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (CallbackSet, ClearingTakesOffEveryCallbackItAddedAndNoOther)
{
    qdk_midi::Parameter p ("/lfo1/step1");
    p.add_value_callback ([] (int) { return true; }, false); // someone else's

    juce::Array<int> values, shown;
    {
        qdk_midi::removable_callbacks::Callback_Set set;
        set.add_value (
            p,
            [&] (int v)
            {
                values.add (v);
                return true;
            },
            true);
        set.add_display (p,
                         [&] (int v)
                         {
                             shown.add (v);
                             return true;
                         });
        EXPECT_EQ (values.size(), 1) << "called now";
        EXPECT_TRUE (shown.isEmpty()) << "a display callback is not called at registration";

        p.call_display_callbacks (-512);
        EXPECT_EQ (shown, juce::Array<int> ({-512}));

        // A copy is another parameter: the panel registered on this one only.
        qdk_midi::Parameter copy (p);
        copy.call_display_callbacks (7);
        EXPECT_EQ (shown.size(), 1);
    }

    EXPECT_EQ (p.value_callbacks.size(), 1u);
    p.call_display_callbacks (3);
    EXPECT_EQ (shown.size(), 1);

    // A set whose parameter went first skips it.
    qdk_midi::removable_callbacks::Callback_Set late;
    {
        qdk_midi::Parameter gone ("/lfo1/step2");
        late.add_display (gone, [] (int) { return true; });
    }
    late.clear();
    EXPECT_EQ (late.size(), 0);
}

TEST (CallbackSet, TakingADisplayCallbackOffWaitsForACallUnderWay)
{
    qdk_midi::Parameter p ("/lfo1/step1");
    std::atomic<bool> running{false}, finished{false};

    qdk_midi::removable_callbacks::Callback_Set set;
    set.add_display (p,
                     [&] (int)
                     {
                         running = true;
                         juce::Thread::sleep (50);
                         finished = true;
                         return true;
                     });

    std::thread engine ([&] { p.call_display_callbacks (1); });
    while (!running)
        std::this_thread::yield();

    set.clear();
    EXPECT_TRUE (finished) << "clear returned while the callback was still running";
    engine.join();
}
