/*
 * Moves patches between the preset list, the edit parameters and the instrument. Loading fills the
 * parameters, can send the patch to the instrument, and brings names, markers and edit state into
 * line. Storing goes the other way, and do_store_preset is where all its routes meet: the store
 * menu, the name dialog and select_preset. A stored patch can then be uploaded to its slot on a
 * worker thread. The menu and the dialog answer asynchronously, so their callbacks check the alive
 * token before they touch the bar.
 */
#include "gui/panels/Presets_UI.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
/** The name dialog's look. */
struct Store_Dialog_Sizes
{
    // Colours as alpha, red, green, blue: a leading ff is fully opaque.
    juce::uint32 background = 0xff000000, text = 0xffffffff, highlight = 0xffffffff, highlighted_text = 0xff000000,
                 outline = 0xffffffff, button = 0xff505050;
};
constexpr Store_Dialog_Sizes store_dialog;

constexpr int marker_mode_current = 3;

/** Uploads one stored patch's image to its instrument slot, off the message thread. */
class Slot_Upload_Job : public juce::ThreadPoolJob
{
public:
    // The image is taken by value and moved in, so the job owns its bytes and later edits to the
    // patch cannot change a transfer under way. The processor is held by reference and must
    // outlive the job.
    Slot_Upload_Job (qdk_midi::MIDIProcessor& p, int s, std::vector<juce::uint8> i)
        : juce::ThreadPoolJob ("Store upload")
        , processor (p)
        , slot (s)
        , image (std::move (i))
    {
    }

    JobStatus runJob() override
    {
        // May block until the instrument has answered, which is why it runs in a pool job.
        processor.send_patch_to_slot (slot, image, false, false);
        return jobHasFinished;
    }

private:
    qdk_midi::MIDIProcessor& processor;
    int slot;
    std::vector<juce::uint8> image;
};
} // namespace

//==============================================================================
void Presets_UI::load_preset (int index, bool send, bool load_flag, bool show)
{
    if (presets == nullptr)
        return;
    // An index of -1 means "load the current patch again". If nothing is current either, the range
    // check below stops it, as -1 is below zero.
    if (index == -1)
        index = current_index;
    else
        current_index = index;
    if (index < 0 || index >= presets->get_count())
        return;

    // Set for as long as the patch is being applied; each way out from here on must clear it,
    // including the early return for a missing preset.
    loading = true;
    auto* h = get_host();
    auto* params = edit_parameters();
    auto* processor = get_midi_processor();
    if (h != nullptr)
        h->leave_ab_compare();

    auto* preset = presets->get (index, true, true, true);
    if (preset == nullptr)
    {
        loading = false;
        return;
    }

    // A preset that covers all parts loads through the selected part. Any other preset loads into
    // this bar's own part and also brings its name, macros, markers and extras. do_store_preset
    // makes the same choice of part on the way back.
    if (preset->all_parts)
    {
        qdk_midi::Preset::Load_Request request;
        request.part = selected_part;
        request.force = load_flag;
        request.reset_preset_val = true;
        preset->load_gui (request);
        if (send && processor != nullptr)
            processor->send_program_patch (*preset, selected_part);
        if (h != nullptr)
            h->refresh_after_patch_load();
    }
    else
    {
        // Indexes count from 0 and the label from 1, so index 0 shows as "1".
        patch_number_label.setText (juce::String (index + 1), juce::dontSendNotification);
        qdk_midi::Preset::Load_Request request;
        request.part = part_index;
        request.listener = preset_listener;
        request.force = load_flag;
        request.reset_preset_val = true;
        preset->load_gui (request);

        preset->apply_vmacros();
        if (h != nullptr)
            h->refresh_macro_names();
        // Kept as the default for the next store: the menu's plain "Store" and the name dialog
        // both fall back on it.
        current_name = preset->get_name (false, true);

        // The patch's own image goes to the instrument's scratch slot, on the upload thread.
        if (send && !options.tuning_list && processor != nullptr)
            processor->send_program_patch (*preset, part_index);
        // Only this marker mode makes the markers depend on the patch just loaded, so other modes
        // skip the update.
        if (processor != nullptr && params != nullptr && processor->get_marker_mode() == marker_mode_current)
            params->update_control_markers();
        if (!options.tuning_list && h != nullptr)
            h->apply_extras (*preset);
    }

    if (!options.tuning_list && params != nullptr)
    {
        params->refresh_controls (false);
        params->update_host_all (false, -1);
    }

    // By now current_index holds the loaded index, so -1 finds it. The lists are moved silently,
    // which keeps comboBoxChanged from loading the patch a second time.
    if (show)
        show_index (-1);

    // The upload pickers follow the name list.
    if (name_combo.getSelectedId() != 0)
    {
        // Silent as well: the pickers only follow the list, and following must not count as a
        // choice by the user.
        upload_patch_combo.setSelectedId (name_combo.getSelectedId(), juce::dontSendNotification);
        upload_patch_combo.apply_stored_colour();
    }
    if (bank_combo.getSelectedId() != 0)
        upload_bank_combo.setSelectedId (bank_combo.getSelectedId(), juce::dontSendNotification);

    loading = false;
    if (params != nullptr)
    {
        // A new patch starts with nothing to undo.
        params->undo_snapshots.clear();
        // Called here with true once the new patch is in place; can_change_preset later asks the
        // same function, with false, whether there are edits to lose.
        if (!options.tuning_list)
            params->update_dirty_state (true, nullptr);
    }
    if (h != nullptr)
    {
        h->disable_random_undo();
        h->update_edited_state (false);
    }
}

