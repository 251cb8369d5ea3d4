/*
 * Shows one bank of a patch set as a grid of labels and turns clicks, drags and button presses
 * into loads, renames, swaps and stores. set_presets() binds the set and the bar; until then the
 * handlers find no set and leave the patches alone. Labels are counted by position within the
 * bank: first_index plus a position gives the index in the set, and highlighted holds a position,
 * not an index. Edits change the patch first, then go through auto_save() to the application,
 * while the label text and the bar are brought into line.
 */
#include "gui/panels/Audition.h"

#include "app/AudioApp_Interface.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "gui/panels/PreviewFileBrowserComponent.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
constexpr int header_height = 20;
constexpr int header_margin = 10;
constexpr int selector_width = 75;
constexpr int file_list_width = 400;
constexpr int row_height = 25;
constexpr int gap = 5;
constexpr int escape_key = 27;
constexpr auto rename_field = "Patchname";
constexpr float label_font_height = 12.0f;

// An item without a component: it takes its share of the free width and so pushes its neighbours
// apart.
juce::FlexItem spacer (float grow)
{
    return juce::FlexItem().withFlex (grow);
}
} // namespace

// The number of labels is fixed here for the panel's life, and a negative count becomes none.
// Changing banks only gives the same labels new text.
Audition::Audition (int count)
    : label_count (juce::jmax (0, count))
{
    for (auto* c : std::initializer_list<juce::Component*>{&close_button, &store_button, &hint_label, &title_label,
                                                           &bank_selector})
        addAndMakeVisible (c);
    close_button.addListener (this);
    store_button.addListener (this);
    bank_selector.addListener (this);
    setWantsKeyboardFocus (true);
    for (auto* l : {&hint_label, &title_label})
        l->setColour (juce::Label::textColourId, juce::Colours::white);

    for (int i = 0; i < label_count; ++i)
    {
        auto* label = labels.add (new MyLabel ("Label", "Label " + juce::String (i + 1)));
        // isInterestedInDragSource() accepts this description alone, so a label without it could
        // not be dropped on the panel.
        label->drag_description = drag_description;
        // Every cell in one size: a name longer than its cell ends in an ellipsis.
        label->setFont (juce::Font (label_font_height));
        // A scale of 1 keeps JUCE from squeezing a long name horizontally before it cuts it off.
        label->setMinimumHorizontalScale (1.0f);
        // control_selected() answers only to label_mode. It finds the position by looking the
        // label up in labels, not from the i passed here.
        label->set_button_mode (this, label_mode, i, 0, 0, juce::Colour (label_colour));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::backgroundColourId, juce::Colour (label_colour));
        label->selected_colour = getLookAndFeel().findColour (juce::TextEditor::highlightColourId);
        addAndMakeVisible (label);
    }
}

Audition::~Audition() = default;

//==============================================================================
void Audition::set_presets (qdk_midi::Presets* set, Presets_UI* bar_in, int current_index, int first,
                            const juce::String& kind_text)
{
    presets = set;
    bar = bar_in;
    first_index = juce::jmax (0, first);
    // Integer division turns the first index into a bank: with 16 labels, index 32 gives bank 2.
    // The test keeps a panel without labels from dividing by zero.
    shown_bank = label_count > 0 ? first_index / label_count : 0;

    // The selector is refilled without notifications, because comboBoxChanged() would call
    // show_bank() and load a patch while the panel is only being bound.
    bank_selector.clear (juce::dontSendNotification);
    // Item ids start at 1 because a JUCE combo box keeps id 0 for "nothing selected"; the rest of
    // the code works with item indices, which start at 0.
    if (presets != nullptr)
        for (int b = 0; b < bank_count; ++b)
            bank_selector.addItem (presets->get_bank_letter (b), b + 1);
    bank_selector.setSelectedItemIndex (shown_bank, juce::dontSendNotification);
    bank_selector.setVisible (bank_count > 1);

    if (file_list == nullptr)
    {
        // The list is made at the first binding and not in the constructor, since it needs
        // midi_processor, which is set from outside after construction. Later bindings keep the
        // same list and only bind it again.
        file_list = std::make_unique<PreviewFileBrowserComponent> (midi_processor, this);
        addAndMakeVisible (*file_list);
        resized();
    }

    // A SysEx patch file holds one message: header, image and the closing byte.
    int expected_size = -1;
    auto* sysex = midi_processor != nullptr ? midi_processor->get_sysex_processor() : nullptr;
    const auto block = midi_processor != nullptr ? midi_processor->get_current_block() : qdk_app::Sysex_Block{};
    // The size stays -1 unless the processor, the set and its buffer are all there. A header of 8
    // bytes and an image of 256, for example, would give 8 + 256 + 1 = 265.
    if (auto* image =
            sysex != nullptr && presets != nullptr ? sysex->get_buffer (presets->get_kind(), block.sub) : nullptr)
        expected_size = image->header_length + image->length + 1;
    file_list->bind (presets, kind_text, expected_size);

    title_label.setText ("Audition " + (presets != nullptr ? presets->get_list_tag() : juce::String()),
                         juce::dontSendNotification);
    // The order matters: refresh_labels() paints every label it reaches in the plain colour, so a
    // highlight set before it would be wiped out.
    refresh_labels();
    highlight (current_index);
    // The number of columns depends on the size of the set, so a new set needs a new layout.
    resized();
}

