/*
 * Lets the user pick one of the stored scales and, in edit mode, change its intervals, add a scale
 * or delete one. An edit changes the shared list first, saves it, and only then refreshes the
 * panel or tells the listeners. The `selected` row links the steps, and it is checked against the
 * list before a stored scale is changed or erased. Selector updates made by the code send no
 * notification, so merely showing a scale never counts as an edit.
 */
#include "gui/panels/CustomScale.h"

#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "library/CustomScales.h"

namespace qdk_gui
{
namespace
{
// With "N/A" in front, the offsets 0 to 12 make 14 items, as many as the 7 by 2 grid given to the
// interval selectors has cells; change them together.
constexpr int highest_interval = 12;
constexpr auto new_scale_prefix = "Custom ";

/** "N/A", then the offsets 0..12: item k stands for the offset k - 1. */
juce::StringArray interval_items()
{
    juce::StringArray items{"N/A"};
    for (int offset = 0; offset <= highest_interval; ++offset)
        items.add (juce::String (offset));
    return items;
}

// Reverses the `- 1` in build_scale_notes: offset 7 becomes item 8, while -1 and 13 both become
// item 0, "N/A".
int item_of_offset (int offset)
{
    // Stored text comes from the settings file: an offset the selectors cannot show reads as unset.
    return offset >= 0 && offset <= highest_interval ? offset + 1 : 0;
}
} // namespace

// Both pointers are kept without ownership. A null app leaves main_gui null, and popups then open
// inside this panel.
CustomScale::CustomScale (qdk_app::AudioApp_Interface* app_in, qdk_audio_app::CustomScales* list)
    : app (app_in)
    , main_gui (app_in != nullptr ? app_in->get_main_gui() : nullptr)
    , scales (list != nullptr ? list : qdk_audio_app::get_custom_scales (nullptr))
{
    title_label.setJustificationType (juce::Justification::centred);
    title_label.setFont (juce::Font (title_font_height));

    for (auto* button : {&edit_button, &rename_button, &add_button, &remove_button})
        button->setButtonText (button->getName());
    edit_button.setClickingTogglesState (true);

    addAndMakeVisible (title_label);
    addAndMakeVisible (scale_selector);
    addAndMakeVisible (edit_button);
    addChildComponent (add_button);
    addChildComponent (remove_button);
    addChildComponent (rename_button);

    scale_selector.addListener (this);
    for (auto* button : {&add_button, &remove_button, &edit_button})
        button->addListener (this);

    SelectionComponent::Options grid;
    grid.cell_width = interval_cell_width;

    for (int i = 0; i < interval_count; ++i)
    {
        auto* selector = interval_selectors.add (new MultiCombo ("Interval " + juce::String (i)));
        selector->setup (this, interval_grid_columns, interval_grid_rows, interval_items(), grid);
        // Shown with the other edit controls only while editing.
        addChildComponent (selector);
        selector->addListener (this);
    }

    // Comes last because it writes to each interval selector, and these must exist by then.
    fill_scales (0, true);
}

CustomScale::~CustomScale()
{
    for (auto* selector : interval_selectors)
        selector->removeListener (this);
}

// The cast gives null both for a missing main GUI and for one that is no component; the panel
// itself is then the parent. The const_cast is needed because a const method hands out a mutable
// `this`.
juce::Component* CustomScale::popup_parent() const
{
    auto* window = dynamic_cast<juce::Component*> (main_gui);
    return window != nullptr ? window : const_cast<CustomScale*> (this);
}

int CustomScale::scale_count() const
{
    return scales != nullptr ? (int) scales->scales.size() : 0;
}

void CustomScale::store()
{
    if (scales != nullptr)
        scales->save_to_settings();
}

// A row outside the list leaves `selected` and the interval selectors as they were; with refill
// the scale selector then shows no choice.
void CustomScale::fill_scales (int row, bool refill)
{
    const int count = scale_count();

    if (refill && count > 0)
    {
        juce::StringArray names;
        for (const auto& scale : scales->scales)
            names.add (scale.name);

        scale_selector.clear (juce::dontSendNotification);
        scale_selector.setup (this, scale_grid_columns, scale_grid_rows, names, {});
        scale_selector.set_popup_parent (popup_parent());

        if (row >= 0 && row < count)
            scale_selector.setSelectedItemIndex (row, juce::dontSendNotification);
        else
            scale_selector.setSelectedId (0, juce::dontSendNotification);
    }

    if (row >= 0 && row < count)
    {
        const auto& notes = scales->scales[(size_t) row].intervals;

        for (int i = 0; i < interval_count; ++i)
        {
            // Entry 0 is the root and has no selector, so selector i shows entry i + 1. Stored
            // notes {0, 4, 7} set the first two selectors to items 5 and 8 and the other four to
            // "N/A".
            const int item = (int) notes.size() > i + 1 ? item_of_offset (notes[(size_t) i + 1]) : 0;
            interval_selectors[i]->setSelectedItemIndex (item, juce::dontSendNotification);
        }

        selected = row;
    }

    remove_button.setEnabled (count > 1);
}

std::vector<int> CustomScale::build_scale_notes() const
{
    std::vector<int> notes{0};

    // jmax folds two cases into not_set: "N/A" (0 - 1 = -1) and a selector with no choice at all
    // (-1 - 1 = -2).
    for (auto* selector : interval_selectors)
        notes.push_back (juce::jmax (not_set, selector->getSelectedItemIndex() - 1));

    // Trimming stops at the root, so the result is never empty. Selectors showing 4, N/A, 7, N/A,
    // N/A, N/A give {0, 4, -1, 7}.
    while (notes.size() > 1 && notes.back() == not_set)
        notes.pop_back();

    return notes;
}

void CustomScale::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &scale_selector)
    {
        // The index is -1 when nothing is chosen; fill_scales then keeps the old row, but
        // listeners still receive the -1.
        const int index = scale_selector.getSelectedItemIndex();
        fill_scales (index, false);
        listeners.call ([index] (Listener& l) { l.custom_scale_selected (index); });
        return;
    }

    if (!interval_selectors.contains (dynamic_cast<MultiCombo*> (box)))
        return;

    // Covers a null list too: scale_count() is then 0, so `scales` can be dereferenced below.
    if (selected < 0 || selected >= scale_count())
        return;

    const auto notes = build_scale_notes();
    scales->scales[(size_t) selected].intervals = notes;
    store();

    // Copied so that each listener hears the same row, even if one of them changes `selected`
    // during the call.
    const int index = selected;
    listeners.call ([index, &notes] (Listener& l) { l.custom_scale_changed (index, notes); });
}

