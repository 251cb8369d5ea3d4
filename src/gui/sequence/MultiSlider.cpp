/*
 * Shows a list of step values as bars and lets the user draw, type and toggle them. The panel
 * keeps display values and bar positions in pixels, while the slider around it keeps the same
 * steps as raw values for its labels and its owner. A drag changes the panel first, then travels
 * as a raw value through step_changed to the slider's own listeners. Values from outside are
 * written to both copies without telling the listeners. Both conversions use the panel's current
 * minimum and raw offset, so these must be set before values are passed in.
 */
#include "gui/sequence/MultiSlider.h"

#include "app/ProcessFlags.h"

namespace qdk_gui
{
//============================================================================== bar area
MultiSliderPanel::MultiSliderPanel()
{
    setName ("MultiSliderPanel");
    // Holds only while paint fills the whole area with a solid background colour.
    setOpaque (true);
}

int MultiSliderPanel::value_to_pixel (int value) const
{
    const float h = (float) bar_height;

    if (bar_height == 0)
        return value;

    if (bipolar)
    {
        // Both signs are scaled by the maximum, so the bars keep one scale on either side.
        const float half = h * 0.5f;
        // With -64 to 63 on 100 pixels, 63 gives 100, 0 gives 50, and -64 gives -0.79, which the
        // cast cuts to 0.
        return max_value != 0 ? (int) ((float) value / (float) max_value * half + half) : (int) half;
    }

    // With 0 to 127 on 100 pixels, 64 gives 50.4, cut to 50. An empty range puts every bar at the
    // bottom instead of dividing by zero.
    return value_range != 0 ? (int) ((float) (value - min_value) / (float) value_range * h) : 0;
}

void MultiSliderPanel::set_values (const std::vector<int>& new_values, bool raw)
{
    values = new_values;

    // With a minimum of -64 and an offset of 0, raw 64 becomes display 0. This is the inverse of
    // the sum in edit_at.
    if (raw)
        for (auto& v : values)
            v = v - raw_offset + min_value;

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
    // The right edge is exclusive. With 16 steps on 160 pixels, step 0 holds x from 1 to 8 and
    // step 1 from 11 to 18, so 9 and 10 hit nothing.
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

    // With no steps the loop below is skipped, and with it the division by n.
    const int n = juce::jlimit (0, max_steps, step_count);
    const float w = (float) getWidth();

    for (int i = 0; i < n; ++i)
    {
        // Equal cells with a one-pixel margin at each side.
        column_left.push_back ((int) std::floor ((float) i * w / (float) n + 1.0f));
        column_right.push_back ((int) std::floor ((float) (i + 1) * w / (float) n - 1.0f));
    }

    // Bar positions are pixels of the old height until they are derived again from the values.
    recompute_bars();
    repaint();
}

void MultiSliderPanel::edit_at (const juce::MouseEvent& e)
{
    const int step = step_at (e.x);

    // The columns follow step_count and the values follow the last list given, so a column may
    // have no value behind it.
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

        // y grows downwards, so moving from 40 to 47 lowers the value by one, and moving back up
        // raises it by one.
        value = clamp_to_range (value + (y > last_drag_y ? -1 : 1));
        last_drag_y = y;
        bar = value_to_pixel (value);
    }
    else
    {
        const float h = (float) bar_height;
        // Counts from the bottom edge. Clamping y lets a drag that leaves the panel still reach
        // either end of the range.
        const int p = bar_height - juce::jlimit (0, bar_height, y);

        // Several values can share one pixel, so a press exactly at the bar's end leaves the value
        // as it is. A zero height would divide by zero below.
        if (p == bar || bar_height == 0)
            return;

        float v = 0.0f;

        if (bipolar)
        {
            const float half = h * 0.5f;
            v = (float) p > half ? ((float) p - half) / half * (float) max_value
                                 : (half - (float) p) / half * (float) min_value;
        }
        else
        {
            v = (float) p / h * (float) value_range + (float) min_value;
        }

        value = (int) v;
        // Keeps the pointer's pixel, since the value may not lead back to it: on 100 pixels with 0
        // to 127, pixel 50 gives value 63, which value_to_pixel would place at 49. The comparison
        // with p above relies on this.
        bar = p;
    }

    // Counts from the minimum: with a minimum of -64 and an offset of 0, display 0 goes out as raw
    // 64.
    const int raw = value - min_value + raw_offset;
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
    // The lists can differ in length: at first there are 128 values but columns for only 16 steps.
    const size_t n = juce::jmin (values.size(), bar_heights.size(), column_left.size(), column_right.size());

