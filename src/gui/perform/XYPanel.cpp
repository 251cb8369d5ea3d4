/*
 * Keeps four XY pads in step with two assignment sets, which say what parameter each axis drives,
 * over what range and whether inverted. select_set puts a whole set on the frames; the other
 * editing calls change the current set and its frame together, so the set that is not showing is
 * edited by selecting it for a moment. A Map button opens a wait for a click on a control, and
 * control_selected closes it. The names must arrive before a set is selected, because a stored
 * parameter index is a position in them. Changes are reported to the owner through
 * on_patch_set_change.
 */
#include "gui/perform/XYPanel.h"

#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "library/Preset.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
constexpr auto global_tag = "GlobalXY";

juce::Rectangle<int> rect_of (const int (&r)[4])
{
    return {r[0], r[1], r[2], r[3]};
}
} // namespace

XYPanel::XYPanel()
    : UIComponent_Base ("XYPanel")
    , Storage_Base ("XY")
    , random_generator (std::random_device{}())
{
    // The clipboard is a plain array without the defaults of Assignment_Set, so it is filled here.
    // With -1 in each slot, a paste before the first copy clears the axes instead of assigning
    // arbitrary indices.
    clipboard.fill (-1);

    for (int p = 0; p < pad_count; ++p)
    {
        frames[(size_t) p] = std::make_unique<XYUI>();
        // The frame hands this number back in its calls to the panel, so it must stay equal to the
        // frame's position in the array.
        frames[(size_t) p]->set_owner (this, p);
        addAndMakeVisible (*frames[(size_t) p]);
    }

    // Copy latches, and its toggle state decides whether Paste shows; Paste is therefore added
    // hidden below.
    copy_button.setClickingTogglesState (true);
    copy_button.set_text ("Copy");
    paste_button.set_text ("Paste");
    copy_button.addListener (this);
    paste_button.addListener (this);
    addAndMakeVisible (copy_button);
    addChildComponent (paste_button);
}

XYPanel::~XYPanel()
{
    // A wait for a control click may still be open, and begin_mapping gave the parameter set this
    // panel's address for it. The wait is ended before the panel goes.
    if (mapping_pad != -1)
        if (auto* set = get_parameters())
            set->set_exclusion_mode (nullptr, false, 0);

    copy_button.removeListener (this);
    paste_button.removeListener (this);
}

void XYPanel::set_names (const juce::StringArray& names_in)
{
    // Stored assignments are not resolved again here. After a change of list the pads keep the
    // parameters they had until select_set runs.
    names = names_in;
    for (auto& frame : frames)
        frame->set_names (names);
}

int XYPanel::find_name (const qdk_midi::Parameter& parameter) const
{
    // The display name is tried first, and get_name() only if that is empty or not in the list.
    // With duplicate names the first position wins.
    const int index = parameter.names.display_name.isNotEmpty() ? names.indexOf (parameter.names.display_name) : -1;
    return index >= 0 ? index : names.indexOf (parameter.get_name());
}

void XYPanel::set_interfaces (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor)
{
    main_gui = gui;
    midi_processor = processor;

    for (auto& frame : frames)
        frame->set_interfaces (gui, processor);

    set_button_highlight_colours (juce::Colours::white, copy_button);
    set_button_highlight_colours (juce::Colours::white, paste_button);
}

void XYPanel::mark_patch_dirty()
{
    if (auto* set = get_parameters())
        set->update_dirty_state (true, nullptr);
}