void CustomScale::buttonClicked (juce::Button* button)
{
    if (button == &add_button && scales != nullptr)
    {
        // A new scale starts with the intervals the selectors show now. The name is built before
        // the push, so with 3 scales stored it is "Custom 4".
        const auto notes = build_scale_notes();
        scales->scales.push_back ({new_scale_prefix + juce::String (scale_count() + 1), notes});
        store();
        fill_scales (scale_count() - 1, true);
    }
    else if (button == &remove_button)
    {
        // The button is disabled with one scale left: the list never becomes empty from here.
        if (selected < 0 || selected >= scale_count() || scale_count() < 2)
            return;

        const int removed = selected;
        scales->scales.erase (scales->scales.begin() + removed);
        // The stored list is rewritten whole and loses the keys past its new end.
        store();
        // Erasing moves the later rows up, so the same row now shows the next scale; after the
        // last row is erased, jmin steps back: removing row 2 of 3 shows row 1. `removed` keeps
        // the old number for the listeners, as this call overwrites `selected`.
        fill_scales (juce::jmin (removed, scale_count() - 1), true);
        listeners.call ([removed] (Listener& l) { l.custom_scale_removed (removed); });
    }
    else if (button == &edit_button)
    {
        // The button flips its own toggle state before this call, so the state read here is
        // already the new one.
        editing = edit_button.getToggleState();

        for (auto* c :
             {(juce::Component*) &add_button, (juce::Component*) &remove_button, (juce::Component*) &rename_button})
            c->setVisible (editing);
        for (auto* selector : interval_selectors)
            selector->setVisible (editing);

        const bool now = editing;
        listeners.call ([now] (Listener& l) { l.custom_scale_edit_mode_changed (now); });
        // The bounds have not changed, so JUCE would not lay out again by itself, yet the edit
        // lines join the layout only while editing.
        resized();
    }
}

void CustomScale::resized()
{
    for (auto* selector : interval_selectors)
        selector->set_popup_parent (popup_parent());
    scale_selector.set_popup_parent (popup_parent());

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;

    // A FlexItem made from a FlexBox only points to it, so these lines must live until
    // performLayout has run.
    juce::FlexBox line1, line2, line3, line4;
    for (auto* line : {&line1, &line2, &line3, &line4})
        line->flexDirection = juce::FlexBox::Direction::row;

    line1.items.add (juce::FlexItem (scale_selector).withFlex (2.0f).withMargin ({0, 5, 0, 0}));
    line1.items.add (juce::FlexItem (edit_button).withFlex (1.0f));
    column.items.add (juce::FlexItem (line1).withFlex (1.0f).withMargin ({0, 0, 5, 0}));

    if (editing)
    {
        // Three selectors go on each of two lines, or all six on one. Each line has flex 1, so the
        // lines share the height and the top one shrinks when editing starts.
        const int first_line = two_rows ? interval_count / 2 : interval_count;

        for (int i = 0; i < first_line; ++i)
            line2.items.add (juce::FlexItem (*interval_selectors[i]).withFlex (1.0f).withMargin ({0, 2, 0, 0}));
        column.items.add (juce::FlexItem (line2).withFlex (1.0f));

        if (two_rows)
        {
            for (int i = first_line; i < interval_count; ++i)
                line3.items.add (juce::FlexItem (*interval_selectors[i]).withFlex (1.0f).withMargin ({0, 5, 0, 0}));
            column.items.add (juce::FlexItem (line3).withFlex (1.0f).withMargin ({2, 0, 0, 0}));
        }

        line4.items.add (juce::FlexItem (add_button).withFlex (1.0f).withMargin ({0, 5, 0, 0}));
        line4.items.add (juce::FlexItem (remove_button).withFlex (1.0f).withMargin ({0, 5, 0, 0}));
        line4.items.add (juce::FlexItem (rename_button).withFlex (2.0f));
        column.items.add (juce::FlexItem (line4).withFlex (1.0f).withMargin ({5, 0, 2, 0}));
    }

    column.performLayout (getLocalBounds().toFloat());
}
} // namespace qdk_gui
