/*
 * Turns the drag of a dot on a square into values of two parameters, and moves the dot when those
 * values change elsewhere. A pointer position passes through move, which clamps it and hands each
 * axis that changed to drive_axis for the conversion to a value. Changes from outside arrive by
 * the callbacks that attach installs, and position_of maps them back to a pixel. Dragging has no
 * effect until resize_square has given the square a side larger than the dot. Menu choices go to
 * the panel instead of changing the pad directly.
 */
#include "gui/perform/XYPad.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LegibleText.h"
#include "gui/perform/XYPanel.h"
#include "gui/perform/XYUI.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include <cmath>

namespace qdk_gui
{
namespace
{
bool running_as_plugin()
{
    return qdk_app::is_plugin();
}

/** The name the panel's list and the captions use. */
juce::String shown_name (const qdk_midi::Parameter& p)
{
    return p.names.display_name.isNotEmpty() ? p.names.display_name : p.get_name();
}

/** Nearest integer with halves to even, as the drag's value mapping asks. */
int round_half_even (double v)
{
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4.
    return (int) std::nearbyint (v);
}
} // namespace

XYPad::XYPad()
    : UIComponent_Base ("XYPad")
{
    setSize (initial_width, initial_height);
}

XYPad::~XYPad()
{
    *alive = false;
    for (auto& axis : axes)
        axis.callbacks.clear();
}

int XYPad::get_pad_number() const
{
    // A pad without a frame counts as pad 0, so its remote parameters are looked up under "/xy1".
    return frame != nullptr ? frame->get_pad_number() : 0;
}

XYPanel* XYPad::get_panel() const
{
    return frame != nullptr ? frame->get_panel() : nullptr;
}

void XYPad::set_owner (XYUI* frame_in, qdk_midi::MIDIProcessor* processor)
{
    frame = frame_in;
    midi_processor = processor;
}

qdk_midi::Parameter* XYPad::get_remote_parameter (int axis)
{
    auto* set = get_parameters();
    if (set == nullptr)
        return nullptr;

    // Pad numbers start at 0 but the paths at 1: the X axis of pad 0 is "/xy1/x".
    return set->find_param ("/xy" + juce::String (get_pad_number() + 1) + (axis == axis_x ? "/x" : "/y"));
}

juce::Colour XYPad::colour_of (const qdk_midi::Parameter* parameter) const
{
    if (parameter == nullptr || parameter->colour_index == -1 || parameter->owner == nullptr)
        return juce::Colours::white;

    // A table entry without alpha would draw the caption invisibly.
    const auto colour = juce::Colour (parameter->owner->get_colour (parameter->colour_index));
    return colour.getAlpha() == 0 ? juce::Colours::white : colour;
}

void XYPad::attach (int axis, qdk_midi::Parameter* parameter, bool quiet)
{
    auto& state = axes[(size_t) axis];
    // The former parameter's callbacks go first, so the axis doesn't follow two parameters at
    // once. Clearing skip below matters too: an echo still awaited from the old parameter would
    // otherwise swallow the first value of the new one, including the one passed at the end of
    // this method.
    state.callbacks.clear();
    state.parameter = parameter;
    state.skip = false;

    if (parameter == nullptr)
    {
        // The remote parameter keeps its name, range and value: the host still shows the old one.
        state.caption.clear();
        state.colour = juce::Colours::transparentBlack;
        if (app != nullptr)
            app->update_host_display();
        repaint();
        return;
    }

    const auto name = shown_name (*parameter);
    state.caption = name == "[None]" ? juce::String() : name;
    state.colour = colour_of (parameter);

    // The callback holds a weak reference, so a call that comes after the pad is gone finds null
    // and does nothing.
    juce::WeakReference<juce::Component> self (this);
    state.callbacks.add_value (
        *parameter,
        [self, axis] (int v)
        {
            if (auto* pad = dynamic_cast<XYPad*> (self.get()))
                pad->source_value_changed (axis, v);
            return true;
        },
        false);

    if (auto* remote = get_remote_parameter (axis))
    {
        // The limits are copied before the value, so the value arrives in a remote parameter that
        // already has the same range as its source.
        remote->midi.min = parameter->midi.min;
        remote->midi.max = parameter->midi.max;
        remote->midi.bipolar = parameter->midi.bipolar;
        remote->set_val (parameter->get_value(), false);
        remote->names.display_name = "[" + state.caption + "]";
    }

    if (!quiet)
        if (auto* set = get_parameters())
            set->update_dirty_state (true, nullptr);

    if (auto* application = get_app())
        application->update_host_display();

    // Puts the dot on the current value at once, without waiting for the first change.
    source_value_changed (axis, parameter->get_value());
    repaint();
}

int XYPad::position_of (int axis, int value) const
{
    const auto& state = axes[(size_t) axis];
    // An unassigned axis has no value to show, so its coordinate stays as it is.
    if (state.parameter == nullptr)
        return axis == axis_x ? x : y;

    const double n = juce::jlimit (0.0, 1.0, state.parameter->get_position (value, state.min, state.max));
    // Pixels count downwards, so Y is mirrored to keep low values at the bottom. In a square of
    // 148, max_position is 141: the middle of the range gives 70 on X, cut from 70.5, and 141 - 70
    // = 71 on Y.
    const int q = (int) (max_position * n);
    return axis == axis_x ? q : max_position - q;
}

void XYPad::source_value_changed (int axis, int value)
{
    auto& state = axes[(size_t) axis];
    if (state.parameter == nullptr)
        return;

    // In the plug-in the host echoes the pad's own move once: that echo is not a new position.
    if (state.skip)
    {
        state.skip = false;
        return;
    }

    const int e = position_of (axis, value);
    int& coordinate = axis == axis_x ? x : y;

    // Pixels are compared, not values: a change too small to move the dot ends here, with no
    // repaint.
    if (e != coordinate)
    {
        if (auto* remote = get_remote_parameter (axis))
            remote->set_val (value, false);

        if (e >= 0)
            coordinate = e;
        repaint();
    }
}

void XYPad::drive_axis (int axis, float fraction)
{
    auto& state = axes[(size_t) axis];
    auto* p = state.parameter;
    if (p == nullptr)
        return;

    // The percent range narrows the travel. On X with a range of 20 to 80, a fraction of 0.25
    // gives 0.2 + 0.6 * 0.25 = 0.35, and a parameter running from 0 to 127 gets 44.45, rounded to
    // 44.
    const double k = (float) (state.min / 100.0 + ((double) state.max - state.min) / 100.0 * fraction);
    const int span = p->midi.max - p->midi.min;
    // The top edge gives the upper end of the Y range. A range read from a patch or the setting may
    // lie outside 0..100: the parameter still never goes past its own ends.
    const double share = juce::jlimit (0.0, (double) span, span * (axis == axis_x ? k : 1.0 - k));
    const int v = p->midi.min + round_half_even (share);

    // Neighbouring pixels can round to the same value; stopping here keeps a slow drag from
    // sending it again and again.
    if (v == p->get_value())
        return;

    // A performance move: the patch is not marked edited by it.
    p->names.performance_change = true;
    control_moved (p->index, v, true);
    p->names.performance_change = false;

    if (running_as_plugin())
    {
        auto* processor = get_midi_processor();
        if (processor != nullptr && processor->get_remote_mode() == 2)
            if (auto* remote = get_remote_parameter (axis))
                processor->send_param (*remote, false, false, false);

        // Set after control_moved has returned: a callback made inside that call is still handled,
        // and the next one to arrive is the one dropped.
        state.skip = true;
    }
}

// Accepts a pad with one assigned axis and drives just that one; the demand for both axes is made
// by may_drag, on the mouse path.
void XYPad::move (int px, int py, juce::ModifierKeys mods)
{
    const int m = max_position;
    // Guards the divisions below; max_position is 0 before the first resize_square and for a side
    // no larger than the dot.
    if (m <= 0)
        return;

    // A pointer outside the square counts as being on its edge, so dragging past the border holds
    // the end value.
    const int xc = juce::jlimit (0, m, px), yc = juce::jlimit (0, m, py);
    float h = (float) xc / (float) m, f = (float) yc / (float) m;

    // The dot shows the value: on an inverted axis the pointer's far side is the low end, which
    // sits at the left (X) or the bottom (Y) like on any other axis.
    int new_x = xc, new_y = yc;
    if (axes[0].invert)
    {
        // The fraction and the dot are mirrored together. With m at 141, a pointer at 40 gives a
        // fraction of about 0.72 and a dot at 101.
        h = 1.0f - h;
        new_x = m - xc;
    }
    if (axes[1].invert)
    {
        f = 1.0f - f;
        new_y = m - yc;
    }

    // Ctrl alone locks X, Shift alone locks Y; both together lock nothing.
    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown();
    const bool x_may_change = !(ctrl && !shift);
    const bool y_may_change = !(shift && !ctrl);

    // An axis whose pixel hasn't changed is not driven, so a purely horizontal drag sends nothing
    // for Y.
    if (axes[0].parameter != nullptr && new_x != x && x_may_change)
    {
        drive_axis (axis_x, h);
        // Written after the drive, because a value callback inside it may have moved the dot to
        // the pixel of the rounded value; this restores the position asked for.
        x = new_x;
    }

    if (axes[1].parameter != nullptr && new_y != y && y_may_change)
    {
        drive_axis (axis_y, f);
        y = new_y;
    }

    repaint();
}

void XYPad::set_invert (int axis, bool flag)
{
    auto& state = axes[(size_t) axis];
    state.invert = flag;
    // Where the dot is does not depend on the flag: it shows the value.
    if (state.parameter != nullptr)
    {
        int& coordinate = axis == axis_x ? x : y;
        coordinate = position_of (axis, state.parameter->get_value());
    }
    repaint();
}

void XYPad::set_range (int axis, int min, int max)
{
    auto& state = axes[(size_t) axis];
    state.min = min;
    state.max = max;
    if (state.parameter != nullptr)
    {
        int& coordinate = axis == axis_x ? x : y;
        // The parameter keeps its value. Only the dot moves, to where that value lies in the new
        // range, and it stops at an edge when the value is outside.
        coordinate = position_of (axis, state.parameter->get_value());
    }
    repaint();
}

void XYPad::resize_square (int side)
{
    if (size != 0)
    {
        // Scaling matters for an unassigned axis; an assigned one is placed again from its value
        // below. From a side of 148 to 296, a coordinate of 70 becomes 140. The product is formed
        // in 64 bits so it can't overflow an int.
        x = (int) ((juce::int64) x * side / size);
        y = (int) ((juce::int64) y * side / size);
    }

    size = side;
    // The dot is drawn from its top left corner, so its own size is taken off to keep it inside:
    // 148 - 7 = 141.
    max_position = juce::jmax (0, side - dot_size);

    for (int axis : {axis_x, axis_y})
        if (auto* p = axes[(size_t) axis].parameter)
            (axis == axis_x ? x : y) = position_of (axis, p->get_value());

    repaint();
}

void XYPad::set_rest_position (int rx, int ry)
{
    // Here -1 means the dot's present position, stored as a real coordinate. A rest position that
    // was never set stays -1, which mouseUp reads as the corner.
    rest_x = rx == -1 ? x : rx;
    rest_y = ry == -1 ? y : ry;
}

bool XYPad::may_drag() const
{
    // Dragging also stops while the frame shows its ranges; a pad without a frame has only the
    // axis condition.
    return has_both_axes() && (frame == nullptr || !frame->are_ranges_shown());
}

void XYPad::mouseDown (const juce::MouseEvent& e)
{
    auto* application = get_app();
    auto* state = application != nullptr ? application->get_app_state() : nullptr;

    // When the flag is off, a right press falls through and moves the dot like any other press.
    if (e.mods.isPopupMenu() && state != nullptr && state->get_flag ("has_control_rhm"))
    {
        show_rhm();
        return;
    }

    mouseDrag (e);
}

void XYPad::mouseDrag (const juce::MouseEvent& e)
{
    // Mouse events use the component's coordinates, while move expects those of the square that
    // paint draws at square_offset.
    if (may_drag())
        move (e.x - square_offset.x, e.y - square_offset.y, e.mods);
}

void XYPad::mouseUp (const juce::MouseEvent& e)
{
    if (!return_on_release || !may_drag())
        return;

    // The default rest is the bottom-left corner, clamped by move.
    move (rest_x == -1 ? 0 : rest_x, rest_y == -1 ? size : rest_y, e.mods.withoutMouseButtons());
    release_x = x;
    release_y = y;
}

void XYPad::lookAndFeelChanged()
{
    // The caption colours are cached by attach, so they must be fetched again when the look
    // changes.
    for (auto& axis : axes)
        if (axis.parameter != nullptr)
            axis.colour = colour_of (axis.parameter);
    repaint();
}

void XYPad::paint (juce::Graphics& g)
{
    g.saveState();
    g.setOrigin (square_offset);

    const bool both = has_both_axes();
    const float alpha = both ? 1.0f : 0.5f;
    const auto s = (float) size;

    // The gradient constants have zero alpha and would draw nothing by themselves; withAlpha
    // supplies the opacity, halved until both axes are assigned.
    g.setGradientFill (juce::ColourGradient (juce::Colour (gradient_right).withAlpha (alpha), s, s / 2,
                                             juce::Colour (gradient_left).withAlpha (alpha), 0, s / 2, false));
    g.fillRect (0, 0, size, size);
    g.setColour (juce::Colour (both ? outline_on : outline_off));
    g.drawRect (0, 0, size, size, 1);

    if (both)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (x, y, dot_size, dot_size);
    }

