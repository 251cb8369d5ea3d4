/*
 * Shows one page of a bank of patches as a grid of cells and turns a touch on a cell into a patch
 * load. bind_presets works out how many cells and pages the bank needs, fill_page writes the names
 * and set_current colours the chosen cell; they share cells_per_page, base_index and current_page,
 * so binding has to come before filling. A touch runs through control_selected, the patch bar's
 * check and an asynchronous update before the bar is told to load. A long press leads through a
 * dialog to rename_result, which works on the current patch.
 */
#include "gui/perform/PresetViewer.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "library/Preset.h"
#include "library/Presets.h"

namespace qdk_gui
{
namespace
{
// The viewer's layout numbers.
struct Viewer_Layout
{
    // page_button_column counts cells from 0, so 3 is the fourth cell of the first row with the
    // default four columns; resized takes the page buttons' place from that cell's bounds.
    static constexpr int bar_height = 32, toggle_width = 100, cell_margin = 1, page_button_column = 3;
    static constexpr int min_page_button_width = 32;
    static constexpr float font_height = 25.0f, phone_font_height = 15.0f;
    static constexpr int long_press_ms = 500;
    static constexpr int list_kind_without_files = 2;
};

constexpr int rename_ok = 1;
} // namespace

PresetViewer::PresetViewer (Presets_UI& owner_in, int cell_count)
    : UIComponent_Paged ("PresetViewer")
    , owner (owner_in)
{
    const bool touch = qdk_app::is_phone_or_tablet();
    const bool phone = qdk_app::layout_phone.load();

    // The cells are made once and reused: a later page gives them new text and hides those it does
    // not need. The numbered text stands until fill_page writes a name.
    for (int i = 1; i <= cell_count; ++i)
    {
        auto* cell = cells.add (std::make_unique<MyLabel> ("PVLabel", "Label " + juce::String (i), false, nullptr));
        cell->setColour (juce::Label::textColourId, juce::Colour (text_colour));
        cell->setColour (juce::Label::backgroundColourId, juce::Colour (cell_colour));
        cell->normal_colour = juce::Colour (cell_colour);
        cell->setFont (juce::Font (phone ? Viewer_Layout::phone_font_height : Viewer_Layout::font_height));
        cell->setJustificationType (juce::Justification::centred);
        if (touch)
            cell->enable_long_press (this, Viewer_Layout::long_press_ms);
        addAndMakeVisible (cell);
    }

    // Without a touch layout the toggles get no parent, so no click reaches them, though the state
    // of Switch is still set in bind_presets and read in handleAsyncUpdate.
    if (touch)
    {
        if (owner.options.show_sysex)
            addAndMakeVisible (sysex_toggle);
        addAndMakeVisible (single_toggle);
        addAndMakeVisible (switch_toggle);
        for (auto* t : {&sysex_toggle, &single_toggle, &switch_toggle})
        {
            t->setClickingTogglesState (true);
            t->addListener (this);
        }
    }
    colour_buttons();
}

PresetViewer::~PresetViewer()
{
    // Expires the weak tokens held by the callbacks of the patch bar's check and the rename
    // dialog, so an answer that comes later leaves the viewer alone. Cancelling the update then
    // drops a touch that has not been acted on.
    alive.reset();
    cancelPendingUpdate();
    for (auto* t : {&sysex_toggle, &single_toggle, &switch_toggle})
        t->removeListener (this);
}

void PresetViewer::pass_file_toggles()
{
    // The bar holds copies of these states, so this has to run again after a toggle changes, or
    // the bar would keep the old choice.
    owner.file_toggles.single = single_toggle.getToggleState();
    owner.file_toggles.sysex = sysex_toggle.getToggleState();
    owner.file_toggles.folder = folder_toggle.getToggleState();
}

void PresetViewer::set_highlight_colour (juce::Colour colour)
{
    highlight_colour = colour;
    colour_buttons();
}

void PresetViewer::colour_buttons()
{
    for (auto* t : {&sysex_toggle, &single_toggle, &folder_toggle, &switch_toggle})
        set_button_highlight_colours (highlight_colour, *t);
    for (auto* b : page_buttons)
        set_button_highlight_colours (highlight_colour, *b);
    repaint();
}

bool PresetViewer::is_cell_shown (int i) const
{
    if (i < 0 || i >= cells_per_page)
        return false;
    if (presets == nullptr)
        return true;
    // Both limits matter. With a bank of 100 patches from index 100 and 34 cells per page, page 2
    // starts at 168: cells 0 to 31 show 168 to 199, and cell 32 would already be the next bank's
    // patch 200.
    const int index = index_of_cell (i);
    return index < presets->get_count() && index < base_index + bank_size;
}

//==============================================================================
void PresetViewer::bind_presets (qdk_app::Preset_Interface::Listener* listener, qdk_midi::Presets* list, int pages)
{
    preset_listener = listener;
    // The list is borrowed: the viewer keeps a plain pointer and never deletes it, so it must stay
    // alive while it is bound.
    presets = list;

    auto* settings = get_settings();
    // Set without notification, so buttonClicked does not run and the value just read is not
    // written back. Without settings the toggle is off.
    switch_toggle.setToggleState (settings != nullptr && (bool) settings->get_setting_or (autoswitch_key, false),
                                  juce::dontSendNotification);
    pass_file_toggles();

    // A list without banks or pages has no page to show rather than a division by zero. The
    // bank's patches spread over the pages; a bank that the pages cannot hold in whole (a page
    // holds at most the cells there are, and a division can leave a rest) gets more pages, so
    // that every patch has its cell.
    const int banks = list != nullptr ? list->get_bank_count() : 0;
    bank_size = banks > 0 && pages > 0 ? list->get_count() / banks : 0;
    int page_total = juce::jmax (1, pages);
    cells_per_page = juce::jmin (usable_cells(), bank_size / page_total);
    if (cells_per_page > 0 && cells_per_page * page_total < bank_size)
    {
        // Rounds up if the cells allow it: 100 patches on 3 pages give 33 cells, which hold 99, so
        // each page gets 34. Otherwise the page count grows: 128 patches on 1 page with 64 usable
        // cells become 2 pages.
        if ((bank_size + page_total - 1) / page_total <= usable_cells())
            cells_per_page = (bank_size + page_total - 1) / page_total;
        else
            page_total = (bank_size + cells_per_page - 1) / cells_per_page;
    }

    // The page count comes first, so that colouring and layout work on the page buttons as they
    // are for the new list.
    set_page_count (page_total);
    colour_buttons();
    resized();
}

void PresetViewer::fill_page (bool refresh_current, int base)
{
    // Stored before index_of_cell is used, since that adds it: with 64 cells per page, page 1 and
    // base 128, cell 0 shows patch 64 + 128 = 192.
    base_index = base;
    if (presets == nullptr)
        return;

    const int first = index_of_cell (0);
    for (int i = 0; i < cells_per_page; ++i)
    {
        // The last page of a bank may end before its cells do: the next bank is not shown here.
        auto* patch = is_cell_shown (i) ? presets->get (first + i, false, true, true) : nullptr;
        if (patch == nullptr)
            continue;

        auto* cell = cells[i];
        cell->setText (patch->get_name (true, true), juce::dontSendNotification);
        cell->set_button_mode (this, button_mode, first + i, 0, 0, juce::Colour (cell_colour));
    }

    // A page may show fewer patches than the one before (the end of a bank or of the list).
    for (int i = 0; i < cells.size(); ++i)
        cells[i]->setVisible (is_cell_shown (i));

    if (refresh_current)
        set_current (current_index);
}

void PresetViewer::set_current (int index)
{
    // -1 means nothing has been chosen yet; the cell colours, current_index and the bar's
    // selection stay as they are.
    if (index == -1)
        return;

    for (int i = 0; i < usable_cells(); ++i)
    {
        auto* cell = cells[i];
        if (i < cells_per_page)
        {
            // Compares positions within the bank: with base 128 and 64 cells per page, patch 200
            // is position 72, so cell 8 lights on page 1. A patch of another page or bank matches
            // no cell, and the shown cells go back to the plain colour.
            const auto colour =
                cells_per_page * current_page + i == index - base_index ? highlight_colour : juce::Colour (cell_colour);
            cell->normal_colour = colour;
            cell->setColour (juce::Label::backgroundColourId, colour);
            cell->setColour (juce::Label::textColourId, MyTextButton::contrast_colour (colour));
        }
        cell->setVisible (is_cell_shown (i));
    }

    current_index = index;
    // The bar is given the position within the bank, not the index in the list.
    owner.select_item (index - base_index);
}

//==============================================================================
bool PresetViewer::control_selected (juce::Component* control, MappingMode mode, int, int)
{
    if ((int) mode != button_mode)
        return false;

    const int position = cells.indexOf (dynamic_cast<MyLabel*> (control));
    std::weak_ptr<int> weak = alive;

    owner.can_change_preset (
        [this, weak, position] (bool ok)
        {
            // The token is tested before any member is touched, because the viewer may be gone
            // when the answer comes. A refusal, or a control that is not one of the cells
            // (position -1), changes nothing.
            if (weak.expired() || !ok || position < 0)
                return;

            pending_index = index_of_cell (position);
            // Leaves the callback before anything is loaded. Several triggers before delivery
            // merge into one update, so the last touched patch wins.
            triggerAsyncUpdate();
        });
    return false;
}

void PresetViewer::handleAsyncUpdate()
{
    if (pending_index < 0)
        return;

    const int chosen = pending_index;
    // Cleared before the work starts, so the same choice is not taken twice.
    pending_index = -1;

    if (owner.store_button.getToggleState())
        owner.select_preset (chosen, false);

    set_current (chosen);
    // Set before the command is posted, because the message is delivered later and the bar's own
    // pending index has to hold the choice by then.
    owner.pending_index = chosen;
    owner.postCommandMessage (Presets_UI::command_load_pending);

    if (switch_toggle.getToggleState())
        if (auto* host = owner.get_host())
            host->set_patch_page (false);
}

//==============================================================================
void PresetViewer::long_press_clicked (juce::Component* component)
{
    long_press_rename (component);
}

bool PresetViewer::long_press_rename (juce::Component* component)
{
    // A component that is not a MyLabel casts to null, which is not in the array, so it is refused
    // as well. Which cell was pressed plays no further part.
    if (!cells.contains (dynamic_cast<MyLabel*> (component)))
        return false;

    auto dialog = build_rename_dialog();
    dialog->place_and_focus();
    // Ownership passes to the modal state, whose last argument deletes the dialog when it closes.
    // The callback runs before that deletion, so it can still read the editor through the raw
    // pointer.
    auto* raw = dialog.release();
    std::weak_ptr<int> weak = alive;
    raw->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [this, raw, weak] (int result)
                              {
                                  if (!weak.expired())
                                      rename_result (result, raw->getTextEditorContents ("Name"));
                              }),
                          true);
    return true;
}

