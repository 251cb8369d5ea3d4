// The browser panes' side of the window: a patch chosen in a pane reaches the patch bar or the
// editor, its attributes the status bar, and the organiser page opens and closes.

#include "gui/main/MainGUI_Base.h"

#include "app/AudioApp_Interface.h"
#include "app/BrowserDB_Interface.h"
#include "gui/browser/BrowserRules.h"
#include "gui/browser/PresetBrowser.h"
#include "library/BrowserDB.h"
#include "library/Preset.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
/** The Rating box lists five stars first: item 4 - rating; an unrated patch shows the last item. */
int rating_item (int rating)
{
    return 4 - juce::jlimit (-1, 4, rating);
}

/** Only the patch being edited shows its attributes in the status bar: index -1, or the bar's own. */
bool is_edited (const Presets_UI* bar, int index)
{
    return index == -1 || (bar != nullptr && index == bar->current_index);
}

void select_quietly (juce::ComboBox* box, bool shown, int item)
{
    if (shown && box != nullptr)
        box->setSelectedItemIndex (item, juce::dontSendNotification);
}
} // namespace

void MainGUI_Base::show_patch_name (const juce::String& name)
{
    // A patch that comes from a browser, not from the bar's own set: the status bar names it.
    if (status_bar != nullptr)
        status_bar->name_label.setText (name, juce::dontSendNotification);
    preset_changed (-1, 0, name, false, false);
}

void MainGUI_Base::select_in_bar (int index, bool bank_command, bool refresh_names)
{
    if (presets_ui == nullptr)
        return;

    presets_ui->pending_index = index == -1 ? presets_ui->current_index : index;
    presets_ui->postCommandMessage (bank_command ? Presets_UI::command_load_pending
                                                 : Presets_UI::command_select_pending);
    if (refresh_names)
        presets_ui->postCommandMessage (Presets_UI::command_update_names);
    update_dirty_display (true, true);
}

void MainGUI_Base::load_browser_entry (const PresetBrowserSelectionComponent::Entry* entry, bool apply)
{
    auto* db = app != nullptr ? app->get_browser_db() : nullptr;
    if (db == nullptr || entry == nullptr)
        return;

    const auto name = db->load_file (*entry, apply);
    if (!apply)
        return;

    show_patch_name (name);
    update_dirty_display (true, true);
    if (presets_ui != nullptr)
        presets_ui->current_name = name;

    if (status_bar == nullptr)
        return;
    if (db->get_use_user_category())
        status_bar->category_combo.setSelectedItemIndex (juce::jmax (0, entry->category), juce::dontSendNotification);
    if (db->get_use_user_genre())
        status_bar->genre_combo.setSelectedItemIndex (juce::jmax (0, entry->genre), juce::dontSendNotification);
    status_bar->rating_combo.setSelectedItemIndex (rating_item (entry->rating), juce::dontSendNotification);
}

void MainGUI_Base::load_preset (qdk_midi::Preset* patch)
{
    if (patch == nullptr)
        return;

    patch->load_gui ({});
    patch->write_to_sysex_buffer (false, false);
    if (auto* processor = get_midi_processor())
        processor->send_program_patch (*patch, 0);

    show_patch_name (patch->get_name (false, true));
    apply_patch_extras (*patch);
}

void MainGUI_Base::add_favourite (int slot, bool plugin, qdk_midi::Preset* patch)
{
    if (side_panel == nullptr)
        return;
    side_panel->store_favourite (slot, plugin, patch);
    side_panel->favourites.refresh_names();
}

void MainGUI_Base::init_patches (bool all, int bank, const std::vector<int>& indexes, std::function<void()> done)
{
    if (init_patches_hook)
        init_patches_hook (all, bank, indexes, std::move (done));
    else if (presets_ui != nullptr)
        presets_ui->init_patch (all, bank, indexes, std::move (done));
}