    if (const auto hint = hint_layout(); !hint.lines.isEmpty())
    {
        g.setColour (juce::Colour (hint_colour));
        g.setFont (juce::Font (hint.font_height));
        auto area = hint.area;
        const int line = area.getHeight() / hint.lines.size();
        for (const auto& text : hint.lines)
            g.drawText (text, area.removeFromTop (line), juce::Justification::centred, false);
    }

    g.setFont (juce::Font ((float) juce::jmax (1, size / 10)));
    g.setColour (axes[0].colour);
    g.drawSingleLineText (axes[0].caption, 2, size - 5);

    g.setColour (axes[1].colour);
    // A quarter turn clockwise makes the Y caption run down the left edge: the point (4, -5) used
    // below lands 5 pixels from the left and 4 from the top. restoreState undoes both this and the
    // shifted origin.
    g.addTransform (juce::AffineTransform::rotation (1.5708f).translated (0, 0));
    g.drawSingleLineText (axes[1].caption, 4, -5);
    g.restoreState();
}

juce::StringArray XYPad::get_hint()
{
    if (axes[0].parameter != nullptr || axes[1].parameter != nullptr)
        return {};

    juce::StringArray hint (unassigned_hint);
    auto* application = get_app();
    auto* state = application != nullptr ? application->get_app_state() : nullptr;
    // The same flag decides in mouseDown whether the menu opens, so the hint doesn't promise a
    // menu that won't appear.
    if (state != nullptr && state->get_flag ("has_control_rhm"))
        hint.add (assign_hint);
    return hint;
}

