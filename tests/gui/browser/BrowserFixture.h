/*
 * Builds a small in-memory application for browser tests and records what a browser pane does to
 * it. A pane is pointed at Browser_App for its patches, favourites, database and settings, and at
 * Pane_Calls as both of its listeners, so each notification that is logged becomes one line of
 * text a test can compare. Scripted_Dialogs replaces the browser's global question and menu
 * handlers while it lives, so it must exist before a test triggers a dialog. menu_lines turns a
 * built menu into text for the same kind of comparison.
 */
#pragma once

#include "gui/browser/BrowserDialogs.h"
#include "gui/browser/PresetBrowser.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"
#include "support/FakeAudioApp.h"
#include "support/PresetFixture.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace vx_test
{
/** An application with a current collection of named patches, a browser database, a data folder
    and the favourites lists; auto-saves are recorded by FakeAudioApp.
*/
class Browser_App : public FakeAudioApp
{
public:
    // The members are built in the order they are declared, so both collections exist before the
    // database receives this application. The data folder is still an empty File at that point;
    // the owner assigns it after construction.
    Browser_App (int size, int banks, const juce::StringArray& flags)
        : settings (flags)
        , main ("Main", "Patch", "Patches", size, 0, banks)
        , favourites ("Favourites", "Favourite", "Favourites", 16, 1, 1)
        , db (this, nullptr, "browserdb", "db")
    {
        // Loading on demand goes off before the slots are filled, because each preset here is made
        // in memory and has no stored form to load.
        main.load_on_demand = false;
        favourites.load_on_demand = false;
        // Names count from zero: with a size of 24 they run from "Patch 0" to "Patch 23", and
        // tests rely on the number matching the slot.
        for (int i = 0; i < size; ++i)
            main.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "Patch " + juce::String (i), ""),
                                false);
        main.set_temp_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Temp", ""), 0);
        // Sixteen matches the size given to the favourites collection above. The text "<Empty>"
        // turns up again in the store-to-favourite menu items.
        for (int i = 0; i < 16; ++i)
            favourites.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "<Empty>", ""), false);
    }

    qdk_app::Presets_Interface* get_current_presets() override { return &main; }
    qdk_app::Presets_Interface* get_favourites() override { return &favourites; }
    qdk_audio_app::BrowserDB* get_browser_db() override { return &db; }
    qdk_app::AppState* get_app_state() override { return &settings; }
    juce::File get_data_folder() override { return folder; }

    // Writes the name straight into the preset, with no auto-save and no notice to a pane, so a
    // test has to refresh the pane before the new name counts in its listing.
    void name (int i, const juce::String& n) { main.get (i)->name = n; }

    FlagAppState settings;
    qdk_midi::Presets main, favourites;
    qdk_audio_app::BrowserDB db;
    juce::File folder;
};