// Stores the edited patch at another index under the name it has now. The index given then becomes
// the current one.
void Presets_UI::select_preset (int index, bool to_user)
{
    if (presets == nullptr)
        return;
    auto* current = presets->get (current_index, false, true, true);
    // Read before the store, while current_index still points at the patch being copied;
    // current_name stands in if that patch is missing.
    const auto name = current != nullptr ? current->get_name (false, true) : current_name;
    do_store_preset (name, index, to_user);
    current_index = index;
    update_names (numbered);
    // The choice of a target is finished, so the button drops out silently.
    store_to_button.setToggleState (false, juce::dontSendNotification);
}

// Writes the edit parameters into one patch of the bar's list or, with to_user, of the user list.
// An index of -1 means the current patch. It returns without storing when there is no such patch
// or no user list. The bar's own list gets more follow-up work than the user list: the edit
// buffer's name, the list text, the automatic save and the upload.
void Presets_UI::do_store_preset (const juce::String& name, int index, bool to_user)
{
    if (index == -1)
        index = current_index;
    if (index == -1)
        return;

    auto* h = get_host();
    auto* target = to_user ? (h != nullptr ? h->get_user_presets() : nullptr) : presets;
    auto* p = target != nullptr ? target->get (index, false, true, true) : nullptr;
    if (p == nullptr)
        return;

    const int part = p->all_parts ? selected_part : part_index;
    // The parameters go in first and the name is set after them, so the name given by the caller
    // is the one that stands.
    p->store_from_parameters (part, false, true);
    p->set_name (name, false);
    // A copy put aside in the user list takes its own name; the patch being edited keeps its name
    // and its place in the bar's list.
    if (!to_user)
    {
        // The edit buffer carries the name just given, as after loading the patch: whatever is
        // made from the edit buffer later (a favourite, a file) is named as the patch is.
        p->name_to_parameters (part);
        current_name = name;
    }
    if (!p->all_parts)
    {
        if (auto* window = get_main_gui())
            window->store_patch_extras (*p);
        if (h != nullptr)
            h->refresh_macro_names();
    }

    if (to_user)
    {
        // The user list is saved through the host, while the bar's own list goes through the
        // application's automatic save below.
        if (h != nullptr)
            h->store_user_bank();
    }
    else
    {
        // Rewrites the entry selected in the list and then rebuilds the whole list through
        // update_names, which assigns current_name on its way.
        set_item_name (current_name, index);
        // The list's rebuild reads the current patch's name back; the name just stored stays the bar's.
        current_name = name;
        if (auto* application = get_app())
            application->auto_save (index, options.save_whole_list, true, false);
    }

    if (h != nullptr && flag ("has_patch_browse"))
        h->refresh_browser();

    // A user copy ends here: its index is a position in the user list, so it must not be taken for
    // an instrument slot or as a reason to clear the store marks.
    if (to_user)
        return;

    auto* s = settings_state();
    // Off unless the setting has been stored as on; a tuning list is not uploaded this way.
    if (!options.tuning_list && s != nullptr && (bool) s->get_setting_or ("auto_upload", false))
        upload_stored_patch (*p, index);
    // Posted, not called, so the buttons lose their mark after this function has returned.
    if (options.tuning_list && store_marked)
        postCommandMessage (command_not_modified);
}