XYPad::Hint_Layout XYPad::hint_layout()
{
    Hint_Layout layout;
    layout.font_height = legible_text::raised (hint_font);
    const int width = size - 2 * hint_margin;
    const int line = (int) std::ceil (juce::Font (layout.font_height).getHeight());
    for (const auto& text : get_hint())
    {
        const int needed = legible_text::lines_needed (text, layout.font_height, (float) width);
        // A text goes in whole or not at all, and the first that doesn't fit ends the list. With a
        // margin of 4 on each side, a square of 8 pixels or less leaves no width and gets no hint.
        if (width <= 0 || (layout.lines.size() + needed) * line > size)
            break;
        layout.lines.addLines (legible_text::wrapped (text, layout.font_height, (float) width));
    }
    layout.area = juce::Rectangle<int> (0, 0, size, size).withSizeKeepingCentre (width, line * layout.lines.size());
    return layout;
}

void XYPad::long_press_clicked (juce::Component* component)
{
    if (frame != nullptr)
        frame->long_press_clicked (component);
}

//============================================================================== menu
juce::PopupMenu XYPad::build_menu()
{
    juce::PopupMenu menu;
    menu.addItem (menu_clear_x, "Clear X");
    menu.addItem (menu_clear_y, "Clear Y");
    menu.addItem (menu_clear_both, "Clear X & Y");
    menu.addSeparator();

    if (auto* set = get_parameters())
    {
        // Only what the panel takes: a parameter the pad cannot drive has no place in the menu.
        std::vector<int> indices;
        auto* panel = get_panel();
        // Entries are parameter indices, the form handle_menu_result turns back into a parameter.
        // Without a panel nothing is filtered out.
        for (int i = 0; i < set->size(); ++i)
            if (auto* p = set->get_param (i); p != nullptr && (panel == nullptr || panel->find_name (*p) >= 0))
                indices.push_back (i);

        juce::PopupMenu assign_x, assign_y;
        set->build_param_menu (indices, assign_x, false, {});
        set->build_param_menu (indices, assign_y, true, {});
        menu.addSubMenu ("Assign X", assign_x);
        menu.addSubMenu ("Assign Y", assign_y);
        menu.addSeparator();
    }

    // Random assignment by group is offered only when the main window names groups; this system's
    // application names none, so the submenu never appears.
    menu.addSeparator();
    menu.addItem (menu_invert_x, "Invert X", true, axes[0].invert);
    menu.addItem (menu_invert_y, "Invert Y", true, axes[1].invert);
    return menu;
}

