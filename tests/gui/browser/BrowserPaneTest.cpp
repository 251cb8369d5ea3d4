// A browser pane on a small application: listing, clicks, menu, copy and paste, rename and user banks.

#include "BrowserFixture.h"

namespace
{
using qdk_gui::PresetBrowserSelectionComponent;
using namespace qdk_gui::browser_rules;

// Owns one pane and all it is connected to. The pane is declared last and therefore destroyed
// first, while the application, the call log and the clipboard it refers to are still alive.
class BrowserPane : public vx_test::TempHome
{
protected:
    // The base class has to prepare the temporary home first, since make_app places the data
    // folder inside it.
    void SetUp() override
    {
        TempHome::SetUp();
        make_app (24, 1, {"has_patch_browse", "browser_has_rating", "browser_has_upload"});
    }

    // Can be called again within a test to get another size or other flags. The old pane goes
    // first because it holds a plain pointer to the application that the next line replaces.
    void make_app (int size, int banks, const juce::StringArray& flags)
    {
        pane.reset();
        app = std::make_unique<vx_test::Browser_App> (size, banks, flags);
        // The folder is set and created before the pane exists, so that nothing in the pane meets
        // an empty path.
        app->folder = homeFolder().getChildFile ("data");
        app->folder.createDirectory();
        pane = std::make_unique<PresetBrowserSelectionComponent> ("test", clipboard, categories, genres, false);
        // The pane keeps plain pointers, and they are all set before refresh() builds the first
        // listing from them.
        pane->app = app.get();
        pane->listener = &calls;
        pane->browser_listener = &calls;
        pane->setSize (600, 400);
        pane->refresh();
    }

    qdk_midi::Presets& main() { return app->main; }

    // Calls the pane's handler directly, as the grid would after a click. The position may lie
    // outside the grid: one test passes -1.
    void click (int position, int mods = juce::ModifierKeys::leftButtonModifier)
    {
        pane->item_selected (&pane->grid, position, pane->grid.item_text (position), mods);
    }

    /** Selects cells in the grid as ctrl-clicks would. */
    void select (std::initializer_list<int> cells)
    {
        // One flag for each cell, padding included. The cells are not range-checked here, so a
        // test must name cells the grid has.
        std::vector<bool> flags ((size_t) pane->grid.get_items().size(), false);
        for (const int c : cells)
            flags[(size_t) c] = true;
        pane->grid.set_selected_flags (flags);
    }

