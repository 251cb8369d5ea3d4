#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** The long-press gesture of touch layouts, plus the per-control touch state the controls share:
    alternative-click keys and the components a label lifts out of a touch keyboard's way.

    Timer 0 is the long-press timer; owners that run timers of their own forward id 0 here.
*/
class Touch_Base : public juce::MultiTimer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void long_press_clicked (juce::Component* source) = 0;
        virtual void long_press_released (juce::Component* source) = 0;
        virtual void alt_clicked (juce::Component* source, const juce::String& key) = 0;
    };

    static constexpr int long_press_timer_id = 0;
    static constexpr int default_delay_ms = 300;

    explicit Touch_Base (Listener* l = nullptr)
        : long_press_listener (l)
    {
    }

    void timerCallback (int id) override;

    /** True on the phone or tablet layout when long press is enabled and has a listener. */
    bool is_touch_active() const;

    /** A null target makes the parent the lifted component too. */
    void set_lift_components (juce::Component* parent, juce::Component* target);

    /** Only on touch layouts and with a listener; -1 keeps the delay. Answers whether it took. */
    bool enable_long_press (Listener* l, int delay);

    /** Press and release halves of the protocol the owning controls follow. */
    void start_long_press();
    /** Stops the timer; answers whether the long press fired, after reporting the release. */
    bool finish_long_press();

    /** Named apart from UIControl's mapping host, which the same controls carry. */
    Listener* long_press_listener = nullptr;
    juce::Component* lift_parent = nullptr;
    juce::Component* lift_target = nullptr;
    int lift_offset = 0;
    bool enabled = true;
    bool fired = false;
    int delay_ms = default_delay_ms;
    juce::StringArray alt_keys;
};
} // namespace qdk_gui
