/*
 * Times a press and tells a listener when it has lasted long enough. start_long_press clears the
 * fired flag and starts the timer, timerCallback sets the flag and reports the press, and
 * finish_long_press stops the timer and reports a release only if the flag was set. Owners
 * therefore pair each start with a finish.
 */
#include "gui/controls/Touch_Base.h"

#include "app/ProcessFlags.h"

namespace qdk_gui
{
void Touch_Base::timerCallback (int id)
{
    if (id != long_press_timer_id)
        return;

    // One shot: the press either fires once or not at all.
    stopTimer (long_press_timer_id);
    if (long_press_listener != nullptr)
    {
        fired = true;
        // Touch_Base is no component itself; the cast finds the component when the control derives
        // from both, and gives null otherwise.
        long_press_listener->long_press_clicked (dynamic_cast<juce::Component*> (this));
    }
}

bool Touch_Base::is_touch_active() const
{
    return qdk_app::is_phone_or_tablet() && enabled && long_press_listener != nullptr;
}

void Touch_Base::set_lift_components (juce::Component* parent, juce::Component* target)
{
    lift_parent = parent;
    lift_target = target != nullptr ? target : parent;
}

bool Touch_Base::enable_long_press (Listener* l, int delay)
{
    if (!qdk_app::is_phone_or_tablet() || l == nullptr)
        return false;

    enabled = true;
    long_press_listener = l;
    if (delay != -1)
        delay_ms = delay;
    return true;
}

void Touch_Base::start_long_press()
{
    fired = false;
    startTimer (long_press_timer_id, delay_ms);
}

bool Touch_Base::finish_long_press()
{
    stopTimer (long_press_timer_id);
    if (!fired)
        return false;

    if (long_press_listener != nullptr)
        long_press_listener->long_press_released (dynamic_cast<juce::Component*> (this));
    return true;
}
} // namespace qdk_gui