    juce::OwnedArray<qdk_midi::Preset> clipboard;
    juce::Array<juce::Colour> categories, genres;
    vx_test::Pane_Calls calls;
    vx_test::Scripted_Dialogs dialogs;
    std::unique_ptr<vx_test::Browser_App> app;
    std::unique_ptr<PresetBrowserSelectionComponent> pane;
};

TEST_F (BrowserPane, ListsTheFilteredPatchesAndIgnoresClicksOnPaddingCells)
{
    // The untouched names read "Patch n", which does not contain "pad", so these two patches are
    // the whole filtered list.
    app->name (3, "Warm PAD");
    app->name (9, "pad two");
    pane->filter.name_text = "Pad";
    pane->refresh();

    EXPECT_EQ (pane->shown_indexes, (std::vector<int>{3, 9}));
    EXPECT_EQ (pane->grid.get_items().size(), 64); // padded to 8 x 8
    EXPECT_EQ (pane->grid.item_text (1), "9: pad two");

    // Cell 1 is the second entry of the filtered list and stands for patch 9; the calls must carry
    // the patch number, not the cell number.
    click (1);
    EXPECT_EQ (calls.calls, (juce::StringArray{"select 9", "selected 9"}));
    EXPECT_EQ (pane->transfer_target, 9);

    // A padding cell shows no patch: nothing happens, nothing is read past the list.
    calls.calls.clear();
    // Cell 40 is inside the 64 cells but beyond the two listed patches, and -1 is before the first
    // cell.
    click (40);
    click (-1);
    EXPECT_TRUE (calls.calls.isEmpty());

    // With the user source and no bank behind it, a click must find nothing to select instead of
    // following the null pointer.
    pane->set_source (source_user);
    pane->user_bank = nullptr;
    calls.calls.clear();
    click (5);
    EXPECT_TRUE (calls.calls.isEmpty());
}

TEST_F (BrowserPane, ColourModeFollowsTheSourceOnlyWhileItIsAutomatic)
{
    // A new pane starts on the internal source in automatic mode, so its colours show the patch
    // state.
    EXPECT_EQ (pane->colour_mode, PresetBrowserSelectionComponent::colour_patch_state);
    pane->set_source (source_external);
    EXPECT_EQ (pane->colour_mode, PresetBrowserSelectionComponent::colour_external);
    pane->set_source (source_internal);
    EXPECT_EQ (pane->colour_mode, PresetBrowserSelectionComponent::colour_patch_state);

    // An explicit choice has to survive the change of source that follows.
    pane->set_colour_mode (PresetBrowserSelectionComponent::colour_genre);
    pane->set_source (source_external);
    EXPECT_EQ (pane->colour_mode, PresetBrowserSelectionComponent::colour_genre);

    // Zero hands the choice back to the pane. The source is still external from the step above, so
    // the external colours must return at once, without another change of source.
    pane->set_colour_mode (0);
    EXPECT_EQ (pane->colour_mode, PresetBrowserSelectionComponent::colour_external);
}

TEST_F (BrowserPane, MenuForOneCellAndForThreeSelectedCells)
{
    // Ratings count from zero, so 2 means three stars, and the menu must tick the "***" line for
    // this patch.
    main().get (4)->set_rating (2, false, false);

    auto one = vx_test::menu_lines (pane->build_menu (4, "5: Patch 4"));
    EXPECT_TRUE (one.contains ("2 Copy: 5: Patch 4"));
    EXPECT_TRUE (one.contains ("18 Rating: *** *"));
    EXPECT_TRUE (one.contains ("[Favourites]"));
    EXPECT_TRUE (one.contains ("  32 Store to favourite 1: <Empty>"));
    EXPECT_FALSE (one.contains ("1 Rename...")); // only in the organiser

    // The menu is opened on cell 7, which is outside the selection, yet it must act on the three
    // selected cells. Favourites take one patch, so that sub-menu is gone, and "None" is ticked
    // because patches 1 to 3 have no rating.
    select ({1, 2, 3});
    auto three = vx_test::menu_lines (pane->build_menu (7, "8: Patch 7"));
    EXPECT_TRUE (three.contains ("2 Copy selected (3)"));
    EXPECT_FALSE (three.contains ("[Favourites]"));
    EXPECT_TRUE (three.contains ("21 Rating: None *"));
    EXPECT_EQ (pane->menu_cells (7), (std::vector<int>{1, 2, 3}));

    // The organiser puts its Init items at the top, hence the checks by position. Rename is
    // offered for a single cell, so it stays away while three are selected.
    pane->organiser = true;
    const auto organiser = vx_test::menu_lines (pane->build_menu (7, "8: Patch 7"));
    EXPECT_EQ (organiser[0], "256 Init selected (3)");
    EXPECT_EQ (organiser[1], "257 Init all");
    EXPECT_EQ (organiser[2], "--");
    EXPECT_FALSE (organiser.contains ("1 Rename..."));
}

TEST_F (BrowserPane, ExternalCellsOfferNoRenameInitOrUpload)
{
    // With 256 patches in two banks Init and Upload appear as sub-menus, where the test above,
    // with one bank and three selected cells, has plain Init lines.
    make_app (256, 2, {"has_patch_browse", "browser_has_upload"});
    pane->organiser = true;
    const auto internal = vx_test::menu_lines (pane->build_menu (0, "A1"));
    EXPECT_TRUE (internal.contains ("[Init]"));
    EXPECT_TRUE (internal.contains ("[Upload]"));
    EXPECT_TRUE (internal.contains ("1 Rename..."));

    // The application, its flags and the organiser setting stay the same, so the missing items are
    // due to the source alone. Copy must remain.
    pane->set_source (source_external);
    const auto external = vx_test::menu_lines (pane->build_menu (0, "x"));
    EXPECT_FALSE (external.contains ("[Init]"));
    EXPECT_FALSE (external.contains ("[Upload]"));
    EXPECT_FALSE (external.contains ("1 Rename..."));
    EXPECT_TRUE (external.contains ("2 Copy: x"));
}

TEST_F (BrowserPane, PasteOfThreeOntoTenSavesTenToTwelveAndStopsAtTheEnd)
{
    // The arguments are the menu item, the cells it acts on and the cell that was clicked. Copying
    // three cells puts three presets on the shared clipboard in cell order.
    pane->menu_result (PresetBrowserSelectionComponent::menu_copy, {1, 2, 3}, 1);
    ASSERT_EQ (clipboard.size(), 3);
    EXPECT_EQ (clipboard[2]->name, "Patch 3");

    // One target cell is enough: the three copies run on from slot 10 to slot 12, and slot 13 must
    // keep its own name. Each slot written gives one auto-save entry that begins with its number.
    pane->menu_result (PresetBrowserSelectionComponent::menu_paste, {10}, 10);
    EXPECT_EQ (main().get (10)->name, "Patch 1");
    EXPECT_EQ (main().get (12)->name, "Patch 3");
    EXPECT_EQ (main().get (13)->name, "Patch 13");
    EXPECT_EQ (app->auto_saves, (juce::StringArray{"10 0 1 0", "11 0 1 0", "12 0 1 0"}));

    // Two slots remain after 22: the third copy has nowhere to go.
    app->auto_saves.clear();
    // The collection has 24 slots, so 22 and 23 take "Patch 1" and "Patch 2", and exactly two
    // auto-saves may follow.
    pane->menu_result (PresetBrowserSelectionComponent::menu_paste, {22}, 22);
    EXPECT_EQ (main().get (23)->name, "Patch 2");
    EXPECT_EQ (app->auto_saves, (juce::StringArray{"22 0 1 0", "23 0 1 0"}));

    // In a filtered list the cells stand for the patches they show.
    app->name (20, "Only one");
    pane->filter.name_text = "only";
    pane->refresh();
    // Cell 0 now stands for patch 20. The clipboard still held "Patch 1" in first place, so this
    // also shows that a copy replaces the old contents instead of adding to them.
    pane->menu_result (PresetBrowserSelectionComponent::menu_copy, {0}, 0);
    EXPECT_EQ (clipboard[0]->name, "Only one");
}

TEST_F (BrowserPane, CopyOfAnEntryTheDatabaseNoLongerHasCopiesNothing)
{
    // A leftover temporary preset is in place, so an empty clipboard shows that it was not copied
    // in place of the entry that cannot be found.
    main().get_temp_preset (0)->name = "stale";
    pane->set_source (source_external);
    // Cell 0 is given an id by hand that the test's database does not hold, as if the entry had
    // gone after the list was drawn.
    pane->entry_keys = {"missing-id"};
    pane->menu_result (PresetBrowserSelectionComponent::menu_copy, {0}, 0);
    EXPECT_TRUE (clipboard.isEmpty());
    EXPECT_TRUE (calls.calls.indexOf ("entry missing-id") < 0);
}

TEST_F (BrowserPane, RatingAndRenameActOnThePatchAndTellTheWindow)
{
    // The rating items run from the highest down, so the first one stores 4, which is five stars.
    pane->menu_result (PresetBrowserSelectionComponent::menu_rating_first, {5}, 5);
    EXPECT_EQ (main().get (5)->get_rating(), 4);
    EXPECT_TRUE (calls.calls.contains ("rating 5 4"));

    // No filter is set, so cell 5 is patch 5. One rename must reach five places: the preset, the
    // auto-save, the text in the grid, the main window and the other pane.
    pane->rename_done (5, "Fresh");
    EXPECT_EQ (main().get (5)->name, "Fresh");
    EXPECT_TRUE (app->auto_saves.contains ("5 0 1 0"));
    EXPECT_EQ (pane->grid.item_text (5), "5: Fresh");
    EXPECT_TRUE (calls.calls.contains ("renamed 5 Fresh"));
    EXPECT_TRUE (calls.calls.contains ("refresh other"));
}

//==============================================================================
class UserBanks : public BrowserPane
{
protected:
    // The base SetUp makes the pane, so it has to run before the user bank can be attached to it.
    void SetUp() override
    {
        BrowserPane::SetUp();
        // Four slots named "U0" to "U3", which later tests look for to tell a reloaded bank from a
        // changed one.
        bank = std::make_unique<qdk_midi::Presets> ("UserBank", "Patch", "Patches", 4, 0);
        bank->load_on_demand = false;
        for (int i = 0; i < 4; ++i)
            bank->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "U" + juce::String (i), ""), false);
        pane->user_bank = bank.get();
    }

    // Builds the path a bank of this name is stored under, data/user/n.xml. It creates nothing, so
    // tests that plant a file make the folder first.
    juce::File user_file (const juce::String& n) { return app->folder.getChildFile ("user").getChildFile (n + ".xml"); }

    std::unique_ptr<qdk_midi::Presets> bank;
};

