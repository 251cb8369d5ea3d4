/*
 * Keeps the name and bank lists in step with the current patch and turns choices in them into
 * loads. The steppers move a list with a synchronous notification; comboBoxChanged picks that up
 * and loads through leave_for. Switching away from edited work passes through can_change_preset,
 * which answers at once or after a prompt, so the work to be done is handed over as a callback.
 * With banks shown, a patch index is bank * per_bank + entry. Posted commands handle delayed loads
 * and the marks on the store buttons.
 */
#include "gui/panels/Presets_UI.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
/** Name grid shape per layout. */
struct Name_Grid_Sizes
{
    int columns_phone = 4, columns_desktop = 8, columns_tablet = 4, columns_tablet_wide = 6;
    // A tablet list with more than 64 names goes from four columns to six; exactly 64 still has
    // four.
    int tablet_wide_above = 64;
    int max_rows_desktop = 20, max_rows_phone = 12, max_rows_tablet = 24;
    int font_height = 16;
};
constexpr Name_Grid_Sizes name_grid_sizes;

/** One discard prompt at a time in the whole program. */
juce::Component::SafePointer<juce::Component> open_prompt;
// Shared by all bars in the program. It must be cleared on every way a prompt can end, or
// can_change_preset would go on returning early without an answer.
bool prompt_open = false;

// Lists of this kind also tell the application which program is current; others change only their
// own bar.
constexpr int kind_main_bank = 1;
} // namespace

// Returns columns and rows, with the rows rounded up and capped. On the desktop 100 names give 8
// columns and (100 + 7) / 8 = 13 rows. On a phone 128 names would need 32 rows of 4, and the cap
// makes that 12.
std::pair<int, int> Presets_UI::name_grid (int count, bool phone, bool tablet)
{
    const auto& n = name_grid_sizes;
    int columns = n.columns_desktop, max_rows = n.max_rows_desktop;
    if (phone)
        columns = n.columns_phone, max_rows = n.max_rows_phone;
    else if (tablet)
        columns = count > n.tablet_wide_above ? n.columns_tablet_wide : n.columns_tablet, max_rows = n.max_rows_tablet;
    return {columns, juce::jmin ((count + columns - 1) / columns, max_rows)};
}

void Presets_UI::update_names (bool numbered_in)
{
    numbered = numbered_in;
    // Silent, because an emptied list would otherwise report a changed selection while it is being
    // rebuilt.
    name_combo.clear (juce::dontSendNotification);
    if (presets == nullptr)
        return;

    int count = presets->get_count();
    if (show_banks)
        count = juce::jmin (count, per_bank);
    // With banks shown the list covers one bank, taken from the bank list's selection and not from
    // current_bank, so callers move that list first. With 100 patches, 64 to a bank and the second
    // bank selected, the offset is 64 and the count 36.
    const int offset = show_banks ? juce::jmax (0, bank_combo.getSelectedItemIndex()) * per_bank : 0;
    count = juce::jmax (0, juce::jmin (count, presets->get_count() - offset));

    juce::StringArray texts;
    for (int p = 0; p < count; ++p)
    {
        auto* patch = presets->get (offset + p, false, true, false);
        if (patch == nullptr)
        {
            // A missing patch still takes an entry, so that entry p goes on standing for patch
            // offset + p.
            texts.add ({});
            continue;
        }
        const auto name = patch->get_name (false, true);
        texts.add (numbered ? patch->get_number_text (-1) + ": " + name : name);
        // A rebuild also refreshes the current name from the list; do_store_preset sets its own
        // name again after calling in here.
        if (offset + p == current_index)
            current_name = name;
    }

    presets->send_names_osc();

    const bool phone = qdk_app::layout_phone.load();
    // The phone flag wins if both are set.
    const bool tablet = qdk_app::layout_tablet.load() && !phone;
    // The viewers are filled before the check for an empty list, so they are refreshed even when
    // there are no names to show.
    if (is_small())
        viewer.fill_page (true, offset);
    if (is_small() && full_viewer != nullptr) // the preset viewer in the plain grid's place
        full_viewer->fill_page (true, offset);

    // The count is a divisor below, so an empty list has to stop here.
    if (count == 0)
        return;

    const auto [columns, rows] = name_grid (count, phone, tablet);
    SelectionComponent::Options grid;
    grid.font_height = name_grid_sizes.font_height;
    grid.justification = juce::Justification::centredLeft;
    if (is_small())
        grid.auto_width = false;
    name_combo.set_owner (this, get_window());
    name_combo.set_items (columns, rows, texts, grid);

    if (current_index >= 0)
        name_combo.setSelectedItemIndex (current_index % count, juce::dontSendNotification);
}

