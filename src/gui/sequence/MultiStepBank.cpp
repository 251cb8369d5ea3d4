/*
 * Shows one step sequence in a set of controls and writes each edit straight back into it. init
 * must run first: it stores the description that decides which rows and settings are shown and
 * gives the tempo and swing sliders their ranges. set_sequence then fills the controls silently.
 * From there an edit arrives through a control's callback, is stored in the sequence, and is
 * passed on to the listeners. current_track links the track list, the lane editor and the
 * per-track parameter choices, and it outlives a change of sequence.
 */
#include "gui/sequence/MultiStepBank.h"

#include "app/ProcessFlags.h"
#include "gui/sequence/MultiSlider.h"
#include "library/SynthSeqData.h"
#include "params/Parameters.h"

namespace qdk_gui
{
MultiStepBank::MultiStepBank()
    : UIComponent_Base ("MultiStepBank")
{
    addAndMakeVisible (lane_editor);
    addAndMakeVisible (track_list);
    addChildComponent (on_row);
    addChildComponent (active_row);
    addAndMakeVisible (length_slider);
    addChildComponent (gate_slider);
    addChildComponent (swing_slider);
    addChildComponent (bpm_slider);
    addChildComponent (resolution_combo);
    // Nothing fills the per-track parameter names yet: the grid only opens once there are some.
    addChildComponent (param_grid);

    // Lane edits come back through step_field_changed, which passes them on to this bank's own
    // listeners.
    lane_editor.add_listener (this);
    slider_of (length_slider).setRange (0, 16, 1);
    slider_of (gate_slider).setRange (0, 100, 1);

    const bool touch = qdk_app::is_phone_or_tablet();

    for (auto* s : {&length_slider, &gate_slider, &swing_slider, &bpm_slider})
    {
        // Only the touch layout uses this width: 40 for the length label, 50 for the other three.
        const int width = s == &length_slider ? len_label_width : label_width;
        if (touch)
            s->set_label_layout (true, 1, width, -1, -1, -1, {});
        else
            s->set_label_layout (true, 0, -1, -1, -1, -1, {});

        slider_of (*s).setTextBoxStyle (touch ? juce::Slider::TextBoxBelow : juce::Slider::TextBoxRight, false,
                                        text_box_width, text_box_height);
        slider_of (*s).addListener (this);
    }

    resolution_combo.set_name_label_text ("Res");
    if (touch)
    {
        resolution_combo.name_label_width = combo_label_size_touch; // the entry's text starts after it
        resolution_combo.show_name_label_left (combo_label_size_touch, -1);
        if (auto* label = resolution_combo.name_label.get())
            label->setJustificationType (juce::Justification::centredLeft);
    }
    else
    {
        resolution_combo.show_name_label (resolution_combo.get_label_size(), -1);
    }
    resolution_combo.addListener (this);

    // All four grids report to selection_clicked, which tells them apart by address.
    for (auto* grid : {&track_list, &on_row, &active_row, &param_grid})
    {
        grid->listener = this;
        grid->quiet = false;
    }
}

// Detaches from every control while all of them still exist. The members are destroyed after this
// body, and a control that called back then would reach a bank that is already partly gone.
MultiStepBank::~MultiStepBank()
{
    for (auto* grid : {&track_list, &on_row, &active_row, &param_grid})
        grid->listener = nullptr;
    for (auto* s : {&length_slider, &gate_slider, &swing_slider, &bpm_slider})
        slider_of (*s).removeListener (this);
    resolution_combo.removeListener (this);
    lane_editor.remove_listener (this);
}

void MultiStepBank::init (const SeqDescription& d)
{
    // Stored before anything else, because build_lanes reads the lanes from the owner's
    // description and resized reads the flags.
    description = d;
    lane_editor.build_lanes();
    build_track_list (d.track_count, d.step_count);

    juce::StringArray on_cells, active_cells;
    for (int i = 0; i < d.step_count; ++i)
    {
        on_cells.add ("On");
        active_cells.add ("Active");
    }

    const auto step_options = MultiSlider::toggle_row_options();
    // The column count is at least 1, so a description with no steps still asks for a 1 by 1 grid.
    if (d.has_on_row)
        on_row.apply_options (juce::jmax (1, d.step_count), 1, on_cells, step_options);
    if (d.has_active_row)
        active_row.apply_options (juce::jmax (1, d.step_count), 1, active_cells, step_options);

    on_row.setVisible (d.has_on_row);
    active_row.setVisible (d.has_active_row);
    gate_slider.setVisible (d.has_gate);
    swing_slider.setVisible (d.has_swing);
    bpm_slider.setVisible (d.has_bpm);
    resolution_combo.setVisible (d.has_resolution);

    // The ranges must be in place before set_sequence runs. A JUCE slider starts with the range 0
    // to 10 and clamps what it is given, so a tempo of 120 would show as 10.
    if (d.has_bpm)
        slider_of (bpm_slider).setRange (d.bpm_min, d.bpm_max, d.bpm_interval);
    if (d.has_swing)
        slider_of (swing_slider).setRange (d.swing_min, d.swing_max, 1);

    // The entries keep the order of resolution_names, since the sequence stores its resolution as
    // a position in that list.
    if (d.has_resolution)
    {
        SelectionComponent::Options o;
        o.cell_width = resolution_cell_width;
        resolution_combo.setup (this, juce::jmax (1, d.resolution_names.size()), 1, d.resolution_names, o);
    }

    // Called directly because JUCE calls resized only when the size changes, while here the set of
    // visible controls has changed.
    resized();
}

// Rebuilds the track list and its states together, so entry i and track_states[i] describe the
// same track. Parameter choices made earlier are lost, as each new state starts at parameter 0.
void MultiStepBank::build_track_list (int track_count, int step_count)
{
    juce::StringArray entries;
    track_states.clear();

    for (int i = 0; i < track_count; ++i)
    {
        entries.add ("Track " + juce::String (i + 1));
        Track_State state;
        state.index = i;
        // A negative step count becomes 0 here; cast directly to size_t it would ask for a huge
        // vector.
        state.values.assign ((size_t) juce::jmax (0, step_count), 0);
        track_states.push_back (std::move (state));
    }

    const bool touch = qdk_app::is_phone_or_tablet();
    SelectionComponent::Options o;
    o.cell_width = track_cell_width;
    o.font_height = touch ? MultiSlider::enable_text_height_touch : MultiSlider::enable_text_height;
    o.auto_width = false;
    o.notify_initial = false;
    o.long_press_listener = this;

    // Detached during the rebuild so that a selection reported by the grid cannot reach
    // selection_clicked and change current_track.
    track_list.listener = nullptr;
    // Columns come first, then rows: four tracks make 4 by 1 on touch and 1 by 4 on desktop.
    track_list.apply_options (touch ? juce::jmax (1, track_count) : 1, touch ? 1 : juce::jmax (1, track_count), entries,
                              o);
    track_list.listener = this;
    lane_editor.set_step_count (step_count);
}

void MultiStepBank::show_step_flags (SelectionComponent& row, const std::vector<bool>& flags)
{
    row.set_selected_flags (flags);
}

// Keeps the pointer without owning it, so the caller must keep the sequence alive while it is
// shown. Null returns early: the controls keep their last values, and edits to the settings and
// step rows are then ignored.
void MultiStepBank::set_sequence (qdk_midi::SynthSeqData* s)
{
    sequence = s;
    if (s == nullptr)
        return;

    // The lane editor gets the address of the track itself, so its edits land in the sequence
    // without passing through the bank.
    if (juce::isPositiveAndBelow (current_track, (int) s->tracks.size()))
        lane_editor.set_track (&s->tracks[(size_t) current_track]);

    if (description.has_on_row)
        show_step_flags (on_row, s->on);
    if (description.has_active_row)
        show_step_flags (active_row, s->active);

    // Without dontSendNotification, loading would come back as an edit. A stored length of 20
    // would show as 16, the top of the range, while the sequence keeps 20 because nothing is
    // written back.
    slider_of (length_slider).setValue (s->second_steps, juce::dontSendNotification);
    slider_of (gate_slider).setValue (s->gate, juce::dontSendNotification);

    if (description.has_bpm)
        slider_of (bpm_slider).setValue (s->bpm, juce::dontSendNotification);
    if (description.has_swing)
        slider_of (swing_slider).setValue (s->swing, juce::dontSendNotification);

    if (description.has_resolution)
    {
        // With three resolutions, positions 0 to 2 select an entry. A stored 5 selects nothing, as
        // id 0 means no selection in a JUCE combo box, and the sequence keeps its 5.
        if (juce::isPositiveAndBelow (s->res, resolution_combo.getNumItems()))
            resolution_combo.setSelectedItemIndex (s->res, juce::dontSendNotification);
        else
            resolution_combo.setSelectedId (0, juce::dontSendNotification);
    }
}

//============================================================================== edits
void MultiStepBank::selection_clicked (SelectionComponent* grid, int index, const juce::String&, juce::ModifierKeys)
{
    if (grid == &track_list)
    {
        if (index < 0)
            return;
        // Remembered even without a sequence, so that the next set_sequence opens on this track.
        current_track = index;
        if (sequence != nullptr && juce::isPositiveAndBelow (index, (int) sequence->tracks.size()))
            lane_editor.set_track (&sequence->tracks[(size_t) index]);
        return;
    }

    // Negative indices are passed on too, since choose_track_param closes the grid whatever the
    // index.
    if (grid == &param_grid)
        return choose_track_param (index);

    if (sequence == nullptr || index < 0 || (grid != &on_row && grid != &active_row))
        return;

    // The new state is read from the grid's own flags, not worked out by flipping the stored one.
    // An index past the flags counts as off.
    const auto& flags = grid->get_flags();
    const bool on = index < (int) flags.size() && flags[(size_t) index];
    auto& list = grid == &on_row ? sequence->on : sequence->active;

    // The row has as many cells as the description has steps, but the sequence may hold fewer.
    // With 8 stored steps, a click on index 10 is neither stored nor reported.
    if (index >= (int) list.size())
        return;

    // Stored before the call below, so a listener that reads the sequence finds the new state.
    list[(size_t) index] = on;

    if (grid == &on_row)
        listeners.call ([index, on] (Listener& l) { l.step_on_changed (index, on); });
    else
        listeners.call ([index, on] (Listener& l) { l.step_active_changed (index, on); });
}

void MultiStepBank::sliderValueChanged (juce::Slider* slider)
{
    if (sequence == nullptr)
        return;

    // Listeners receive the truncated integer, also for the tempo: 120.5 is stored as 120.5 and
    // reported as 120.
    const double value = slider->getValue();
    const int v = (int) value;
    int which = -1;

    if (slider == &slider_of (length_slider))
    {
        sequence->second_steps = v;
        which = setting_length;
    }
    else if (slider == &slider_of (gate_slider))
    {
        sequence->gate = v;
        which = setting_gate;
    }
    else if (slider == &slider_of (bpm_slider))
    {
        // The tempo keeps a fractional interval's value.
        sequence->bpm = (float) value;
        which = setting_tempo;
    }
    else if (slider == &slider_of (swing_slider))
    {
        sequence->swing = v;
        which = setting_swing;
    }

    // A slider that matched none of the four leaves which at -1, and nothing is reported.
    if (which >= 0)
        listeners.call ([which, v] (Listener& l) { l.setting_changed (which, v); });
}

void MultiStepBank::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &resolution_combo || sequence == nullptr)
        return;

    // A text that matches no entry chooses nothing: the stored resolution stays.
    const int position = resolution_combo.getSelectedItemIndex();
    if (position < 0)
        return;

    // Position and stored value are both zero-based, so the second entry stores 1.
    sequence->res = position;
    listeners.call ([position] (Listener& l) { l.setting_changed (setting_resolution, position); });
}