// A store with no bank named writes a new bank under a free name, which the box then lists and the
// label shows: the next store goes to that bank again, never to another one.
TEST_F (UserBanks, AnUnnamedStoreNeverOverwritesAnotherBank)
{
    // Choosing the user source reads the bank folder, which is still empty: nothing is listed and
    // there is nothing to delete.
    pane->set_source (source_user);
    EXPECT_FALSE (pane->delete_button.isEnabled());
    EXPECT_EQ (pane->user_bank_box.getNumItems(), 0);
    ASSERT_TRUE (user_file ("Bank 1").getParentDirectory().createDirectory());
    // The file appears after the list was read, so the box does not know about it. The store has
    // to look at the folder itself to see that "Bank 1" is taken.
    ASSERT_TRUE (user_file ("Bank 1").replaceWithText ("someone else's bank"));

    EXPECT_TRUE (pane->store_user_bank (false));
    EXPECT_TRUE (user_file ("Bank 2").existsAsFile());
    EXPECT_EQ (user_file ("Bank 1").loadFileAsString(), "someone else's bank");
    EXPECT_EQ (pane->name_label.getText(), "Bank 2");
    EXPECT_EQ (pane->user_bank_box.getText(), "Bank 2");
    // Two items, because the list is read again after the store and now also finds the planted
    // "Bank 1".
    EXPECT_EQ (pane->user_bank_box.getNumItems(), 2);

    // The changed name makes the second store visible inside the file. It has to land in "Bank 2",
    // as a "Bank 3" would mean the pane had forgotten which bank it shows.
    bank->get (0)->name = "Changed";
    EXPECT_TRUE (pane->store_user_bank (false));
    EXPECT_FALSE (user_file ("Bank 3").exists());
    EXPECT_TRUE (user_file ("Bank 2").loadFileAsString().contains ("Changed"));
    EXPECT_EQ (user_file ("Bank 1").loadFileAsString(), "someone else's bank");
}