void Presets_UI::upload_stored_patch (qdk_midi::Preset& patch, int index)
{
    auto* processor = get_midi_processor();
    if (processor == nullptr)
        return;

    // The stored patch itself goes to its slot; the transfer waits for the instrument, so it runs
    // on the bar's worker and the window stays responsive.
    patch.write_to_sysex_buffer (false, false);
    // Counted when queued, not when finished; wait_for_uploads is the way to learn that the pool
    // is empty.
    ++uploads_started;
    // The image is copied into the job here, on the calling thread, so the worker does not read
    // the patch. The true hands the job to the pool, which deletes it when it is done.
    upload_pool.addJob (new Slot_Upload_Job (*processor, index, patch.image.data), true);
}

// Blocks the caller until the pool has no queued or running jobs, looking every 2 ms. Running out
// of time returns false but cancels nothing. With a timeout of 50 from a counter of 1000, it gives
// up at the first look past 1050.
bool Presets_UI::wait_for_uploads (int timeout_ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    while (upload_pool.getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

//==============================================================================
std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> Presets_UI::build_store_dialog (int index, bool to_user)
{
    auto* h = get_host();
    // Without a host the limit is -1, and the input restriction further down is then left out.
    const int limit = h != nullptr ? h->get_name_limit() : -1;
    // A name already typed in the window wins over the patch's current name as the suggestion.
    auto typed = h != nullptr ? h->get_patch_name_text() : juce::String();
    const auto initial = typed.isNotEmpty() ? typed : current_name;

    // The number in the title must come from the list that will be written, so a user store looks
    // it up there. An index of -1 leaves the title without a number.
    auto* set = to_user && h != nullptr && h->get_user_presets() != nullptr ? h->get_user_presets() : presets;
    juce::String title = "Store " + (presets != nullptr ? presets->get_item_tag() : juce::String());
    if (index != -1 && set != nullptr)
        if (auto* p = set->get (index, false, false, false))
            title << " " << p->get_number_text (index);

    auto dialog = std::make_unique<qdk_app::VoxarelleDynamicAlertWindow> (title, "Please enter name");
    auto* editor = dialog->add_styled_text_editor ("Patchname", initial, limit, -1, true);
    if (editor != nullptr)
    {
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (store_dialog.background));
        editor->setColour (juce::TextEditor::textColourId, juce::Colour (store_dialog.text));
        editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (store_dialog.highlight));
        editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (store_dialog.highlighted_text));
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (store_dialog.outline));
        if (limit > 0)
            editor->setInputRestrictions (limit);
        editor->setCaretPosition (editor->getTotalNumChars());
    }
    // These values are the contract with store_dialog_done, which stores on 1 and on nothing else.
    dialog->addButton ("Ok", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The buttons are reached as children of the dialog, so this has to run after both have been
    // added.
    for (auto* child : dialog->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            b->setColour (juce::TextButton::buttonColourId, juce::Colour (store_dialog.button));
    return dialog;
}

void Presets_UI::store_dialog_done (int result, const juce::String& name, int index, bool to_user)
{
    if (result != 1)
        return;
    // Has to come first: it sets current_name, which the listener is told about right after.
    do_store_preset (name, index, to_user);
    if (preset_listener != nullptr && !to_user)
        preset_listener->preset_name_changed (current_index, current_name);
    // With -1 the store went to the current patch, so the lists already stand in the right place.
    if (show_banks && !to_user && index != -1)
        show_index (index);
    // The store happens only now, long after the menu closed: the edit buffer counts as stored,
    // and the window's marks follow it here.
    if (auto* h = get_host())
        h->update_edited_state (false);
}

// Opens the name dialog and returns at once; the store itself happens in the callback, if the user
// confirms.
void Presets_UI::store_preset (int index, bool to_user)
{
    auto dialog = build_store_dialog (index, to_user);
    dialog->place_and_focus();
    // Ownership passes to JUCE: the last argument of enterModalState has the dialog deleted when
    // it closes, so raw must not be deleted or kept as an owner here.
    auto* raw = dialog.release();
    open_store_dialog = raw;
    raw->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [this, raw, index, to_user, weak = std::weak_ptr<int> (alive)] (int result)
                              {
                                  // The bar can be gone before the dialog is answered. This test
                                  // must come before any member is used, since this would then
                                  // dangle.
                                  if (weak.expired())
                                      return;
                                  // JUCE runs the callback before it deletes the dialog, so the
                                  // text can still be read through raw.
                                  store_dialog_done (result, raw->getTextEditorContents ("Patchname"), index, to_user);
                              }),
                          true);
}