//============================================================================== sets
void XYPanel::select_set (int set_number, bool resend_host)
{
    // Any number other than global_set selects the patch set, as in get_set. Selecting the set
    // that already shows has its use: load_from_patch and paste_clicked write the arrays first and
    // then call this to bring the pads up to date.
    current_set = set_number == global_set ? global_set : patch_set;
    auto& set = current();
    // The owner's copy is taken once the whole set is applied, never half way.
    applying_set = true;

    for (int p = 0; p < pad_count; ++p)
    {
        auto& frame = *frames[(size_t) p];

        for (int axis : {XYPad::axis_x, XYPad::axis_y})
        {
            // Slots run pad by pad, x before y: the y axis of pad 2 is slot 2 * 2 + 1 = 5.
            // Patches, settings and the clipboard use the same numbering, so changing it would
            // move stored assignments to other axes.
            const int slot = p * 2 + axis;
            // A stored index outside the names (a damaged setting, a patch from another list)
            // leaves the axis unassigned instead of reaching past the list.
            if (!juce::isPositiveAndBelow (set.param[(size_t) slot], names.size()))
            {
                // clear_axis writes -1 into the slot, so the index is read beforehand. With 10
                // names, a stored 12 clears the axis on screen but goes back into the slot, while
                // a stored -1 stays -1.
                const int kept = set.param[(size_t) slot];
                clear_axis (p, axis);
                // An index beyond the list stays stored, so that a longer list can take it again.
                if (kept >= names.size())
                    set.param[(size_t) slot] = kept;
            }
            else
            {
                assign_index (p, axis, set.param[(size_t) slot], true);
            }

            frame.set_range (axis, set.min[(size_t) slot], set.max[(size_t) slot]);
        }

        // A Ctrl click flips invert_memory, and set_inverts does not touch it. Left out of step,
        // the first such click after a set switch would start from the previous set's flag.
        frame.invert_memory[0] = set.invert[(size_t) (p * 2)];
        frame.invert_memory[1] = set.invert[(size_t) (p * 2 + 1)];
        frame.set_inverts (set.invert[(size_t) (p * 2)], set.invert[(size_t) (p * 2 + 1)]);
    }

    // The flag has to drop before the call, as patch_set_changed stays silent while it is up. The
    // owner thus hears once about the eight slots together instead of once per slot.
    applying_set = false;
    patch_set_changed();

    if (resend_host && qdk_app::is_plugin())
        resend_host_values();
}

void XYPanel::patch_set_changed()
{
    // The owner gets the patch set even when the edit went to the global set; it then receives
    // unchanged values.
    if (on_patch_set_change && !applying_set)
        on_patch_set_change (patch);
}

void XYPanel::resend_host_values()
{
    auto* set = get_parameters();
    auto* processor = get_midi_processor();
    if (set == nullptr)
        return;

    // Remote parameters are sent only in remote mode 2. Without a processor the mode is unknown
    // and they are left out.
    const bool remote_too = processor != nullptr && processor->get_remote_mode() == 2;

    for (int i = 0; i < set->size(); ++i)
    {
        auto* p = set->get_param (i);
        if (p == nullptr || p->host_index == -1 || (p->midi.remote && !remote_too))
            continue;

        set->update_host (p, p->get_value(), false);
    }
}

// A slot, index or parameter that will not do returns false before anything changes, so a failed
// call leaves the old assignment in place. Index -1 is a valid request that clears the axis. On
// success the frame, the pad and the current set are updated before the owner is told.
bool XYPanel::assign_index (int pad, int axis, int index, bool quiet)
{
    if (!is_valid_slot (pad, axis))
        return false;

    if (index == -1)
    {
        clear_axis (pad, axis);
        return true;
    }

    if (!juce::isPositiveAndBelow (index, names.size()))
        return false;

    auto* set = get_parameters();
    if (set == nullptr)
        return false;

    // The second search, with the flag set, runs only if the first finds nothing.
    auto* parameter = set->find_param (names[index]);
    if (parameter == nullptr)
        parameter = set->find_param (names[index], true);

    // A pad drives a number over a range; a text or single-value parameter cannot follow a drag.
    if (parameter == nullptr || parameter->midi.max <= parameter->midi.min)
        return false;

    auto& frame = *frames[(size_t) pad];
    frame.show_parameter (axis, index, names[index]);
    frame.get_pad().attach (axis, parameter, quiet);
    current().param[(size_t) (pad * 2 + axis)] = index;
    patch_set_changed();
    return true;
}

// To reach the set that is not showing, this selects it, assigns through the pads and selects the
// former set again, both times without resending values to the host. An unknown name returns false
// before any switch.
bool XYPanel::assign (int set, int pad, int axis, const juce::String& name)
{
    const int index = names.indexOf (name);
    if (index < 0)
        return false;

    if (set == current_set)
        return assign_index (pad, axis, index, false);

    const int previous = current_set;
    select_set (set, false);
    const bool result = assign_index (pad, axis, index, false);
    select_set (previous, false);
    return result;
}

void XYPanel::clear_axis (int pad, int axis)
{
    if (!is_valid_slot (pad, axis))
        return;

    auto& frame = *frames[(size_t) pad];
    // Detaching stops the pad from driving the parameter. The slot's range and invert flag stay
    // stored; only the index goes.
    frame.get_pad().detach (axis);
    current().param[(size_t) (pad * 2 + axis)] = -1;
    frame.show_parameter (axis, -1, "[None]");
    patch_set_changed();
}

