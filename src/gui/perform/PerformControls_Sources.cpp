// The perform controls' sources: assigning and clearing them, the values between a control and
// its source, the Map buttons and the mapping mode, the control menu and MIDI learn.

#include "gui/perform/PerformControls.h"

#include "app/AudioApp_Interface.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/Radio.h"
#include "gui/perform/ControlLearn.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
// Couples perform controls to source components on the instrument's panels. For sliders, radio
// groups and buttons, the control's slider shares the source's juce::Value, so both move together;
// a combo box is bridged by listeners instead, through sliderValueChanged one way and
// source_changed the other. The Map buttons, the menu and the stored block all meet in
// assign_control and clear_control, and a source has to be detached before its entry is dropped.
// MIDI learn is separate from the source: it binds the control's slider under this prefix and a
// number from 1, so index 0 learns as "/custom/1".
constexpr auto custom_prefix = "/custom/";

/** The slider a source stands for: a plain or labelled slider, or a radio group's inner one. */
juce::Slider* source_slider (juce::Component* c)
{
    // The wrappers are tried first because the value lives in their inner slider. A null component
    // falls through the casts and gives null, so callers can pass an empty source.
    if (auto* labelled = dynamic_cast<LabelSlider*> (c))
        return &labelled->get_slider_ref();
    if (auto* radio = dynamic_cast<Radio*> (c))
        return &radio->get_hidden_slider();
    return dynamic_cast<juce::Slider*> (c);
}

juce::ComboBox* source_combo (juce::Component* c)
{
    // Null in, null out, which lets sliderValueChanged test an unassigned control without a check
    // of its own.
    if (auto* labelled = dynamic_cast<LabelMultiCombo*> (c))
        return &labelled->get_combo();
    return dynamic_cast<juce::ComboBox*> (c);
}

/** The caption a source shows on its own panel, where that is shorter than the parameter's full
    name; empty otherwise.
*/
juce::String short_caption_of (juce::Component* source, const juce::String& full_name)
{
    juce::String caption;
    // The labelled owner's caption has priority; a MySlider's name label is consulted only when
    // that gives nothing.
    if (auto* owner = find_labeled_owner (source))
        caption = owner->caption.getText();
    if (caption.isEmpty())
        if (auto* slider = dynamic_cast<MySlider*> (source); slider != nullptr && slider->name_label != nullptr)
            caption = slider->name_label->getText();
    caption = caption.trim();
    // The caption must be strictly shorter: "Cutoff" is returned for "Filter Cutoff", while a
    // caption as long as the full name gives an empty string.
    return caption.isNotEmpty() && caption.length() < full_name.length() ? caption : juce::String();
}

/** Whether a component can be a source: a slider, combo box, button or radio group. */
bool can_be_source (juce::Component* c)
{
    return source_slider (c) != nullptr || source_combo (c) != nullptr || dynamic_cast<juce::Button*> (c) != nullptr;
}

int truncated (double v)
{
    // -2.7 becomes -2, not -3, so negative values move up where positive ones move down.
    return (int) v; // toward zero
}

int scaled_bound (int percent, int lo, int hi)
{
    // 50 percent of 0 to 127 is 63.5 and gives 63; 50 percent of -64 to 63 is -0.5 and gives 0.
    return truncated (percent / 100.0 * (hi - lo) + lo);
}
} // namespace

juce::Component* PerformControls::get_source (int index) const
{
    // A bad index and an empty entry both give null, so callers need one test.
    return juce::isPositiveAndBelow (index, (int) sources.size()) ? sources[(size_t) index].getComponent() : nullptr;
}

qdk_midi::Parameter* PerformControls::source_parameter (int index) const
{
    auto* source = get_source (index);
    // get_parameters is not const; the cast lets this const lookup use it.
    auto* set = const_cast<PerformControls*> (this)->get_parameters();
    return source != nullptr && set != nullptr ? set->find_param_by_control (source) : nullptr;
}

