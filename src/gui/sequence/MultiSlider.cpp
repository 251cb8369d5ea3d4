#include "gui/sequence/MultiSlider.h"

namespace qdk_gui
{
//============================================================================== bar area
MultiSliderPanel::MultiSliderPanel()
{
    setName ("MultiSliderPanel");
    setOpaque (true);
}

int MultiSliderPanel::value_to_pixel (int value) const
{
    const float h = (float) bar_height;

    if (bar_height == 0)
        return value;

    if (centre_mode == 0)
    {
        // Both signs are scaled by the maximum, so the bars keep one scale on either side.
        const float half = h * 0.5f;
        return maximum != 0 ? (int) ((float) value / (float) maximum * half + half) : (int) half;
    }

    return span != 0 ? (int) ((float) (value - minimum) / (float) span * h) : 0;
}

void MultiSliderPanel::set_values (const std::vector<int>& new_values, bool raw)
{
    values = new_values;

    if (raw)
        for (auto& v : values)
            v = v - raw_offset + minimum;

    bar_heights.resize (values.size());
    recompute_bars();
    repaint();
}

void MultiSliderPanel::recompute_bars()
{
    bar_heights.resize (values.size());

    for (size_t i = 0; i < values.size(); ++i)
        bar_heights[i] = value_to_pixel (values[i]);
}

int MultiSliderPanel::step_at (int x) const
{
    for (size_t i = 0; i < column_left.size() && i < column_right.size(); ++i)
        if (x >= column_left[i] && x < column_right[i])
            return (int) i;

    return -1;
}

void MultiSliderPanel::resized()
{
    bar_height = getHeight();
    column_left.clear();
    column_right.clear();

    const int n = juce::jlimit (0, max_steps, step_count);
    const float w = (float) getWidth();

    for (int i = 0; i < n; ++i)
    {
        // Equal cells with a one-pixel margin at each side.
        column_left.push_back ((int) std::floor ((float) i * w / (float) n + 1.0f));
        column_right.push_back ((int) std::floor ((float) (i + 1) * w / (float) n - 1.0f));
    }

    recompute_bars();
    repaint();
}

void MultiSliderPanel::edit_at (const juce::MouseEvent& e)
{
    const int step = step_at (e.x);

    if (step < 0 || (size_t) step >= values.size())
        return;

    const int y = e.y;
    int& value = values[(size_t) step];
    int& bar = bar_heights[(size_t) step];

    if (e.mods.isShiftDown())
    {
        // Fine mode: one value per event, whatever the distance moved.
        if (last_drag_y == -1 || y == last_drag_y)
        {
            last_drag_y = y;
            return;
        }

        value = clamp_to_range (value + (y > last_drag_y ? -1 : 1));
        last_drag_y = y;
        bar = value_to_pixel (value);
    }
    else
    {
        const float h = (float) bar_height;
        const int p = bar_height - juce::jlimit (0, bar_height, y);

        if (p == bar || bar_height == 0)
            return;

        float v = 0.0f;

        if (centre_mode == 0)
        {
            const float half = h * 0.5f;
            v = (float) p > half ? ((float) p - half) / half * (float) maximum
                                 : (half - (float) p) / half * (float) minimum;
        }
        else
        {
            v = (float) p / h * (float) span + (float) minimum;
        }

        value = (int) v;
        bar = p;
    }

    const int raw = value - minimum + raw_offset;
    listeners.call ([step, raw] (Listener& l) { l.step_changed (step, raw); });

    if ((size_t) step < column_left.size())
        repaint (column_left[(size_t) step], 0, column_right[(size_t) step] - column_left[(size_t) step], getHeight());
}

void MultiSliderPanel::paint (juce::Graphics& g)
{
    g.fillAll (background_colour);

    const auto clip = g.getClipBounds();
    const int h = bar_height;
    const int half = h / 2;
    const size_t n = juce::jmin (values.size(), bar_heights.size(), column_left.size(), column_right.size());

    for (size_t i = 0; i < n; ++i)
    {
        const int left = column_left[i];
        const int width = column_right[i] - left;

        if (width <= 0 || left >= clip.getRight() || left + width <= clip.getX())
            continue;

        const int p = bar_heights[i];
        juce::Rectangle<int> bar;
        float k = 1.0f;

        if (centre_mode == 0)
        {
            const int d = p > half ? p - half : half - p;
            bar = p > half ? juce::Rectangle<int> (left, half - d, width, d)
                           : juce::Rectangle<int> (left, half, width, d);
            k = half > 0 ? (float) d / (float) half * 0.8f + 0.2f : 1.0f;
        }
        else
        {
            const int top = juce::jlimit (0, h, h - p);
            bar = {left, top, width, h - top};
            k = h > 0 ? ((float) std::abs (p) / (float) h * 0.8f + 0.1f) * 0.9f : 1.0f;
        }

        if (!shade_by_height)
            k = 1.0f;

        const int alpha = juce::jmin (255, juce::roundToInt ((float) bar_colour.getAlpha() * k));
        g.setColour (bar_colour.withAlpha ((juce::uint8) alpha));
        g.fillRect (bar);
    }
}

//============================================================================== step editor
MultiSlider::MultiSlider()
{
    setName ("MultiSlider");
    addAndMakeVisible (panel);
    panel.add_listener (this);
    create_value_labels (16);
}

MultiSlider::~MultiSlider()
{
    panel.remove_listener (this);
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
        panel.recompute_bars();
    }
    else
    {
        panel.centre_mode = -1;
    }
}

