/*
 * Builds the slider's value texts, its child label and combo, its mapping overlay and its press
 * handling. The name label should be set up before the choice combo, because showing the label
 * resets the combo's width. A value change runs through getTextFromValue and valueChanged, which
 * move the combo without notification, while a pick in the combo comes back through
 * comboBoxChanged. A press passes the map menu, the alternative clicks and the mapping selection
 * before the framework's slider gets it, and any of these may end it early. The two lookups at the
 * end reach the slider inside a labelled control.
 */
#include "gui/controls/MySlider.h"

#include "gui/controls/ColourLookup.h"
#include "gui/controls/LabeledControl.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Mapping_Interface.h"
#include "app/ProcessFlags.h"
#include "app/Skin.h"

#include <cstdlib>
#include <utility>

namespace qdk_gui
{
namespace
{
using Mapping = qdk_app::Mapping_Interface;

constexpr int fine_step = 128; // a 14-bit value in 7-bit units
constexpr int hundredths = 100;
constexpr int tenths = 10;
constexpr int built_in_skin = -1;
// The same number as pick_once_mode: since the slider still moves in that mode, paint leaves it
// without the overlay.
constexpr int no_overlay_mode = 6;
constexpr int pick_once_mode = 6; // the mode that picks one slider and still lets it move
constexpr int vertical_orientation = 1;
constexpr float label_share = 0.94f;
constexpr float label_inset = 0.03f;
constexpr int label_extra = 2;
constexpr int combo_extra = 5;

// In these modes paint gives an unselected slider unselected_colour and a grey label; in the other
// modes the overlay has selected_colour whether or not the slider is selected.
bool dims_unselected (int mode)
{
    return mode == 1 || mode == 2 || mode == 3 || mode == 9;
}

/** The slider last picked in the mode that lets the picked slider move, so a second press on it
    does not pick it again. Message thread.
*/
juce::Component::SafePointer<MySlider>& last_picked_slider()
{
    // One pointer shared by every slider. A SafePointer turns null when its component is deleted,
    // so a new slider at the same address is not mistaken for the one picked before.
    static juce::Component::SafePointer<MySlider> slider;
    return slider;
}

// True for the component's own disabled state as well as for its parent's.
bool parent_disabled (const juce::Component& c)
{
    return !c.isEnabled() || (c.getParentComponent() != nullptr && !c.getParentComponent()->isEnabled());
}
} // namespace

MySlider::MySlider (const juce::String& name, bool flag_in)
    : juce::Slider (name)
    , flag (flag_in)
{
    // Sliders arm the long press only when an owner asks for it.
    Touch_Base::enabled = false;
}

// The combo holds this slider as a raw listener pointer and is destroyed only after this body, so
// it is detached while the slider is still whole.
MySlider::~MySlider()
{
    if (choice_combo != nullptr)
        choice_combo->removeListener (this);
}

// Both a missing parameter and a table entry of -1 give white, so callers need no check of their
// own.
juce::Colour MySlider::table_colour (int index) const
{
    if (parameter == nullptr)
        return juce::Colours::white;
    const auto c = parameter->get_colour (index);
    return c == -1 ? juce::Colours::white : juce::Colour ((juce::uint32) c);
}

void MySlider::set_parameter (qdk_midi::Parameter* p)
{
    // The base call comes first because table_colour reads the parameter member, not the argument
    // p.
    UIControl::set_parameter (p);
    const auto colour = p != nullptr && p->colour_index != -1 ? table_colour (p->colour_index) : juce::Colours::white;
    // The framework makes the value box anew for every colour change: both colours go in, then
    // the box is made once.
    {
        const juce::ScopedValueSetter<bool> together (holding_colour_changes, true);
        setColour (juce::Slider::thumbColourId, colour);
        setColour (juce::Slider::rotarySliderFillColourId, colour);
    }
    // This has to stay outside the block above: only after the setter has restored
    // holding_colour_changes does colourChanged reach the framework. The exchange clears the note,
    // so the next binding starts afresh. Binding the same parameter again with the same colours
    // notes nothing, since setColour reports only real changes, and that keeps the call from
    // lookAndFeelChanged from going round in circles.
    if (std::exchange (colour_change_held, false))
        colourChanged();
    if (name_label != nullptr && name_label_colour_index != -1)
        name_label->setColour (juce::Label::textColourId, table_colour (name_label_colour_index));
}

// While a mapping target is set the combo is disabled, so that it cannot change the value during
// the selection of controls. Passing null enables it again.
void MySlider::set_mapping_target (qdk_app::Mapping_Interface* target, int mode, bool selected)
{
    UIControl::set_mapping_target (target, mode, selected);
    repaint();
    if (choice_combo != nullptr)
        choice_combo->setEnabled (target == nullptr);
}

int MySlider::get_name_label_font_height() const
{
    // The type held by the var decides the meaning: a double of 1.5 with a font height of 15 gives
    // 22 after truncation, while an int of 20 gives 20 whatever the font.
    if (name_label_height.isDouble())
        return (int) ((double) name_label_height * (double) label_font_height);
    return (int) name_label_height;
}

void MySlider::set_label_font_height (int height)
{
    label_font_height = height;
    // Storing an int replaces a factor that name_label_height may have held, so from here on the
    // height is in pixels.
    name_label_height = height;
    if (name_label != nullptr)
        name_label->setFont (juce::Font ((float) height));
    resized();
    repaint();
}

void MySlider::show_name_label (bool show, int font_height, const juce::String& control_name)
{
    // Both fields are reset even when the label is being removed. A combo width passed to
    // set_choice_combo is therefore lost when this is called afterwards; -1 means the slider's
    // full width.
    choice_width = -1;
    name_label_colour_index = -1;

    if (show)
    {
        // Changes the font only: the room for the label follows name_label_height, which moves
        // with the font just when it holds a factor.
        if (font_height != -1)
            label_font_height = font_height;
        name_label = std::make_unique<MyLabel> ("Label", juce::String(), false, nullptr);
        addAndMakeVisible (*name_label);
        name_label->setJustificationType (juce::Justification::centredTop);
        name_label->setColour (juce::Label::textColourId, juce::Colours::white);
        name_label->setText (getName(), juce::dontSendNotification);
        name_label->setFont (juce::Font ((float) label_font_height));
        // The direction is chosen once, from the style at this moment, so the slider style must be
        // set before the label is shown.
        if (getSliderStyle() == juce::Slider::LinearBarVertical)
            name_label->orientation = vertical_orientation;
        name_label->click_through = true;
        // The label lies over the slider, so presses on it have to fall through for the slider to
        // be grabbed there.
        name_label->setInterceptsMouseClicks (false, false);
        if (control_name.isNotEmpty())
            name_label->set_name (control_name);
    }
    else
    {
        name_label.reset();
    }
    resized();
}

void MySlider::set_rest_value (int value)
{
    // As -1 is the marker for the current value, a rest value of -1 cannot be given directly.
    rest_value = value == -1 ? (int) getValue() : value;
}

// Showing builds a new combo each time, whereas hiding keeps the object and clears only the flag,
// which is why other methods ask choice_combo_shown instead of testing the pointer. The caller's
// font and label heights are stored even when the combo is being hidden.
void MySlider::set_choice_combo (bool show, juce::Component* popup_parent, const juce::StringArray& items,
                                 const SelectionComponent::Options& options, int width, int font_height,
                                 int label_height)
{
    choice_width = width;
    choice_combo_flag = show;
    choice_items = items;

    if (font_height != -1)
    {
        label_font_height = font_height;
        // Without a label height of its own the label row takes the font height, so 12 and -1 give
        // a row of 12 pixels.
        name_label_height = label_height != -1 ? label_height : font_height;
    }
    else if (label_height != -1)
    {
        name_label_height = label_height;
    }

    if (show)
    {
        // The assignment below destroys the old combo, so this slider leaves its listener list
        // first.
        if (choice_combo != nullptr)
            choice_combo->removeListener (this);
        choice_combo = std::make_unique<MultiCombo> (getName(), 0, 0, nullptr, SelectionComponent::Options());
        addAndMakeVisible (*choice_combo);
        choice_combo->setJustificationType (juce::Justification::centredTop);
        choice_combo->setColour (juce::ComboBox::textColourId, juce::Colours::white);
        choice_combo->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        choice_combo->setColour (juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
        // A grid that fills the box puts the list in when the box is first used (the value moves
        // off the first item, the box opens); only a grid that leaves the box alone needs it here.
        if (options.fill_combo)
        {
            choice_combo->fill_when_used = true;
        }
        else
        {
            // Item ids start at 1 because the framework keeps id 0 for no selection; the indices
            // used elsewhere here start at 0.
            choice_combo->addItemList (items, 1);
            choice_combo->setSelectedItemIndex (0, juce::dontSendNotification);
        }
        choice_combo->standard_look = false;
        choice_combo->set_owner (popup_parent, options.size_reference);
        // Without layout hints the grid is one column of every entry.
        const int columns = options.columns_hint > 0 ? options.columns_hint : 1;
        // Rounds up so that a last, partly filled row still counts: 10 items in 3 columns give (10
        // + 2) / 3 = 4 rows. An empty list gives 0, which jmax raises to 1 below.
        const int rows = options.rows_hint > 0 ? options.rows_hint : (items.size() + columns - 1) / columns;
        choice_combo->set_items (columns, juce::jmax (1, rows), items, options);
        // Registered last, after the list is filled, so that setting up the combo cannot change
        // the slider's value.
        choice_combo->addListener (this);
        resized();
    }
    else if (choice_combo != nullptr)
    {
        choice_combo->setVisible (false);
    }
    resized();
}

//==============================================================================
juce::String MySlider::fine_text (int v)
{
    // For 200 the high part is 1 and the low part 72 * 100 / 128 = 56, giving "1.56". For 130 the
    // low part is 1, and the added zero makes it "1.01" rather than "1.1".
    const int high = v / fine_step;
    const int low = std::abs (v % fine_step) * hundredths / fine_step;
    return juce::String (high) + (low >= tenths ? "." : ".0") + juce::String (low);
}

// These conditions must match the unforced case of display mode 0 in getTextFromValue:
// getValueFromText relies on them to turn typed text back into the value it was shown for.
bool MySlider::parameter_wants_fine_text() const
{
    // A 14-bit NRPN value kept in 7-bit units ("coarse") is the one shown with hundredths.
    return parameter != nullptr && parameter->midi.nrpn_msb != -1 && parameter->midi.fourteen_bit &&
           parameter->kind != qdk_midi::Control_Kind::slider_refreshed_apart && parameter->midi.coarse;
}

juce::String MySlider::getTextFromValue (double value)
{
    auto text = juce::Slider::getTextFromValue (value);
    const int v = (int) value;

    // Names take precedence over every display mode, and a value without a name shows as N/A
    // instead of reading outside the list.
    if (!value_names.isEmpty())
    {
        text = v >= 0 && v < value_names.size() ? value_names[v] : juce::String ("N/A");
    }
    else
    {
        switch (display_mode)
        {
            // Mode 0 leaves the format to the parameter. Each break keeps the framework's own
            // text, for a slider without a parameter or one whose parameter is not a 14-bit NRPN.
            case 0:
                if (force_fine_display)
                    text = fine_text (v);
                else if (parameter == nullptr)
                    break;
                else if (parameter->midi.nrpn_msb == -1 || !parameter->midi.fourteen_bit ||
                         parameter->kind == qdk_midi::Control_Kind::slider_refreshed_apart)
                    break;
                else if (!parameter->midi.coarse)
                    text = juce::String (v);
                else
                    text = fine_text (v);
                break;
            case 1:
                text = fine_text (v);
                break;
            case 2:
            {
                int shown = v;
                // With display_max set, the parameter's range is stretched over display_min to
                // display_max, counted in tenths. The product is taken in 64 bits so that wide
                // ranges do not overflow, and equal limits are handled earlier to avoid dividing
                // by zero.
                if (display_max != -1 && parameter != nullptr)
                {
                    const int lo = parameter->midi.min, hi = parameter->midi.max;
                    if (v < lo || v > hi)
                        shown = 0;
                    else if (hi == lo)
                        shown = display_min;
                    else
                        shown = display_min + (int) ((juce::int64) (v - lo) * (display_max - display_min) / (hi - lo));
                }
                // Integer division drops the sign of values between -9 and -1, so it is put back
                // by hand. With a range of 0 to 127 shown as -100 to 100, the value 60 gives -100
                // + 12000 / 127 = -6, shown as "-0.6".
                const int tens = shown / tenths;
                text = (shown < 0 && tens == 0 ? "-" : "") + juce::String (tens) + "." +
                       juce::String (std::abs (shown % tenths));
                break;
            }
            // Modes 3 and 4 show the value and its remainder up to the maximum as a ratio: 30 of
            // 127 reads "30 : 97" in mode 3 and "97 : 30" in mode 4.
            case 3:
                text = juce::String (v) + " : " + juce::String ((int) (getMaximum() - v));
                break;
            case 4:
                text = juce::String ((int) (getMaximum() - v)) + " : " + juce::String (v);
                break;
            case 5:
                text = juce::String ((int) (getMaximum() - v));
                break;
            default:
                break;
        }
    }

    // The unit follows whichever text was chosen above, value names and N/A included.
    if (parameter != nullptr)
        if (const auto unit = parameter->get_unit_text(); unit.isNotEmpty())
            text << unit;

    // Asking for the text also moves the combo. The value itself is the index here, and one past
    // the last entry clears the selection. No notification goes out, or comboBoxChanged would set
    // the value again.
    if (choice_combo_shown())
        choice_combo->setSelectedItemIndex (v >= 0 && v < choice_combo->getNumItems() ? v : -1,
                                            juce::dontSendNotification);
    return text;
}

double MySlider::getValueFromText (const juce::String& text)
{
    const double x = juce::Slider::getValueFromText (text);
    // The factors undo the display: in mode 1, or mode 0 with the fine display forced, "1.5"
    // becomes 1.5 * 128 = 192, and in mode 2 it becomes 15. Other modes take the number as typed.
    if (display_mode != 0 || force_fine_display)
    {
        if (display_mode == 0 || display_mode == 1)
            return x * fine_step;
        if (display_mode == 2)
            return x * tenths;
        return x;
    }
    return parameter_wants_fine_text() ? x * fine_step : x;
}

void MySlider::valueChanged()
{
    if (!choice_combo_shown())
        return;
    const double span = getMaximum() - getMinimum();
    const int entries = choice_combo->getNumItems();
    // Spreads the range over the entries, rounding down. With 4 entries and a range of 0 to 127,
    // the value 64 gives 3 * 64 / 127 = 1, and only 127 reaches entry 3. An empty range picks
    // entry 0, and an empty combo ends with no selection.
    const int index = span > 0.0 ? (int) ((entries - 1) * getValue() / span) : 0;
    choice_combo->setSelectedItemIndex (index >= 0 && index < entries ? index : -1, juce::dontSendNotification);
}

void MySlider::comboBoxChanged (juce::ComboBox* box)
{
    // The entry's index becomes the value as it is, without the scaling of valueChanged. Being
    // asynchronous, the notification reaches the listeners later from the message loop, not inside
    // the combo's own callback.
    setValue (box->getSelectedItemIndex(), juce::sendNotificationAsync);
}

//==============================================================================
void MySlider::resized()
{
    juce::Slider::resized();

    const int h = get_name_label_font_height();
    const int w = choice_width == -1 ? getWidth() : choice_width;
    const int t = getSliderStyle() == juce::Slider::LinearBarVertical ? getHeight() : h;

    if (name_label != nullptr)
    {
        if (name_label->orientation == vertical_orientation)
            name_label->setBounds (0, 0, t + label_extra, getHeight());
        else
            name_label->setBounds ((int) (label_inset * (float) w), 0, (int) (label_share * (float) w),
                                   t + label_extra);
    }

    // Without a name label the combo moves to the top. With one and a row of 15 pixels it starts
    // at 17 and is 20 high, except on a vertical bar, where its height follows the slider's.
    if (choice_combo_shown())
        choice_combo->setBounds ((int) (label_inset * (float) w), name_label != nullptr ? h + label_extra : 0,
                                 (int) (label_share * (float) w), t + combo_extra);
}

void MySlider::paint (juce::Graphics& g)
{
    const bool dim = dims_unselected (mapping_mode) && !mapping_selected;
    const auto overlay = dim ? unselected_colour : selected_colour;
    const auto label_text = dim ? juce::Colour (dimmed_label_text) : juce::Colours::white;
    const bool overlay_on = mapping_target != nullptr && mapping_mode != no_overlay_mode &&
                            qdk_app::Skin::current().slider_style == built_in_skin;

    // Filled before the slider is drawn so that the track and thumb stay visible on top; the
    // outline comes after the slider so that nothing covers it.
    if (overlay_on)
        g.fillAll (overlay);

    if (draw_with_look_and_feel && getSliderStyle() != juce::Slider::IncDecButtons)
        juce::Slider::paint (g);

    if (getSliderStyle() == juce::Slider::LinearBar || getSliderStyle() == juce::Slider::LinearBarVertical)
    {
        g.setColour (find_colour (*this, juce::Slider::textBoxOutlineColourId));
        g.drawRect (getLocalBounds(), 1);
    }

    if (overlay_on)
    {
        g.setColour (overlay);
        // Inset by one pixel so that the bar outline drawn above remains visible around it.
        g.drawRect (getLocalBounds().reduced (1), overlay_outline);
        if (name_label != nullptr)
            set_colour (*name_label, juce::Label::textColourId, label_text);
    }
    else if (mapping_target == nullptr && name_label != nullptr && name_label_colour_index == -1)
    {
        // Brings the label back to white once mapping has ended, but leaves a label with its own
        // table colour alone.
        set_colour (*name_label, juce::Label::textColourId, juce::Colours::white);
    }
}

void MySlider::colourChanged()
{
    // During set_parameter the change is only noted; set_parameter then calls this once more for
    // all the colours together.
    if (holding_colour_changes)
        colour_change_held = true;
    else
        juce::Slider::colourChanged();
}

void MySlider::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    if (name_label != nullptr)
        name_label->setFont (juce::Font ((float) label_font_height));
    // Only a bound parameter has colours to re-apply; an unbound slider keeps the ones it was given.
    if (parameter != nullptr)
        set_parameter (parameter);
    repaint();
}

//==============================================================================
void MySlider::mouseDown (const juce::MouseEvent& e)
{
    if (wants_map_menu (e.mods))
    {
        if (menu_override)
        {
            // An owner's own menu takes precedence and opens even when the slider is not mappable.
            // A slider with neither handles the press like any other.
            menu_override();
            return;
        }
        if (mappable)
        {
            show_map_rhm();
            return;
        }
    }

    // Set only after the menu branch, so a press that opened a menu does not count as holding the
    // slider.
    mouse_is_down = true;

    // The Shift action lives inside this test, so it works only when alt_keys has at least one
    // entry.
    if (!alt_keys.isEmpty() && long_press_listener != nullptr)
    {
        if (e.mods.isShiftDown() && shift_action_key.isNotEmpty())
        {
            long_press_listener->alt_clicked (this, shift_action_key);
            return;
        }
        // Without an application or its state the keys are skipped and the press goes on as
        // normal. Otherwise the first key in list order whose counter is exactly 1 takes the
        // press.
        auto* application = get_app();
        if (auto* state = application != nullptr ? application->get_app_state() : nullptr)
            for (const auto& key : alt_keys)
                if (state->get_counter (key) == 1)
                {
                    long_press_listener->alt_clicked (this, key);
                    return;
                }
    }

    if (e.mods.isLeftButtonDown())
    {
        // Uses mapping_target without a check, so it may be called only where the target is known
        // to be set. The selection flips first, so the target is told the new state.
        auto toggle_selection = [this]
        {
            mapping_selected = !mapping_selected;
            mapping_target->control_selected (this, (Mapping::MappingMode) mapping_mode, mapping_selected, 0);
            repaint();
        };

        if (parameter != nullptr)
        {
            // Raised before any value can change, so that changes made by the press already find
            // the gesture open.
            parameter->host_gesture = true;
            parameter->host_gesture_once = false;
            if (mapping_target != nullptr)
            {
                if (mapping_mode == 0)
                    mapping_target->control_selected (this, Mapping::plain_click, 0, 0);
                else if (parameter->mappable)
                    toggle_selection();
                // A slider with a parameter never moves while a mapping target is set, not even in
                // pick_once_mode; if its parameter is not mappable, a press outside mode 0 does
                // nothing more.
                return;
            }
        }
        else if (mapping_target != nullptr)
        {
            if (mapping_mode == 0)
            {
                mapping_target->control_selected (this, Mapping::plain_click, 0, 0);
                return;
            }
            if (mapping_mode != pick_once_mode)
            {
                toggle_selection();
                return;
            }
            // Only the pick is skipped on a repeated press: there is no return here, so the slider
            // is still grabbed and moves.
            if (last_picked_slider() != this)
            {
                last_picked_slider() = this;
                mapping_target->control_selected (this, (Mapping::MappingMode) pick_once_mode, 0, 0);
            }
        }
    }

    if (is_touch_active())
        start_long_press();

    juce::Slider::mouseDown (e);

    // A Shift press makes the current value the new rest value, so the release springs back to it.
    // It is read after the framework's press, which may already have moved the value.
    if (!qdk_app::layout_tablet && spring_back && e.mods.isShiftDown())
        rest_value = (int) getValue();
}

void MySlider::mouseDrag (const juce::MouseEvent& e)
{
    if (mapping_target == nullptr && is_touch_active())
    {
        // Once the long press has fired, the rest of the drag is ignored so that the value stays
        // put. A drag before that stops the timer, since a moving finger is not a long press.
        if (fired)
            return;
        stopTimer (long_press_timer_id);
    }
    if (parent_disabled (*this))
        return;
    juce::Slider::mouseDrag (e);
}

void MySlider::mouseUp (const juce::MouseEvent& e)
{
    mouse_is_down = false;

    if (is_touch_active() && finish_long_press())
        return;

    if (parameter != nullptr)
    {
        // Switched before the framework's mouseUp and the spring back, so the changes those make
        // are seen with the gesture closed and host_gesture_once set.
        parameter->host_gesture = false;
        parameter->host_gesture_once = true;
    }

    juce::Slider::mouseUp (e);

    if (spring_back)
    {
        // Kept before the rest value overwrites it, so that owners can still read where the user
        // let go. The synchronous notification lets listeners hear the rest value before this
        // method returns.
        value_at_release = (int) getValue();
        setValue (rest_value, juce::sendNotificationSync);
    }
}

void MySlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (parameter != nullptr)
    {
        // The framework sends the double click after the mouseUp that lowered host_gesture, so it
        // is raised again for the reset to the default value that the double click may cause.
        parameter->host_gesture = true;
        parameter->host_gesture_once = true;
    }
    if (mapping_target != nullptr || parent_disabled (*this))
        return;
    juce::Slider::mouseDoubleClick (e);
}

