/*
 * Takes an upload from a menu or button through its checks and questions to the transfer.
 * upload_patch() works out the destination and shows the notice, upload_confirmed() asks for the
 * final word, and upload_single() or upload_multiple() builds the request and hands it to
 * start_transfer(). In the arguments, -1 leaves a choice open: an index or destination bank then
 * comes from the pickers, while a bank of -1 with an empty list means the edit buffer. Slots are
 * numbered through the whole set, bank times per_bank plus the place in the bank.
 */
#include "gui/panels/Presets_UI.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "gui/panels/BulkPresetTask.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

#include <algorithm>

// Uploading patches: the edit buffer into one slot, or library patches into their slots, behind
// the writable-bank check, the one-time notice and a confirmation; every upload runs as a task.

namespace qdk_gui
{
namespace
{
using Cmd = qdk_midi::Bulk_Transfer_Job::Cmd;

// Set once the user declines to see the notice again; upload_patch() reads it before showing the
// notice.
constexpr auto upload_shown_key = "zorva_upload_shown";

// The answers are 1 for "Upload", 2 for "Upload & Burn" and 0 for "Cancel". Without the burn
// button 2 cannot occur, so callers can test for result == 2 in both layouts.
juce::MessageBoxOptions upload_question (const juce::String& title, const juce::String& message, bool offer_burn)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton ("Upload");
    if (offer_burn)
        options = options.withButton ("Upload & Burn");
    return options.withButton ("Cancel");
}
/** A task's end that tells a failure; a success needs no word, the library being unchanged. */
Presets_UI::Transfer_Done upload_report (Presets_UI* bar, const juce::String& title, const juce::String& message)
{
    // The title and message are copied into the callback, and the panel is held by a SafePointer,
    // since the task may end after the panel has been closed.
    return [safe = juce::Component::SafePointer<Presets_UI> (bar), title, message] (bool success, int)
    {
        if (success || safe == nullptr)
            return;
        const auto box = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (title)
                             .withMessage (message)
                             .withButton ("OK");
        if (safe->transfer_tell)
            safe->transfer_tell (box);
        else
            juce::AlertWindow::showAsync (box, nullptr);
    };
}
} // namespace

