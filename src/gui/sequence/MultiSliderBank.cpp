/*
 * Keeps the values of several lanes and shows one of them at a time in a single step editor.
 * Building and reloading end in refresh_lanes, which announces the current lane's selection; that
 * comes back through selection_clicked to select_lane, which sets the editor's range and then its
 * values. Edits travel the other way: step_value_changed writes the editor's value into the
 * current lane and then tells the parent component. The pop-up changes a lane's parameter through
 * choose_param, which rescales the values. configure belongs before init, because init builds the
 * switch cells from a flag that configure stores.
 */
#include "gui/sequence/MultiSliderBank.h"

#include "app/ProcessFlags.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "params/Parameters.h"

namespace qdk_gui
{
void MultiSliderBank::Lane::set (const std::vector<int>& new_data, const std::vector<bool>& new_steps_on)
{
    data = new_data;

    // Flags are taken at the length given; only the fallback is sized from steps, with a negative
    // count raised to 0 before the cast, where -1 would become a huge size.
    if (!new_steps_on.empty())
        steps_on = new_steps_on;
    else
        steps_on.assign ((size_t) juce::jmax (0, steps), true);
}

//==============================================================================
MultiSliderBank::MultiSliderBank (std::vector<bool>* shared)
    : UIComponent_Base ("MultiSliderBank")
    , slider (shared)
    , shared_enables (shared)
{
    addAndMakeVisible (slider);
    addAndMakeVisible (lane_list);
    addAndMakeVisible (param_popup);
    addAndMakeVisible (smooth_button);
    // Added without being shown: configure decides whether these two are visible.
    addChildComponent (lane_switches);
    addChildComponent (global_button);

    slider.add_listener (this);
    param_popup.listener = this;
    param_popup.quiet = false;

    for (auto* b : {&smooth_button, &global_button})
    {
        // Toggles show their state in the highlight colour (white until the settings give another).
        set_button_highlight_colours (juce::Colour (0xffffffff), *b);
        b->setClickingTogglesState (true);
        // Registered before the Global toggle is switched on below: that synchronous notification
        // reaches buttonClicked inside the constructor and puts the editor into shared mode.
        b->addListener (this);
    }

    // Global starts on: the toggle row edits the shared list until the user switches it off.
    if (shared_enables != nullptr)
        global_button.setToggleState (true, juce::sendNotificationSync);

    smooth_button.setTooltip ("Toggle smoothed data view");
    global_button.setTooltip ("Switch between global motion step edit enable and slot motion step edit enable");

    if (!qdk_app::is_phone_or_tablet())
        global_button.setButtonText ("G");
}

MultiSliderBank::~MultiSliderBank()
{
    // The controls are members and outlive this body, so they are cut off from the bank first and
    // cannot call it while they are being destroyed.
    slider.remove_listener (this);
    lane_list.listener = nullptr;
    lane_switches.listener = nullptr;
    param_popup.listener = nullptr;
    smooth_button.removeListener (this);
    global_button.removeListener (this);
}

// Stores the flags first, since resized reads them at the end. The cells of the lane list and the
// switches are not rebuilt here; init does that.
void MultiSliderBank::configure (bool switches, bool smooth_per_lane, bool show_step_enables, bool global_switch)
{
    show_lane_switches = switches;
    per_lane_smooth = smooth_per_lane;
    show_global_switch = global_switch;

    lane_switches.setVisible (show_lane_switches);
    // The Global toggle chooses which enable list the toggle row edits, so it is hidden when there
    // is no such row.
    global_button.setVisible (show_global_switch && show_step_enables);
    slider.build_enable_row (show_step_enables);
    resized();
}

SelectionComponent::Options MultiSliderBank::lane_grid_options() const
{
    SelectionComponent::Options o;
    o.cell_width = cell_width;
    o.cell_height = cell_height;
    o.x_margin = o.y_margin = cell_margin;
    o.font_height = qdk_app::is_phone_or_tablet() ? text_height_touch : text_height;
    o.auto_width = false;
    return o;
}

// Drops all lanes with their values, so pointers from lane_at are invalid afterwards.
// values_per_step is kept at 1 or more because show_lane and set_smooth advance by it and would
// never finish with 0.
void MultiSliderBank::init (int lane_count, int steps, int values_per_step, int max_value)
{
    lane_count = juce::jmax (0, lane_count);
    steps = juce::jmax (0, steps);
    values_per_step = juce::jmax (1, values_per_step);

    lanes.clear();
    juce::StringArray names, switches;

    for (int i = 0; i < lane_count; ++i)
    {
        Lane lane;
        lane.index = i;
        lane.steps = steps;
        lane.values_per_step = values_per_step;
        // 16 steps of 4 values give 64 entries, with sub-value j of step s at s * 4 + j. steps_on
        // is left empty.
        lane.data.assign ((size_t) (steps * values_per_step), 0);
        lanes.push_back (std::move (lane));

        names.add ("Bank " + juce::String (i + 1));
        if (show_lane_switches)
            switches.add ("On");
    }

    const bool touch = qdk_app::is_phone_or_tablet();
    const int columns = touch ? lane_count : 1, rows = touch ? 1 : lane_count;

    auto list_options = lane_grid_options();
    if (touch)
        list_options.long_press_listener = this;

    // With no listener set, nothing the grid announces while its cells are replaced can reach
    // select_lane; refresh_lanes makes the selection at the end.
    lane_list.listener = nullptr;
    lane_list.set_shift_captions ("Select", juce::Colour (0x00000000));
    lane_list.apply_options (columns, rows, names, list_options);
    lane_list.listener = this;
    lane_list.quiet = false;

    auto switch_options = lane_grid_options();
    switch_options.multi_select = true;
    lane_switches.listener = nullptr;
    // Sized by the switch names, not by lane_count: they are empty when configure has not asked
    // for lane switches.
    lane_switches.apply_options (touch ? switches.size() : 1, touch ? 1 : switches.size(), switches, switch_options);
    lane_switches.listener = this;
    lane_switches.quiet = false;

    // New lanes start in the step view, so the editor needs one label per step, not one per
    // sub-value.
    slider.create_value_labels (steps);
    // A toggle row made by configure has the editor's earlier step count: one toggle per lane step.
    if (slider.enable_row_shown)
        slider.build_enable_row (true);
    slider.panel.max_value = max_value;
    slider.panel.value_range = max_value - slider.panel.min_value;

    // New cells in grids whose bounds did not change: lay them out in those bounds.
    for (auto* grid : {&lane_list, &lane_switches})
        if (!grid->getBounds().isEmpty())
            grid->layout_cells (true);

    // Reset before set_parameters, whose refresh selects this lane and also replaces the
    // placeholder names made above.
    current_lane = 0;
    set_parameters (params);
}

void MultiSliderBank::set_parameters (const std::vector<ParamEntry>& list)
{
    // init hands the bank's own list back in to rebuild the pop-up, and that list is already in
    // place.
    if (&list != &params)
        params = list;

    // The pop-up keeps its cells here, but the lanes are still refreshed: entry_of gives each of
    // them an empty name and the range 0 to 127.
    if (params.empty())
        return refresh_lanes();

    juce::StringArray names;
    for (const auto& p : params)
        names.add (p.name);

    const bool touch = qdk_app::is_phone_or_tablet();
    SelectionComponent::Options o;
    o.fit_to_items = true;
    o.width_from_reference = true;
    o.height_from_reference = !touch;
    o.auto_width = false;
    o.notify_initial = false;

    // At least one row, so that a short list still shows on a touch layout.
    const int columns = touch ? popup_columns_touch : popup_columns;
    const int rows = touch ? juce::jmax (1, names.size() / popup_columns_touch) : popup_rows;

    // As in init, a stray announcement must not get through: it would end in choose_param and
    // change the current lane's parameter.
    param_popup.listener = nullptr;
    param_popup.apply_options (columns, rows, names, o);
    param_popup.listener = this;

    resized();
    refresh_lanes();
}

MultiSliderBank::ParamEntry MultiSliderBank::entry_of (int param) const
{
    // Returned by value, so the result stays valid when params is replaced.
    return juce::isPositiveAndBelow (param, (int) params.size()) ? params[(size_t) param] : ParamEntry{};
}

// The pointer leads into the lanes vector, so it holds only until init rebuilds it. An index
// outside the list gives null, which callers have to test.
MultiSliderBank::Lane* MultiSliderBank::lane_at (int i)
{
    return juce::isPositiveAndBelow (i, (int) lanes.size()) ? &lanes[(size_t) i] : nullptr;
}

// The clamp keeps the selection valid when there are fewer lanes than before: with 4 lanes, a
// current_lane of 6 selects lane 3.
void MultiSliderBank::refresh_lanes()
{
    juce::StringArray names;
    for (const auto& lane : lanes)
        names.add (entry_of (lane.param).name);

    lane_list.set_items (names, false, false, {});

    // The current lane is chosen again and announced, so that it is shown with its range.
    if (!lanes.empty())
        lane_list.set_selected_index (juce::jlimit (0, (int) lanes.size() - 1, current_lane), true);

    if (show_lane_switches)
    {
        std::vector<bool> flags;
        for (const auto& lane : lanes)
            flags.push_back (lane.on);
        lane_switches.set_selected_flags (flags);
    }
}

void MultiSliderBank::reload()
{
    refresh_lanes();

    // Outside shared mode, refresh_lanes has already given the editor the lane's own flags through
    // show_lane, so the editor's list is applied again as it is.
    if (slider.shared_mode && shared_enables != nullptr)
        slider.set_step_enables (*shared_enables);
    else
        slider.set_step_enables (slider.step_enables);
}

void MultiSliderBank::apply_range (const ParamEntry& entry)
{
    auto& panel = slider.panel;
    panel.raw_offset = entry.raw_offset;
    panel.min_value = entry.min_value;
    panel.max_value = entry.max_value;
    panel.value_range = entry.max_value - entry.min_value;
    // Bipolar needs values on both sides of zero: -64 to 63 is bipolar, 0 to 127 and -10 to 0 are
    // not.
    panel.bipolar = entry.min_value < 0 && entry.max_value > 0;

    if (panel.bipolar)
        panel.recompute_bars();
}

void MultiSliderBank::show_lane()
{
    auto* lane = lane_at (current_lane);
    if (lane == nullptr)
        return;

    std::vector<int> shown;

    // With 16 steps of 4 values, the step view takes entries 0, 4, 8 and so on, 16 in all; the
    // full view hands over all 64.
    if (lane->smooth)
    {
        for (size_t i = 0; i < lane->data.size(); i += (size_t) lane->values_per_step)
            shown.push_back (lane->data[i]);
    }
    else
    {
        shown = lane->data;
    }

    // steps_on counts steps, not values, in both views.
    slider.set_values (shown, lane->steps_on, true);
}

// An index outside the list leaves the current lane as it is, but still opens or closes the
// pop-up.
void MultiSliderBank::select_lane (int i, juce::ModifierKeys mods)
{
    if (auto* lane = lane_at (i))
    {
        // Comes first because show_lane and set_smooth find the lane through current_lane. The
        // range then precedes the values, so that they are shown against the right scale.
        current_lane = i;
        apply_range (entry_of (lane->param));
        show_lane();

        if (per_lane_smooth)
        {
            // The flag passed is the lane's own, so no data changes; the call is made for the
            // value labels of this lane's view. The button is then set silently, or buttonClicked
            // would take it for a user's click.
            set_smooth (lane->smooth, false);
            smooth_button.setToggleState (lane->smooth, juce::dontSendNotification);
        }
    }

    if (mods.isShiftDown())
        open_param_popup();
    else
        param_popup.setVisible (false);
}

// Switching on leaves the sub-values in data, merely unseen, but switching off overwrites them:
// with 4 values per step, 10 11 12 13 20 21 22 23 becomes 10 10 10 10 20 20 20 20.
void MultiSliderBank::set_smooth (bool on, bool from_click)
{
    auto* lane = lane_at (current_lane);
    if (lane == nullptr)
        return;

    if (on != lane->smooth)
    {
        lane->smooth = on;

        // Leaving the step view: every sub-value starts as its step's value.
        if (!on)
            for (size_t s = 0; s + 1 <= lane->data.size(); s += (size_t) lane->values_per_step)
                for (size_t j = 1; j < (size_t) lane->values_per_step && s + j < lane->data.size(); ++j)
                    lane->data[s + j] = lane->data[s];
    }

    // The label count has to match what show_lane hands over next: for 16 steps of 4 values, 16 in
    // the step view and 64 in the full view.
    slider.create_value_labels (lane->smooth ? lane->steps : lane->steps * lane->values_per_step);
    show_lane();

    // Selecting a lane comes through here too and must not be reported as a change of its flag.
    if (from_click)
        listeners.call ([on] (Listener& l) { l.smooth_changed (on); });
}

// Keeps the value's relative position, where raw_offset is the raw value of a range's minimum.
// From 0..127 with offset 0 to 0..63 with offset 100, raw 64 gives 64 / 127 * 63 = 31.7, cut to
// 31, and so 131. A value outside the old range also goes to the new minimum.
int MultiSliderBank::carry_value (int value, const ParamEntry& from, const ParamEntry& to)
{
    const int d = value - from.raw_offset;
    const int old_span = from.max_value - from.min_value;

    // A range of one value has no position to carry: the value starts at the new minimum.
    if (d < 0 || d > old_span || old_span == 0)
        return to.raw_offset;

    return to.raw_offset + (int) ((double) d / (double) old_span * (double) (to.max_value - to.min_value));
}

// The pop-up closes whatever was chosen; -1 and the parameter the lane already has change nothing
// else.
void MultiSliderBank::choose_param (int p)
{
    param_popup.setVisible (false);

    auto* lane = lane_at (current_lane);
    if (lane == nullptr || p == -1 || p == lane->param)
        return;

    refresh_dirty_state();

    // Both ranges are fetched while lane->param still names the old parameter.
    const auto from = entry_of (lane->param), to = entry_of (p);
    std::vector<int> carried;
    carried.reserve (lane->data.size());
    for (const int v : lane->data)
        carried.push_back (carry_value (v, from, to));

    lane->set (carried, {});
    show_lane();
    lane->param = p;
    // Selecting the lane again applies the new parameter's range and shows its name. Listeners are
    // called after that and find lane->param already changed.
    refresh_lanes();

    listeners.call ([p] (Listener& l) { l.lane_param_changed (p); });
}

void MultiSliderBank::open_param_popup()
{
    const bool touch = qdk_app::is_phone_or_tablet();
    int x = touch ? 0 : lane_list.getRight() + gap;
    int y = touch ? lane_list.getBottom() + gap : lane_list.getY();

    param_popup.get_popup_size (getWidth() - x, getHeight() - y);
    const int w = param_popup.get_grid_width(), h = param_popup.get_grid_height();

    // A pop-up that would cross the right edge moves left by its own width, but not past 0: in a
    // bank 600 wide, x 105 and w 550 would end at 655, so x becomes 0. The height is treated
    // alike.
    if (x + w > getWidth())
        x = juce::jmax (0, x - w);
    if (y + h > getHeight())
        y = juce::jmax (0, y - h);

    param_popup.setBounds (x, y, w, h);
    param_popup.toFront (false);

    // Marks the lane's present parameter without announcing it, since opening the pop-up is not a
    // choice.
    if (auto* lane = lane_at (current_lane))
        param_popup.set_selected_index (lane->param, false);

    param_popup.setVisible (true);
}

void MultiSliderBank::refresh_dirty_state()
{
    if (auto* set = get_parameters())
        set->update_dirty_state (true, nullptr);
}

// Looked up at each edit, so a change of parent needs no registration. Null when there is no
// parent or it does not listen.
MultiSlider::Listener* MultiSliderBank::parent_listener()
{
    return dynamic_cast<MultiSlider::Listener*> (getParentComponent());
}

//============================================================================== callbacks
void MultiSliderBank::buttonClicked (juce::Button* button)
{
    if (button == &global_button)
        slider.set_shared_mode (global_button.getToggleState());
    else if (button == &smooth_button)
        set_smooth (smooth_button.getToggleState(), true);
}

void MultiSliderBank::selection_clicked (SelectionComponent* grid, int index, const juce::String&,
                                         juce::ModifierKeys mods)
{
    if (grid == &lane_list)
    {
        select_lane (index, mods);
    }
    else if (grid == &lane_switches)
    {
        auto* lane = lane_at (index);
        if (lane == nullptr)
            return;

        // The new state is read from the grid's flags, as the click itself carries only an index;
        // an index past the flags counts as off.
        const auto& flags = lane_switches.get_flags();
        lane->on = index < (int) flags.size() && flags[(size_t) index];
        listeners.call ([index] (Listener& l) { l.lane_enable_changed (index); });
        refresh_dirty_state();
    }
    else if (grid == &param_popup)
    {
        choose_param (index);
    }
}

void MultiSliderBank::step_value_changed (MultiSlider& source, int index, int raw)
{
    if (auto* lane = lane_at (current_lane))
    {
        // In the step view only a step's first sub-value is written: with 4 per step, index 3 goes
        // to data[12], and entries 13 to 15 wait until set_smooth copies it over them.
        const auto at = (size_t) (lane->smooth ? index * lane->values_per_step : index);

        if (index >= 0 && at < lane->data.size())
            lane->data[at] = raw;

        if (show_lane_switches)
        {
            // Drawing on a lane switches it on, as its switch would.
            auto flags = lane_switches.get_flags();
            if (current_lane < (int) flags.size())
            {
                flags[(size_t) current_lane] = true;
                lane_switches.set_selected_flags (flags);
                // Called directly to do the rest of a switch click: set lane->on, tell the
                // listeners and refresh the dirty state. This happens at each edit, even if the
                // lane was on already.
                selection_clicked (&lane_switches, current_lane, "On", {});
            }
        }
    }

    // The parent gets the editor's index unchanged: a step in the step view, a sub-value in the
    // full view.
    if (auto* parent = parent_listener())
        parent->step_value_changed (source, index, raw);
}

void MultiSliderBank::step_enable_changed (MultiSlider& source, bool shared, int index, bool on)
{
    auto* list = shared ? shared_enables
                        : (lane_at (current_lane) != nullptr ? &lanes[(size_t) current_lane].steps_on : nullptr);

    // The shared list is empty until a patch fills it, and a lane's own until it is first set: a
    // toggle beyond the list has no step to change.
    if (list == nullptr || !juce::isPositiveAndBelow (index, (int) list->size()))
        return;

    (*list)[(size_t) index] = on;

    if (auto* parent = parent_listener())
        parent->step_enable_changed (source, shared, index, on);
}

void MultiSliderBank::long_press_clicked (juce::Component* component)
{
    // Long press stands in for Shift-click on touch layouts, the only ones where init registers
    // the bank for it.
    if (!qdk_app::is_phone_or_tablet())
        return;

    for (int i = 0; i < lane_list.get_cell_count(); ++i)
        if (lane_list.get_cell (i, true) == component)
            return open_param_popup();
}

//============================================================================== layout
void MultiSliderBank::resized()
{
    using Item = juce::FlexItem;
    const auto fg = 1.0f;
    const auto g = (float) gap;

    juce::FlexBox outer;
    // Flex items point to nested boxes instead of copying them, so these two must live until
    // performLayout at the end.
    juce::FlexBox lane_box, switch_box;

    if (!qdk_app::is_phone_or_tablet())
    {
        outer.flexDirection = juce::FlexBox::Direction::row;
        lane_box.flexDirection = switch_box.flexDirection = juce::FlexBox::Direction::column;

        if (per_lane_smooth)
            lane_box.items.add (
                Item (smooth_button).withFlex (fg).withMaxHeight ((float) button_height).withMargin ({0, g, g, 0}));
        lane_box.items.add (Item (lane_list).withFlex (fg).withMargin ({0, g, 0, 0}));
        // All items have flex 1, but the caps hold the lane column to 100 and the switch column to
        // 40, and the editor takes the rest: with both columns and their margins of 5, 450 out of
        // 600.
        outer.items.add (
            Item (lane_box).withFlex (fg).withMaxWidth ((float) lane_column_width).withMargin ({0, g, 0, 0}));

        if (show_lane_switches)
        {
            if (show_global_switch)
                switch_box.items.add (
                    Item (global_button).withFlex (fg).withMaxHeight ((float) button_height).withMargin ({0, g, g, 0}));
            switch_box.items.add (Item (lane_switches).withFlex (fg));
            outer.items.add (
                Item (switch_box).withFlex (fg).withMaxWidth ((float) switch_column_width).withMargin ({0, g, 0, 0}));
        }

        outer.items.add (Item (slider).withFlex (fg));
    }
    else
    {
        outer.flexDirection = juce::FlexBox::Direction::column;
        lane_box.flexDirection = switch_box.flexDirection = juce::FlexBox::Direction::row;

        if (per_lane_smooth)
            lane_box.items.add (
                Item (smooth_button).withFlex (fg).withMaxWidth ((float) touch_button_width).withMargin ({0, g, 0, 0}));
        lane_box.items.add (Item (lane_list).withFlex (fg));
        outer.items.add (Item (lane_box)
                             .withFlex (fg)
                             .withHeight ((float) touch_row_height)
                             .withMaxHeight ((float) touch_row_height)
                             .withMargin ({0, 0, g, 0}));

        if (show_global_switch)
            switch_box.items.add (
                Item (global_button).withFlex (fg).withMaxWidth ((float) touch_button_width).withMargin ({0, g, 0, 0}));
        if (show_lane_switches)
            switch_box.items.add (Item (lane_switches).withFlex (fg));
        // Added even when it holds nothing, so a touch layout always reserves this row's height.
        outer.items.add (Item (switch_box)
                             .withFlex (fg)
                             .withHeight ((float) touch_row_height)
                             .withMaxHeight ((float) touch_row_height)
                             .withMargin ({0, 0, g, 0}));

        outer.items.add (Item (slider).withFlex (fg));
    }

    // Components without a place keep empty bounds; the pop-up is placed when it opens.
    if (!per_lane_smooth)
        smooth_button.setBounds ({});
    if (!show_lane_switches)
        lane_switches.setBounds ({});
    // On a desktop layout the Global toggle sits in the switch column and goes with it; on touch
    // its row does not depend on the switches.
    if (!show_global_switch || (!show_lane_switches && !qdk_app::is_phone_or_tablet()))
        global_button.setBounds ({});

    outer.performLayout (getLocalBounds());
}
} // namespace qdk_gui