//==============================================================================
juce::PopupMenu Presets_UI::build_store_menu()
{
    juce::PopupMenu menu;
    if (presets == nullptr)
        return menu;

    const auto current_label = presets->get_label (current_index, {});
    menu.addItem (store_item_current, "Store: " + current_label);
    auto* h = get_host();
    const auto typed = h != nullptr ? h->get_patch_name_text() : juce::String();
    if (typed.isNotEmpty())
    {
        const auto typed_label = presets->get_label (current_index, typed);
        // The typed name gets an entry of its own only if it would read differently; otherwise the
        // menu would show the same line twice.
        if (typed_label != current_label)
            menu.addItem (store_item_typed, "Store: " + typed_label);
    }
    menu.addSeparator();
    menu.addItem (store_item_rename, "Rename");
    menu.addSeparator();
    presets->add_bank_menus (menu, store_item_bank_base);

    if (auto* user = h != nullptr ? h->get_user_presets() : nullptr)
    {
        juce::PopupMenu sub;
        int count = user->get_count();
        // Only the first bank's share is listed. A user list of size 128 in two banks gives 64
        // entries, numbered from 0, and the loop's second bound stops earlier if fewer patches
        // exist.
        if (user->get_bank_count() > 1)
            count = user->get_size() / user->get_bank_count();
        // The entry's id carries the patch index, which store_menu_result gets back by subtracting
        // the same base.
        for (int i = 0; i < count && i < user->get_count(); ++i)
            if (auto* p = user->get (i, false, false, false))
                sub.addItem (store_item_user_base + i, p->get_number_text (-1) + ": " + p->get_name (false, true));
        menu.addSubMenu ("User", sub);
    }
    return menu;
}

// Turns a menu id back into an action. The user range is tested before the bank range with plain
// >= tests, so the bank ids must all stay below store_item_user_base. An id of
// store_item_user_base + 5 opens the dialog for user patch 5.
void Presets_UI::store_menu_result (int result)
{
    // JUCE reports 0 when the menu is dismissed without a choice.
    if (result <= 0)
        return;
    auto* h = get_host();

    if (result == store_item_current)
        do_store_preset (current_name, -1, false);
    else if (result == store_item_typed)
        do_store_preset (h != nullptr ? h->get_patch_name_text() : current_name, -1, false);
    else if (result == store_item_rename)
        store_preset (-1, false);
    else if (result >= store_item_user_base)
        store_preset (result - store_item_user_base, true);
    else if (result >= store_item_bank_base)
        store_preset (result - store_item_bank_base, false);

    if (result <= store_item_rename && h != nullptr)
        h->update_edited_state (false);
}

void Presets_UI::store_popup_menu()
{
    // Returns while the menu is still open, so the callback checks that the bar still exists
    // before it acts on the result.
    build_store_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&store_button),
                                      [this, weak = std::weak_ptr<int> (alive)] (int result)
                                      {
                                          if (!weak.expired())
                                              store_menu_result (result);
                                      });
}

bool Presets_UI::long_press_clicked_at (juce::Component* pressed)
{
    // A long press opens the name dialog for the current patch, the same route as the menu's
    // "Rename".
    if (pressed == &store_button)
        store_preset (-1, false);
    else if (transfer_button_clicked (dynamic_cast<juce::Button*> (pressed), true))
        return true;
    else if (on_unhandled_button && pressed != &send_button)
        if (auto* b = dynamic_cast<juce::Button*> (pressed))
            on_unhandled_button (b, juce::ModifierKeys());
    return true;
}

void Presets_UI::set_expanded (bool on)
{
    // Changed before update_controls runs, so that the refresh already sees the new state. On
    // small layouts, closing also releases the patches button, and its listeners run before this
    // returns.
    expanded = on;
    update_controls (-1);
    if (is_small() && !on)
        patches_button.setToggleState (false, juce::sendNotificationSync);
}
} // namespace qdk_gui