// all takes the whole set, indices a list of library patches, and bank a bank that goes onto
// itself or onto dest_bank. With none of these the edit buffer goes into slot index of dest_bank.
void Presets_UI::upload_patch (bool all, int index, int bank, int dest_bank, std::vector<int> indices)
{
    if (presets == nullptr)
        return;

    const auto list_tag = presets->get_list_tag();
    // For the edit buffer neither text nor confirm is shown later: upload_confirmed() names the
    // slot itself.
    const auto text = all               ? "All " + list_tag
                      : indices.empty() ? "Bank " + presets->get_bank_letter (bank)
                                        : juce::String ((int) indices.size()) + " " + list_tag;
    const auto confirm = all ? text.toLowerCase() : text;
    // No index given means the slot in the picker, or slot 0 when nothing is selected there.
    if (index == -1)
        index = juce::jmax (0, upload_patch_combo.getSelectedItemIndex());

    // A writable_banks of -1 means no limit. Uploading everything is not checked here, and
    // per_bank must be above 0 because it is divided by below.
    if (show_banks && !all && writable_banks != -1 && per_bank > 0)
    {
        // The bank written to: the one asked for, else the bank uploaded (onto itself), else for
        // the edit buffer the bank picked; a list reaches the banks of its patches.
        int destination = dest_bank;
        // Writable banks run from 0 upwards, so testing the bank of the highest index covers the
        // whole list: with 128 per bank, indices 5 and 130 give 130 / 128 = 1.
        if (destination == -1 && !indices.empty())
            destination = *std::max_element (indices.begin(), indices.end()) / per_bank;
        else if (destination == -1 && bank != -1)
            destination = bank;
        else if (destination == -1)
            destination = juce::jmax (0, upload_bank_combo.getSelectedItemIndex());

        // With two writable banks, bank 1 passes and bank 2 is refused; the message then names the
        // letters of banks 0 and 1.
        if (destination >= writable_banks)
        {
            tell_transfer (juce::MessageBoxOptions()
                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                               .withTitle ("Upload")
                               .withMessage ("Only banks " + presets->get_bank_letter (0) + " to " +
                                             presets->get_bank_letter (writable_banks - 1) + " are writable on " +
                                             transfer_device_name())
                               .withButton ("OK"));
            return;
        }
    }

    // Shared by both ways on, with or without the notice. Everything is captured by value, because
    // after the notice it runs when this method has long returned.
    auto go_on = [this, all, index, bank, dest_bank, indices, text, confirm, weak = std::weak_ptr<int> (alive)]
    {
        if (!weak.expired())
            upload_confirmed (all, index, bank, dest_bank, indices, text, confirm);
    };

    auto* s = settings_state();
    // Without settings the notice appears at every upload, as there is nowhere to keep the choice.
    if (s != nullptr && (bool) s->get_setting_or (upload_shown_key, false))
    {
        go_on();
        return;
    }

    // The notice has no cancel: the flow goes on after either button (Escape answers as the second).
    ask_transfer (juce::MessageBoxOptions()
                      .withIconType (juce::MessageBoxIconType::NoIcon)
                      .withTitle ("Patch Upload")
                      .withMessage ("Due to the internal Zorvasynth architecture it takes almost the same time to "
                                    "upload and write a single patch as it does to upload a bank and write a bank "
                                    "of patches.\n\nFor a more streamlined workflow you may wish to organise your "
                                    "banks and upload them rather than uploading individual patches.")
                      .withButton ("Ok")
                      .withButton ("Don't show this again"),
                  [this, go_on, weak = std::weak_ptr<int> (alive)] (int result)
                  {
                      if (weak.expired())
                          return;
                      // "Don't show this again" is the last button and answers 0, so closing the
                      // notice with Escape stores the choice as well.
                      if (result == 0)
                          if (auto* state = settings_state())
                              state->set_setting (upload_shown_key, true, true);
                      go_on();
                  });
}

// Asks the last question, worded for one slot, for a bank onto another, or for everything else,
// and passes on whether to burn. Nothing is sent before the answer.
void Presets_UI::upload_confirmed (bool all, int index, int bank, int dest_bank, std::vector<int> indices,
                                   const juce::String& text, const juce::String& confirm)
{
    if (presets == nullptr)
        return;
    const auto device = transfer_device_name();
    const bool burn_offered = options.offer_burn;
    auto weak = std::weak_ptr<int> (alive);

    if (!all && bank == -1 && indices.empty())
    {
        // The bank is chosen by the same rule as in upload_single(), so the question names the
        // slot that will be written. Without banks it is -1.
        const int b =
            show_banks ? (dest_bank != -1 ? dest_bank : juce::jmax (0, upload_bank_combo.getSelectedItemIndex())) : -1;
        // The offset is for display only: with first_patch_number 1, index 4 is shown as 5, while
        // upload_single() still gets 4.
        const int n = show_banks ? index : index + options.first_patch_number;
        const auto label = presets->get_slot_label (b, n, show_banks);

        ask_transfer (upload_question ("Upload " + presets->get_item_tag(),
                                       "Continuing will upload and overwrite " + label + " on " + device +
                                           " with the current contents of the edit buffer. Do you wish to proceed?",
                                       burn_offered),
                      [this, index, dest_bank, weak] (int result)
                      {
                          if (result != 0 && !weak.expired())
                              upload_single (index, dest_bank, result == 2);
                      });
        return;
    }

    // A bank written onto another names the bank overwritten first, then the one it gets.
    const bool other_bank = !all && indices.empty() && bank != -1 && dest_bank != -1 && dest_bank != bank;
    // Bank 0 onto bank 1 asks about overwriting the second bank with the first. With dest_bank -1
    // or equal to bank the general text is used, as the bank then goes onto itself.
    const auto message = other_bank
                             ? "Continuing will upload and overwrite Bank " + presets->get_bank_letter (dest_bank) +
                                   " with Bank " + presets->get_bank_letter (bank) + " on " + device +
                                   "\n\nDo you wish to proceed?"
                             : "Continuing will upload and overwrite " + confirm + " on " + device +
                                   (burn_offered ? "\nDo you wish to proceed?" : "\n\nDo you wish to proceed?");

    // all is not passed on: upload_multiple() sees the whole set as bank -1 with an empty list.
    ask_transfer (upload_question ("Upload " + text, message, burn_offered),
                  [this, bank, dest_bank, indices, weak] (int result)
                  {
                      if (result != 0 && !weak.expired())
                          upload_multiple (bank, dest_bank, indices, result == 2);
                  });
}

