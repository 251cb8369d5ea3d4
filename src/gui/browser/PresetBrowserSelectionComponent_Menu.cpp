/*
 * Builds the right-click menu of a browser pane and carries out the user's choice. show_rhm fixes
 * the affected cells when the menu opens, build_menu gives each kind of item ids from its own
 * range, and menu_result turns an id back into an action and an offset. Grid positions are
 * translated to patch indexes or database keys according to the pane's source, because a filtered
 * grid need not match the order of the collection. Dialogs and menus answer later through
 * callbacks, which first check that the pane still exists. Patch edits made here end with a
 * refresh, and the listeners keep the main window and the other pane in step.
 */
#include "gui/browser/PresetBrowserSelectionComponent.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "gui/browser/BrowserDialogs.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"

namespace qdk_gui
{
using namespace browser_rules;

namespace
{
constexpr int rating_items = 6;
// Ordered from best to none, so the array index k stands for the rating value 4 - k: five stars
// are 4, one star is 0 and "None" is -1. build_menu and menu_result both rely on this order.
const char* const rating_texts[rating_items] = {"Rating: *****", "Rating: ****", "Rating: ***",
                                                "Rating: **",    "Rating: *",    "Rating: None"};
constexpr juce::uint32 rename_button_colour = 0xff505050;

// Gives an empty string when the list is not a Presets object or the slot yields no patch, so the
// menu item still appears, only without a name after its number.
juce::String favourite_name (qdk_app::Presets_Interface* list, int i)
{
    auto* bank = dynamic_cast<qdk_midi::Presets*> (list);
    auto* patch = bank != nullptr ? bank->get (i, false) : nullptr;
    return patch != nullptr ? patch->get_name (false, false) : juce::String();
}
} // namespace

// Needs the settings flag, a database and the database's own switch together; a missing settings
// object or database counts as no. The negated result is passed to both get_category and
// set_category, so that reading and writing address the same kind of category.
bool PresetBrowserSelectionComponent::has_own_categories()
{
    auto* settings = get_settings();
    auto* db = get_db();
    return settings != nullptr && settings->get_flag ("has_patch_browse") && db != nullptr &&
           db->get_use_user_category();
}

// Same conditions as for categories but with the genre switch, so a pane can have its own genres
// without its own categories, or the reverse.
bool PresetBrowserSelectionComponent::has_own_genres()
{
    auto* settings = get_settings();
    auto* db = get_db();
    return settings != nullptr && settings->get_flag ("has_patch_browse") && db != nullptr && db->get_use_user_genre();
}

// An absent database gives an empty list, so callers can loop over the result without a check of
// their own.
juce::StringArray PresetBrowserSelectionComponent::get_category_names()
{
    auto* db = get_db();
    return db != nullptr ? db->get_categories() : juce::StringArray();
}

juce::StringArray PresetBrowserSelectionComponent::get_genre_names()
{
    auto* db = get_db();
    return db != nullptr ? db->get_genres() : juce::StringArray();
}

// The clicked cell need not be part of the result: with cells 2 and 5 selected, a click on 9 still
// gives {2, 5}. With only cell 4 selected, a click on 9 gives {9}.
std::vector<int> PresetBrowserSelectionComponent::menu_cells (int position) const
{
    const auto selected = grid.get_selected_indexes();
    if (selected.size() >= 2)
        return std::vector<int> (selected.begin(), selected.end());
    return {position};
}

// The kind is 0 for category, 1 for genre and, on the patch side, anything else for rating. The
// result is -1 when the position stands for no patch or entry; since "None" is also rating -1,
// callers cannot tell those two apart.
int PresetBrowserSelectionComponent::get_attribute (int kind, int position, bool patch_source)
{
    if (patch_source)
    {
        auto* patch = patch_at (position, true);
        if (patch == nullptr)
            return -1;
        if (kind == 0)
            return patch->get_category (!has_own_categories());
        if (kind == 1)
            return patch->get_genre (!has_own_genres());
        return patch->get_rating();
    }

    auto* db = get_db();
    if (db == nullptr || position < 0 || position >= entry_keys.size())
        return -1;
    return db->get_attribute (kind, entry_keys[position]);
}

juce::PopupMenu PresetBrowserSelectionComponent::build_menu (int position, const juce::String& text)
{
    // The cell count n shapes the whole menu: one cell gets ticks, current values, Rename and the
    // favourites, while several cells get counts in the texts instead.
    const auto cells = menu_cells (position);
    const int n = (int) cells.size();
    const bool patch_source = source == source_internal || source == source_user;
    const bool category_menu = has_own_categories();
    const bool genre_menu = has_own_genres();
    auto* presets = get_presets();
    // Without a collection the count falls back to 1, so the loops over banks below run only when
    // presets is not null.
    const int banks = presets != nullptr ? presets->get_bank_count() : 1;
    auto* settings = get_settings();
    auto flag = [settings] (const char* f) { return settings != nullptr && settings->get_flag (f); };
    const bool has_upload = flag ("browser_has_upload");
    const auto count_suffix = n > 1 ? " (" + juce::String (n) + ")" : juce::String();

    juce::PopupMenu init_menu, upload_menu, category_sub, genre_sub, favourites_sub, plugin_sub;

    if (banks > 1)
    {
        init_menu.addItem (menu_init_selected, "Init selected" + count_suffix);
        init_menu.addItem (menu_init_all, "Init all");
        for (int b = 0; b < banks; ++b)
            init_menu.addItem (menu_init_bank + b, "Init bank: " + presets->get_bank_letter (b));
        if (has_upload)
        {
            upload_menu.addItem (menu_upload_selected, "Upload selected" + count_suffix);
            upload_menu.addItem (menu_upload_all, "Upload all");
            for (int b = 0; b < banks; ++b)
                upload_menu.addItem (menu_upload_bank + b, "Upload bank: " + presets->get_bank_letter (b));
        }
    }

    const auto categories = get_category_names();
    const auto genres = get_genre_names();
    // A missing value of -1 is raised to 0, so a single cell ticks the first name and the submenu
    // title has an index to look up. For several cells the -1 stays, and the n == 1 checks keep it
    // from being used.
    const int current_category = n == 1 ? juce::jmax (0, get_attribute (0, position, patch_source)) : -1;
    const int current_genre = n == 1 ? juce::jmax (0, get_attribute (1, position, patch_source)) : -1;

    if (category_menu)
        for (int i = 0; i < categories.size(); ++i)
            category_sub.addItem (menu_category + i, categories[i], true, n == 1 && i == current_category);
    if (genre_menu)
        for (int i = 0; i < genres.size(); ++i)
            genre_sub.addItem (menu_genre + i, genres[i], true, n == 1 && i == current_genre);

    // A favourite slot takes one patch, so these lists are filled for a single cell only. The text
    // counts from 1 but the id from 0: id 32 reads "favourite 1" and comes back as slot 0.
    if (n < 2 && get_app() != nullptr)
    {
        if (auto* list = app->get_favourites())
            for (int i = 0; i < list->get_count(); ++i)
                favourites_sub.addItem (menu_favourite + i,
                                        "Store to favourite " + juce::String (i + 1) + ": " + favourite_name (list, i));
        if (qdk_app::is_plugin())
            if (auto* list = app->get_plugin_favourites())
                for (int i = 0; i < list->get_count(); ++i)
                    plugin_sub.addItem (menu_plugin_favourite + i, "Store to plugin favourite " + juce::String (i + 1) +
                                                                       ": " + favourite_name (list, i));
    }

    juce::PopupMenu menu;

    // Cells of the External source show database entries, not patches of a collection: Rename,
    // Init and Upload have nothing to act on there.
    if (organiser && patch_source)
    {
        // With a single bank the init items go straight into the menu, as init_menu was left empty
        // above, and no Upload entry is offered.
        if (banks < 2)
        {
            menu.addItem (menu_init_selected, "Init selected" + count_suffix);
            menu.addItem (menu_init_all, "Init all");
            // For one cell Rename follows directly and adds its own separator; for several cells
            // there is no Rename, so the separator before Copy has to come from here.
            if (n != 1)
                menu.addSeparator();
        }
        else
        {
            menu.addSubMenu ("Init", init_menu);
            menu.addSeparator();
            if (has_upload)
            {
                menu.addSubMenu ("Upload", upload_menu);
                menu.addSeparator();
            }
        }
        if (n == 1)
        {
            menu.addItem (menu_rename, "Rename...");
            menu.addSeparator();
        }
    }

    menu.addItem (menu_copy, n > 1 ? "Copy selected (" + juce::String (n) + ")" : "Copy: " + text);

    // Pasting writes into slots of a collection, so it is offered only for the Internal and User
    // sources and only when something has been copied.
    if (patch_source && !clipboard.isEmpty())
        menu.addItem (menu_paste, clipboard.size() == 1 ? "Paste: " + clipboard[0]->get_name (false, false)
                                                        : "Paste (" + juce::String (clipboard.size()) + ")");
    menu.addSeparator();

    if (flag ("browser_has_rating"))
    {
        const int rating = n == 1 ? get_attribute (2, position, patch_source) : -1;
        // Item k has id 16 + k and stands for rating 4 - k, which menu_result recovers as 16 + 4 -
        // r. For example, k = 1 is id 17, four stars and value 3; k = 5 is id 21 and value -1.
        for (int k = 0; k < rating_items; ++k)
            menu.addItem (menu_rating_first + k, rating_texts[k], true, (4 - k) == rating);
        menu.addSeparator();
    }

    if (category_menu)
        menu.addSubMenu (n == 1 ? "Category: " + categories[current_category] : juce::String ("Category"),
                         category_sub);
    if (genre_menu)
        menu.addSubMenu (n == 1 ? "Genre: " + genres[current_genre] : juce::String ("Genre"), genre_sub);
    if (category_menu || genre_menu)
        menu.addSeparator();

    if (n <= 1)
    {
        menu.addSubMenu ("Favourites", favourites_sub);
        if (qdk_app::is_plugin())
            menu.addSubMenu ("Plugin Favourites", plugin_sub);
    }

    if (organiser && patch_source)
        if (auto* db = get_db())
        {
            bool first = true;
            int k = 0;
            // Filters without a name are skipped and do not use up an id. With the names "", "A"
            // and "B", A gets 1024 and B 1025, so the number reported to the listener counts named
            // filters, not places in the database's list.
            for (const auto& f : db->get_user_filters())
                if (f.name.isNotEmpty())
                {
                    // The exchange yields true once, which puts one separator before the first
                    // named field and none at all when no field has a name.
                    if (std::exchange (first, false))
                        menu.addSeparator();
                    menu.addItem (menu_user_field + k++, f.name);
                }
        }

    return menu;
}

void PresetBrowserSelectionComponent::show_rhm (int position, const juce::String& text)
{
    // The cells are captured here and handed on with the answer, so the choice applies to the
    // cells the menu was built for even if the selection changes while it is open.
    const auto cells = menu_cells (position);
    juce::Component::SafePointer<PresetBrowserSelectionComponent> safe (this);
    BrowserDialogs::show_menu() (build_menu (position, text),
                                 [safe, cells, position] (int result)
                                 {
                                     if (safe != nullptr)
                                         safe->menu_result (result, cells, position);
                                 });
}

void PresetBrowserSelectionComponent::menu_result (int r, const std::vector<int>& positions, int clicked)
{
    // A PopupMenu reports 0 when it is dismissed without a choice, which is why no item uses that
    // id.
    if (r == 0)
        return;

    const bool patch_source = source == source_internal || source == source_user;
    juce::Component::SafePointer<PresetBrowserSelectionComponent> safe (this);
    // Passed as a completion callback that may run after this function has returned, so it holds a
    // SafePointer and does nothing once the pane is gone.
    auto refresh_only = [safe]
    {
        if (safe != nullptr)
            safe->refresh();
    };
    // As refresh_only, but it also has the owning browser refresh the other pane, which may be
    // showing the patches that were just initialised.
    auto refresh_and_report = [safe]
    {
        if (safe == nullptr)
            return;
        safe->refresh();
        if (safe->browser_listener != nullptr)
            safe->browser_listener->refresh_other_pane (safe.getComponent());
    };

    // The patches the cells stand for; cells past the listed ones stand for none.
    std::vector<int> patches;
    for (const int p : positions)
    {
        // For External the position itself is the index into entry_keys; otherwise the source
        // decides the mapping. If Internal shows patches 3, 7 and 9, position 1 becomes 7.
        // Positions without a patch are dropped, so this list can be shorter than positions and
        // must not be indexed in parallel with it.
        const int index = source == source_external ? (p >= 0 && p < entry_keys.size() ? p : -1) : patch_index_at (p);
        if (index >= 0)
            patches.push_back (index);
    }

    // The ranges are tested from high ids to low, so the later branches need only a lower bound.
    // Moving a branch up, such as rating before category, would make it swallow the larger ids.
    if (r >= menu_user_field)
    {
        if (listener != nullptr)
            listener->user_field_chosen (r - menu_user_field, patches, [] {});
    }
    else if (r >= menu_upload_selected && r < 512)
    {
        if (listener == nullptr || !patch_source)
            return;
        // The arguments select one of three scopes: the listed patches, everything, or one bank,
        // with -1 standing for no particular bank. Id 388 is 388 - 386, which is bank 2.
        if (r == menu_upload_selected)
            listener->upload_patches (false, -1, patches, false, {});
        else if (r == menu_upload_all)
            listener->upload_patches (true, -1, {}, false, refresh_only);
        else
            listener->upload_patches (false, r - menu_upload_bank, {}, false, refresh_only);
    }
    else if (r >= menu_init_selected && r < menu_upload_selected)
    {
        if (source == source_user)
        {
            // The User source handles only "selected" and "all" here; the ids for single banks,
            // from 258 up, are ignored. The clearing itself is left to the owning browser, after
            // which this pane rebuilds its grid.
            if (r > menu_init_all || browser_listener == nullptr)
                return;
            browser_listener->clear_user_bank (r == menu_init_selected ? patches : std::vector<int>());
            refresh();
            grid.refresh_from_source (true);
        }
        else if (listener != nullptr && source == source_internal)
        {
            if (r == menu_init_selected)
                listener->init_patches (false, -1, patches, refresh_and_report);
            else if (r == menu_init_all)
                listener->init_patches (true, -1, {}, refresh_and_report);
            else
                listener->init_patches (false, r - menu_init_bank, {}, refresh_and_report);
        }
    }
    else if (r >= menu_genre)
        set_attribute (1, positions, r - menu_genre, patch_source);
    else if (r >= menu_category)
        set_attribute (0, positions, r - menu_category, patch_source);
    else if (r >= menu_favourite)
    {
        // Ids 32 to 63 are favourites and 64 to 127 plugin favourites, so id 66 is plugin slot 2.
        // A patch is passed along only for the User source; for the other sources the listener
        // receives null.
        const bool plugin = r >= menu_plugin_favourite;
        auto* patch = source == source_user && !patches.empty() ? patch_at (positions.front(), true) : nullptr;
        if (listener != nullptr)
            listener->add_favourite (r - (plugin ? menu_plugin_favourite : menu_favourite), plugin, patch);
    }
    else if (r >= menu_rating_first)
        set_attribute (2, positions, menu_rating_first + 4 - r, patch_source);
    else if (r == menu_rename)
    {
        // Acts on the clicked cell rather than on the list of cells, and passes the patch index,
        // since rename looks the patch up in the collection.
        if (patch_source)
            if (const int index = patch_index_at (clicked); index >= 0)
                rename (index);
    }
    else if (r == menu_copy)
        copy_cells (positions);
    else if (r == menu_paste)
    {
        if (patch_source && !patches.empty())
            paste_at (patches.front());
    }
}

void PresetBrowserSelectionComponent::copy_cells (const std::vector<int>& positions)
{
    // Emptied before anything is read, so a copy in which no cell yields a patch leaves the
    // clipboard empty instead of keeping its earlier contents.
    clipboard.clear();

    for (const int p : positions)
    {
        const qdk_midi::Preset* from = nullptr;

        if (source == source_external)
        {
            // An entry the database no longer has leaves the temporary patch as it was: copying
            // that would copy some other patch, so it is skipped.
            auto* db = get_db();
            auto* presets = get_current_presets();
            if (db == nullptr || presets == nullptr || p < 0 || p >= entry_keys.size())
                continue;
            auto* entry = db->get_entry (filter.path + 1, entry_keys[p]);
            if (entry == nullptr)
                continue;
            // Loading the entry fills temporary patch 0, from which the copy is then taken. The
            // same slot serves every entry, so each one must be copied before the next is loaded.
            if (listener != nullptr)
                listener->load_browser_entry (entry, false);
            from = presets->get_temp_preset (0);
        }
        else
            from = patch_at (p, true);

        if (from != nullptr)
            clipboard.add (make_copy (*from, clipboard.size()).release());
    }
}

void PresetBrowserSelectionComponent::paste_at (int target)
{
    auto* presets = get_presets();
    if (presets == nullptr)
        return;

    // Targets run on through the collection, not through the filtered grid: with patches 3, 7 and
    // 9 shown, pasting two patches at the second cell writes to 7 and 8.
    for (auto* copied : clipboard)
    {
        // The collection ends here: the rest of the clipboard has no slot to go to.
        auto* patch = presets->get (target, true);
        if (patch == nullptr)
            break;
        patch->copy_from (*copied, true);
        // Only the application's current collection is auto-saved per patch; changes to the user
        // bank stay in memory until store_user_bank or write_user_bank writes them.
        if (presets == get_current_presets() && get_app() != nullptr)
            app->auto_save (target, false, true, false);
        ++target;
    }
    refresh();
}

void PresetBrowserSelectionComponent::set_attribute (int kind, const std::vector<int>& positions, int value,
                                                     bool patch_source)
{
    if (patch_source)
    {
        const bool own_categories = has_own_categories(), own_genres = has_own_genres();
        for (const int p : positions)
        {
            auto* patch = patch_at (p, true);
            if (patch == nullptr)
                continue;
            // The listener is told the index within the collection, which differs from the grid
            // position p when a filter hides patches.
            const int index = patch_index_at (p);

            if (kind == 0)
            {
                patch->set_category (value, !own_categories, true, true);
                if (listener != nullptr)
                    listener->show_category (index, value);
            }
            else if (kind == 1)
            {
                patch->set_genre (value, !own_genres, true, true);
                if (listener != nullptr)
                    listener->show_genre (index, value);
            }
            else
            {
                patch->set_rating (value, positions.size() == 1, true);
                if (listener != nullptr)
                    listener->show_rating (index, value);
            }
        }
        // Refreshing waits until the loop is done, because a new value can move a patch out of the
        // filter; rebuilding the grid earlier would make the remaining positions stand for other
        // patches.
        refresh();
        return;
    }

    auto* db = get_db();
    if (db == nullptr)
        return;
    for (const int p : positions)
    {
        if (p < 0 || p >= entry_keys.size())
            continue;
        db->set_attribute (kind, entry_keys[p], value, true);
        // The main window is told only when the changed entry is the pane's current one, and index
        // -1 marks that it is not a patch of the collection.
        if (entry_keys[p] == current_entry && listener != nullptr)
        {
            if (kind == 0)
                listener->show_category (-1, value);
            else if (kind == 1)
                listener->show_genre (-1, value);
            else
                listener->show_rating (-1, value);
        }
    }
}

//==============================================================================
void PresetBrowserSelectionComponent::rename (int index)
{
    auto* presets = get_presets();
    auto* patch = presets != nullptr ? presets->get (index, true) : nullptr;
    if (patch == nullptr)
        return;

    auto window = std::make_unique<qdk_app::VoxarelleDynamicAlertWindow> ("Rename " + presets->get_item_tag(),
                                                                          "Please enter new name");
    // As long as the name field of the patch image; free when the image has none.
    const int max_length = patch->image.layout.name_length > 0 ? patch->image.layout.name_length : -1;
    window->add_styled_text_editor ("Patchname", patch->get_name (false, false), max_length, -1, true);
    window->addButton ("Ok", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0);
    // Has to follow both addButton calls, because it finds the buttons among the window's
    // children.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (rename_button_colour));
    window->place_and_focus();

    // From here the raw pointer is the only handle on the window, and the modal callback takes
    // ownership back. That is why the last argument of enterModalState is false: the window must
    // outlive its dismissal so that the callback can still read the text.
    auto* shown = window.release();
    juce::Component::SafePointer<PresetBrowserSelectionComponent> safe (this);
    shown->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [safe, shown, index] (int result)
                                {
                                    const auto text = shown->getTextEditorContents ("Patchname");
                                    // Deletes the window on "Ok" and on "Cancel", even when the
                                    // pane no longer exists. The text was copied out just before,
                                    // so it remains valid for rename_done.
                                    std::unique_ptr<juce::AlertWindow> owned (shown);
                                    if (result == 1 && safe != nullptr)
                                        safe->rename_done (index, text);
                                }),
                            false);
}

void PresetBrowserSelectionComponent::rename_done (int index, const juce::String& new_name)
{
    // The patch is looked up afresh by index instead of being kept as a pointer while the dialog
    // is open; if the index no longer yields a patch, nothing is renamed.
    auto* presets = get_presets();
    auto* patch = presets != nullptr ? presets->get (index, true) : nullptr;
    if (patch == nullptr)
        return;

    patch->set_name (new_name, false);
    if (presets == get_current_presets() && get_app() != nullptr)
        app->auto_save (index, false, true, false);
    // The name is set before this rebuild so that the grid shows it; the main window and the other
    // pane are told afterwards.
    refresh();
    if (listener != nullptr)
        listener->rename_item (index, new_name);
    if (browser_listener != nullptr)
        browser_listener->refresh_other_pane (this);
}
} // namespace qdk_gui