void XYPanel::clear_axis_in_set (int set, int pad, int axis)
{
    if (set == current_set)
    {
        clear_axis (pad, axis);
        return;
    }

    // Select, clear and select back, as assign does, except that a plugin also sends the host its
    // values after each switch.
    const int previous = current_set;
    select_set (set, true);
    clear_axis (pad, axis);
    select_set (previous, true);
}

void XYPanel::set_range (int pad, int axis, int min, int max)
{
    if (!is_valid_slot (pad, axis))
        return;

    const auto slot = (size_t) (pad * 2 + axis);
    current().min[slot] = min;
    current().max[slot] = max;
    frames[(size_t) pad]->set_range (axis, min, max);
    patch_set_changed();

    // Only the patch set travels with the patch, so a range changed in the global set does not
    // mark the patch edited.
    if (current_set == patch_set)
        mark_patch_dirty();
}

void XYPanel::set_invert (int pad, int axis, bool flag)
{
    if (!is_valid_slot (pad, axis))
        return;

    current().invert[(size_t) (pad * 2 + axis)] = flag;
    // The frame's memory follows the set, so that the next Ctrl click flips the flag in force,
    // wherever this call came from.
    frames[(size_t) pad]->invert_memory[(size_t) axis] = flag;
    frames[(size_t) pad]->get_pad().set_invert (axis, flag);
    patch_set_changed();

    if (current_set == patch_set)
        mark_patch_dirty();
}

//============================================================================== mapping
void XYPanel::switch_map_buttons_off (int keep_pad, int keep_axis)
{
    // A keep_pad of -1 releases every button, as no pad has that number. A notification would
    // reach map_clicked and end the wait that is just starting, so none is sent.
    for (int p = 0; p < pad_count; ++p)
        for (int axis : {XYPad::axis_x, XYPad::axis_y})
            if (p != keep_pad || axis != keep_axis)
                frames[(size_t) p]->get_map_button (axis).setToggleState (false, juce::dontSendNotification);
}

void XYPanel::begin_mapping (int pad, int axis, bool random)
{
    mapping_pad = pad;
    mapping_axis = axis;
    switch_map_buttons_off (pad, axis);

    if (random)
    {
        // A random draw needs no control click, so no wait stays open.
        mapping_pad = -1;
        // The first name is never drawn (it stands for "nothing"): with fewer than two names there
        // is nothing to draw from.
        if (!is_valid_slot (pad, axis) || names.size() < 2)
            return;

        // Both ends are included: five names give a draw from 1 to 4. If assign_index refuses the
        // drawn name, the axis keeps what it had.
        std::uniform_int_distribution<int> draw (1, names.size() - 1);
        assign_index (pad, axis, draw (random_generator), false);
        return;
    }

    if (auto* set = get_parameters())
        set->set_exclusion_mode (this, pad != -1, 0);
}

void XYPanel::end_mapping()
{
    mapping_pad = -1;
    switch_map_buttons_off (-1, 0);
}

// The first control click ends the wait whether or not it led to an assignment; the result tells
// the caller which it was.
bool XYPanel::control_selected (juce::Component* control, MappingMode, int, int)
{
    auto* set = get_parameters();
    bool assigned = false;

    if (set != nullptr)
    {
        auto* parameter = set->find_param_by_control (control);
        // The click can land on a child of a Radio while the parameter belongs to the Radio
        // itself, so the parent is tried next.
        if (parameter == nullptr && control != nullptr)
            if (auto* radio = dynamic_cast<Radio*> (control->getParentComponent()))
                parameter = set->find_param_by_control (radio);

        if (parameter != nullptr && mapping_pad != -1)
        {
            const int index = find_name (*parameter);
            if (index >= 0)
                assigned = assign_index (mapping_pad, mapping_axis, index, false);
        }

        set->set_exclusion_mode (nullptr, false, 0);
    }

    mapping_pad = -1;
    switch_map_buttons_off (-1, 0);

    // The global set lives in the settings and not in the patch, so a new assignment there is
    // saved at once.
    if (assigned && current_set == global_set)
        if (auto* application = get_app())
            application->save_auto_state (true);

    return assigned;
}

std::vector<qdk_midi::Parameter*> XYPanel::get_assigned_parameters (int set_number)
{
    // The result has one entry per slot, in slot order. An unassigned slot, an index outside the
    // names or an unknown parameter leaves nullptr, so callers must test each entry.
    std::vector<qdk_midi::Parameter*> result ((size_t) slot_count, nullptr);
    auto* set = get_parameters();
    if (set == nullptr)
        return result;

    const auto& set_data = get_set (set_number);
    for (size_t i = 0; i < (size_t) slot_count; ++i)
    {
        const int index = set_data.param[i];
        if (!juce::isPositiveAndBelow (index, names.size()))
            continue;

        auto* p = set->find_param (names[index]);
        result[i] = p != nullptr ? p : set->find_param (names[index], true);
    }

    return result;
}