std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> PresetViewer::build_rename_dialog()
{
    const auto tag = presets != nullptr ? presets->get_item_tag() : juce::String ("Patch");
    auto dialog = std::make_unique<qdk_app::VoxarelleDynamicAlertWindow> (
        "Rename " + tag, qdk_app::layout_phone.load() ? juce::String() : juce::String ("Please enter new name"));
    if (auto* editor = dialog->add_styled_text_editor ("Name", owner.current_name, name_length, -1, true))
        editor->setInputRestrictions (name_length);
    dialog->addButton ("Ok", rename_ok, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0);
    return dialog;
}

void PresetViewer::rename_result (int result, const juce::String& name)
{
    // Nothing is current before the first choice: there is no patch to rename.
    if (result != rename_ok || presets == nullptr || current_index < 0)
        return;

    auto* patch = presets->get (current_index, false, true, true);
    if (patch == nullptr)
        return;

    // The patch takes the name before the listener hears of it and before the bar stores it, so
    // both act on a patch already renamed.
    patch->set_name (name, true);
    if (preset_listener != nullptr)
        preset_listener->preset_name_changed (current_index, name);
    owner.do_store_preset (name, -1, false);

    // The current patch may be on another page: patch 10 seen from page 1 with 64 cells and base 0
    // gives -54, and no cell is rewritten.
    const int position = current_index - index_of_cell (0);
    if (position >= 0 && position < cells_per_page)
        cells[position]->setText (patch->get_name (true, true), juce::dontSendNotification);
}