juce::String Audition::label_text (int index) const
{
    // Without a set, or without a patch at this index, the text is empty.
    auto* patch = presets != nullptr ? presets->get (index, false, true, true) : nullptr;
    return patch != nullptr ? patch->get_number_text (-1) + ": " + patch->get_name (false, true) : juce::String();
}

void Audition::refresh_labels()
{
    if (presets == nullptr)
        return;
    for (int i = 0; i < presets->get_size() && i < label_count; ++i)
    {
        auto* label = labels[i];
        if (presets->get (first_index + i, false, true, true) != nullptr)
            label->setText (label_text (first_index + i), juce::dontSendNotification);
        label->set_button_mode (this, label_mode, i, 0, 0, juce::Colour (label_colour));
        // highlight() keeps selected_colour on a label whose flag is set, so the flag is cleared
        // for the label to follow the highlight again.
        label->mapping_selected = false;
        label->setColour (juce::Label::backgroundColourId, juce::Colour (label_colour));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->selected_colour = getLookAndFeel().findColour (juce::TextEditor::highlightColourId);
    }
}

void Audition::highlight (int index)
{
    // The index counts from the start of the set. One outside the shown bank matches no label:
    // index 20 with first_index 32 gives position -12, and no label gets the highlight colour.
    const int position = index - first_index;
    for (int i = 0; presets != nullptr && i < presets->get_size() && i < label_count; ++i)
    {
        auto* label = labels[i];
        const auto colour = label->mapping_selected ? label->selected_colour
                                                    : juce::Colour (i == position ? highlight_colour : label_colour);
        label->setColour (juce::Label::backgroundColourId, colour);
    }
    // The position is kept even when no label has it. store_edit_buffer() takes a negative one as
    // nothing to store into.
    highlighted = position;
}

//==============================================================================
bool Audition::control_selected (juce::Component* control, MappingMode mode, int, int modifiers)
{
    // False means the click was not for this panel. Once a label is recognised the answer is true,
    // even if no rename window could be built.
    if ((int) mode != label_mode || presets == nullptr)
        return false;
    // A control that is no MyLabel casts to null, which is not in the list, so it ends at -1 like
    // a label from elsewhere.
    const int position = labels.indexOf (dynamic_cast<MyLabel*> (control));
    if (position < 0)
        return false;
    const int index = first_index + position;

    if (juce::ModifierKeys (modifiers).isShiftDown())
    {
        // A shift-click renames instead of loading. Assigning here also destroys a rename window
        // left from an earlier click.
        rename_window = build_rename_window (index);
        if (rename_window == nullptr)
            return true;
        auto* window = rename_window.get();
        // The closing false tells JUCE not to delete the window when it is dismissed, because
        // rename_window owns it.
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [safe = juce::Component::SafePointer<Audition> (this), window, index] (int result)
                                     {
                                         // The panel may be gone or the window replaced when the
                                         // answer comes, so the raw pointer is compared with the
                                         // owned one before it is used.
                                         if (safe == nullptr || safe->rename_window.get() != window)
                                             return;
                                         const auto name = window->getTextEditorContents (rename_field);
                                         safe->rename_answered (result, index, name);
                                     }),
                                 false);
        return true;
    }

    highlight (index);
    if (bar != nullptr)
    {
        bar->load_preset (index, true, false, false);
        bar->select_item (index);
    }
    return true;
}

