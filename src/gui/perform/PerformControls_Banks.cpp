// The perform controls' stored values: slots, morphing between two of them, the snapshot, home
// values for the automatic return, range editing and the stored block.

#include "gui/perform/PerformControls.h"

#include "app/AudioApp_Interface.h"
#include "params/Parameters.h"

#include <cmath>

namespace qdk_gui
{
namespace
{
// Moves values between the live sliders, the bank array, the snapshot and the stored XML. Recall,
// morph and init set sliders with asynchronous notification, so listeners hear of the change from
// the message loop, while restoring the snapshot notifies before going on. Storing and init write
// the bank array and then ask the app for an auto save. The XML block holds range marks as
// percentages next to the parameter index of the source; reading it goes back through
// assign_control, which turns the marks into slider bounds.
constexpr int morph_top = 127, morph_top_as = 126;
} // namespace

//============================================================================== slots
void PerformControls::slot_chosen (int slot)
{
    // Arming lasts for one choice: the chosen slot is written instead of recalled, then the button
    // and flag drop back so that the next choice recalls again.
    if (store_to_armed)
    {
        store_bank (slot);
        store_to_button.setToggleState (false, juce::dontSendNotification);
        store_to_armed = false;
    }
    else
    {
        recall_bank (slot);
    }
    // Follows a store as well as a recall, so a later store_bank (-1) writes to the slot used
    // last.
    current_bank = slot;
}

void PerformControls::selection_clicked (SelectionComponent*, int index, const juce::String&, juce::ModifierKeys)
{
    if (juce::isPositiveAndBelow (index, slot_count))
        slot_chosen (index);
}

void PerformControls::recall_bank (int slot)
{
    if (!juce::isPositiveAndBelow (slot, slot_count))
        return;
    // Slider::setValue limits a stored value to the slider's present range; the bank keeps the
    // unlimited number for a wider range later.
    for (int i = 0; i < control_count; ++i)
        if (auto* s = get_slider (i))
            s->setValue (get_bank_value (slot, i), juce::sendNotificationAsync);
}

void PerformControls::store_bank (int slot)
{
    // -1 stands for the current slot, which is what the plain store button passes.
    if (slot == -1)
        slot = current_bank;
    if (!juce::isPositiveAndBelow (slot, slot_count))
        return;
    // Fractions, possible after a range edit, are cut toward zero before they are stored.
    for (int i = 0; i < control_count; ++i)
        if (auto* s = get_slider (i))
            set_bank_value (slot, i, (int) s->getValue());
    if (app != nullptr)
        app->auto_save (-1, false, true, false);
}

void PerformControls::init_values()
{
    // The values are stored now, clamped as the sliders will hold them; the sliders follow, and
    // send, once the message loop runs.
    for (int i = 0; i < control_count; ++i)
        if (auto* s = get_slider (i))
        {
            // A slider ranging from 20 to 100 stores 20 here, one from -64 to 63 stores 0.
            const int v = (int) juce::jlimit (s->getMinimum(), s->getMaximum(), 0.0);
            set_bank_value (current_bank, i, v);
            s->setValue (0, juce::sendNotificationAsync);
        }
    if (app != nullptr)
        app->auto_save (-1, false, true, false);
}

//============================================================================== morph
void PerformControls::morph_banks (int from, int to, int amount, bool force)
{
    if (!juce::isPositiveAndBelow (from, slot_count) || !juce::isPositiveAndBelow (to, slot_count))
        return;

    // One blend, in floating point, for the morph strip and for this call: at the top of the
    // range a span of up to 126 steps lands exactly on the second slot's value.
    const int a = amount == morph_top ? morph_top_as : amount;
    for (int i = 0; i < control_count; ++i)
    {
        // An excluded control stays where it is for the whole morph.
        if (exclude[(size_t) i])
            continue;
        const int e = get_bank_value (from, i), f = get_bank_value (to, i);
        // With equal ends there is nothing to blend; force still sets the slider to that common
        // value, wherever it stands now.
        if (e == f && !force)
            continue;
        const int s = f > e ? 1 : (f < e ? -1 : 0);
        // The extra step s widens the span so that truncation can reach the end value. From 10 to
        // 20, amount 64 gives trunc (64 / 127 * 11) = 5, so 15; amount 127 counts as 126 and gives
        // 10, so 20. Downwards s is -1 and the result mirrors this.
        const int v = e + (int) std::trunc (a / 127.0 * (f - e + s));
        if (auto* slider = get_slider (i))
            slider->setValue (v, juce::sendNotificationAsync);
    }
}

//============================================================================== snapshot, auto return
void PerformControls::snapshot (bool take)
{
    for (int i = 0; i < control_count; ++i)
        if (auto* s = get_slider (i))
        {
            // Taking truncates to whole numbers. Restoring notifies synchronously, so the
            // listeners of one slider have run before the next slider is set.
            if (take)
                snapshot_values[(size_t) i] = (int) s->getValue();
            else
                s->setValue (snapshot_values[(size_t) i], juce::sendNotificationSync);
        }
}

void PerformControls::set_auto (bool on)
{
    for (int i = 0; i < control_count; ++i)
        if (auto* s = dynamic_cast<MySlider*> (get_slider (i)))
            s->set_spring_back (on);
}

void PerformControls::set_auto_home()
{
    // Records the present position as the rest value without switching the return on or off; that
    // is done by set_auto.
    for (int i = 0; i < control_count; ++i)
        if (auto* s = dynamic_cast<MySlider*> (get_slider (i)))
            s->set_rest_value ((int) s->getValue());
}

//============================================================================== range editing
void PerformControls::sliderDragEnded (juce::Slider* slider)
{
    const int i = range_sliders.indexOf (slider);
    // Without a source there is no parameter range to which the percentages could apply.
    if (i < 0 || get_source (i) == nullptr)
        return;
    // The two thumbs hold percentages, not source values. The following call passes false, so the
    // control becomes continuous until it is assigned again.
    set_range_percent (i, (int) slider->getMinValue(), (int) slider->getMaxValue());
    apply_range (i, false);
}

//============================================================================== stored block
void PerformControls::write (juce::XmlElement& parent)
{
    auto* block = parent.createNewChildElement (tag_name);
    auto* controls_element = block->createNewChildElement ("Controls");

    for (int i = 0; i < control_count; ++i)
    {
        // Parameter index 0 is left out just like an unassigned control, and read clears a control
        // that has no id.
        auto* p = source_parameter (i);
        if (p == nullptr || p->index == 0)
            continue;
        const auto n = juce::String (i);
        // read hands this index to get_param, so it must still mean the same parameter when the
        // block is loaded.
        controls_element->setAttribute ("id_" + n, p->index);
        controls_element->setAttribute ("min_" + n, min_percent[(size_t) i]);
        controls_element->setAttribute ("max_" + n, max_percent[(size_t) i]);
    }

    auto* banks = block->createNewChildElement ("Banks");
    // Zeros are omitted because getIntAttribute returns 0 for a missing attribute, which restores
    // them.
    for (size_t k = 0; k < bank_values.size(); ++k)
        if (bank_values[k] != 0)
            banks->setAttribute ("val_" + juce::String ((int) k), bank_values[k]);
}

void PerformControls::read (const juce::XmlElement& parent)
{
    // A parent without the block leaves assignments, ranges and banks as they are.
    auto* block = parent.getChildByName (tag_name);
    if (block == nullptr)
        return;

    auto* set = get_parameters();
    if (auto* controls_element = block->getChildByName ("Controls"))
        for (int i = 0; i < control_count; ++i)
        {
            const auto n = juce::String (i);
            if (!controls_element->hasAttribute ("id_" + n))
            {
                clear_control (i);
                continue;
            }
            const int id = controls_element->getIntAttribute ("id_" + n);
            // An id that leads to no parameter with a control skips this entry, leaving the
            // control's assignment and range as they were.
            auto* p = set != nullptr && juce::isPositiveAndBelow (id, set->size()) ? set->get_param (id) : nullptr;
            if (p == nullptr || p->control == nullptr)
                continue;
            // Must come before assign_control, which computes the slider bounds from these marks
            // and keeps them even when it replaces another source.
            set_range_percent (i, controls_element->getIntAttribute ("min_" + n),
                               controls_element->getIntAttribute ("max_" + n));
            assign_control (i, p->control);
        }

    // Fills the array without moving a slider; the values show once a slot is recalled or morphed.
    if (auto* banks = block->getChildByName ("Banks"))
        for (size_t k = 0; k < bank_values.size(); ++k)
            bank_values[k] = banks->getIntAttribute ("val_" + juce::String ((int) k));
}
} // namespace qdk_gui