int PerformControls::index_of_source (juce::Component* c) const
{
    for (size_t i = 0; i < sources.size(); ++i)
    {
        auto* s = sources[i].getComponent();
        // A labelled source reports changes through its inner combo box, so that box has to match
        // too. If two controls have the same source, the lower index is returned.
        if (s != nullptr && (s == c || source_combo (s) == c))
            return (int) i;
    }
    return -1;
}

void PerformControls::set_invert (int index, bool on)
{
    // The flag takes effect for combo box sources, where the item index is mirrored in both
    // directions.
    if (juce::isPositiveAndBelow (index, (int) invert.size()))
        invert[(size_t) index] = on;
}

void PerformControls::set_range_percent (int i, int lo, int hi)
{
    if (!juce::isPositiveAndBelow (i, max_controls))
        return;
    // Stored blocks are outside input: keep the marks inside the source's range and in order.
    lo = juce::jlimit (0, 100, lo);
    hi = juce::jlimit (0, 100, hi);
    // Marks given the wrong way round are swapped: 80 and 20 become 20 and 80.
    min_percent[(size_t) i] = juce::jmin (lo, hi);
    max_percent[(size_t) i] = juce::jmax (lo, hi);
}

void PerformControls::apply_range (int index, bool stepped)
{
    auto* p = source_parameter (index);
    auto* s = get_slider (index);
    if (p == nullptr || s == nullptr)
        return;
    // The bounds come from the source's parameter, so the source must already be entered in
    // sources when this is called.
    const int lo = p->midi.min, hi = p->midi.max;
    // With a source from 0 to 127, marks of 25 and 75 give 31.75 and 95.25, truncated to 31 and
    // 95.
    int a = scaled_bound (min_percent[(size_t) index], lo, hi);
    int b = scaled_bound (max_percent[(size_t) index], lo, hi);

    // Marks that meet (both thumbs together, or a two-state source under 100 %) would leave the
    // control without a range: it keeps one step, inside the source's range where it has one.
    if (b <= a)
    {
        // A two-state source with marks 0 and 50 gives 0 and 0, which becomes 0 to 1. Both marks
        // at 100 on 0 to 127 give 127 twice, which becomes 126 to 127. The last branch serves a
        // source whose minimum equals its maximum.
        if (a < hi)
            b = a + 1;
        else if (b > lo)
            a = b - 1;
        else
            b = a + 1;
    }
    // An interval of 0 makes the slider continuous, so code that reads it has to truncate.
    s->setRange (a, b, stepped ? 1.0 : 0.0);
}