// Points both lists at patch n without loading anything; -1 stands for the current patch. With 64
// to a bank, n = 70 selects the second bank and entry 6.
void Presets_UI::show_index (int n)
{
    if (n == -1)
        n = current_index;
    if (n < 0)
        return;

    if (show_banks && per_bank > 0)
    {
        const int bank = n / per_bank;
        if (bank != current_bank)
        {
            current_bank = bank;
            // Must come before update_names, which reads the bank from this list.
            bank_combo.setSelectedItemIndex (bank, juce::dontSendNotification);
            update_names (true);
        }
        n %= per_bank;
    }
    name_combo.setSelectedItemIndex (n, juce::dontSendNotification);
}

// Takes a position in the list as shown, not a patch index; a negative one clears the selection.
void Presets_UI::select_item (int p)
{
    if (p < 0)
        name_combo.setSelectedId (0, juce::dontSendNotification);
    else
        name_combo.setSelectedItemIndex (p, juce::dontSendNotification);
    if (is_small())
        store_to_button.setEnabled (true);
}

// Changes the text of the entry that is selected; the index serves only to find the number put
// before the name. With nothing selected it does nothing.
void Presets_UI::set_item_name (const juce::String& name, int index)
{
    const int selected = name_combo.getSelectedItemIndex();
    if (selected < 0 || presets == nullptr)
        return;
    if (index == -1)
        index = current_index;

    juce::String text = name;
    if (numbered)
        if (auto* p = presets->get (index, false, false, false))
            text = p->get_number_text (-1) + ": " + name;
    name_combo.changeItemText (name_combo.getItemId (selected), text);
    name_combo.setText (text, juce::dontSendNotification);
    presets->send_names_osc();
    // The rebuild reads the names back from the patches, so the new name must already be stored in
    // the patch to last.
    update_names (numbered);
}

//==============================================================================
void Presets_UI::inc_preset (bool by_bank)
{
    // The answer may arrive after a prompt, so the callback checks the bar and the list again
    // before it reads any selection.
    can_change_preset (
        [this, by_bank, weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            if (!ok || weak.expired() || presets == nullptr)
                return;
            // The notifications below are synchronous, so comboBoxChanged runs while this is still
            // true and leave_for loads without asking a second time. The old value returns when
            // the callback ends.
            const juce::ScopedValueSetter<bool> agreed (change_agreed, true);
            if (by_bank && show_banks)
            {
                // Wraps round: with four banks, index 3 is followed by 0.
                bank_combo.setSelectedItemIndex ((bank_combo.getSelectedItemIndex() + 1) % bank_count,
                                                 juce::sendNotificationSync);
                return;
            }
            const int p = name_combo.getSelectedItemIndex();
            const int m = show_banks ? per_bank : presets->get_count();
            if (m <= 0)
                return;
            if (show_banks && p == per_bank - 1)
            {
                // Only the target patch loads: the bank moves silently, then its first entry loads.
                const int bank = (bank_combo.getSelectedItemIndex() + 1) % bank_count;
                step_to (bank, 0);
                return;
            }
            // Without a selection p is -1 and the step lands on entry 0; from the last entry it
            // wraps to the first.
            name_combo.setSelectedItemIndex ((p + 1) % m, juce::sendNotificationSync);
        });
}

void Presets_UI::dec_preset (bool by_bank)
{
    can_change_preset (
        [this, by_bank, weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            if (!ok || weak.expired() || presets == nullptr)
                return;
            const juce::ScopedValueSetter<bool> agreed (change_agreed, true);
            // Steps back with a wrap: with four banks, 2 gives 1, while 0 or no selection gives 3.
            auto previous_bank = [this]
            {
                const int b = bank_combo.getSelectedItemIndex();
                return (b <= 0 ? bank_count : b) - 1;
            };
            if (by_bank && show_banks)
            {
                bank_combo.setSelectedItemIndex (previous_bank(), juce::sendNotificationSync);
                return;
            }
            const int p = name_combo.getSelectedItemIndex();
            const int m = show_banks ? per_bank : presets->get_count();
            if (m <= 0)
                return;
            // Stepping back from the first entry goes to the last entry of the bank before.
            if (show_banks && p <= 0)
            {
                step_to (previous_bank(), per_bank - 1);
                return;
            }
            name_combo.setSelectedItemIndex (p <= 0 ? m - 1 : p - 1, juce::sendNotificationSync);
        });
}

// Moves to an entry of another bank with a single load. The order matters: update_names reads the
// bank list, and comboBoxChanged computes the index from current_bank, so both are set before the
// last line notifies. Bank 1, entry 0 with 64 to a bank loads index 64.
void Presets_UI::step_to (int bank, int entry)
{
    current_bank = bank;
    bank_combo.setSelectedItemIndex (bank, juce::dontSendNotification);
    update_names (true);
    name_combo.setSelectedItemIndex (entry, juce::sendNotificationSync);
}

