/*
 * Answers the primary display's work area, from a replaceable function when one is set and from
 * the framework otherwise, and gets the desktop object created on the message thread.
 */
#include "platform/Displays.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_platform
{
static std::function<juce::Rectangle<int>()>& work_area_source()
{
    static std::function<juce::Rectangle<int>()> source;
    return source;
}

juce::Rectangle<int> primary_display_work_area()
{
    if (auto& source = work_area_source())
        return source();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return {};
}

void make_desktop_before_threads (int max_wait_ms)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager == nullptr)
        return;

    if (manager->isThisTheMessageThread())
    {
        // Posting and waiting here would block the very thread that has to run the callback.
        juce::Desktop::getInstance();
        return;
    }

    // Shared with the posted callback, so the event still exists if the wait times out and the
    // callback signals later.
    auto made = std::make_shared<juce::WaitableEvent>();
    if (juce::MessageManager::callAsync (
            [made]
            {
                juce::Desktop::getInstance();
                made->signal();
            }))
        made->wait (max_wait_ms);
}

ScopedWorkAreaSource::ScopedWorkAreaSource (std::function<juce::Rectangle<int>()> source)
    : previous (std::exchange (work_area_source(), std::move (source)))
{
}

ScopedWorkAreaSource::~ScopedWorkAreaSource()
{
    work_area_source() = std::move (previous);
}
} // namespace qdk_platform