//============================================================================== assign and clear
bool PerformControls::assign_control (int index, juce::Component* source)
{
    // Runs before the checks, so the Learn buttons are refreshed even if the assignment is
    // refused.
    update_learn_buttons();
    repaint(); // the column's "not assigned" note
    auto* set = get_parameters();
    if (!juce::isPositiveAndBelow (index, control_count) || source == nullptr || set == nullptr)
        return false;

    // A component that belongs to no parameter is refused here, before the existing source is
    // touched.
    auto* p = set->find_param_by_control (source);
    if (p == nullptr)
        return false;

    // Assigning the same source again skips the clearing and just renews the binding.
    if (get_source (index) != nullptr && get_source (index) != source)
    {
        // The range belongs to the control, not to the source it had: keep it across the change.
        const auto lo = min_percent[(size_t) index], hi = max_percent[(size_t) index];
        clear_control (index);
        set_range_percent (index, lo, hi);
    }

    auto* s = get_slider (index);
    // Stays null for a combo box, which is how the binding step below tells that there is no Value
    // to share.
    juce::Value* holder = nullptr;
    double source_value = -1;

    if (auto* slider = source_slider (source))
    {
        source_value = slider->getValue();
        holder = &slider->getValueObject();
    }
    else if (auto* combo = source_combo (source))
    {
        // This is -1 when no item is selected.
        source_value = combo->getSelectedItemIndex();
        combo->addListener (this);
        heard_combos.emplace_back (combo);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (source))
    {
        source_value = button->getToggleState() ? 1 : 0;
        holder = &button->getToggleStateValue();
    }

    const auto colour = source_colour (*p);

    // Has to precede apply_range, which finds the parameter through this entry.
    sources[(size_t) index] = source;
    apply_range (index, true);

    // A parameter that has not been given a value yet shows its default.
    const int current = p->value.load() != qdk_midi::unset_value ? p->value.load() : p->midi.default_value;
    // Done while the slider still has its own Value; after referTo the same call would write into
    // the source.
    s->setValue (current, juce::dontSendNotification);
    s->setColour (juce::Slider::thumbColourId, colour);

    if (auto* my = dynamic_cast<MySlider*> (s))
        my->control_set_label_texts (p->names.display_name);
    short_captions.set (index, short_caption_of (source, p->names.display_name));
    if (!side_panel_mode)
        fit_captions();
    if (auto* labelled = dynamic_cast<LabeledControl*> (controls[index]))
    {
        labelled->label_set_text (p->names.display_name);
        labelled->caption.setColour (juce::Label::textColourId, colour);
        labelled->setEnabled (true);
    }
    if (auto* my = dynamic_cast<MySlider*> (s))
        my->centre_origin = p->midi.bipolar.load() ? 1 : 0;
    // The thumbs follow the marks, which may come from a stored block or from the previous source.
    if (auto* r = range_sliders[index])
        r->setMinAndMaxValues (min_percent[(size_t) index], max_percent[(size_t) index], juce::sendNotificationAsync);
    if (auto* label = source_labels[index])
        label->setText (p->names.display_name, juce::dontSendNotification);

    // From here on the control and the source share one Value, so moving either moves the other. A
    // combo box source only has its item index copied.
    if (holder != nullptr)
        s->getValueObject().referTo (*holder);
    else
        s->setValue (source_value, juce::dontSendNotification);

    // The control's own parameter takes over the source's range and format, so values sent through
    // it are on the source's scale. The name in brackets marks it as standing for another
    // parameter.
    if (auto* own = own_parameter (index); own != nullptr && is_perform)
    {
        own->midi.min = p->midi.min.load();
        own->midi.max = p->midi.max.load();
        own->midi.bipolar = p->midi.bipolar.load();
        own->midi.fourteen_bit = p->midi.fourteen_bit;
        own->midi.cc_pair = p->midi.cc_pair;
        own->names.display_name = "(" + p->names.display_name + ")";
        own->target = p;
        // The control's parameter starts from the source's value, so that its first move is
        // measured against what the instrument holds.
        own->store_value (current);
        // A negative source value, such as the -1 of a combo box without a selection, is replaced
        // by the parameter's current value.
        if (own->host_parameter != nullptr)
            set->update_host (own, truncated (source_value >= 0 ? source_value : current), false);
        if (app != nullptr)
            app->update_host_display();
    }

    return true;
}

void PerformControls::detach_source (int index)
{
    auto* source = get_source (index);
    if (source == nullptr)
        return;

    // The source keeps showing what it shows now: an empty holder would read 0, and a combo box
    // source might then select, and send, another item.
    if (auto* slider = source_slider (source))
    {
        // The new Value holds a copy of what is shown now. It may be a local because juce::Value
        // shares a reference-counted source, which the slider keeps alive.
        const juce::Value own (slider->getValue());
        slider->getValueObject().referTo (own);
    }
    else if (auto* combo = source_combo (source))
    {
        combo->removeListener (this);
        // Removes all entries for this box, along with those whose box no longer exists.
        heard_combos.erase (std::remove_if (heard_combos.begin(), heard_combos.end(),
                                            [combo] (const auto& b) { return b == nullptr || b == combo; }),
                            heard_combos.end());
    }
    else if (auto* button = dynamic_cast<juce::Button*> (source))
    {
        const juce::Value own (button->getToggleState());
        button->getToggleStateValue().referTo (own);
    }
}