//==============================================================================
juce::Component* Presets_UI::get_open_prompt()
{
    // The safe pointer turns null by itself once JUCE has deleted the dialog.
    return open_prompt.getComponent();
}

std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> Presets_UI::build_discard_prompt() const
{
    const auto tag = presets != nullptr ? presets->get_item_tag() : juce::String ("Patch");
    auto prompt = std::make_unique<qdk_app::VoxarelleDynamicAlertWindow> (
        "Discard Changes - " + tag, "Changes made to this preset will be discarded if you continue");
    prompt->setMessage ("Changes made to this preset will be discarded if you continue");
    // Explicit results: Escape and the close box give Cancel, never "Don't show this again".
    prompt->addButton ("Ok", discard_ok, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", discard_cancel, juce::KeyPress (juce::KeyPress::escapeKey));
    prompt->addButton ("Don't show this again", discard_never_ask);
    return prompt;
}

void Presets_UI::discard_answered (int result, const std::function<void (bool)>& then)
{
    // Cleared before the callback runs, so whatever that starts can open a prompt of its own.
    prompt_open = false;

    // Once stored, can_change_preset agrees at its first test and no longer asks.
    if (result == discard_never_ask)
        if (auto* s = settings_state())
            s->set_setting ("ignore_discard_changes", true, true);

    // Choosing not to be asked again also agrees to this change; any other result than these two
    // counts as a refusal.
    if (then)
        then (result == discard_ok || result == discard_never_ask);
}

// Asks whether the current patch may be left and passes the answer to the callback. That can
// happen before this returns, later from the prompt, or not at all if another prompt is already
// open, so callers must not count on an answer.
void Presets_UI::can_change_preset (std::function<void (bool)> then)
{
    auto* s = settings_state();
    if (s != nullptr && (bool) s->get_setting_or ("ignore_discard_changes", false))
    {
        then (true);
        return;
    }
    if (s != nullptr && (bool) s->get_setting_or ("tablet_perform", false) && s->get_flag ("has_performance_mode"))
    {
        then (true);
        return;
    }
    // A hook, when set, takes over the whole decision, including the duty to call the callback.
    if (discard_check)
    {
        discard_check (std::move (then));
        return;
    }
    if (prompt_open)
        return;

    auto* set = edit_parameters();
    // No parameters or no edits means there is nothing to lose, so the answer is yes without a
    // prompt.
    if (set == nullptr || !set->update_dirty_state (false, nullptr))
    {
        then (true);
        return;
    }

    prompt_open = true;
    auto prompt = build_discard_prompt();
    open_prompt = prompt.get();
    prompt->setAlwaysOnTop (true);
    prompt->place_and_focus();
    // From here JUCE owns the dialog and deletes it when it closes; open_prompt only watches it.
    auto* raw = prompt.release();
    raw->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                              [this, then = std::move (then), weak = std::weak_ptr<int> (alive)] (int result)
                              {
                                  // The flag outlives the bar, so it is cleared even when the bar
                                  // has gone; otherwise no other bar could prompt again.
                                  if (weak.expired())
                                  {
                                      prompt_open = false;
                                      return;
                                  }
                                  discard_answered (result, then);
                              }),
                          true);
}

void Presets_UI::show_audition()
{
    can_change_preset (
        [this, weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            if (!ok || weak.expired() || presets == nullptr)
                return;
            const auto title =
                options.audition_xml_kind ? presets->get_name() + "-" + presets->get_item_tag() : juce::String();
            // Index of the first patch in the bank shown: the second bank of 64 starts at 64.
            const int offset = show_banks ? juce::jmax (0, bank_combo.getSelectedItemIndex()) * per_bank : 0;
            if (auto* h = get_host())
                h->browse_for_presets (presets, this, current_index, offset, title);
            update_names (numbered);
        });
}

