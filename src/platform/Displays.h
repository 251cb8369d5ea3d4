#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace qdk_platform
{
/** The user area (without task bars) of the primary display, or an empty rectangle when there is
    no display. Goes through a replaceable source so that tests can give a display of their own.
    Message thread.
*/
juce::Rectangle<int> primary_display_work_area();

/** Makes the framework's desktop object on the message thread now, before the caller starts threads
    of its own. On X without a settings daemon, making it starts a helper process to read the theme;
    in a process whose other threads are allocating at that moment, the forked copy can stall for
    good before it runs the helper. Called from another thread, it asks the message thread and waits
    at most max_wait_ms for it. Any thread.
*/
void make_desktop_before_threads (int max_wait_ms = 2000);

/** Replaces the source of primary_display_work_area for the life of the object. */
class ScopedWorkAreaSource
{
public:
    explicit ScopedWorkAreaSource (std::function<juce::Rectangle<int>()> source);
    ~ScopedWorkAreaSource();

private:
    std::function<juce::Rectangle<int>()> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedWorkAreaSource)
};
} // namespace qdk_platform