bool PerformControls::clear_control (int index)
{
    repaint(); // the column's "not assigned" note
    // An unassigned control returns false and keeps its range marks and caption.
    if (!juce::isPositiveAndBelow (index, (int) sources.size()) || get_source (index) == nullptr)
        return false;

    // Must run while the entry is still set, since detach_source looks the source up by index.
    detach_source (index);
    sources[(size_t) index] = nullptr;

    auto* s = get_slider (index);
    // The control gets a holder of its own again, so that it no longer moves the source.
    s->getValueObject().referTo (juce::Value (juce::var (0)));
    if (auto* my = dynamic_cast<MySlider*> (s))
        my->control_set_label_texts ({});
    short_captions.set (index, {});
    if (!side_panel_mode)
        fit_captions();
    // Set after the slider has its own Value again, so neither the default range nor the 0 below
    // reaches the former source.
    s->setRange (bipolar ? -64 : 0, bipolar ? 63 : 127, 1.0);
    s->setValue (0, juce::dontSendNotification);
    s->setColour (juce::Slider::thumbColourId, juce::Colour (Sizes::thumb_colour));
    // The caption is emptied but the control stays enabled: its menu is how it is assigned again.
    if (auto* labelled = dynamic_cast<LabeledControl*> (controls[index]))
        labelled->label_set_text (index < labels.size() ? labels[index] : juce::String());
    // A cleared control starts its next assignment with the full range; assign_control saves the
    // marks around this call when it replaces a source.
    min_percent[(size_t) index] = 0;
    max_percent[(size_t) index] = 100;

    if (auto* own = own_parameter (index); own != nullptr && is_perform)
    {
        // Names count from 1, so index 0 becomes "Custom 1".
        own->names.display_name = "Custom " + juce::String (index + 1);
        if (app != nullptr)
            app->update_host_display();
        own->target = nullptr;
    }
    if (auto* label = source_labels[index])
        label->setText ("[None]", juce::dontSendNotification);
    return true;
}

//============================================================================== values
void PerformControls::sliderValueChanged (juce::Slider* slider)
{
    const int i = index_of_control (slider);
    // Finding an index is not enough: the notification must come from the control's main slider,
    // not from another slider.
    if (i < 0 || slider != get_slider (i))
        return;

    // A combo box shares no Value with the control, so the item is selected here by hand.
    if (auto* combo = source_combo (get_source (i)))
    {
        auto* p = source_parameter (i);
        double v = slider->getValue();
        // With a slider from 0 to 3, position 1 selects item 2.
        if (invert[(size_t) i])
            v = slider->getMaximum() - v;
        if (p != nullptr)
            p->names.performance_change = true;
        // The synchronous notification matters: the box's listeners must run while
        // performance_change is still set, and it is reset right after.
        select_item_of (*combo, truncated (v), juce::sendNotificationSync);
        if (p != nullptr)
            p->names.performance_change = false;
        // Stores the position as the control shows it, before inversion.
        if (auto* own = own_parameter (i))
            own->store_value (truncated (slider->getValue()));
        return;
    }

    auto* own = own_parameter (i);
    if (own == nullptr)
        return;

    // The control's parameter is measured against what the source's parameter holds now: the
    // source may have moved on its own since, and a move back to the old value must still go out.
    if (auto* p = source_parameter (i); p != nullptr && is_perform)
        own->store_value (p->get_value());

    // Passes the index of the control's own parameter, not the control's position among the
    // controls. The source component itself has already followed through the shared Value.
    control_moved (own->index, truncated (slider->getValue()), true);
}

void PerformControls::comboBoxChanged (juce::ComboBox* box)
{
    // The bank selector and the source boxes report to this same listener. An index of -1, when
    // nothing is selected, chooses no slot.
    if (box == &bank_selector)
    {
        if (const int slot = bank_selector.getSelectedItemIndex(); slot >= 0)
            slot_chosen (slot);
        return;
    }
    source_changed (box);
}