//==============================================================================
void Presets_UI::handleCommandMessage (int command)
{
    switch (command)
    {
        case command_reload:
            // Loads the current patch again and sends it, but leaves the lists where they are.
            load_preset (-1, true, false, false);
            break;
        case command_update_names:
            update_names (numbered);
            break;
        case command_select_pending:
            // The first of several posted commands takes the index and resets it, so the others
            // find -1 and the patch loads once.
            if (pending_index != -1 && presets != nullptr)
            {
                // Only the wanted patch loads: the bank page follows silently.
                const int target = pending_index;
                pending_index = -1;
                if (show_banks && per_bank > 0)
                {
                    const int bank = target / per_bank;
                    // Both are compared because the list can show another bank than the one last
                    // recorded.
                    if (bank != current_bank || bank_combo.getSelectedItemIndex() != bank)
                    {
                        current_bank = bank;
                        bank_combo.setSelectedItemIndex (bank, juce::dontSendNotification);
                        update_names (true);
                    }
                    name_combo.setSelectedItemIndex (target % per_bank, juce::dontSendNotification);
                }
                else
                    name_combo.setSelectedItemIndex (target, juce::dontSendNotification);
                // Loads without sending to the instrument, unlike the command below, which sends
                // the patch and lets load_preset move the lists.
                load_preset (target, false, false, false);
            }
            break;
        case command_load_pending:
            if (pending_index != -1)
            {
                const int target = pending_index;
                pending_index = -1;
                load_preset (target, true, false, true);
            }
            break;
        case command_modified:
        case command_not_modified:
        {
            const bool on = command == command_modified;
            for (auto* b : {&store_button, &store_to_button})
            {
                b->setColour (juce::TextButton::buttonColourId, juce::Colour (on ? dirty_colour : clean_colour));
                b->repaint();
            }
            // Read by do_store_preset, which posts the clearing command for a tuning list only
            // while the mark is set.
            store_marked = on;
            // Once the last command posted has run, the buttons show what was asked for last.
            if (posted_mark == (on ? 1 : 0))
                posted_mark = -1;
            break;
        }
        default:
            break;
    }
}

void Presets_UI::comboBoxChanged (juce::ComboBox* box)
{
    if (presets == nullptr)
        return;

    if (box == &name_combo)
    {
        // The tuning page shows a chosen table itself and loads it only when it is edited.
        if (options.tuning_list)
            return;
        const int p = name_combo.getSelectedItemIndex();
        if (p < 0)
            return;
        const int n = p + (show_banks ? current_bank * per_bank : 0);
        // Choosing the patch that is already current neither asks nor loads.
        if (n == current_index)
            return;
        // The current index changes only inside the callback, so a refusal leaves it on the loaded
        // patch and leave_for can put the lists back.
        leave_for (
            [this, n]
            {
                current_index = n;
                if (kind == kind_main_bank)
                    if (auto* application = get_app())
                        application->set_current_program (current_index);
                load_preset (-1, true, false, false);
            });
        return;
    }

    if (box == &bank_combo)
    {
        const int bank = bank_combo.getSelectedItemIndex();
        // A bank change keeps the position in the list: entry 6 in the third bank of 64 gives 2 *
        // 64 + 6 = 134. With no entry selected it takes the first.
        const int n = bank * per_bank + juce::jmax (0, name_combo.getSelectedItemIndex());
        if (n == current_index)
            return;
        leave_for (
            [this, n, bank]
            {
                // If no patch was current yet, this first choice loads into the window but is not
                // sent to the instrument.
                const bool was_set = current_index != -1;
                current_index = n;
                current_bank = bank;
                if (kind == kind_main_bank)
                    if (auto* application = get_app())
                        application->set_current_program (current_index);
                update_names (true);
                load_preset (-1, was_set, false, false);
            });
    }
}

// Runs the load if the current patch may be left, and otherwise returns the lists to the patch
// that is still loaded.
void Presets_UI::leave_for (std::function<void()> load)
{
    // A step that has already asked (the "+" and "-" steps) loads at once.
    if (change_agreed)
    {
        load();
        return;
    }

    can_change_preset (
        [this, load = std::move (load), weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            if (weak.expired())
                return;
            if (ok)
            {
                load();
                return;
            }
            // The edits stay: the lists show the patch that is still loaded.
            if (show_banks && per_bank > 0)
            {
                // Silent, since a notification would start another bank change and ask the same
                // question again.
                bank_combo.setSelectedItemIndex (current_bank, juce::dontSendNotification);
                update_names (true);
            }
            show_index (current_index);
        });
}

// Loads the patch at the index if the current one may be left. The result is true only if the
// go-ahead came before this returns; a load agreed to later in the prompt still happens, but the
// caller has been told false.
bool Presets_UI::change_preset (int index)
{
    // The answer may come now or after a prompt; only a call during can_change_preset counts as now.
    auto now = std::make_shared<int> (0);
    can_change_preset (
        [this, index, now, weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            if (weak.expired() || !ok)
                return;
            load_preset (index, true, false, true);
            // The shared counter is 0 while the call is running, 1 once the load was made in time,
            // and 2 after the call has returned. A late answer finds 2 and leaves it alone; being
            // shared, the counter is still there for it.
            if (*now == 0)
                *now = 1;
        });
    const bool loaded = *now == 1;
    *now = 2;
    return loaded;
}
} // namespace qdk_gui
