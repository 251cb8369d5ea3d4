/*
 * Builds a section's popup menu and runs the chosen item: copying, pasting, resetting or
 * randomising its parameters, or loading and saving them as presets. Load and Save share one modal
 * list of slots. The mode is fixed when the list opens, and the click handler reads it to decide
 * between applying a slot and writing one. A save that needs a name goes on through a modal dialog
 * before the values are stored. Menu, confirmation box and dialog all answer later through
 * callbacks, so each callback checks that the section still exists.
 */
#include "gui/panels/UIComponent_Section.h"

#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AppState.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
enum Menu_Item
{
    // Ids start at 1 because JUCE returns 0 for a menu that was dismissed without a choice.
    copy_item = 1,
    paste_item,
    load_item,
    save_item,
    init_item,
    reset_item,
    rand_dials_item,
    rand_all_item
};

// Custom buttons get ids from 100 up, clear of the fixed ids 1 to 8, so one comparison tells the
// two groups apart.
constexpr int first_custom_item = 100;
constexpr int list_gap = 6;
constexpr int list_shift = 100;
constexpr int list_columns = 1;
// Bits of the raw juce::ModifierKeys flags, tested when a row is clicked in save mode.
constexpr int shift_bit = 1, command_bit = 2;

constexpr juce::uint32 field_black = 0xff000000, field_white = 0xffffffff;
constexpr int editor_background_id = 0x1000200, editor_text_id = 0x1000201, editor_highlight_id = 0x1000202,
              editor_highlighted_text_id = 0x1000203, editor_outline_id = 0x1000204;
} // namespace

//============================================================================== menu
void UIComponent_Section::build_section_menu()
{
    section_menu.clear();

    if (options.menu)
    {
        // While ab_on is set, everything except Copy, Paste and the custom entries is still listed
        // but greyed out.
        const bool free = !ab_on;

        if (options.copy_paste)
        {
            section_menu.addItem (copy_item, "Copy");
            section_menu.addItem (paste_item, "Paste");
            section_menu.addSeparator();
        }

        if (options.presets)
        {
            section_menu.addItem (load_item, "Load", free);
            section_menu.addItem (save_item, "Save", free);
            section_menu.addSeparator();
        }

        section_menu.addItem (init_item, "Init", free);
        section_menu.addItem (reset_item, "Reset", free);

        if (!touch_layout())
        {
            section_menu.addItem (rand_dials_item, "Rand Dials", free);
            section_menu.addItem (rand_all_item, "Rand All", free);
        }
    }

    // With a vertical header the named buttons appear as menu entries too. The id carries the
    // index: the third name gets 100 + 2 = 102.
    if (vertical_header && !menu_button_names.isEmpty())
    {
        section_menu.addSeparator();
        for (int i = 0; i < menu_button_names.size(); ++i)
            section_menu.addItem (first_custom_item + i, menu_button_names[i]);
    }

    // Separators don't count, so the button is shown only when there is something to choose. Init
    // and Reset are added whenever options.menu is set, so the count is zero only without that
    // option and without custom entries.
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (section_menu); it.next();)
        if (!it.getItem().isSeparator)
            ++items;

    if (items > 0)
    {
        opt_button.setVisible (true);
        opt_button.removeListener (this); // registered once however often the menu is rebuilt
        opt_button.addListener (this);
    }
}

// Flattens the menu to one string per entry: a separator becomes "-", an enabled item "1 Copy",
// and a disabled one has its text in brackets, as in "3 (Load)".
juce::StringArray UIComponent_Section::menu_items_as_text()
{
    juce::StringArray out;

    for (juce::PopupMenu::MenuItemIterator it (section_menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            out.add ("-");
        else
            out.add (juce::String (item.itemID) + " " + (item.isEnabled ? item.text : "(" + item.text + ")"));
    }

    return out;
}

void UIComponent_Section::show_section_menu()
{
    // The menu is asynchronous and the section may be deleted while it is open. The safe pointer
    // then turns null and the choice is dropped.
    juce::Component::SafePointer<UIComponent_Section> safe (this);

    section_menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                [safe] (int id)
                                {
                                    if (safe != nullptr)
                                        safe->menu_item_chosen (id);
                                });
}

