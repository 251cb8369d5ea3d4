#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qdk_midi
{
/** A one-shot timer: when it fires it stops itself and calls its function.
    Message thread only, like every framework timer.
*/
class MyLambdaInvoker : public juce::Timer
{
public:
    MyLambdaInvoker() = default;
    explicit MyLambdaInvoker (std::function<void()> fn)
        : function (std::move (fn))
    {
    }

    void timerCallback() override
    {
        stopTimer();

        if (function)
            function();
    }

    std::function<void()> function;

private:
    JUCE_DECLARE_NON_COPYABLE (MyLambdaInvoker)
};
} // namespace qdk_midi
