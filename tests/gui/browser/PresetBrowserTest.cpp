// The browser and the organiser: filter boxes and counts, colours, the user bank, drag sources
// and drops between and within the panes.

#include "BrowserFixture.h"

#include "gui/browser/ScanProgressWindow.h"

#include <atomic>

namespace
{
using qdk_gui::PresetBrowser;
using qdk_gui::PresetBrowserSelectionComponent;
using namespace qdk_gui::browser_rules;

// Drives the browser over an application with 32 patches. Drops are passed straight to the browser
// with made-up source details, so no mouse or drag image is involved, and the results are read
// from the patch names and from the list of auto-saved slots.
class Organiser : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        app =
            std::make_unique<vx_test::Browser_App> (32, 1, juce::StringArray{"has_patch_browse", "browser_has_rating"});
        app->folder = homeFolder().getChildFile ("data");
        app->folder.createDirectory();
        make (true);
    }

    // A second call replaces the browser but keeps app, so patches and stored settings survive.
    // Tests use this to check what a new browser reads back and to change from the organiser to
    // the single pane.
    void make (bool organiser)
    {
        browser = std::make_unique<PresetBrowser> (organiser ? "Organiser" : "Browser", organiser);
        browser->app = app.get();
        browser->set_pane_listener (&calls);
        browser->setSize (1400, 700);
        browser->ui_post_create();
        browser->set_visible_state (true);
        browser->resized();
        browser->right_pane.refresh();
    }

    qdk_midi::Presets& main() { return app->main; }

    /** The organiser's point over a cell of a pane. */
    juce::Point<int> over_cell (PresetBrowserSelectionComponent& pane, int cell)
    {
        auto* label = pane.grid.get_cell (cell, true);
        // A label's bounds are relative to the grid and the grid's to the pane, so both offsets
        // are added to reach the browser's coordinates, in which a drop position is given.
        return pane.getPosition() + pane.grid.getPosition() + label->getBounds().getCentre();
    }

    // Selects the cells in the source pane and drops them on one cell of the target. With neither
    // key held, a drop inside the current set swaps; ctrl inserts and shift copies. The ASSERT
    // leaves this helper alone, so a calling test carries on after it fails.
    void drop (PresetBrowserSelectionComponent& from, std::initializer_list<int> cells,
               PresetBrowserSelectionComponent& onto, int cell, bool ctrl = false, bool shift = false)
    {
        std::vector<bool> flags ((size_t) from.grid.get_items().size(), false);
        for (const int c : cells)
            flags[(size_t) c] = true;
        // The grid itself is given as the drag source below, so these flags decide which patches
        // travel.
        from.grid.set_selected_flags (flags);

        const juce::DragAndDropTarget::SourceDetails details (
            &from == &browser->right_pane ? "PresetOrganiser" : "PresetBrowser", &from.grid, over_cell (onto, cell));
        ASSERT_TRUE (browser->isInterestedInDragSource (details));
        browser->drop (details, ctrl, shift);
    }

    // The browser points to app and calls. Being declared last it is destroyed first, before what
    // it refers to.
    vx_test::Pane_Calls calls;
    vx_test::Scripted_Dialogs dialogs;
    std::unique_ptr<vx_test::Browser_App> app;
    std::unique_ptr<PresetBrowser> browser;
};