//==============================================================================
void PresetViewer::show_page (int)
{
    // The page shown comes from current_page through index_of_cell, not from the argument, so
    // current_page must be up to date before this runs.
    fill_page (true, base_index);
}

void PresetViewer::buttonClicked (juce::Button* button)
{
    if (button == &switch_toggle)
    {
        if (auto* settings = get_settings())
            settings->set_setting (autoswitch_key, switch_toggle.getToggleState(), true);
        return;
    }

    // The bar's bank flows read the file kind from these.
    if (button == &sysex_toggle || button == &single_toggle || button == &folder_toggle)
    {
        pass_file_toggles();
        return;
    }

    UIComponent_Paged::buttonClicked (button);
}

bool PresetViewer::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == audition_drag;
}

void PresetViewer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (background));
}

void PresetViewer::resized()
{
    using L = Viewer_Layout;
    if (presets == nullptr)
        return;

    auto area = getLocalBounds();
    const auto bar = area.removeFromTop (juce::jmin (L::bar_height, area.getHeight()));

    int x = 0;
    if (owner.options.show_sysex)
    {
        sysex_toggle.setBounds (x, 0, L::toggle_width, bar.getHeight());
        x += L::toggle_width;
    }
    single_toggle.setBounds (x, 0, L::toggle_width, bar.getHeight());
    switch_toggle.setBounds (x + L::toggle_width, 0, L::toggle_width, bar.getHeight());

    // Rounds up: 34 cells in 4 columns make 9 rows. The last row then holds 2 cells, which share
    // its whole width because each has the same flex.
    const int rows = columns > 0 ? (cells_per_page + columns - 1) / columns : 0;
    juce::Rectangle<int> fourth_column;

    if (rows > 0)
    {
        juce::FlexBox grid;
        grid.flexDirection = juce::FlexBox::Direction::column;
        // Each row is allocated on its own because a flex item points at its box; growing a vector
        // of plain boxes would move them and leave those pointers dangling.
        std::vector<std::unique_ptr<juce::FlexBox>> row_boxes;

        for (int r = 0; r < rows; ++r)
        {
            auto& row = *row_boxes.emplace_back (std::make_unique<juce::FlexBox>());
            row.flexDirection = juce::FlexBox::Direction::row;
            for (int c = 0; c < columns; ++c)
                if (const int i = r * columns + c; i < cells_per_page)
                    row.items.add (juce::FlexItem (*cells[i]).withFlex (1.0f).withMargin ((float) L::cell_margin));
            grid.items.add (juce::FlexItem (row).withFlex (1.0f));
        }
        grid.performLayout (area);

        // Read after performLayout, when the cells have their new bounds. With three cells or
        // fewer the rectangle stays empty and the page buttons are not laid out.
        if (cells_per_page > L::page_button_column)
            fourth_column = cells[L::page_button_column]->getBounds();
    }

    for (int i = 0; i < cells.size(); ++i)
        cells[i]->setVisible (is_cell_shown (i));

    if (page_count > 1 && !fourth_column.isEmpty())
    {
        // Over the fourth column; more pages than fit there at a readable width take the bar from
        // the toggles' end.
        auto buttons = juce::Rectangle<int> (fourth_column.getX(), 0, fourth_column.getWidth(), bar.getHeight());
        // For example, 10 pages need 320 pixels. Over a column from 600 to 800, with the toggles
        // ending at 300, the left edge moves to 480 while the right edge stays.
        const int toggles_end = x + 2 * L::toggle_width;
        if (buttons.getWidth() < page_count * L::min_page_button_width && toggles_end < buttons.getX())
            buttons.setLeft (juce::jmax (toggles_end, buttons.getRight() - page_count * L::min_page_button_width));
        layout_page_buttons (buttons);
    }

    // Hiding these toggles does not move the others: Switch keeps the place worked out above.
    const bool files = presets->get_kind() != L::list_kind_without_files;
    sysex_toggle.setVisible (files && owner.options.show_sysex && qdk_app::is_phone_or_tablet());
    single_toggle.setVisible (files && qdk_app::is_phone_or_tablet());
}
} // namespace qdk_gui