/** What a pane tells the main window and its browser. */
struct Pane_Calls : qdk_gui::PresetBrowserSelectionComponent::Listener,
                    qdk_gui::PresetBrowserSelectionComponent::BrowserListener
{
    using Pane = qdk_gui::PresetBrowserSelectionComponent;
    // Lines stay in the order the calls arrived. Tests compare whole strings, so a change to the
    // wording of any entry breaks them.
    juce::StringArray calls;

    void select_in_bar (int index, bool, bool) override { calls.add ("select " + juce::String (index)); }
    void load_browser_entry (const Pane::Entry* e, bool apply) override
    {
        calls.add ("entry " + e->id + (apply ? " apply" : ""));
    }
    void load_preset (qdk_midi::Preset* p) override { calls.add ("load " + p->name); }
    void add_favourite (int slot, bool plugin, qdk_midi::Preset*) override
    {
        calls.add ("favourite " + juce::String (slot) + (plugin ? " plugin" : ""));
    }
    // Logs how many indexes came, not which ones, and does not run the function passed last, so
    // nothing that waits for completion happens in a test.
    void init_patches (bool all, int bank, const std::vector<int>& indexes, std::function<void()>) override
    {
        calls.add ("init " + juce::String ((int) all) + " " + juce::String (bank) + " " +
                   juce::String ((int) indexes.size()));
    }
    void upload_patches (bool, int, const std::vector<int>&, bool, std::function<void()>) override
    {
        calls.add ("upload");
    }
    void show_category (int index, int c) override
    {
        calls.add ("category " + juce::String (index) + " " + juce::String (c));
    }
    void show_genre (int index, int g) override
    {
        calls.add ("genre " + juce::String (index) + " " + juce::String (g));
    }
    void show_rating (int index, int r) override
    {
        calls.add ("rating " + juce::String (index) + " " + juce::String (r));
    }
    void refresh_bar() override {}
    void set_organiser (bool on) override { calls.add ("organiser " + juce::String ((int) on)); }
    void show_name (const juce::String& n) override { calls.add ("name " + n); }
    void user_field_chosen (int, const std::vector<int>&, std::function<void()>) override {}
    void browser_hook (const juce::String& n, qdk_midi::Presets*) override { calls.add ("hook " + n); }
    void browser_mode_changed (const juce::String&) override {}
    void rename_item (int index, const juce::String& n) override
    {
        calls.add ("renamed " + juce::String (index) + " " + n);
    }

    void source_changed (Pane*, int source) override { calls.add ("source " + juce::String (source)); }
    // Keeps the rating counts aside and adds no line, so refreshing a pane does not disturb tests
    // that compare the complete list of calls.
    void filter_counts_changed (Pane*, const std::vector<int>&, const std::vector<int>&, const std::vector<int>& r,
                                const std::vector<std::vector<int>>&) override
    {
        rating_counts = r;
    }
    void selection_changed (Pane*, int index) override { calls.add ("selected " + juce::String (index)); }
    void pane_changed (Pane*) override { calls.add ("pane changed"); }
    // The number is the length of the list: an empty list gives "clear 0".
    void clear_user_bank (const std::vector<int>& indexes) override
    {
        calls.add ("clear " + juce::String ((int) indexes.size()));
    }
    void refresh_other_pane (Pane*) override { calls.add ("refresh other"); }

    std::vector<int> rating_counts;
};

/** Answers the browser's questions and menus as a test says, and keeps what they showed. */
struct Scripted_Dialogs
{
    // The current handlers are copied in the initialiser list, before the body replaces them. The
    // new ones capture this object's address, so it must stay where it is and not be copied or
    // moved.
    Scripted_Dialogs()
        : saved_ask (qdk_gui::BrowserDialogs::ask())
        , saved_menu (qdk_gui::BrowserDialogs::show_menu())
    {
        // The answer is delivered before the call returns, so a test can check the outcome on its
        // next line. A message without an answer function is still recorded.
        qdk_gui::BrowserDialogs::ask() = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> answer)
        {
            questions.push_back (o);
            if (answer)
                answer (next_answer);
        };
        // Zero is what JUCE reports for a menu dismissed without a choice, so showing a menu here
        // is counted but triggers no item.
        qdk_gui::BrowserDialogs::show_menu() = [this] (const juce::PopupMenu&, std::function<void (int)> answer)
        {
            ++menus;
            if (answer)
                answer (0);
        };
    }
    // Without this the global handlers would keep pointing at a destroyed object and the next test
    // to ask something would call into it.
    ~Scripted_Dialogs()
    {
        qdk_gui::BrowserDialogs::ask() = saved_ask;
        qdk_gui::BrowserDialogs::show_menu() = saved_menu;
    }

    std::vector<juce::MessageBoxOptions> questions;
    // One accepts a question; tests set zero to decline.
    int next_answer = 1;
    int menus = 0;
    qdk_gui::BrowserDialogs::Ask saved_ask;
    qdk_gui::BrowserDialogs::Show_Menu saved_menu;
};

/** The items of a menu and its sub-menus, "id text" or "[title]" for a sub-menu, ticks marked "*". */
inline juce::StringArray menu_lines (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;
    // The iterator stays on one level, so the function calls itself for sub-menus and adds two
    // spaces each time. A ticked item 18 reading "Rating: ***" becomes "18 Rating: *** *", and
    // item 32 inside a sub-menu starts with two spaces.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add (indent + "--");
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + "[" + item.text + "]");
            lines.addArray (menu_lines (*item.subMenu, indent + "  "));
        }
        else
            lines.add (indent + juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
    }
    return lines;
}
} // namespace vx_test
