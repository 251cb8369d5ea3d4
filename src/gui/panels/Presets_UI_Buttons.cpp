/*
 * Turns clicks on the patch bar into bank loads and saves, patch steps, menus, sends and layout
 * changes. A click arrives with its modifier keys, which help choose between a file and a folder.
 * Bank loads ask can_change_preset first, and file_hook can take over a file request by returning
 * true. Answers that come later check a token or a SafePointer before they touch the bar. After a
 * bank has loaded, the names are refreshed first and the current patch is then applied to the
 * panels.
 */
#include "gui/panels/Presets_UI.h"

#include "app/AudioApp_Interface.h"
#include "app/MainGUI_Interface.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
void Presets_UI::buttonClicked (juce::Button* button)
{
    button_clicked (button, juce::ModifierKeys::getCurrentModifiersRealtime());
}

// Ctrl counts only when the button has a caption for it, so a button that shows no folder wording
// keeps to files even with the key held.
bool Presets_UI::wants_folder (const MyTextButton& button, juce::ModifierKeys mods) const
{
    return mods.isCtrlDown() && button.caption_for (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)).isNotEmpty();
}

// With no toggle on, a small layout takes the same route as the desktop.
bool Presets_UI::uses_file_toggles() const
{
    return is_small() && (file_toggles.single || file_toggles.sysex || file_toggles.folder);
}

std::pair<int, int> Presets_UI::save_bank_range() const
{
    // Gives the first patch and the number of patches: with 128 per bank, combo index 2 gives
    // {256, 128}. An empty selection has index -1, which is raised to 0, the first bank. Without
    // banks, {-1, -1} stands for the whole set.
    if (show_banks)
        return {juce::jmax (0, bank_combo.getSelectedItemIndex()) * per_bank, per_bank};
    return {-1, -1};
}

void Presets_UI::button_clicked (juce::Button* button, juce::ModifierKeys mods)
{
    if (button == &store_button || button == &store_to_button)
        store_popup_menu();
    else if (button == &load_bank_button)
    {
        // Read before the question below is asked, since the keys may be up again by the time the
        // user answers.
        const bool folder = wants_folder (load_bank_button, mods);
        // On the phone and tablet the viewer's "Single", "Sysex" and "Folder" choose the file kind.
        if (uses_file_toggles())
        {
            // No can_change_preset here: process_load_bank asks it itself, and the user would
            // otherwise be asked twice.
            process_load_bank (true, folder, current_bank);
            return;
        }
        can_change_preset (
            [this, folder, weak = std::weak_ptr<int> (alive)] (bool ok)
            {
                if (ok && !weak.expired())
                    load_bank (folder);
            });
    }
    else if (button == &save_bank_button)
    {
        const bool folder = wants_folder (save_bank_button, mods);
        if (uses_file_toggles())
        {
            // Without banks the -1 makes process_save_bank write the whole set.
            process_save_bank (true, folder, show_banks ? juce::jmax (0, bank_combo.getSelectedItemIndex()) : -1);
            return;
        }
        const auto [first, count] = save_bank_range();
        if (file_hook && file_hook ("save_bank", folder, first, count))
            return;
        if (presets != nullptr)
            qdk_midi::FileIO::save_bank ("*.xml", get_app(), presets, folder, true, first, count, {}, true);
    }
    else if (button == &next_button)
        inc_preset (false);
    else if (button == &previous_button)
        dec_preset (false);
    else if (button == &send_button)
    {
        if (!mods.isShiftDown())
            send_edit_buffer();
    }
    else if (button == &load_sysex_bank_button)
    {
        // A bank from a file replaces the current patch too: ask as Load Bank does.
        const bool folder = mods.isShiftDown();
        // The folder choice is Shift here, not Ctrl as for Load Bank, and it is captured so that
        // the later answer still knows it. The token is tested before any member is used.
        can_change_preset (
            [this, folder, weak = std::weak_ptr<int> (alive)] (bool ok)
            {
                if (ok && !weak.expired())
                    load_sysex_bank (folder);
            });
    }
    else if (button == &save_sysex_bank_button)
    {
        // Both the hook and the direct save get -1 for first and count, so the selected bank does
        // not narrow this save.
        if (file_hook && file_hook ("save_sysex_bank", mods.isShiftDown(), -1, -1))
            return;
        if (presets != nullptr)
            qdk_midi::FileIO::save_sysex_bank ("*.syx", presets, mods.isShiftDown(), get_midi_processor(), false, -1,
                                               -1, {});
    }
    else if (button == &audition_button)
        show_audition();
    else if (button == &patches_button)
    {
        const bool on = patches_button.getToggleState();
        if (auto* h = get_host())
            h->set_patch_page (on);
        // The host hears of each click, but the bar is resized only when the toggle and the
        // expanded state differ.
        if (on != expanded)
            set_expanded (on);
    }
    else if (button == &expand_button)
    {
        arrow_open = expand_button.getToggleState();
        // The two properties exclude each other: opening sets "left_arrow" and removes
        // "right_arrow", closing does the reverse. Changing a property does not redraw a
        // component, hence the explicit repaint.
        expand_button.getProperties().set (arrow_open ? "left_arrow" : "right_arrow", true);
        expand_button.getProperties().remove (arrow_open ? "right_arrow" : "left_arrow");
        expand_button.repaint();
        if (auto* h = get_host())
            h->show_expanded_patch_view (arrow_open);
        layout_flex();
        enable();
    }
    else if (button == &reload_button)
        load_preset (-1, true, false, false);
    else if (button == &load_button)
        load_popup_menu();
    else if (button == &save_button)
        save_popup_menu();
    else if (transfer_button_clicked (button, false))
        return;
    else if (on_unhandled_button)
        on_unhandled_button (button, mods);
}