void Presets_UI::upload_single (int index, int dest_bank, bool burn)
{
    if (presets == nullptr)
        return;

    // A tuning is sent straight from the current entry to the chosen index. No task runs, so burn
    // and dest_bank play no part and no failure is reported.
    if (options.tuning_list)
    {
        if (auto* processor = get_midi_processor())
            if (auto* sysex = processor->get_sysex_processor())
                sysex->send_tuning (current_index, index);
        return;
    }

    // The temporary preset gathers the edited state, so the library patch at current_index is not
    // written to.
    auto* edit = presets->get_temp_preset (0);
    if (edit == nullptr)
        return;

    // The order matters: parameters, extras, stored bytes and name go in first, and
    // write_to_sysex_buffer() comes last, so that the buffer is built from all of them. A new step
    // that changes the patch belongs before that call.
    edit->store_from_parameters (part_index, false, true);
    if (auto* window = get_main_gui())
        window->store_patch_extras (*edit);
    // The edit buffer carries the stored bytes of the patch it came from.
    if (auto* current = presets->get (current_index, false, true, true); current != nullptr && current != edit)
        edit->sysex_chunks = current->sysex_chunks;
    edit->set_name (current_name, true);
    edit->write_to_sysex_buffer (false, false);

    const int dest = dest_bank != -1 ? dest_bank : juce::jmax (0, upload_bank_combo.getSelectedItemIndex());
    // With 128 patches per bank, index 5 in bank 2 is slot 5 + 2 * 128 = 261. Without banks the
    // index is the slot.
    const int slot = show_banks ? index + dest * per_bank : index;

    // A transfer that may wait for a burn runs behind its window, never on this thread.
    Transfer_Request request;
    request.cmd = burn ? Cmd::upload_burn : Cmd::upload;
    request.count = 1;
    // A list of one makes start_transfer() build the task from indices, so the slot is named
    // directly and no bank is needed.
    request.indices = {slot};
    request.part = transfer_part();
    request.title = "Uploading " + presets->get_item_tag();
    // Because the image is filled, start_transfer() gives it to the job; upload_multiple() leaves
    // it empty.
    request.image = edit->image.data;

    const auto tag = presets->get_item_tag();
    start_transfer (request,
                    upload_report (this, "Upload " + tag, "Failed to upload " + tag + " to " + transfer_device_name()));
}

void Presets_UI::upload_multiple (int bank, int dest_bank, std::vector<int> indices, bool burn)
{
    if (presets == nullptr)
        return;

    Transfer_Request request;
    // Starts as a number of patches, one bank or the whole set, and may be changed below for
    // requests or for a list.
    request.count = show_banks && bank != -1 ? per_bank : presets->get_count();
    // The first match decides: tunings have their own command whatever burn says, and a burn is
    // never sent by request. A list of indices also rules out requests.
    if (options.tuning_list)
        request.cmd = Cmd::send_tuning;
    else if (burn)
        request.cmd = Cmd::upload_burn;
    else if (options.upload_by_request && indices.empty())
    {
        request.cmd = Cmd::request;
        // From here the count is in requests: 128 patches at 32 per request make 4. An option of 0
        // or less counts as 1, so there is no division by zero.
        request.count /= juce::jmax (1, options.patches_per_request);
    }
    else
        request.cmd = Cmd::upload;

    // Without a list the title shows the count as it now stands, so an upload by request shows the
    // number of requests.
    const int shown = indices.empty() ? request.count : (int) indices.size();
    request.title = "Uploading patches (" + juce::String (shown) + ")";
    request.part = transfer_part();
    if (indices.empty())
    {
        request.first_bank = show_banks ? bank : -1;
        // A second bank is set only when a bank is uploaded, and it stays -1 when that bank goes
        // onto itself.
        request.second_bank = show_banks && bank != -1 ? dest_bank : -1;
    }
    else
    {
        // After the move the parameter must not be read, so the count comes from request.indices;
        // shown was taken from the parameter before this point.
        request.indices = std::move (indices);
        request.count = (int) request.indices.size();
    }

    const auto list_tag = presets->get_list_tag();
    start_transfer (request, upload_report (this, "Upload " + list_tag,
                                            "Failed to upload all " + list_tag + " to " + transfer_device_name()));
}