//============================================================================== patch and settings
void XYPanel::store_to_patch (qdk_midi::Preset& target) const
{
    // The patch takes the patch set, whichever set the pads show now. The invert flags go too:
    // inverting an axis of the patch set marks the patch edited, so storing it must keep them.
    for (size_t i = 0; i < (size_t) slot_count; ++i)
    {
        auto& slot = target.xy_slots[i];
        slot.id = patch.param[i];
        slot.min = patch.min[i];
        slot.max = patch.max[i];
        slot.inv = patch.invert[i];
    }
}

void XYPanel::load_from_patch (const qdk_midi::Preset& source)
{
    for (size_t i = 0; i < (size_t) slot_count; ++i)
    {
        const auto& slot = source.xy_slots[i];
        // Anything below -1 is outside input that names no parameter: unassigned.
        patch.param[i] = slot.id < -1 ? -1 : slot.id;
        patch.min[i] = slot.min;
        patch.max[i] = slot.max;
        patch.invert[i] = slot.inv;
    }

    // The pads stay on the set they show. Even when that is the global set the call matters,
    // because it is what hands the newly loaded patch set to the owner.
    select_set (current_set, false);
}

void XYPanel::write (juce::XmlElement& element)
{
    auto* child = element.createNewChildElement (global_tag);

    for (size_t i = 0; i < (size_t) slot_count; ++i)
    {
        // An unassigned slot writes nothing at all, so its range and invert flag are not kept in
        // the settings.
        if (global.param[i] < 0)
            continue;

        const auto n = juce::String ((int) i);
        // Adding 1 keeps 0 free for "no parameter": index 6 is written as 7, and read turns 7 back
        // into 6.
        child->setAttribute ("id_" + n, global.param[i] + 1);
        if (global.min[i] != 0)
            child->setAttribute ("min_" + n, global.min[i]);
        if (global.max[i] != 0)
            child->setAttribute ("max_" + n, global.max[i]);
        if (global.invert[i])
            child->setAttribute ("inv_" + n, 1);
    }
}

// Fills the global set only and does not refresh the pads; they take up the new assignments when
// the global set is next selected.
void XYPanel::read (const juce::XmlElement& element)
{
    const auto* child = element.getChildByName (global_tag);
    if (child == nullptr)
        return;

    for (size_t i = 0; i < (size_t) slot_count; ++i)
    {
        const auto n = juce::String ((int) i);
        // A missing id leaves the slot as it is in memory instead of clearing it.
        if (!child->hasAttribute ("id_" + n))
            continue;

        const int id = child->getIntAttribute ("id_" + n);
        // Stored as index + 1; 0 and below name no parameter.
        global.param[i] = id > 0 ? id - 1 : -1;
        global.min[i] = child->getIntAttribute ("min_" + n, 0);
        // The default is 0 and not the set's initial 100, because write leaves max out exactly
        // when it is 0.
        global.max[i] = child->getIntAttribute ("max_" + n, 0);
        global.invert[i] = child->getIntAttribute ("inv_" + n, 0) == 1;
    }
}

//============================================================================== presentation
void XYPanel::set_compact (bool flag)
{
    compact = flag;
    for (auto& frame : frames)
        frame->set_compact (flag);
    copy_button.setVisible (!flag);
    if (flag)
        paste_button.setVisible (false);
    resized();
}

void XYPanel::set_columns (int n)
{
    // Only 4 gives a single row; resized lays out any other number as two rows of two.
    columns = n;
    resized();
}

juce::Rectangle<int> XYPanel::pad_area() const
{
    const auto copy = rect_of (qdk_app::is_phone_or_tablet() ? copy_touch : copy_desktop);
    auto area = getLocalBounds();
    // The column is the button's width with its left margin on both sides: 2 * 2 + 54 = 58 pixels
    // on the desktop, 2 * 2 + 70 = 74 on touch layouts.
    if (copy_button.isVisible())
        area.removeFromLeft (copy.getX() * 2 + copy.getWidth());
    return area;
}

int XYPanel::square_side (juce::Rectangle<int> area, int per_row)
{
    const int rows = per_row == pad_count ? 1 : 2;
    const int cells = per_row == pad_count ? pad_count : pad_count / 2;
    // In an area of 800 by 300, four in a row give min (200, 300) = 200 and two rows give min
    // (400, 150) = 150, so one row has the larger pads.
    return juce::jmin (area.getWidth() / cells, area.getHeight() / rows);
}