TEST_F (Organiser, DropsSwapCopyAndInsertWithinTheCurrentSet)
{
    ASSERT_GT (browser->left_pane.getWidth(), 0);
    drop (browser->left_pane, {2}, browser->left_pane, 7);
    EXPECT_EQ (main().get (2)->name, "Patch 7");
    EXPECT_EQ (main().get (7)->name, "Patch 2");
    // A swap writes two slots and saves both, the source before the target.
    EXPECT_EQ (app->auto_saves, (juce::StringArray{"2 0 1 0", "7 0 1 0"}));
    ASSERT_EQ (browser->drag_list.size(), 1);
    EXPECT_EQ (browser->drag_list[0]->name, "Patch 2"); // Paste now offers the dragged patch

    // Here the drag starts in the right pane, which shows the same set. Slot 7 holds "Patch 2"
    // since the swap, and shift leaves it there while slot 9 gets a copy.
    drop (browser->right_pane, {7}, browser->left_pane, 9, false, true);
    EXPECT_EQ (main().get (9)->name, "Patch 2");
    EXPECT_EQ (main().get (7)->name, "Patch 2");

    // Ctrl takes slots 10 and 11 out and inserts them at 3, so the old slots 3 to 9 move up by
    // two: "Patch 3" goes from 3 to 5, and the copy in slot 9 goes to 11. Slots from 12 on keep
    // their place.
    drop (browser->left_pane, {10, 11}, browser->left_pane, 3, true);
    EXPECT_EQ (main().get (3)->name, "Patch 10");
    EXPECT_EQ (main().get (4)->name, "Patch 11");
    EXPECT_EQ (main().get (5)->name, "Patch 3");
    EXPECT_EQ (main().get (11)->name, "Patch 2"); // was slot 9

    // A cell dropped on itself changes nothing.
    app->auto_saves.clear();
    drop (browser->left_pane, {5}, browser->left_pane, 5);
    EXPECT_TRUE (app->auto_saves.isEmpty());
}

// A real drag starts on the cell the pointer pressed, which that press has not selected: the cell
// goes alone. A cell of the selection carries the whole selection.
TEST_F (Organiser, ADraggedCellOutsideTheSelectionIsDraggedAlone)
{
    auto& pane = browser->left_pane;
    // Unlike drop(), this passes the cell's label as the source, as a real drag does, so the
    // browser has to work out from the label whether the selection goes along.
    auto drag = [&] (std::initializer_list<int> selection, int cell, int onto)
    {
        std::vector<bool> flags ((size_t) pane.grid.get_items().size(), false);
        for (const int c : selection)
            flags[(size_t) c] = true;
        pane.grid.set_selected_flags (flags);
        auto* dragged = pane.grid.get_cell (cell, true);
        // The label carries its own cell number in this property. If it were wrong, the drops
        // below would move another patch.
        ASSERT_EQ ((int) dragged->getProperties()["drag_index"], cell);
        browser->drop ({"PresetBrowser", dragged, over_cell (pane, onto)}, false, false);
    };

    // Cell 2 is outside the selection {4, 5}, so 2 and 7 swap and slot 4 is left alone.
    drag ({4, 5}, 2, 7);
    EXPECT_EQ (main().get (2)->name, "Patch 7");
    EXPECT_EQ (main().get (7)->name, "Patch 2");
    EXPECT_EQ (main().get (4)->name, "Patch 4");

    // Cell 5 is grabbed, yet slot 10 receives "Patch 4": the selection is laid down from its first
    // cell, not from the one under the pointer. In return "Patch 10" lands in slot 4.
    drag ({4, 5}, 5, 10);
    EXPECT_EQ (main().get (10)->name, "Patch 4");
    EXPECT_EQ (main().get (11)->name, "Patch 5");
    EXPECT_EQ (main().get (4)->name, "Patch 10");
}

TEST_F (Organiser, IntoTheUserBankEveryDropCopiesAndTheSetIsNotSaved)
{
    browser->right_pane.set_source (source_user);
    ASSERT_NE (browser->user_bank, nullptr);
    EXPECT_EQ (browser->user_bank->get_count(), 32);
    // Free slots of the user bank are named "[Empty]" in square brackets, unlike the "<Empty>" of
    // the favourites.
    EXPECT_EQ (browser->user_bank->get (0)->name, "[Empty]");

    // No key is held, which inside the current set would mean a swap. Here slot 4 keeps its patch,
    // and as the current set was not written there is nothing to save.
    drop (browser->left_pane, {4}, browser->right_pane, 1);
    EXPECT_EQ (browser->user_bank->get (1)->name, "Patch 4");
    EXPECT_EQ (main().get (4)->name, "Patch 4");
    EXPECT_TRUE (app->auto_saves.isEmpty());

    // A filtered left pane gives no drag from the right one.
    EXPECT_TRUE (browser->right_pane.draggable);
    // Item 7 is "[Rated]". The notification must be synchronous because the next lines read the
    // filter at once.
    browser->rating_box.setSelectedItemIndex (7, juce::sendNotificationSync);
    EXPECT_EQ (browser->left_pane.filter.rating, rating_rated);
    EXPECT_FALSE (browser->right_pane.draggable);
}