void XYPad::handle_menu_result (int id)
{
    auto* panel = get_panel();
    // The menu reports 0 when it is closed without a choice.
    if (id == 0 || panel == nullptr)
        return;

    const int pad = get_pad_number();
    auto* set = get_parameters();
    const auto assign_by_index = [&] (int axis, int index)
    {
        // The index is translated to the parameter's place in the panel's name list, since assign
        // takes a name from there; a parameter not listed is ignored.
        if (auto* p = set != nullptr ? set->get_param (index) : nullptr)
            if (const int position = panel->find_name (*p); position >= 0)
                panel->assign (panel->get_current_set(), pad, axis, panel->get_names()[position]);
    };

    if (id == menu_clear_x || id == menu_clear_both)
        panel->clear_axis (pad, axis_x);
    if (id == menu_clear_y || id == menu_clear_both)
        panel->clear_axis (pad, axis_y);
    if (id == menu_invert_x)
        panel->set_invert (pad, axis_x, !axes[0].invert);
    if (id == menu_invert_y)
        panel->set_invert (pad, axis_y, !axes[1].invert);
    // The higher base must be tested first, because Y ids also pass the X test: 10005 is Y index
    // 5, yet would read as X index 9005. For the same reason X indices have to stay below 9000.
    if (id >= menu_assign_y_base)
        assign_by_index (axis_y, id - menu_assign_y_base);
    else if (id >= menu_assign_x_base)
        assign_by_index (axis_x, id - menu_assign_x_base);

    // Comes after the change, so the state saved for the global set already includes it.
    if (panel->get_current_set() == XYPanel::global_set)
        if (auto* application = get_app())
            application->save_auto_state (true);
}

void XYPad::show_rhm()
{
    // The menu is asynchronous and the pad may be deleted while it is open; the safe pointer is
    // then null and the choice is dropped.
    juce::Component::SafePointer<XYPad> self (this);
    build_menu().showMenuAsync (juce::PopupMenu::Options(),
                                [self] (int id)
                                {
                                    if (self != nullptr)
                                        self->handle_menu_result (id);
                                });
}
} // namespace qdk_gui