void UIComponent_Section::menu_item_chosen (int id)
{
    if (id == 0)
        return;

    // Undoes the offset from build_section_menu(): id 102 becomes custom button 2. Lower ids are
    // the fixed items.
    if (id >= first_custom_item)
        custom_button_pressed (id - first_custom_item, true);
    else
        process_menu (id);
}

// Returns true for Copy and Paste, whichever way the paste goes, and false for the other items and
// unknown ids. menu_item_chosen() ignores the result.
bool UIComponent_Section::process_menu (int item)
{
    auto* set = get_parameters();

    switch (item)
    {
        case copy_item:
            if (set != nullptr)
                set->copy (section_id, filter, nullptr);
            return true;

        case paste_item:
        {
            // The override comes first: when it returns true it has replaced the normal paste, and
            // neither the confirmation nor paste_now() runs.
            if (paste_override())
                return true;

            // Here the paste waits for an answer, so true is returned before anything has been
            // pasted. Result 0 is Cancel and leaves the parameters alone.
            if (touch_layout() && desktop_colours)
            {
                juce::Component::SafePointer<UIComponent_Section> safe (this);
                juce::AlertWindow::showAsync (paste_confirmation(),
                                              [safe] (int result)
                                              {
                                                  if (result != 0 && safe != nullptr)
                                                      safe->paste_now();
                                              });
                return true;
            }

            paste_now();
            return true;
        }

        case load_item:
            load_save_section (true);
            return false;
        case save_item:
            load_save_section (false);
            return false;
        case init_item:
            init_section();
            return false;
        case reset_item:
            reset_section();
            return false;
        case rand_dials_item:
            randomise_section (false);
            return false;
        case rand_all_item:
            randomise_section (true);
            return false;
        default:
            return false;
    }
}

juce::MessageBoxOptions UIComponent_Section::paste_confirmation()
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::QuestionIcon)
        .withTitle ("Confirm Paste")
        .withMessage ("Are you sure you want to paste the current buffer?")
        .withButton ("Ok")
        .withButton ("Cancel");
}

void UIComponent_Section::paste_now()
{
    auto* set = get_parameters();

    // The section is marked dirty only if paste() reports a nonzero result, so a paste without
    // effect leaves the state as it was.
    if (set != nullptr && set->paste (true, true, 0, section_id, filter, nullptr) != 0)
        update_dirty_state (true);
}

//============================================================================== preset list
qdk_audio_app::AppState* UIComponent_Section::get_preset_store()
{
    // Null when the settings object is missing or is not an AppState; callers must check.
    return dynamic_cast<qdk_audio_app::AppState*> (get_settings());
}

// One entry per slot, so a row's index in the list is also its slot number. Missing slots give an
// empty string rather than being skipped, which would shift the later rows. An empty array means
// there is no store or the section has no slot 0.
juce::StringArray UIComponent_Section::preset_row_names()
{
    auto* store = get_preset_store();

    if (store == nullptr || !store->has_section_slot (preset_section_id, 0))
        return {};

    juce::StringArray names;
    for (int s = 0; s < qdk_audio_app::AppState::slots_per_section; ++s)
        names.add (store->has_section_slot (preset_section_id, s)
                       ? store->section_slot_names[(size_t) preset_section_id][s]
                       : juce::String());
    return names;
}