//============================================================================== menu
juce::PopupMenu Presets_UI::build_upload_menu()
{
    // The ids built here are decoded by upload_menu_result(), so the two have to change together.
    // Without a set the menu is empty.
    juce::PopupMenu menu;
    if (presets == nullptr)
        return menu;

    const auto label = presets->get_label (current_index, {});
    menu.addItem (transfer_item_current, label);
    menu.addSeparator();
    juce::PopupMenu slots;
    // The result method takes every id from upload_item_slot_base upwards as a slot number plus
    // that base.
    presets->add_bank_menus (slots, upload_item_slot_base);
    // The same patch into a slot of choice: named apart from the entry above, which uploads it
    // to the slot the pickers show.
    menu.addSubMenu (label + " To...", slots);
    menu.addSeparator();
    menu.addItem (transfer_item_all, "All");

    if (show_banks)
    {
        menu.addSeparator();
        for (int i = 0; i < bank_count; ++i)
        {
            juce::PopupMenu to;
            // Source and destination share one id: bank 1 to bank 2 gets the base plus 102. The
            // destination has two decimal digits, so this holds for up to 100 banks.
            for (int j = 0; j < bank_count; ++j)
                to.addItem (upload_item_bank_base + 100 * i + j, "To Bank " + presets->get_bank_letter (j));
            menu.addSubMenu ("Bank " + presets->get_bank_letter (i), to);
        }
    }
    return menu;
}

void Presets_UI::upload_menu_result (int result)
{
    // A menu closed without a choice gives 0, which is dropped here.
    if (presets == nullptr || result <= 0)
        return;

    // The slot range is tested before the bank range and has no upper limit, so
    // upload_item_slot_base has to lie above every bank id; otherwise a bank choice would be read
    // as a slot.
    if (result == transfer_item_current)
        upload_patch (false, -1, -1, -1, {});
    else if (result == transfer_item_all)
        upload_patch (true, -1, -1, -1, {});
    else if (result >= upload_item_slot_base)
    {
        // The edit buffer into the slot chosen: slot s of the set is patch s % n of bank s / n.
        const int s = result - upload_item_slot_base;
        // With 128 per bank, slot 130 becomes patch 2 of bank 1. Without banks the size of the set
        // is used, so the slot stays as it is; at least 1 avoids a remainder by zero.
        const int n = show_banks && per_bank > 0 ? per_bank : juce::jmax (1, presets->get_size());
        upload_patch (false, s % n, -1, show_banks ? s / n : -1, {});
    }
    else if (result >= upload_item_bank_base)
    {
        // Undoes the numbering of the menu: an offset of 102 gives i = 1 and j = 2.
        const int i = (result - upload_item_bank_base) / 100, j = (result - upload_item_bank_base) % 100;
        // A bank sent to itself is passed with destination -1, which keeps to the plain question
        // and leaves second_bank unset.
        if (i < bank_count && j < bank_count)
            upload_patch (false, -1, i, j == i ? -1 : j, {});
    }
}

void Presets_UI::upload_popup_menu()
{
    // The panel may be deleted while the menu is open, in which case the SafePointer is null and
    // the choice is ignored.
    build_upload_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&upload_button),
                                       [safe = juce::Component::SafePointer<Presets_UI> (this)] (int result)
                                       {
                                           if (safe != nullptr)
                                               safe->upload_menu_result (result);
                                       });
}
} // namespace qdk_gui