void MultiSlider::create_value_labels (int n)
{
    step_count = n;
    value_labels.clear();

    if (labels_allowed && n <= max_label_steps)
    {
        for (int i = 0; i < n; ++i)
        {
            auto* label = value_labels.add (new MyLabel ("Val" + juce::String (i), {}));
            label->setJustificationType (juce::Justification::centred);
            addAndMakeVisible (label);
            show_label (i);
        }
        labels_shown = true;
    }
    else
    {
        labels_shown = false;
    }

    panel.step_count = n;
    panel.resized();
    resized();
}

void MultiSlider::show_label (int index)
{
    if (labels_shown && juce::isPositiveAndBelow (index, value_labels.size()) &&
        juce::isPositiveAndBelow (index, (int) raw_values.size()))
        value_labels[index]->setText (juce::String (display_of_raw (raw_values[(size_t) index])),
                                      juce::dontSendNotification);
}

void MultiSlider::set_values (const std::vector<int>& new_values, bool raw)
{
    raw_values = new_values;

    if (!raw)
        for (auto& v : raw_values)
            v = raw_of_display (v);

    for (int i = 0; i < value_labels.size(); ++i)
        show_label (i);

    panel.set_values (new_values, raw);
    repaint();
}

void MultiSlider::set_step (int index, int raw)
{
    if (index < 0 || (size_t) index >= raw_values.size() || (size_t) index >= panel.values.size())
        return;

    raw_values[(size_t) index] = raw;
    show_label (index);

    const int display = display_of_raw (raw);
    panel.values[(size_t) index] = display;
    panel.bar_heights[(size_t) index] = panel.value_to_pixel (display);
    panel.repaint();
}

void MultiSlider::step_changed (int index, int raw)
{
    if (juce::isPositiveAndBelow (index, (int) raw_values.size()))
        raw_values[(size_t) index] = raw;

    show_label (index);
    listeners.call ([this, index, raw] (Listener& l) { l.step_value_changed (*this, index, raw); });
}

void MultiSlider::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void MultiSlider::resized()
{
    if (step_count == 0)
        return;

    auto area = getLocalBounds();

    if (labels_shown && !value_labels.isEmpty())
    {
        // The bars take four shares, the labels one, but never more than a row of text.
        const int label_height = juce::jmin (label_row_height, area.getHeight() / 5);
        auto row = area.removeFromBottom (label_height);
        const int n = value_labels.size();
        const float w = (float) row.getWidth() / (float) n;

        for (int i = 0; i < n; ++i)
            value_labels[i]->setBounds (row.getX() + juce::roundToInt ((float) i * w), row.getY(),
                                        juce::roundToInt ((float) (i + 1) * w) - juce::roundToInt ((float) i * w),
                                        row.getHeight());
    }

    panel.setBounds (area);
}
} // namespace qdk_gui