TEST_F (Organiser, AFilteredPaneOnlyCopiesOntoThePatchItsCellShows)
{
    app->name (20, "Keep Me");
    browser->text_filter.setText ("keep", juce::sendNotificationSync);
    // The search ignores case and leaves one cell, so cell 0 now stands for slot 20. From here on
    // a cell number is no longer a slot number.
    ASSERT_EQ (browser->left_pane.shown_indexes, (std::vector<int>{20}));

    drop (browser->left_pane, {0}, browser->right_pane, 6);
    EXPECT_EQ (main().get (6)->name, "Keep Me");
    EXPECT_EQ (main().get (0)->name, "Patch 0"); // no swap into the cell position
    // One save, for the target: neither slot 20, where the patch came from, nor slot 0 was
    // written.
    EXPECT_EQ (app->auto_saves, (juce::StringArray{"6 0 1 0"}));
}

TEST_F (Organiser, RatingCountsUserBankAndColours)
{
    // A rating of 0 is still a rating: slots 1 and 2 both count as rated, which leaves 32 - 2 = 30
    // with none.
    main().get (1)->set_rating (4, false, false);
    main().get (2)->set_rating (0, false, false);
    browser->update_filters (false);
    EXPECT_EQ (browser->rating_box.getItemText (7), "[Rated] (2)");
    EXPECT_EQ (browser->rating_box.getItemText (6), "[None] (30)");

    // Every colour list starts as the default table; a colour chosen past its end lands on its
    // own item, the items between padded in black, and closing the picker stores the list.
    EXPECT_EQ (browser->genre_colours.size(), 19);
    // The table has items 0 to 18, so index 22 makes it grow to 23, with 19 to 21 as the black
    // padding.
    browser->colour_changed (true, 22, juce::Colour (0xff123456));
    ASSERT_EQ (browser->genre_colours.size(), 23);
    EXPECT_EQ (browser->genre_colours[22].getARGB(), 0xff123456u);
    EXPECT_EQ (browser->genre_colours[20].getARGB(), 0xff000000u);
    browser->colour_picker_closed (true);
    // Colours are stored as unsigned decimal ARGB values separated by commas; 4279383126 is
    // 0xff123456.
    EXPECT_TRUE (app->settings.get_setting ("genre_cols").toString().endsWith (",4279383126"));
    // The argument true stands for the genre list, and closing its picker must not write the
    // category list.
    EXPECT_FALSE (app->settings.has_setting ("category_cols"));

    // The stored list comes back as it was.
    make (true);
    EXPECT_EQ (browser->genre_colours.size(), 23);
    EXPECT_EQ (browser->genre_colours[22].getARGB(), 0xff123456u);

    browser->clear_user_bank ({3});
    browser->user_bank->get (2)->name = "kept";
    // An empty list does not mean "clear nothing": slot 2, which no call names, is emptied too.
    browser->clear_user_bank ({});
    EXPECT_EQ (browser->user_bank->get (2)->name, "[Empty]");
}

