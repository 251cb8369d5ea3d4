#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** The bars of a step editor: one value per step, drawn as bars that grow from the bottom or, for a
    range on both sides of zero, from the middle.
*/
class MultiSliderPanel : public juce::Component
{
public:
    /** Takes the step values (plus offset) and recomputes every bar. */
    void set_values (const juce::Array<int>& step_values, int offset = 0);
    /** A bar's top as a proportion of the panel's height from the bottom (centre mode -1) or the
        bar's signed length from the middle as a proportion of half the height (centre mode 0).
    */
    float bar_position (int value) const;

    void paint (juce::Graphics& g) override;

    int minimum = 0;
    int maximum = 127;
    int span = 127;
    /** 0: bars grow from the middle; -1: from the bottom. */
    int centre_mode = -1;
    juce::Array<int> values;
    juce::Array<float> bar_positions;
};

/** The step editor the LFO panel shows its steps in. */
class MultiSlider : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void step_changed (MultiSlider* source, int step, int value) = 0;
    };

    MultiSlider();

    /** A null listener or one already listed is ignored. */
    void add_listener (Listener* listener);
    void remove_listener (Listener* listener) { listeners.remove (listener); }
    /** The bars' value range; a range across zero makes them grow from the middle at once. */
    void set_range (int min, int max);

    void resized() override { panel.setBounds (getLocalBounds()); }

    MultiSliderPanel panel;
    juce::ListenerList<Listener> listeners;
};
} // namespace qdk_gui