void MySlider::set_value (int value, bool notify)
{
    setValue (value, notify ? juce::sendNotificationSync : juce::dontSendNotification);

    // A quiet change reaches no listener, the choice combo's update among them.
    if (!notify)
        valueChanged();
}

void MySlider::show_value (int value)
{
    set_value (value, false);
}

void MySlider::control_set_label_texts (const juce::String& text)
{
    if (name_label != nullptr)
        name_label->setText (text, juce::dontSendNotification);
    // The owner is looked up on each call, and a slider outside a labelled control simply has
    // none.
    if (auto* owner_control = find_labeled_owner (this))
        owner_control->caption.setText (text, juce::dontSendNotification);
}

// The labelled control is tested first, as it holds its slider inside. A null argument gives null,
// as does a component of another type.
MySlider* LabelSlider_as_slider (juce::Component* component)
{
    if (auto* labelled = dynamic_cast<LabelSlider*> (component))
        return &labelled->get_slider_ref();
    return dynamic_cast<MySlider*> (component);
}

// The same lookup for callers that hold only the control side. A MySlider is both a component and
// a control, so passing a MySlider pointer itself is ambiguous and needs a cast to one of them.
MySlider* LabelSlider_as_slider (UIControl* control)
{
    if (auto* labelled = dynamic_cast<LabelSlider*> (control))
        return &labelled->get_slider_ref();
    return dynamic_cast<MySlider*> (control);
}
} // namespace qdk_gui