std::unique_ptr<juce::AlertWindow> Audition::build_rename_window (int index) const
{
    auto* patch = presets != nullptr ? presets->get (index, false, true, true) : nullptr;
    if (patch == nullptr)
        return nullptr;
    auto window = std::make_unique<qdk_app::VoxarelleDynamicAlertWindow> ("Rename " + presets->get_item_tag(),
                                                                          "Please enter new name");
    // The callback in control_selected() reads the answer back under this same field name.
    window->add_styled_text_editor (rename_field, patch->get_name (false, true), -1, -1, true);
    // The button values arrive as the result in rename_answered(), where only 1 confirms.
    window->addButton ("Ok", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->place_and_focus();
    return window;
}

// Runs inside the window's own modal callback, so the window is deleted by a later message;
// deleting it here would destroy it while its code is still on the stack.
void Audition::rename_answered (int result, int index, const juce::String& name)
{
    // The window is gone either way; only a confirmed, non-empty name changes the patch.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<Audition> (this)]
        {
            if (safe != nullptr)
                safe->rename_window.reset();
        });
    // The patch is looked up again by index instead of being held while the window was open, so a
    // patch that is no longer there is simply skipped.
    auto* patch = presets != nullptr ? presets->get (index, false, true, true) : nullptr;
    if (result != 1 || patch == nullptr || name.trim().isEmpty())
        return;
    patch->set_name (name.trim(), true);
    auto_save (index);
    // Only a patch of the shown bank has a label to update; the bar is told in either case.
    if (const int position = index - first_index; juce::isPositiveAndBelow (position, label_count))
        labels[position]->setText (label_text (index), juce::dontSendNotification);
    if (bar != nullptr)
        bar->set_item_name (patch->get_name (false, true), index);
}

//==============================================================================
bool Audition::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == drag_description;
}

void Audition::itemDropped (const SourceDetails& details)
{
    auto* source = dynamic_cast<MyLabel*> (details.sourceComponent.get());
    if (source == nullptr)
        return;
    // A label of another panel gives -1 here, which swap_positions() refuses.
    const int from = labels.indexOf (source);
    int to = -1;
    // The drop point and the label bounds are both in this panel's coordinates. A drop into a gap
    // between labels leaves the target at -1; hidden labels are passed over, as resized() gives
    // them no place.
    for (int i = 0; i < labels.size() && to < 0; ++i)
        if (labels[i]->isVisible() && labels[i]->getBounds().contains (details.localPosition))
            to = i;
    swap_positions (from, to);
}

bool Audition::swap_positions (int from, int to)
{
    if (presets == nullptr || from < 0 || to < 0 || from == to || from >= label_count || to >= label_count)
        return false;
    // Both patches are fetched before anything changes, so a missing one leaves the other
    // untouched.
    auto* a = presets->get (first_index + from, false, true, true);
    auto* b = presets->get (first_index + to, false, true, true);
    if (a == nullptr || b == nullptr)
        return false;

    a->swap_with (*b);
    // Both places changed: keep them, as a store would.
    auto_save (first_index + from);
    auto_save (first_index + to);

    // The labels stay where they are and only their text is exchanged.
    labels[from]->setText (label_text (first_index + from), juce::dontSendNotification);
    labels[to]->setText (label_text (first_index + to), juce::dontSendNotification);
    if (bar != nullptr)
        bar->select_item (first_index + to);
    // Highlight and bar both follow the dragged patch to its new place.
    highlight (first_index + to);
    return true;
}

void Audition::auto_save (int index)
{
    // The application is reached through the bar, so without a bar nothing is saved, and the
    // caller is not told.
    auto* application = bar != nullptr ? bar->get_app() : nullptr;
    if (application != nullptr)
        application->auto_save (index, false, true, false);
}

//==============================================================================
void Audition::buttonClicked (juce::Button* button)
{
    if (button == &close_button)
        exitModalState (0);
    else if (button == &store_button)
        store_edit_buffer();
}

void Audition::store_edit_buffer()
{
    if (presets == nullptr || highlighted < 0)
        return;
    const int index = first_index + highlighted;
    auto* edit = presets->get_temp_preset (0);
    auto* patch = presets->get (index, false, true, true);
    if (edit == nullptr || patch == nullptr)
        return;

    // The edit buffer holds what was last loaded into it; the panels hold the edits since.
    if (bar != nullptr)
    {
        // The panels' values and the bar's name must reach the edit buffer before it is copied
        // below, or the patch would get the state from before the edits. Without a bar the buffer
        // is copied as it stands.
        edit->store_from_parameters (bar->part_index, false, true);
        edit->set_name (bar->current_name, false);
    }
    patch->copy_from (*edit, true);
    // Writes the copied values into the patch's SysEx image, ahead of the reload and the save.
    patch->write_to_sysex_buffer (false, false);
    if (juce::isPositiveAndBelow (highlighted, label_count))
        labels[highlighted]->setText (patch->get_name (true, true), juce::dontSendNotification);
    if (bar != nullptr)
        bar->load_preset (index, true, false, true);
    auto_save (index);
}