    for (size_t i = 0; i < n; ++i)
    {
        const int left = column_left[i];
        const int width = column_right[i] - left;

        // Skips columns squeezed to nothing by their margins, and those outside the clip, so the
        // repaint of one column after an edit draws only that bar.
        if (width <= 0 || left >= clip.getRight() || left + width <= clip.getX())
            continue;

        const int p = bar_heights[i];
        juce::Rectangle<int> bar;
        float k = 1.0f;

        if (bipolar)
        {
            // d is the distance from the middle. With a half of 50, p 75 fills from y 25 to 50 and
            // p 25 from y 50 to 75, both with a shade of 0.6.
            const int d = p > half ? p - half : half - p;
            bar = p > half ? juce::Rectangle<int> (left, half - d, width, d)
                           : juce::Rectangle<int> (left, half, width, d);
            k = half > 0 ? (float) d / (float) half * 0.8f + 0.2f : 1.0f;
        }
        else
        {
            // The limit keeps a bar inside the panel when its value lies outside the range. A bar
            // of 50 on 100 pixels gets a shade of 0.45, a full one 0.81.
            const int top = juce::jlimit (0, h, h - p);
            bar = {left, top, width, h - top};
            k = h > 0 ? ((float) std::abs (p) / (float) h * 0.8f + 0.1f) * 0.9f : 1.0f;
        }

        if (!shade_by_height)
            k = 1.0f;

        // A value outside the range can push k above 1, so the alpha is capped before it is
        // narrowed to eight bits.
        const int alpha = juce::jmin (255, juce::roundToInt ((float) bar_colour.getAlpha() * k));
        g.setColour (bar_colour.withAlpha ((juce::uint8) alpha));
        g.fillRect (bar);
    }
}

//============================================================================== step editor
MultiSlider::MultiSlider (std::vector<bool>* shared)
    : UIComponent_Base ("MultiSlider")
    , shared_enables (shared)
{
    addAndMakeVisible (panel);
    addChildComponent (enable_row);
    panel.add_listener (this);
    create_value_labels (16);
}

MultiSlider::~MultiSlider()
{
    panel.remove_listener (this);
    enable_row.listener = nullptr;
}

void MultiSlider::add_listener (Listener* listener)
{
    if (listener != nullptr && !listeners.contains (listener))
        listeners.add (listener);
}

// Values already held are neither clamped nor converted. A range on one side of zero also leaves
// the bars where they are until something recomputes them, such as set_values.
void MultiSlider::set_range (int min, int max)
{
    panel.min_value = min;
    panel.max_value = max;
    panel.value_range = max - min;
    panel.bipolar = min < 0 && max > 0;

    if (panel.bipolar)
        panel.recompute_bars();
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
            label->setEditable (true, true, true);
            label->addListener (this);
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
    // A new step count need not change the panel's bounds, and setBounds with equal bounds does
    // not call resized, so the columns are rebuilt directly.
    panel.resized();
    resized();
}

void MultiSlider::show_label (int index)
{
    // Checks both lists because their lengths are independent: 16 labels can stand before 64 raw
    // values.
    if (labels_shown && juce::isPositiveAndBelow (index, value_labels.size()) &&
        juce::isPositiveAndBelow (index, (int) raw_values.size()))
        value_labels[index]->setText (juce::String (display_of_raw (raw_values[(size_t) index])),
                                      juce::dontSendNotification);
}

void MultiSlider::set_values (const std::vector<int>& new_values, const std::vector<bool>& enables, bool raw)
{
    raw_values = new_values;

    if (!raw)
        for (auto& v : raw_values)
            v = raw_of_display (v);

    for (int i = 0; i < value_labels.size(); ++i)
        show_label (i);

    // Passes the list as it came, with the same flag, because the panel does its own conversion to
    // display units.
    panel.set_values (new_values, raw);

    if (!enables.empty())
    {
        step_enables = enables;

        // In shared mode the own flags are only remembered. set_shared_mode (false) brings them
        // onto the row later.
        if (!shared_mode)
            set_step_enables (step_enables);
    }
    else if (shared_enables != nullptr)
    {
        set_step_enables (*shared_enables);
    }

    repaint();
}

void MultiSlider::set_step (int index, int raw)
{
    // The index must exist in both copies, so that neither changes without the other.
    if (index < 0 || (size_t) index >= raw_values.size() || (size_t) index >= panel.values.size())
        return;

    raw_values[(size_t) index] = raw;
    show_label (index);

    const int display = display_of_raw (raw);
    panel.values[(size_t) index] = display;
    panel.bar_heights[(size_t) index] = panel.value_to_pixel (display);
    panel.repaint();
}

void MultiSlider::reset_steps (int n)
{
    panel.step_count = n;
    panel.resized();
    // Must follow resized, which sets bar_height from the component. The next layout replaces this
    // fixed height again.
    panel.bar_height = reset_bar_height;
    panel.recompute_bars();
    panel.bipolar = false;
    panel.min_value = 0;
    panel.max_value = 127;
    panel.value_range = 127;
}