void PerformControls::source_changed (juce::ComboBox* box)
{
    const int i = index_of_source (box);
    if (i < 0)
        return;

    const int item = box->getSelectedItemIndex();
    // Without a selection there is no value to show; inverted, -1 among 4 items would turn into 4,
    // past the last item.
    if (item < 0)
        return;
    // Mirrors the item as the control does on the way out: among 4 items, item 0 puts an inverted
    // control at 3.
    const int v = invert[(size_t) i] ? (item_count_of (*box) - 1) - item : item;

    auto* p = source_parameter (i);
    if (p != nullptr)
        p->names.performance_change = true;

    // The control's parameter takes the value without its forwarding: the combo box's panel has
    // sent the source's own value already, and an inverted value must never reach the source.
    if (auto* own = own_parameter (i))
    {
        own->store_value (v);
        if (own->host_parameter != nullptr && midi_processor != nullptr && midi_processor->remote_mode == 1)
            if (auto* set = get_parameters())
                set->update_host (own, v, false);
    }

    // If the slider already holds v, setValue sends nothing, which ends the echo when the change
    // began at the control itself.
    if (auto* s = get_slider (i))
        s->setValue (v, juce::sendNotificationSync);

    // Left set, the marker would keep every later edit of the source from marking the patch.
    if (p != nullptr)
        p->names.performance_change = false;
}

//============================================================================== Map buttons and mapping
void PerformControls::map_button_clicked (int i)
{
    // A click has already flipped the toggle, so its state tells whether mapping is being started
    // or cancelled.
    auto* button = map_buttons[i];
    const bool on = button->getToggleState();
    mapping_index = on ? i : -1;

    // Switching a button off while no mapping is running leaves nothing to cancel.
    if (!mapping_active && !on)
        return;

    // One mapping runs at a time, so the other buttons go dark, without notification to keep them
    // from acting as clicked.
    for (auto* other : map_buttons)
        if (other != button)
            other->setToggleState (false, juce::dontSendNotification);

    const auto mods = juce::ModifierKeys::getCurrentModifiers();
    if (mods.isShiftDown())
    {
        // Shift clears the control whichever way the toggle went. The index is set again because
        // it is -1 after a click that switched the button off.
        mapping_index = i;
        control_selected (nullptr, (MappingMode) 0, 0, 0);
        return;
    }
    if (mods.isCtrlDown())
    {
        set_invert (i, on);
        return;
    }

    // Starting hands this object to the parameter set and cancelling passes null instead;
    // control_selected does the same withdrawal when a pick ends the mapping.
    if (auto* set = get_parameters())
        set->set_exclusion_mode (on ? this : nullptr, on, 0);
    mapping_active = on;
}

bool PerformControls::control_selected (juce::Component* c, MappingMode mode, int value, int)
{
    // Mode 3 records whether a control is selected and returns before the mapping state is
    // touched.
    if ((int) mode == 3)
    {
        const int i = index_of_control (c);
        if (i >= 0)
            selected[(size_t) i] = value == 1;
        return true;
    }

    auto* set = get_parameters();
    const bool source_ok = c != nullptr && can_be_source (c);
    // Kept in a local because mapping_index is reset at the end while the button still has to be
    // found.
    const int index = mapping_index;
    // Clearing comes first, so a null or unsuitable component leaves the control unassigned. It
    // also puts the marks of a former source back to 0 and 100, since assign_control then finds no
    // source to replace.
    clear_control (index);

    juce::Component* target = c;
    // A button inside a radio group may have no parameter of its own; the group does, so the
    // component registered for the group's parameter becomes the target.
    if (set != nullptr && c != nullptr && set->find_param_by_control (c) == nullptr)
        if (auto* radio = dynamic_cast<Radio*> (c->getParentComponent()))
            if (auto* p = set->find_param_by_control (radio))
                target = p->control;

    if (source_ok && assign_control (index, target))
    {
        if (app != nullptr)
            app->save_auto_state (true);
    }
    else if (app != nullptr)
    {
        // Saved after a failed assignment too, because the clearing above may have changed the
        // state.
        app->save_auto_state (true);
    }

    // The mode ends after one pick, whether or not it led to an assignment.
    if (set != nullptr)
        set->set_exclusion_mode (nullptr, false, 0);
    mapping_active = false;
    // JUCE's arrays return null for an index out of range, so a call without a pending mapping
    // passes here.
    if (auto* b = map_buttons[index])
        b->setToggleState (false, juce::dontSendNotification);
    mapping_index = -1;
    return true;
}