// The patch bar stores into the user bank shown: it goes back to the file it came from. A name typed
// into the label but not saved is no place to write it; with no bank loaded, a typed name of a
// stored bank is asked about first, and a refused name writes nothing and says so.
TEST_F (UserBanks, AStoreWritesTheBankItCameFromAndNeverAnotherUnasked)
{
    pane->set_source (source_user);
    ASSERT_TRUE (user_file ("Beta").getParentDirectory().createDirectory());
    ASSERT_TRUE (user_file ("Beta").replaceWithText ("<bank/>"));
    // Kept for comparison after each store that must leave Beta alone.
    const auto beta = user_file ("Beta").loadFileAsString();

    // Nothing loaded: the typed name of a stored bank is asked about, and "No" keeps it.
    pane->name_label.setText ("Beta", juce::dontSendNotification);
    dialogs.next_answer = 0;
    // True although nothing was written: declining the question counts as handled. False is the
    // result for a refused name, below.
    EXPECT_TRUE (pane->store_user_bank (false));
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_TRUE (dialogs.questions[0].getMessage().contains ("already exists"));
    EXPECT_EQ (user_file ("Beta").loadFileAsString(), beta);

    // A refused name: nothing written, and the person is told.
    dialogs.questions.clear();
    // Taken as a path from the user folder, this name would lead to x.xml in the data folder,
    // which is where the last check of this step looks.
    pane->name_label.setText ("../x", juce::dontSendNotification);
    EXPECT_FALSE (pane->store_user_bank (false));
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_EQ (dialogs.questions[0].getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_FALSE (app->folder.getChildFile ("x.xml").exists());

    // Saved as "Alpha": the bank shown is Alpha, and a store goes there even with "Beta" typed.
    dialogs.next_answer = 1;
    pane->name_label.setText ("Alpha", juce::dontSendNotification);
    // No file called Alpha exists yet, so the save asks nothing, and from here on the pane shows a
    // bank that came from a file.
    pane->save_clicked();
    ASSERT_TRUE (user_file ("Alpha").existsAsFile());
    bank->get (1)->name = "Stored From The Bar";
    pane->name_label.setText ("Beta", juce::dontSendNotification);
    // Emptied here so that the check below counts questions from this store alone.
    dialogs.questions.clear();
    EXPECT_TRUE (pane->store_user_bank (false));
    EXPECT_TRUE (dialogs.questions.empty());
    EXPECT_EQ (user_file ("Beta").loadFileAsString(), beta);
    EXPECT_TRUE (user_file ("Alpha").loadFileAsString().contains ("Stored From The Bar"));
}

TEST_F (UserBanks, AFileNameThatIsNotTextIsLeftOutOfTheBankList)
{
    const auto folder = app->folder.getChildFile ("user");
    ASSERT_TRUE (folder.createDirectory());
    // One ordinary bank beside the odd one shows that the list skips a single file and does not
    // give up on the folder.
    ASSERT_TRUE (folder.getChildFile ("Pads.xml").replaceWithText ("<bank/>"));
    std::string overlong = "Bank ";
    for (int i = 0; i < 40; ++i)
        overlong += "\xC0\xBA"; // ":" written in two bytes, which UTF-8 forbids
    // The name is handed over as raw bytes, since it is not valid text. The file has to be there
    // before the source changes, because that is when the folder is read, and it stays until the
    // test ends.
    const vx_test::ScopedRawFile copied_in (folder, overlong + ".xml");

    pane->set_source (source_user);
    ASSERT_EQ (pane->user_bank_box.getNumItems(), 1);
    EXPECT_EQ (pane->user_bank_box.getItemText (0), "Pads");
}

TEST_F (UserBanks, ATypedNameWithAPathIsRefusedAndNothingIsWritten)
{
    pane->set_source (source_user);
    // One name climbs out of the folder, one goes into a sub-folder and one is the parent folder
    // itself. The scripted answer is 1 throughout, so even accepting the message must not lead to
    // a write.
    for (const char* typed : {"../x", "a/b", ".."})
    {
        pane->name_label.setText (typed, juce::sendNotificationSync);
        pane->save_clicked();
    }
    EXPECT_EQ (dialogs.questions.size(), 3u);
    EXPECT_FALSE (homeFolder().getChildFile ("data/x.xml").exists());
    // The search goes into sub-folders, so a file made from "a/b" would be found as well.
    EXPECT_EQ (app->folder.getChildFile ("user").findChildFiles (juce::File::findFiles, true).size(), 0);
}

TEST_F (UserBanks, SaveLoadOverwriteQuestionAndDeletingTheLast)
{
    pane->set_source (source_user);
    // The synchronous notification runs the label's listeners at once, as finished typing would,
    // and that is what enables the save button checked next.
    pane->name_label.setText ("Pads", juce::sendNotificationSync);
    EXPECT_TRUE (pane->save_button.isEnabled());
    pane->save_clicked();
    EXPECT_TRUE (user_file ("Pads").existsAsFile());
    EXPECT_TRUE (dialogs.questions.empty());
    EXPECT_EQ (pane->user_bank_box.getText(), "Pads");

    // A new name makes a second file and leaves the first alone. The bank shown is now "Leads",
    // which the overwrite step below depends on.
    pane->name_label.setText ("Leads", juce::sendNotificationSync);
    pane->save_clicked();
    EXPECT_TRUE (user_file ("Pads").existsAsFile());
    EXPECT_TRUE (user_file ("Leads").existsAsFile());

    // Saving the bank shown as "Pads" again under that name is no surprise; writing over "Pads"
    // from another bank is asked first, and Cancel keeps it.
    bank->get (1)->name = "Other";
    pane->name_label.setText ("Pads", juce::sendNotificationSync);
    dialogs.next_answer = 0;
    const auto before = user_file ("Pads").loadFileAsString();
    pane->save_clicked();
    ASSERT_EQ (dialogs.questions.size(), 1u);
    EXPECT_EQ (user_file ("Pads").loadFileAsString(), before);

    // Loading reads the file into the user bank.
    pane->load_user_bank ("Leads");
    EXPECT_EQ (bank->get (1)->name, "U1");

    dialogs.next_answer = 1;
    // There are two banks and two deletes, each confirmed by the answer 1. The test does not
    // choose a bank in between, so the pane itself must move on to the one that remains.
    for (int i = 0; i < 2; ++i)
        pane->delete_clicked();
    EXPECT_FALSE (user_file ("Pads").exists());
    EXPECT_FALSE (user_file ("Leads").exists());
    EXPECT_EQ (pane->user_bank_box.getNumItems(), 0);
    EXPECT_FALSE (pane->delete_button.isEnabled());
}

TEST_F (UserBanks, NewAsksThenClearsEverySlotThroughTheBrowser)
{
    pane->set_source (source_user);
    // Declined first: a question alone must not clear anything.
    dialogs.next_answer = 0;
    pane->new_clicked();
    EXPECT_FALSE (calls.calls.contains ("clear 0"));
    dialogs.next_answer = 1;
    pane->new_clicked();
    // The zero is the length of the index list passed on, not a slot number: New names no single
    // slots.
    EXPECT_TRUE (calls.calls.contains ("clear 0"));
    EXPECT_EQ (dialogs.questions.back().getTitle(), "Init Bank");
}
} // namespace