// Only relays: the lane editor has already written the value into the track.
void MultiStepBank::step_field_changed (int step, int field, int value)
{
    listeners.call ([=] (Listener& l) { l.step_field_changed (step, field, value); });
}

//============================================================================== per-track parameters
void MultiStepBank::long_press_clicked (juce::Component* component)
{
    // The match only decides whether the grid opens. What it shows and changes belongs to
    // current_track, not to the cell found here.
    for (int i = 0; i < track_list.get_cell_count(); ++i)
        if (track_list.get_cell (i, true) == component)
            return show_params_grid();
}

void MultiStepBank::show_params_grid()
{
    // Without names the grid would open empty with no choice to close it.
    if (param_names.isEmpty())
        return;

    param_grid.apply_options (1, param_names.size(), param_names, {});
    const bool touch = qdk_app::is_phone_or_tablet();
    const int x = touch ? track_list.getX() : track_list.getRight() + gap;
    const int y = touch ? track_list.getBottom() + gap : track_list.getY();
    param_grid.get_popup_size (getWidth() - x, getHeight() - y);
    // Clipped to the space left in the bank: at x = 105 in a bank 600 wide, the grid gets at most
    // 495.
    param_grid.setBounds (x, y, juce::jmin (param_grid.get_grid_width(), getWidth() - x),
                          juce::jmin (param_grid.get_grid_height(), getHeight() - y));
    param_grid.toFront (false);

    if (juce::isPositiveAndBelow (current_track, (int) track_states.size()))
        param_grid.set_selected_index (track_states[(size_t) current_track].param, false);

    // Shown last, once it is filled, placed and in front of its siblings.
    param_grid.setVisible (true);
}

