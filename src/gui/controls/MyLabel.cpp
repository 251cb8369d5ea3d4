/*
 * Runs a text label that also works as a button: presses go to a listener and a mapping target,
 * hovering and modifier keys change its caption and colours, and a long enough drag starts drag
 * and drop. Hovering, key changes and presses choose their caption through caption_for, which
 * falls back to base_text. Temporary captions go through show_caption, whose changing_text flag
 * keeps them from replacing base_text. mouseEnter copies normal_colour into remembered_colour,
 * which mouseExit puts back on a highlighting label.
 */
#include "gui/controls/MyLabel.h"

#include "app/Mapping_Interface.h"

namespace qdk_gui
{
namespace
{
constexpr int randomise_mode = 5;
constexpr juce::uint32 modifier_caption_colour = 0xa08080ff;
constexpr float lighten_divisor = 1.3f;
constexpr int drag_threshold_px = 10;
} // namespace

// Each axis is tested alone, after truncation to whole pixels: a move of 10.9 counts as 10 and
// does not pass, 11 does, and a diagonal of 10 by 10 does not.
bool drag_threshold_passed (juce::Point<float> press, juce::Point<float> position)
{
    const int dx = std::abs ((int) (position.x - press.x));
    const int dy = std::abs ((int) (position.y - press.y));
    return dx > drag_threshold_px || dy > drag_threshold_px;
}

bool start_drag_past_threshold (juce::Component& source, const juce::MouseEvent& e, juce::Point<float> press,
                                const juce::String& description)
{
    if (description.isEmpty() || !drag_threshold_passed (press, e.position))
        return false;

    // Drag events keep arriving during one gesture, so the active check stops a second drag from
    // starting on top of the first.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&source);
    if (container == nullptr || container->isDragAndDropActive())
        return false;

    // With an empty image JUCE drags a snapshot of the source component; the false keeps the drag
    // inside its own container's window.
    container->startDragging (description, &source, juce::ScaledImage(), false);
    return true;
}

MyLabel::MyLabel (const juce::String& name, const juce::String& text, bool selectable_in, Listener* l)
    : juce::Label (name, text)
    , label_listener (l)
    , base_text (text)
    , selectable (selectable_in)
    , hover_highlight (selectable_in && text.isNotEmpty())
{
    // Labels arm the long press only when an owner asks for it.
    Touch_Base::enabled = false;
    setWantsKeyboardFocus (true);
}

MyLabel::MyLabel (const juce::String& name)
    : MyLabel (name, {}, false, nullptr)
{
}

// Weighs the channels by perceived brightness and ignores alpha: pure green gives 0.587 and black
// text, pure red 0.299 and white text. Exactly 0.5 gives white.
juce::Colour MyLabel::text_colour_for (juce::Colour background)
{
    const float luma =
        0.299f * background.getFloatRed() + 0.587f * background.getFloatGreen() + 0.114f * background.getFloatBlue();
    return luma > 0.5f ? juce::Colours::black : juce::Colours::white;
}

juce::Colour MyLabel::lighten (juce::Colour c)
{
    // Shrinks the distance to 255 by the divisor, so the result cannot overflow: 0 becomes 255 -
    // 196 = 59, and 255 stays 255.
    auto up = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((float) (255 - v) / lighten_divisor)); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

// Only stores the colour; the label shows it when something next applies a background. The two
// unnamed arguments are ignored.
void MyLabel::set_button_mode (qdk_app::Mapping_Interface* target, int mode, int value, int, int, juce::Colour colour)
{
    mapping_target = target;
    button_mode = mode;
    button_value = value;
    use_alternate_colour = false;
    always_notify_target = true;
    normal_colour = colour;
    alternate_colour = juce::Colour();

    if (mode == randomise_mode)
    {
        // Shift+Ctrl gets a colour below but no caption; while its caption is empty, caption_for
        // falls back to the Shift one.
        captions[shift_index] = "Rand Dials";
        captions[ctrl_index] = "Rand All";
        for (auto i : {shift_index, ctrl_index, shift_ctrl_index})
            caption_colours[(size_t) i] = juce::Colour (modifier_caption_colour);
    }
}

// Pass also_remember when the change must outlast a hover in progress, because mouseExit restores
// remembered_colour on a highlighting label.
void MyLabel::set_normal_colour (juce::Colour colour, bool also_remember)
{
    normal_colour = colour;
    if (also_remember)
        remembered_colour = colour;
    apply_background();
}

void MyLabel::set_alternate_colour (juce::Colour colour, bool use_it)
{
    alternate_colour = colour;
    use_alternate_colour = use_it;
    apply_background();
}

void MyLabel::apply_background()
{
    apply_colour (current_background());
}

void MyLabel::apply_colour (juce::Colour background)
{
    setColour (juce::Label::backgroundColourId, background);
    setColour (juce::Label::textColourId, text_colour_for (background));
}

bool MyLabel::has_modifier_captions() const
{
    // The Shift+Ctrl+Alt caption alone never changes what the label shows.
    for (auto i : {shift_index, ctrl_index, shift_ctrl_index, alt_index, ctrl_alt_index})
        if (captions[(size_t) i].isNotEmpty())
            return true;
    return false;
}

// Picks the caption for the held keys, trying the fullest combination first. With Ctrl+Alt held
// and only an Alt caption set, the Ctrl+Alt and Ctrl slots are empty, so Alt's is used. With apply
// false the colours stay untouched, which lets a press ask for the caption alone.
juce::String MyLabel::caption_for (juce::ModifierKeys mods, bool apply)
{
    if (!isEnabled())
        return base_text;

    int chosen = -1;
    auto pick = [this, &chosen] (Caption c)
    {
        // The first filled slot wins, so the order of the pick calls below is the priority order.
        if (chosen < 0 && captions[(size_t) c].isNotEmpty())
            chosen = c;
    };

    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown(), alt = mods.isAltDown();
    if (shift)
    {
        if (ctrl && alt)
            pick (shift_ctrl_alt_index);
        if (ctrl)
            pick (shift_ctrl_index);
        pick (shift_index);
    }
    if (ctrl)
    {
        if (alt)
            pick (ctrl_alt_index);
        pick (ctrl_index);
    }
    if (alt)
        pick (alt_index);

    if (apply)
        apply_colour (chosen >= 0 ? caption_colours[(size_t) chosen] : current_background());
    return chosen >= 0 ? captions[(size_t) chosen] : base_text;
}

void MyLabel::show_caption (const juce::String& caption)
{
    // setText calls textWasChanged before it returns; without the guard the caption would become
    // the new base_text.
    const juce::ScopedValueSetter<bool> guard (changing_text, true);
    setText (caption, juce::dontSendNotification);
}

bool MyLabel::hitTest (int x, int y)
{
    // Refusing the hit lets the mouse reach whatever lies behind the label.
    return !click_through && juce::Label::hitTest (x, y);
}

void MyLabel::mouseEnter (const juce::MouseEvent&)
{
    remembered_colour = normal_colour;
    const auto mods = juce::ModifierKeys::getCurrentModifiers();
    if (!mods.isAnyModifierKeyDown() && hover_highlight)
        apply_colour (lighten (normal_colour));
    else if (has_modifier_captions())
        show_caption (caption_for (mods, true));
}

void MyLabel::mouseExit (const juce::MouseEvent&)
{
    // The caption goes back first, because caption_for also applies the current background, which
    // the remembered colour must then override.
    if (has_modifier_captions())
        show_caption (caption_for ({}, true));
    if (hover_highlight)
        apply_colour (remembered_colour);
}

void MyLabel::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (!has_modifier_captions())
        return;