TEST_F (Organiser, TheSidePanelBrowserShowsOnePaneAndTakesNoDrops)
{
    // Replaces the organiser that SetUp built.
    make (false);
    EXPECT_FALSE (browser->right_pane.isVisible());
    EXPECT_FALSE (browser->isInterestedInDragSource (
        juce::DragAndDropTarget::SourceDetails ("PresetBrowser", nullptr, {10, 10})));

    // Storage mode: Pack and DB are enabled and DB shows the path list in the pane's place.
    app->db.set_sources ({"Internal", "Storage"}, "Internal");
    browser->mode_box.setText ("Storage", juce::sendNotificationSync);
    EXPECT_TRUE (browser->pack_box.isEnabled());
    EXPECT_TRUE (browser->db_button.isEnabled());
    EXPECT_EQ (browser->left_pane.source, source_external);
    browser->db_button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (browser->path_list.isVisible());
    EXPECT_FALSE (browser->left_pane.isVisible());

    // The DB button is still switched on here, so leaving Storage mode has to hide the path list
    // by itself.
    browser->mode_box.setText ("Internal", juce::sendNotificationSync);
    EXPECT_FALSE (browser->db_button.isEnabled());
    EXPECT_FALSE (browser->path_list.isVisible());
    EXPECT_FALSE (browser->pack_box.isEnabled());

    browser->organise_button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (calls.calls.contains ("organiser 1"));
    // The button only passes on a request to the listener and then drops back to off.
    EXPECT_FALSE (browser->organise_button.getToggleState());
}
// "Scan" reads the folders behind a progress window: Cancel leaves the database and its file as
// they were; a scan that completes is swapped in and the folder rows and packs follow.
TEST_F (Organiser, TheScanRunsBehindAProgressWindowWhoseCancelChangesNothing)
{
    make (false);
    auto& db = app->db;
    const auto patches = homeFolder().getChildFile ("patches");
    ASSERT_TRUE (patches.createDirectory());
    patches.getChildFile ("a.xml").replaceWithText ("<x/>");
    db.add_path (patches.getFullPathName());
    const auto file = db.get_db_file();
    // The reference for the check after Cancel. It must not be empty, or comparing two empty texts
    // would prove nothing.
    const auto stored = file.loadFileAsString();
    ASSERT_TRUE (stored.isNotEmpty());

    // Read on the scan's thread and written on the test's, hence atomic.
    std::atomic<bool> hold{true};
    db.set_scan_handler (
        [&hold] (const juce::File& f, qdk_app::Preset_Interface*, int path, qdk_app::BrowserDB_Interface& target)
        {
            // The entry is added before the wait, so Cancel meets a scan that has already found
            // something and has to throw it away.
            target.add_preset_entry (nullptr, path, f.getFullPathName(), "Found", -1, "0123");
            // Held until the test has pressed Cancel, which the scan sees between files.
            while (hold && !juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (2);
            return std::make_pair (true, 1);
        },
        {});

    browser->path_list.buttonClicked (&browser->path_list.scan_button);
    ASSERT_NE (browser->scan_window, nullptr);
    auto* window = browser->scan_window->getAlertWindow();
    // The false accepts the window as modal even if another modal component is in front of it.
    ASSERT_TRUE (runUntil ([window] { return window->isCurrentlyModal (false); }));
    EXPECT_EQ (window->getName(), qdk_gui::ScanProgressWindow::title);
    EXPECT_TRUE (db.is_scanning());

    juce::Button* cancel = nullptr;
    for (auto* child : window->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "Cancel")
            cancel = b;
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    // The click is posted, the handler notices the stop request between its 2 ms sleeps, and then
    // the window is released. After this, window and cancel point to nothing and must not be used.
    ASSERT_TRUE (runUntil ([this] { return browser->scan_window == nullptr; }, 10000));
    EXPECT_FALSE (db.is_scanning());
    EXPECT_TRUE (db.get_pack_names().isEmpty());
    EXPECT_EQ (file.loadFileAsString(), stored);

    // With hold off the handler returns at once, so the second scan runs to its end.
    hold = false;
    browser->scan_paths();
    ASSERT_TRUE (runUntil ([this] { return browser->scan_window == nullptr; }, 10000));
    // The pack takes the folder's name, with the number of entries found in it.
    EXPECT_EQ (db.get_packs (true), juce::StringArray ("patches (1)"));
    EXPECT_TRUE (file.loadFileAsString().contains ("Found"));
    ASSERT_EQ (browser->path_list.rows.rows.size(), 1);
    EXPECT_EQ (browser->path_list.rows.rows[0]->count.getText(), "1");
    EXPECT_TRUE (browser->pack_box.getItemText (1).startsWith ("patches (1)"));
}
} // namespace