void MultiStepBank::choose_track_param (int index)
{
    // Hidden before any check, so choosing the current parameter again also closes the grid.
    param_grid.setVisible (false);

    if (index < 0 || !juce::isPositiveAndBelow (current_track, (int) track_states.size()) ||
        track_states[(size_t) current_track].param == index)
        return;

    if (auto* set = get_parameters())
        set->update_dirty_state (true, nullptr);

    track_states[(size_t) current_track].param = index;

    // set_items takes the whole list, so every track is renamed after its parameter. With two
    // tracks and parameter 3 chosen for the first, the entries become param_names[3] and
    // param_names[0].
    juce::StringArray names;
    for (const auto& state : track_states)
        names.add (param_names[state.param]);
    track_list.set_items (names, false, false, {});
}

//============================================================================== layout
void MultiStepBank::resized()
{
    using Item = juce::FlexItem;
    const auto& d = description;
    const bool touch = qdk_app::is_phone_or_tablet();
    const float g = (float) gap;

    // Starts at 1 because the length slider has no flag and is always shown.
    int settings_shown = 1;
    for (const bool shown : {d.has_bpm, d.has_gate, d.has_swing, d.has_resolution})
        settings_shown += shown ? 1 : 0;
    const int S = setting_height * settings_shown;
    // Both rows give R = 60. With the length slider alone S is 40, so on desktop the track list
    // gets a top margin of 20.
    const int R = row_height * ((d.has_on_row ? 1 : 0) + (d.has_active_row ? 1 : 0));

    juce::FlexBox rows_box;
    rows_box.flexDirection = juce::FlexBox::Direction::column;
    for (auto [row, shown] : {std::pair (&on_row, d.has_on_row), std::pair (&active_row, d.has_active_row)})
    {
        if (!shown)
            continue;
        row->setVisible (true);
        // A height of 25 plus the gap of 5 fills exactly the 30 that R reserves per row.
        rows_box.items.add (
            Item (*row).withFlex (1.0f).withMaxHeight ((float) step_row_max_height).withMargin ({0, 0, g, 0}));
    }

    // The settings in their order: tempo, length, gate, swing, resolution.
    std::vector<Item> settings;
    auto add_slider = [&] (juce::Component& c)
    {
        settings.push_back (
            Item (c).withFlex (1.0f).withMaxHeight ((float) setting_height).withMargin ({0, 0, (float) slider_gap, 0}));
    };
    if (d.has_bpm)
        add_slider (bpm_slider);
    add_slider (length_slider);
    if (d.has_gate)
        add_slider (gate_slider);
    if (d.has_swing)
        add_slider (swing_slider);
    if (d.has_resolution)
    {
        auto item =
            Item (resolution_combo).withFlex (1.0f).withMaxHeight ((float) setting_height).withMargin ({0, 0, g, 0});
        if (touch)
            item = item.withMaxWidth ((float) combo_max_width);
        settings.push_back (item);
    }

    juce::FlexBox outer;

    if (!touch)
    {
        outer.flexDirection = juce::FlexBox::Direction::row;

        juce::FlexBox settings_column;
        settings_column.flexDirection = juce::FlexBox::Direction::column;
        for (auto& item : settings)
            settings_column.items.add (item);
        // The track list starts level with the lane editor.
        settings_column.items.add (
            Item (track_list).withFlex (1.0f).withMargin ({(float) juce::jmax (0, R - S), g, 0, 0}));

        juce::FlexBox editor_column;
        editor_column.flexDirection = juce::FlexBox::Direction::column;
        // Without step rows R is 0 and the lane editor takes the full height.
        editor_column.items.add (Item (rows_box).withFlex (1.0f).withMaxHeight ((float) R));
        editor_column.items.add (Item (lane_editor).withFlex (1.0f));

        // A FlexItem points to its nested box and does not copy it, so the inner boxes must stay
        // in scope until performLayout has run.
        outer.items.add (Item (settings_column)
                             .withFlex (1.0f)
                             .withMaxWidth ((float) settings_column_width)
                             .withMargin ({0, g, 0, 0}));
        outer.items.add (Item (editor_column).withFlex (1.0f));
        outer.performLayout (getLocalBounds());
        return;
    }

    // With both step rows, 30 + 5 + 30 + 5 + 60 = 130 lies above the lane editor, so a bank 400
    // high leaves it 270.
    outer.flexDirection = juce::FlexBox::Direction::column;

    juce::FlexBox settings_row;
    settings_row.flexDirection = juce::FlexBox::Direction::row;
    for (auto& item : settings)
        settings_row.items.add (item);

    outer.items.add (Item (settings_row).withFlex (1.0f).withMaxHeight ((float) row_height).withMargin ({0, 0, g, 0}));
    outer.items.add (Item (track_list).withFlex (1.0f).withMaxHeight ((float) row_height).withMargin ({0, 0, g, 0}));
    outer.items.add (Item (rows_box).withFlex (1.0f).withMaxHeight ((float) R));
    outer.items.add (Item (lane_editor).withFlex (1.0f));
    outer.performLayout (getLocalBounds());
}
} // namespace qdk_gui