void Presets_UI::send_edit_buffer()
{
    auto* processor = get_midi_processor();
    auto* edit = presets != nullptr ? presets->get_temp_preset (0) : nullptr;
    if (edit != nullptr && processor != nullptr)
    {
        // The order matters: the panel values go in first, the window's extras are added to them,
        // and only then is the patch sent, so that it carries both.
        edit->store_from_parameters (part_index, false, false);
        if (auto* window = get_main_gui())
            window->store_patch_extras (*edit);
        // The upload thread carries the image, so the window never waits for the instrument.
        processor->send_program_patch (*edit, part_index);
    }
    show_dirty_colour (false);
}

void Presets_UI::show_dirty_colour (bool dirty)
{
    // The engine's automatic sending reports from its own thread: dropping that call would leave
    // "Send" showing a state that is no longer true. No component pointer is taken here: a
    // component makes its weak-reference master on first use, without a lock, so that belongs to
    // the message thread; the bar's own token is safe to copy from any thread.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // Runs the same method again on the message thread, where the check above lets it through.
        // The token is tested there, because the bar may have gone while the call was queued.
        juce::MessageManager::callAsync (
            [this, weak = std::weak_ptr<int> (alive), dirty]
            {
                if (!weak.expired())
                    show_dirty_colour (dirty);
            });
        return;
    }

    // Repeated reports of the same state stop here, so the colour is set only on a change.
    // send_marked is touched on the message thread alone and needs no lock.
    if (dirty == send_marked)
        return;
    send_button.setColour (juce::TextButton::buttonColourId, juce::Colour (dirty ? dirty_colour : clean_colour));
    send_marked = dirty;
}

//==============================================================================
void Presets_UI::apply_current_patch (int part)
{
    if (presets == nullptr || presets->get_count() == 0)
        return;
    // A set whose first patch covers all parts is not applied to a single part; the panels stay as
    // they are.
    if (auto* first = presets->get (0, false, false, false); first != nullptr && first->all_parts)
        return;
    if (auto* current = presets->get_current (false))
    {
        qdk_midi::Preset::Load_Request request;
        request.part = part;
        request.listener = preset_listener;
        request.reset_preset_val = true;
        current->load_gui (request);
    }
}

void Presets_UI::load_bank (bool folder)
{
    if (file_hook && file_hook ("load_bank", folder, current_bank, -1))
        return;
    if (presets == nullptr)
        return;

    // The completion may run after the bar is gone, so the SafePointer is tested before use. A
    // failed load leaves names and panels alone.
    qdk_midi::FileIO::load_bank (
        "*.xml", get_app(), presets, folder, true, current_bank,
        [safe = juce::Component::SafePointer<Presets_UI> (this)] (bool ok)
        {
            if (!ok || safe == nullptr)
                return;
            // Cleared without a notification, so that emptying the list does not count as the user
            // choosing a patch.
            safe->name_combo.clear (juce::dontSendNotification);
            safe->update_names (true);
            safe->apply_current_patch (safe->selected_part);
            if (auto* h = safe->get_host())
                h->refresh_browser();
        },
        true);
}

void Presets_UI::load_sysex_bank (bool folder)
{
    if (file_hook && file_hook ("load_sysex_bank", folder, current_bank, -1))
        return;

    // When main_presets is set it does the loading for this part, and the names are refreshed
    // straight after the call instead of in a completion.
    if (main_presets != nullptr)
    {
        main_presets->load_sysex_bank (folder, part_index, preset_listener, -1);
        update_names (true);
        return;
    }
    if (presets == nullptr)
        return;

    qdk_midi::FileIO::load_sysex_bank ("*.syx", presets, folder, get_midi_processor(), false, current_bank,
                                       [safe = juce::Component::SafePointer<Presets_UI> (this)] (int loaded)
                                       {
                                           // A count of 0 means nothing was read, so the names and
                                           // the panels keep their state.
                                           if (loaded == 0 || safe == nullptr)
                                               return;
                                           safe->update_names (true);
                                           safe->apply_current_patch (safe->part_index);
                                       });
}
} // namespace qdk_gui
