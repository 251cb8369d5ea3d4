#pragma once

#include <juce_events/juce_events.h>

namespace qdk_platform
{
/** Lets input through that waits in the display connection.

    The framework reads the X connection when data arrives on it. The answer to one of the
    program's own requests (a paint, a pointer query) can bring input along with it, which Xlib
    keeps in its queue, where nothing looks until more data arrives: a click or a key press then
    waits for the next mouse move. While one of these exists, a timer looks at the queue a few
    times a second and, when input waits there, sends the framework's hidden message window an
    event whose arrival makes the framework read the whole queue.

    Message thread only. Does nothing without an X display.
*/
class WaitingInput : private juce::Timer
{
public:
    static constexpr int interval_ms = 100;

    WaitingInput();
    ~WaitingInput() override;

    /** Looks at the queue now: true when input waited there and the framework was woken. */
    static bool check();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (WaitingInput)
};
} // namespace qdk_platform
