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