void MainGUI_Base::upload_patches (bool all, int bank, const std::vector<int>& indexes, bool, std::function<void()>)
{
    // The pane's flag and completion are not handed on: the upload reports through the bar.
    if (upload_patches_hook)
        upload_patches_hook (all, bank, indexes);
    else if (presets_ui != nullptr)
        presets_ui->upload_patch (all, -1, bank, -1, indexes);
}

void MainGUI_Base::show_category (int index, int category)
{
    auto* db = app != nullptr ? app->get_browser_db() : nullptr;
    select_quietly (status_bar != nullptr ? &status_bar->category_combo : nullptr,
                    db != nullptr && db->get_use_user_category() && is_edited (presets_ui.get(), index), category);
}

void MainGUI_Base::show_genre (int index, int genre)
{
    auto* db = app != nullptr ? app->get_browser_db() : nullptr;
    select_quietly (status_bar != nullptr ? &status_bar->genre_combo : nullptr,
                    db != nullptr && db->get_use_user_genre() && is_edited (presets_ui.get(), index), genre);
}

void MainGUI_Base::show_rating (int index, int rating)
{
    select_quietly (status_bar != nullptr ? &status_bar->rating_combo : nullptr, is_edited (presets_ui.get(), index),
                    rating_item (rating));
}

void MainGUI_Base::refresh_bar()
{
    if (presets_ui == nullptr)
        return;
    presets_ui->update_names (true);
    presets_ui->pending_index = presets_ui->current_index;
    presets_ui->postCommandMessage (Presets_UI::command_select_pending);
    presets_ui->postCommandMessage (Presets_UI::command_update_names);
}

void MainGUI_Base::set_organiser (bool on)
{
    auto* browser = dynamic_cast<PresetBrowser*> (organiser.get());
    if (browser == nullptr || (view == view_organiser) == on)
        return;

    browser->set_visible_state (on);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             dynamic_cast<juce::Component*> (get_current_part_page()), presets_ui.get(), edition_selector.get()})
        if (c != nullptr)
            c->setEnabled (!on);

    set_view (on ? view_organiser : view_back);

    // The browser that is now on screen lists what the other may have changed.
    auto* shown = on ? browser : (side_panel != nullptr ? &side_panel->browser : nullptr);
    if (shown != nullptr && shown->is_visible_state())
    {
        shown->update_filters (false);
        shown->resized();
        shown->left_pane.refresh();
    }
    if (!on && presets_ui != nullptr)
        presets_ui->refresh_names();

    layout();
}

void MainGUI_Base::set_browser_grid_settings (const BrowserGridSettings& settings)
{
    if (side_panel != nullptr)
        side_panel->browser.set_grid_settings (settings);
    if (auto* browser = dynamic_cast<PresetBrowser*> (organiser.get()))
        browser->set_grid_settings (settings);
}

void MainGUI_Base::organiser_follow (qdk_midi::Preset& patch)
{
    auto* browser = dynamic_cast<PresetBrowser*> (organiser.get());
    auto* db = app != nullptr ? app->get_browser_db() : nullptr;
    if (browser == nullptr || db == nullptr)
        return;

    // The filter boxes list "[All]" first, then category (genre) 0, 1 ...
    select_quietly (&browser->category_box, db->get_use_user_category(),
                    juce::jmax (0, patch.get_category (false)) + 1);
    select_quietly (&browser->genre_box, db->get_use_user_genre(), juce::jmax (0, patch.get_genre (false)) + 1);

    // The Rating box's item whose filter is the patch's rating: five stars down to one, or "[None]".
    const int rating = juce::jlimit (browser_rules::rating_none, 4, patch.get_rating());
    for (int item = 0; item < browser->rating_box.getNumItems(); ++item)
        if (browser_rules::rating_filter_for_item (item) == rating)
            select_quietly (&browser->rating_box, true, item);

    browser->refresh_if_shown (false);
}

void MainGUI_Base::show_name (const juce::String& name)
{
    update_dirty_display (false, true);
    show_patch_name (name);
}
} // namespace qdk_gui