void UIComponent_Section::configure_preset_list (bool load)
{
    preset_list_loads = load;

    // Ends an earlier modal run first, since load_save_section() enters the modal state again on
    // the same component.
    if (preset_list->isCurrentlyModal (false))
        preset_list->exitModalState (0);

    SelectionComponent::Options o;
    o.disable_empty = load; // flag 2: a free slot can be saved into, not loaded
    o.auto_width = false;   // flag 3
    o.size_reference = dynamic_cast<juce::Component*> (get_main_gui());
    preset_list->apply_options (list_columns, qdk_audio_app::AppState::slots_per_section, preset_row_names(), o);

    const bool touch = touch_layout();
    const int w = touch ? list_width_touch : list_width_desktop;
    const int h = touch ? list_height_touch : list_height_desktop;

    auto* parent = getParentComponent();
    // The section's position is relative to its parent, so the parent's own offset is added to get
    // coordinates one level further up.
    const int base_x = getX() + (parent != nullptr ? parent->getX() : 0);
    const int base_y = getY() + (parent != nullptr ? parent->getY() : 0);

    auto* window = preset_list->getParentComponent();
    // Without a parent the limits are the largest int, so neither adjustment below is triggered.
    const int window_w = window != nullptr ? window->getWidth() : std::numeric_limits<int>::max();
    const int window_h = window != nullptr ? window->getHeight() : std::numeric_limits<int>::max();

    // Opens under the menu button, or moves left if it would cross the right edge. With x = 700, w
    // = 300 and a window 900 wide, 1000 > 900 gives x = 700 - 300 + 100 = 500. The result never
    // goes below 0.
    int x = base_x + opt_button.getX();
    if (x + w > window_w)
        x = juce::jmax (0, x - w + list_shift);

    // Opens below the header, or above the section if the bottom would be crossed. With base_y =
    // 500, a header of 20, h = 300 and a window 700 high, 526 + 300 > 700 gives y = 200.
    int y = base_y + get_header_height() + list_gap;
    if (y + h > window_h)
        y = juce::jmax (0, base_y - h);

    preset_list->setBounds (x, y, w, h);
}

void UIComponent_Section::load_save_section (bool load)
{
    // A section without a preset row has nothing to list: the keys and items then do nothing.
    if (preset_row_names().isEmpty())
        return;

    // Contents, mode and bounds are set before the list becomes visible.
    configure_preset_list (load);
    preset_list->setVisible (true);
    preset_list->toFront (true);
    preset_list->listener = this;
    preset_list->quiet = false;
    preset_list->enterModalState (false);
}

void UIComponent_Section::selection_clicked (SelectionComponent* source, int index, const juce::String& text,
                                             juce::ModifierKeys mods)
{
    // Ignores other sources and clicks that arrive once the list is hidden, so one opening is
    // handled at most once.
    if (source != preset_list.get() || !preset_list->isVisible())
        return;

    if (preset_list->isCurrentlyModal (false))
        preset_list->exitModalState (0);
    preset_list->setVisible (false);

    auto* store = get_preset_store();

    // The list is already closed here, so an index of -1 or a slot the store doesn't have simply
    // ends the interaction.
    if (index == -1 || store == nullptr || !store->has_section_slot (preset_section_id, index))
        return;

    if (preset_list_loads)
    {
        load_section_preset (index);
        return;
    }

    const int flags = mods.getRawFlags();

    // A free row has no name to reuse, so it always asks for one; shift asks again for a named
    // row, with the old name filled in. Shift is tested before the other modifier and wins if both
    // are held.
    if (text.isEmpty() || (flags & shift_bit) != 0)
    {
        open_naming_dialog (index, text);
        return;
    }

    if ((flags & command_bit) != 0)
    {
        // Emptying the name marks the slot as free; its stored values are not touched here.
        store->section_slot_names[(size_t) preset_section_id].set (index, {});
        return;
    }

    // A plain click on a named row overwrites its values and keeps the name.
    store_section_preset (index, text);
}

void UIComponent_Section::load_section_preset (int slot)
{
    auto* store = get_preset_store();
    auto* set = get_parameters();

    if (store == nullptr || set == nullptr || !store->has_section_slot (preset_section_id, slot))
        return;

    // A copy, so paste() gets a pointer to local data and not into the store.
    auto values = store->section_slot_values[(size_t) preset_section_id][(size_t) slot];

    if (set->paste (true, true, 0, section_id, {}, &values) != 0)
        update_dirty_state (true);
}