int XYPanel::columns_for_largest_pads() const
{
    // Two rows win a tie: the pads then take the height rather than leaving a band under them.
    const auto area = pad_area();
    return square_side (area, 2) >= square_side (area, pad_count) ? 2 : pad_count;
}

void XYPanel::show_ranges (bool flag)
{
    for (auto& frame : frames)
        frame->show_ranges (flag);
}

void XYPanel::set_return_on_release (bool flag)
{
    for (auto& frame : frames)
        frame->set_return_on_release (flag);
}

void XYPanel::set_rest_positions (int x, int y)
{
    for (auto& frame : frames)
        frame->set_rest_position (x, y);
}

void XYPanel::keep_positions (bool save)
{
    for (auto& frame : frames)
        frame->keep_position (save);
}

void XYPanel::copy_clicked()
{
    // Only the parameter indices are copied, not the ranges or invert flags. Switching Copy off
    // again hides Paste but keeps the clipboard.
    if (copy_button.getToggleState())
        clipboard = current().param;
    paste_button.setVisible (copy_button.getToggleState());
}

void XYPanel::paste_clicked()
{
    // The set's own ranges and invert flags remain. The indices are written before select_set,
    // which puts them on the pads.
    current().param = clipboard;
    copy_button.setToggleState (false, juce::dontSendNotification);
    paste_button.setVisible (false);
    select_set (current_set, true);
    mark_patch_dirty();
}

void XYPanel::buttonClicked (juce::Button* button)
{
    if (button == &copy_button)
        copy_clicked();
    else if (button == &paste_button)
        paste_clicked();
}

void XYPanel::long_press_clicked (juce::Component* component)
{
    for (auto& frame : frames)
        if (component == &frame->get_map_button (0) || component == &frame->get_map_button (1))
        {
            frame->long_press_clicked (component);
            return;
        }
}

void XYPanel::resized()
{
    const bool touch = qdk_app::is_phone_or_tablet();
    const auto copy = rect_of (touch ? copy_touch : copy_desktop);
    const auto paste = rect_of (touch ? paste_touch : paste_desktop);

    juce::FlexBox box;
    // A FlexItem refers to its nested box and does not copy it, so top and bottom must live until
    // performLayout has run.
    juce::FlexBox top, bottom;
    const bool one_row = columns == 4;

    if (one_row)
    {
        box.flexDirection = juce::FlexBox::Direction::row;
        for (auto& frame : frames)
            box.items.add (juce::FlexItem (*frame).withFlex (1.0f));
    }
    else
    {
        box.flexDirection = juce::FlexBox::Direction::column;
        top.items.add (juce::FlexItem (*frames[0]).withFlex (1.0f));
        top.items.add (juce::FlexItem (*frames[1]).withFlex (1.0f));
        bottom.items.add (juce::FlexItem (*frames[2]).withFlex (1.0f));
        bottom.items.add (juce::FlexItem (*frames[3]).withFlex (1.0f));
        box.items.add (juce::FlexItem (top).withFlex (1.0f));
        box.items.add (juce::FlexItem (bottom).withFlex (1.0f));
    }

    // Copy and Paste, while they show, have a column of their own at the left, so that they never
    // cover a pad's caption.
    auto area = pad_area();

    // A pad is a square. Outside the side panel the frames are as high as their squares and sit
    // at the top, rather than filling the height with each square floating in its middle: the
    // pads start under the page's header and any height left over is below them. Two rows of two
    // stand together in the middle of the width, as one block.
    if (!compact)
    {
        const int side = juce::jmax (0, square_side (area, one_row ? pad_count : 2));
        area.setHeight (side * (one_row ? 1 : 2));
        // In an area of 800 by 600 the side is min (400, 300) = 300, so the block is 600 wide and
        // starts 100 pixels in from the area's left edge.
        if (!one_row)
            area = area.withSizeKeepingCentre (juce::jmin (area.getWidth(), side * 2), area.getHeight())
                       .withY (area.getY());
    }

    box.performLayout (area);

    // Copy level with the top of the pads, Paste under it.
    copy_button.setBounds (copy.withY (area.getY()));
    // Only the difference of the two constants counts: 173 - 152 = 21 pixels on the desktop, 22 on
    // touch layouts.
    paste_button.setBounds (paste.withY (area.getY() + paste.getY() - copy.getY()));
    copy_button.toFront (false);
    paste_button.toFront (false);
}
} // namespace qdk_gui