    // Once all modifiers are up, caption_for leaves the colours alone and the lines below bring
    // back the hover or remembered colour.
    show_caption (caption_for (mods, mods.isAnyModifierKeyDown()));
    if (!mods.isAnyModifierKeyDown())
        apply_colour (hover_highlight ? lighten (remembered_colour) : remembered_colour);
}

void MyLabel::mouseDown (const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    // Stored before the early return below, so that dragging also works on a label with neither
    // listener nor target.
    mouse_down_position = e.position;
    if (mapping_target == nullptr && label_listener == nullptr)
        return;

    if (is_touch_active())
        start_long_press();

    const auto mods = e.mods;
    if (!mods.isLeftButtonDown() && !(mods.isRightButtonDown() && accepts_right_click))
        return;

    // The listener hears of each accepted press, but the mapping target only when a modifier
    // changed the caption or always_notify_target is set, as set_button_mode does.
    const auto caption = caption_for (mods, false);
    if (label_listener != nullptr)
        label_listener->label_clicked (this, caption.isNotEmpty() ? caption : base_text, mods, false);

    // A taken selection is the press's whole meaning, so it must not turn into a long press.
    if (mapping_target != nullptr && (caption != base_text || always_notify_target))
        if (mapping_target->control_selected (this, (qdk_app::Mapping_Interface::MappingMode) button_mode, button_value,
                                              mods.getRawFlags()))
            stopTimer (long_press_timer_id);

    if (hover_highlight)
        remembered_colour = lighten (remembered_colour);
}

// Does not pass the event to juce::Label, so a double click never opens the text editor here; the
// final true tells the listener it was a double click.
void MyLabel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (double_click_notifies && label_listener != nullptr)
    {
        const auto caption = caption_for (e.mods, false);
        label_listener->label_clicked (this, caption.isNotEmpty() ? caption : base_text, e.mods, true);
    }
}

void MyLabel::mouseDrag (const juce::MouseEvent& e)
{
    start_drag_past_threshold (*this, e, mouse_down_position, drag_description);
}

void MyLabel::mouseUp (const juce::MouseEvent& e)
{
    if (label_listener != nullptr)
        label_listener->label_changed (this, base_text, fired);

    if (is_touch_active())
    {
        // Touch releases end here and skip juce::Label::mouseUp, which is what opens the editor on
        // a single-click editable label.
        finish_long_press();
        return;
    }
    juce::Label::mouseUp (e);
}

void MyLabel::textWasChanged()
{
    if (changing_text)
        return;
    // A real text change also decides hovering anew: a selectable label emptied of text stops
    // highlighting, and filling it again restores that.
    base_text = getText();
    hover_highlight = selectable && base_text.isNotEmpty();
}

void MyLabel::editorShown (juce::TextEditor* editor)
{
    if (lift_target != nullptr)
    {
        // The parent's offset counts only when the parent is not itself the component being moved.
        // With y 300, height 20 and a parent at 100, bottom is 420; a threshold of 400 and lift_to
        // of 200 then move lift_target up by 220.
        int bottom = getY() + getHeight();
        if (lift_parent != nullptr && lift_parent != lift_target)
            bottom += lift_parent->getY();

        if (bottom > lift_threshold)
        {
            lift_offset = bottom - lift_to;
            lift_target->setBounds (lift_target->getBounds().translated (0, -lift_offset));
            toFront (true);
        }
    }
    juce::Label::editorShown (editor);
}

void MyLabel::editorAboutToBeHidden (juce::TextEditor* editor)
{
    // Undoes exactly the stored shift, then zeroes it so that a repeated hide cannot move the
    // target again.
    if (lift_target != nullptr && lift_offset != 0)
    {
        lift_target->setBounds (lift_target->getBounds().translated (0, lift_offset));
        lift_offset = 0;
    }
    juce::Label::editorAboutToBeHidden (editor);
}
} // namespace qdk_gui