void UIComponent_Section::store_section_preset (int slot, const juce::String& name)
{
    auto* store = get_preset_store();
    auto* set = get_parameters();

    if (store == nullptr || set == nullptr || !store->has_section_slot (preset_section_id, slot))
        return;

    // A slot without a name is free and is not written to the settings: the values stored now
    // would be gone at the next start, so a nameless save takes the slot's own name.
    const auto stored_name = name.isNotEmpty() ? name : default_preset_name (slot);

    // Name and values are both in the store before save_section_presets() runs, so the two are
    // saved together.
    store->section_slot_names[(size_t) preset_section_id].set (slot, stored_name);
    std::map<juce::String, int> values;
    set->copy (section_id, {}, &values);
    store->set_section_slot (preset_section_id, slot, values);
    store->save_section_presets();
}

//============================================================================== naming dialog
std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow>
UIComponent_Section::build_naming_dialog (const juce::String& proposed)
{
    auto dialog = std::make_unique<qdk_app::VoxarelleDynamicAlertWindow> ("Load/Save Section", "Please enter name");
    dialog->setMessage ("Please enter name");
    dialog->addTextEditor ("Filename", proposed, {});

    // "Filename" is the key under which the text is read back when the dialog closes, so it must
    // be the same in both places.
    if (auto* editor = dialog->getTextEditor ("Filename"))
    {
        editor->setColour (editor_background_id, juce::Colour (field_black));
        editor->setColour (editor_text_id, juce::Colour (field_white));
        editor->setColour (editor_highlight_id, juce::Colour (field_white));
        editor->setColour (editor_highlighted_text_id, juce::Colour (field_black));
        editor->setColour (editor_outline_id, juce::Colour (field_white));

        if (proposed.isNotEmpty())
        {
            editor->setText (proposed, false);
            editor->moveCaretToEnd (false);
        }

        dialog->focus_editor = editor;
    }

    // These results are what naming_dialog_closed() tests: 1 stores, 0 cancels. Return triggers
    // Ok.
    dialog->addButton ("Ok", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0);

    // Runs after addButton(), since the buttons must already be children to be found and coloured.
    for (auto* child : dialog->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            b->setColour (qdk_app::VoxarelleDynamicAlertWindow::combo_button_colour_id,
                          juce::Colour (qdk_app::VoxarelleDynamicAlertWindow::combo_button_colour));

    return dialog;
}

void UIComponent_Section::open_naming_dialog (int slot, const juce::String& proposed)
{
    if (naming_dialog != nullptr && naming_dialog->isCurrentlyModal (false))
        naming_dialog->exitModalState (0);

    naming_dialog = build_naming_dialog (proposed);
    naming_dialog->place_and_focus();

    juce::Component::SafePointer<UIComponent_Section> safe (this);
    // Kept only to compare addresses in the callback, never dereferenced, because that dialog may
    // be gone by then.
    auto* shown = naming_dialog.get();
    naming_dialog->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safe, slot, shown] (int result)
            {
                // A dialog closed by a newer one, or by the section going, stores nothing.
                if (safe == nullptr || safe->naming_dialog.get() != shown)
                    return;

                // Read before release() below empties naming_dialog. The lambda holds the dialog
                // in a shared_ptr because callAsync() takes a std::function, whose captures must
                // be copyable.
                const auto text = safe->naming_dialog->getTextEditorContents ("Filename");
                // Deleted after this call returns: the manager still holds it.
                juce::MessageManager::callAsync (
                    [dialog = std::shared_ptr<juce::Component> (safe->naming_dialog.release())] {});
                // naming_dialog is already null here, so the section no longer owns the closed
                // dialog while the preset is being stored.
                safe->naming_dialog_closed (slot, result, text);
            }),
        false);
}

// An empty text confirmed with Ok is still stored: store_section_preset() then uses the slot's
// default name.
void UIComponent_Section::naming_dialog_closed (int slot, int result, const juce::String& text)
{
    if (result != 0)
        store_section_preset (slot, text);
}
} // namespace qdk_gui