void Audition::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &bank_selector)
        show_bank (bank_selector.getSelectedItemIndex());
}

void Audition::show_bank (int bank)
{
    // The combo box reports -1 when no item is selected.
    if (bank < 0)
        return;
    shown_bank = bank;
    highlighted = 0;
    // Bank 2 of a panel with 16 labels starts at index 32. refresh_labels() and highlight() both
    // count from this value, so it is set before them.
    first_index = shown_bank * label_count;
    refresh_labels();
    highlight (first_index);
    if (bar != nullptr)
        bar->load_preset (first_index, true, false, false);
}

bool Audition::keyPressed (const juce::KeyPress& key)
{
    // Returning false for other keys lets JUCE offer them to the parent component.
    if (key.getKeyCode() != escape_key)
        return false;
    exitModalState (0);
    return true;
}

void Audition::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background_colour));
}

//==============================================================================
int Audition::column_count (int count, int set_size)
{
    // Rounds up for the labels and down for the set: 40 labels need (40 + 15) / 16 = 3 columns,
    // but a set of 32 fills only 2, so the result is 2. The outer jmax keeps one column even when
    // either number is 0.
    const int needed = (count + labels_per_column - 1) / labels_per_column;
    return juce::jmax (1, juce::jmin (needed, set_size / labels_per_column));
}

void Audition::resized()
{
    // Each strip is cut off what is left of the area, so the order of the cuts decides the layout:
    // header across the full width, file list at the left, hint at the bottom right, grid in the
    // rest.
    auto area = getLocalBounds();

    juce::FlexBox header;
    header.items.add (juce::FlexItem (title_label).withFlex (1));
    header.items.add (juce::FlexItem (bank_selector).withWidth ((float) selector_width));
    // The strip is 20 + 2 * 10 = 40 high, and taking the margin off each side leaves a row of 20.
    header.performLayout (area.removeFromTop (header_height + 2 * header_margin).reduced (header_margin));

    // Left: the file list over the button row.
    auto left = area.removeFromLeft (file_list_width);
    juce::FlexBox buttons;
    // The shares 2, 2, 1 and 1 split 390 pixels (400 less a gap on each side) into units of 65:
    // Close gets 130 and the store button 65.
    buttons.items.add (spacer (2));
    buttons.items.add (juce::FlexItem (close_button).withFlex (2));
    buttons.items.add (spacer (1));
    buttons.items.add (juce::FlexItem (store_button).withFlex (1));
    buttons.performLayout (left.removeFromBottom (row_height + 2 * gap).reduced (gap));
    if (file_list != nullptr)
        file_list->setBounds (left.reduced (gap, 0));

    // Right: the labels in columns of 16 over the hint.
    hint_label.setBounds (area.removeFromBottom (row_height + 2 * gap).reduced (gap));
    const int columns = column_count (label_count, presets != nullptr ? presets->get_size() : label_count);
    juce::FlexBox grid;
    // A flex item only points to its nested box, so the column boxes must stay at fixed addresses
    // until performLayout() has run. Holding them by pointer keeps them in place when the vector
    // grows.
    std::vector<std::unique_ptr<juce::FlexBox>> column_boxes;
    for (int c = 0; c < columns; ++c)
    {
        auto column = std::make_unique<juce::FlexBox>();
        column->flexDirection = juce::FlexBox::Direction::column;
        // Labels run down each column first: with 16 per column, label 17 stands in column 1, row
        // 1.
        for (int r = 0; r < labels_per_column; ++r)
            if (const int i = c * labels_per_column + r; i < label_count)
                column->items.add (juce::FlexItem (*labels[i])
                                       .withFlex (1)
                                       .withMargin ({0, 0, r + 1 < labels_per_column ? (float) gap : 0.0f, 0}));
        // Margins are given as top, right, bottom, left, so the gap lies right of each column
        // except the last.
        grid.items.add (
            juce::FlexItem (*column).withFlex (1).withMargin ({0, c + 1 < columns ? (float) gap : 0.0f, 0, 0}));
        column_boxes.push_back (std::move (column));
    }
    grid.performLayout (area.reduced (gap, gap));
    // Labels beyond the laid-out columns got no bounds and are hidden.
    for (int i = 0; i < label_count; ++i)
        labels[i]->setVisible (i < columns * labels_per_column);

    // Lines the selector up with the first label, whose x is known only after the grid layout; the
    // y from the header row is kept.
    if (!labels.isEmpty())
        bank_selector.setTopLeftPosition (labels[0]->getX(), bank_selector.getY());
}
} // namespace qdk_gui