SelectionComponent::Options MultiSlider::toggle_row_options()
{
    SelectionComponent::Options o;
    o.cell_width = enable_cell_width;
    o.font_height = qdk_app::is_phone_or_tablet() ? enable_text_height_touch : enable_text_height;
    o.multi_select = true;
    // The row takes the width it is given rather than the cells' own widths.
    o.auto_width = false;
    o.auto_height = false;
    o.notify_initial = false;
    return o;
}

void MultiSlider::build_enable_row (bool show)
{
    juce::StringArray cells;
    for (int i = 0; i < step_count; ++i)
        cells.add ("On");

    // Unhooked during the rebuild so that nothing the row might report meanwhile is taken for a
    // click by the user.
    enable_row.listener = nullptr;
    // Even with no steps the grid is given one column.
    enable_row.apply_options (juce::jmax (1, step_count), 1, cells, toggle_row_options());
    enable_row.listener = this;
    enable_row.quiet = false;

    enable_row_shown = show;
    enable_row.setVisible (show);
    resized();

    // New cells in a row whose bounds did not change: lay them out in those bounds.
    if (!enable_row.getBounds().isEmpty())
        enable_row.layout_cells (true);
}

void MultiSlider::set_shared_mode (bool on)
{
    shared_mode = on;

    if (on && shared_enables != nullptr)
        set_step_enables (*shared_enables);
    else if (!on)
        set_step_enables (step_enables);
}

void MultiSlider::set_step_enables (const std::vector<bool>& on)
{
    if (!on.empty())
        enable_row.set_selected_flags (on);
}

void MultiSlider::step_changed (int index, int raw)
{
    // The panel already holds the new value, so only the raw copy and the label are brought into
    // line here.
    if (juce::isPositiveAndBelow (index, (int) raw_values.size()))
        raw_values[(size_t) index] = raw;

    show_label (index);
    listeners.call ([this, index, raw] (Listener& l) { l.step_value_changed (*this, index, raw); });
}

void MultiSlider::selection_clicked (SelectionComponent* grid, int index, const juce::String&, juce::ModifierKeys)
{
    if (grid != &enable_row || index < 0)
        return;

    const auto& flags = enable_row.get_flags();
    const bool on = index < (int) flags.size() && flags[(size_t) index];

    // A step beyond the own list (no enables given yet) has nowhere to be kept; the owner still hears it.
    if (!shared_mode && index < (int) step_enables.size())
        step_enables[(size_t) index] = on;

    // The shared list is not written here. In shared mode the change goes out only through this
    // call, and the flag tells the owner which list is meant.
    const bool shared = shared_mode;
    listeners.call ([this, shared, index, on] (Listener& l) { l.step_enable_changed (*this, shared, index, on); });
}

void MultiSlider::labelTextChanged (juce::Label* label)
{
    // A label that is not one of ours gives -1 and is ignored.
    const int index = value_labels.indexOf (dynamic_cast<MyLabel*> (label));

    if (index < 0 || index >= (int) raw_values.size())
        return;

    const int lo = juce::jmin (panel.min_value, panel.max_value), hi = juce::jmax (panel.min_value, panel.max_value);
    // Text that is not a number reads as 0 and is then clamped, so in a range of 1 to 16 it
    // becomes 1.
    const int display = juce::jlimit (lo, hi, label->getText().getIntValue());
    // Without a notification, or writing the corrected text would call this method again.
    label->setText (juce::String (display), juce::dontSendNotification);
    raw_values[(size_t) index] = raw_of_display (display);
    repaint();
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

    if (enable_row_shown)
    {
        enable_row.setBounds (area.removeFromTop (enable_row_height));
        area.removeFromTop (enable_row_gap);
    }

    if (labels_shown && !value_labels.isEmpty())
    {
        // The bars take four shares, the labels one, but never more than a row of text.
        const int label_height = juce::jmin (label_row_height, area.getHeight() / 5);
        auto row = area.removeFromBottom (label_height);
        const int n = value_labels.size();
        const float w = (float) row.getWidth() / (float) n;

        // Each width is the difference of two rounded edges, so the labels meet without gaps or
        // overlaps: three labels on 100 pixels are 33, 34 and 33 wide.
        for (int i = 0; i < n; ++i)
            value_labels[i]->setBounds (row.getX() + juce::roundToInt ((float) i * w), row.getY(),
                                        juce::roundToInt ((float) (i + 1) * w) - juce::roundToInt ((float) i * w),
                                        row.getHeight());
    }

    // Comes last because the bars take what the toggle row and the labels have left over.
    panel.setBounds (area);
}
} // namespace qdk_gui