void PerformControls::long_press_clicked (juce::Component* c)
{
    // A long press on a Map button does what a Shift-click does, for input without a keyboard.
    if (const int i = map_buttons.indexOf (dynamic_cast<MyTextButton*> (c)); i >= 0)
    {
        mapping_index = i;
        control_selected (nullptr, (MappingMode) 0, 0, 0);
        return;
    }
    // Drops the pending index, so a pick that follows does not assign to it.
    if (learn_buttons.contains (dynamic_cast<MyTextButton*> (c)))
        mapping_index = -1;
}

//============================================================================== buttons
void PerformControls::buttonClicked (juce::Button* button)
{
    if (button == &store_button)
        store_bank (-1);
    else if (button == &store_to_button)
        store_to_armed = store_to_button.getToggleState();
    else if (button == &init_button)
        init_values();
    else if (map_view_button != nullptr && button == map_view_button.get())
    {
        // The layout depends on the toggle while the component's size does not change, so resized
        // is called directly.
        map_view_button->setButtonText (map_view_button->getToggleState() ? "9 - 16" : "1 - 8");
        resized();
    }
    else if (const int m = map_buttons.indexOf (dynamic_cast<MyTextButton*> (button)); m >= 0)
        map_button_clicked (m);
    else if (const int l = learn_buttons.indexOf (dynamic_cast<MyTextButton*> (button)); l >= 0)
        learn_button_clicked (l);
    else if (const int e = exclude_buttons.indexOf (dynamic_cast<MyTextButton*> (button)); e >= 0 && exclude_shown)
        exclude[(size_t) e] = button->getToggleState();
}

//============================================================================== menu
juce::PopupMenu PerformControls::build_control_menu (int index)
{
    juce::PopupMenu menu;
    // A bad index gives an empty menu.
    if (!juce::isPositiveAndBelow (index, control_count))
        return menu;

    if (get_source (index) != nullptr)
    {
        // Offered only when there is a source to clear.
        menu.addItem (menu_clear, "Clear");
        menu.addSeparator();
    }

    if (dynamic_cast<LabelSlider*> (controls[index]) != nullptr)
        if (auto* set = get_parameters())
        {
            std::vector<int> all;
            // Lists the parameter indices without a filter; perform_menu_result later turns the
            // chosen item back into such an index.
            for (int k = 0; k < set->size(); ++k)
                all.push_back (k);
            juce::PopupMenu assign;
            set->build_param_menu (all, assign, false, {});
            menu.addSubMenu ("Assign", assign);
            menu.addSeparator();
        }

    if (!touch_layout())
        ControlLearn::add_menu_items (menu, midi_processor, get_slider (index), menu_learn, menu_unmap);
    return menu;
}

void PerformControls::show_control_menu (int index)
{
    auto menu = build_control_menu (index);
    // The menu closes asynchronously, when this component may be gone; the weak pointer then makes
    // the result a no-op.
    auto done = [weak = juce::Component::SafePointer<PerformControls> (this), index] (int result)
    {
        if (auto* self = weak.getComponent())
            self->perform_menu_result (index, result);
    };

    // When set, this function shows the menu in place of the JUCE popup and gets the same callback
    // to report the chosen id.
    if (present_menu)
    {
        present_menu (menu, done);
        return;
    }
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (controls[index]), done);
}

