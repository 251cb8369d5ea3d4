#include "gui/sequence/MultiSlider.h"

namespace qdk_gui
{
float MultiSliderPanel::bar_position (int value) const
{
    if (span == 0)
        return 0.0f;

    if (centre_mode == 0)
        return (float) value / (float) juce::jmax (std::abs (minimum), std::abs (maximum));

    return (float) (value - minimum) / (float) span;
}

void MultiSliderPanel::set_values (const juce::Array<int>& step_values, int offset)
{
    values.clearQuick();
    bar_positions.clearQuick();

    for (const int v : step_values)
    {
        values.add (v + offset);
        bar_positions.add (bar_position (v + offset));
    }

    repaint();
}

void MultiSliderPanel::paint (juce::Graphics& g)
{
    if (values.isEmpty())
        return;

    const float w = (float) getWidth() / (float) values.size();
    const float h = (float) getHeight();
    g.setColour (juce::Colours::lightgrey);

    for (int i = 0; i < bar_positions.size(); ++i)
    {
        const float p = juce::jlimit (-1.0f, 1.0f, bar_positions[i]);

        if (centre_mode == 0)
        {
            const float mid = h / 2.0f;
            const float top = p >= 0 ? mid - p * mid : mid;
            g.fillRect (i * w + 1.0f, top, w - 2.0f, std::abs (p) * mid);
        }
        else
        {
            g.fillRect (i * w + 1.0f, h - p * h, w - 2.0f, p * h);
        }
    }
}

MultiSlider::MultiSlider()
{
    addAndMakeVisible (panel);
}

void MultiSlider::add_listener (Listener* listener)
{
    if (listener != nullptr && !listeners.contains (listener))
        listeners.add (listener);
}

void MultiSlider::set_range (int min, int max)
{
    panel.minimum = min;
    panel.maximum = max;
    panel.span = max - min;

    if (min < 0 && max > 0)
    {
        panel.centre_mode = 0;
        const auto steps = panel.values; // set_values refills the list it reads
        panel.set_values (steps);
    }
    else
    {
        panel.centre_mode = -1;
    }
}
} // namespace qdk_gui