void PerformControls::perform_menu_result (int index, int result)
{
    // Ids from menu_assign_first upwards carry a parameter index: menu_assign_first + 5 assigns
    // the control of parameter 5. An id that yields no parameter, or one without a control,
    // changes nothing.
    if (result == menu_clear)
    {
        clear_control (index);
        if (is_perform && app != nullptr)
            app->save_auto_state (true);
    }
    else if (result == menu_learn)
        start_learn (index, false);
    else if (result == menu_unmap)
        unmap (index);
    else if (result >= menu_assign_first)
        if (auto* set = get_parameters())
            if (auto* p = set->get_param (result - menu_assign_first); p != nullptr && p->control != nullptr)
                assign_control (index, p->control);
}

//============================================================================== learn
void PerformControls::start_learn (int index, bool from_learn_button)
{
    if (!juce::isPositiveAndBelow (index, control_count))
        return;

    std::function<void (int)> done;
    // Only a learn begun from its button has a lit toggle to reset, so the menu passes an empty
    // callback.
    if (from_learn_button)
        done = [weak = juce::Component::SafePointer<PerformControls> (this), index] (int)
        {
            if (auto* self = weak.getComponent())
                self->handleCommandMessage (index);
        };

    // The port's callback runs on the MIDI input thread and only posts; the binding, the port's
    // parameter entry and the save follow on the message thread while this control still lives.
    ControlLearn::start_learn (midi_processor, app, get_slider (index), custom_prefix + juce::String (index + 1),
                               std::move (done));
}

void PerformControls::unmap (int index)
{
    if (juce::isPositiveAndBelow (index, control_count))
        ControlLearn::unmap (midi_processor, app, get_slider (index));
    // Called for a bad index as well; it just reads the mappings again and recolours the buttons.
    update_learn_buttons();
}

void PerformControls::learn_button_clicked (int i)
{
    auto* button = learn_buttons[i];
    // Shift removes the binding instead of learning. The click has flipped the toggle, so a posted
    // message switches it off once the click has been handled.
    if (juce::ModifierKeys::getCurrentModifiers().isShiftDown())
    {
        unmap (i);
        postCommandMessage (i);
        return;
    }

    // A button switched on starts a learn; one switched off hands the port an empty callback
    // instead, provided there is a port.
    if (button->getToggleState())
        start_learn (i, true);
    else if (auto* port = ControlLearn::get_surface_port (midi_processor))
        port->add_learn_callback ({});
}

void PerformControls::handleCommandMessage (int command)
{
    // The command number is the button's index, as posted by learn_button_clicked or passed by the
    // learn callback. A number with no button gives null and is skipped.
    if (auto* b = learn_buttons[command])
        b->setToggleState (false, juce::dontSendNotification);
    update_learn_buttons();
}

void PerformControls::update_learn_buttons()
{
    // Looked up on each refresh, so the colours and tooltips reflect the port in use at that
    // moment.
    auto* port = ControlLearn::get_surface_port (midi_processor);
    const auto base = highlight();

    for (int i = 0; i < learn_buttons.size(); ++i)
    {
        auto* b = learn_buttons[i];
        // Without a port every button counts as unmapped, which is what -1 means here.
        const int k = port != nullptr ? port->get_mapped_index (get_slider (i)) : -1;
        // The highlight is dimmed less for a mapped control: a channel of 0.8 becomes 0.4 when
        // mapped and 0.16 when not. Alpha is left unchanged.
        const float f = k != -1 ? 0.5f : 0.2f;
        const auto c = juce::Colour::fromFloatRGBA (base.getFloatRed() * f, base.getFloatGreen() * f,
                                                    base.getFloatBlue() * f, base.getFloatAlpha());
        b->setColour (juce::TextButton::buttonColourId, c);
        // Black text suits the brighter mapped colour, white the darker one.
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (k != -1 ? 0xff000000 : 0xffffffff));
        // The empty string removes a tooltip left over from an earlier mapping.
        b->setTooltip (k != -1 && midi_processor != nullptr ? midi_processor->get_mapping_text (k, -1)
                                                            : juce::String());
    }
}
} // namespace qdk_gui
