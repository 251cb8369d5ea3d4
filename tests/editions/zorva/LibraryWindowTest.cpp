// The patch library as the program's own window offers it, built headless by the same code the
// program runs: the side panel's Browse tab once the main bank has loaded, the browser and the
// organiser with the edition's grids, the patch bar's way into the audition panel, and the morph
// panel's two patch lists.

#include "editions/zorva/MainGUI.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/main/SubPanel.h"
#include "gui/panels/Audition.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
class LibraryWindow : public vx_test::StandaloneProcessorFixture
{
protected:
    void TearDown() override
    {
        editor.reset();
        vx_test::StandaloneProcessorFixture::TearDown();
    }

    /** The edition's window shown by a new editor, once its start-up has run; null when it did not come. */
    qdk_vx::Zorva::MainGUI* open_window()
    {
        editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return nullptr;
        return dynamic_cast<qdk_vx::Zorva::MainGUI*> (editor->get_main_gui());
    }

    /** A click on a cell of a pane's grid, as the cell reports it. */
    static void click_cell (qdk_gui::PresetBrowserSelectionComponent& pane, int position)
    {
        auto* cell = pane.grid.get_cell (position, true);
        ASSERT_NE (cell, nullptr);
        pane.grid.label_clicked (cell, cell->getText(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 false);
        vx_test::runMessageLoopFor (200);
    }

    /** A click on a side panel tab, as the tab's button reports it. */
    static void choose_tab (qdk_gui::SubPanel& side, qdk_gui::MyTextButton& tab)
    {
        tab.setToggleState (true, juce::dontSendNotification);
        side.buttonClicked (&tab);
        vx_test::runMessageLoopFor (100);
    }

    Editor editor;
};

// The Browse tab waits for the main bank's background loading; then the browser lists the bank,
// a pick loads the patch in the patch bar, "Organise" opens the organiser, where a pick does the
// same and the left pane's "Files" source shows the file browser.
TEST_F (LibraryWindow, BrowseOpensOnceTheBankHasLoadedAndLeadsToTheOrganiserAndTheFileBrowser)
{
    auto* window = open_window();
    ASSERT_NE (window, nullptr);
    auto& side = *window->side_panel;
    ASSERT_TRUE (runUntil ([&] { return side.browse_button.isEnabled(); }, 60000))
        << "the main bank's loading never enabled Browse";

    choose_tab (side, side.browse_button);
    auto& browser = side.browser;
    ASSERT_TRUE (vx_test::shown_within (browser, *editor));
    EXPECT_GT (browser.getWidth(), 100);
    auto& pane = browser.left_pane;
    ASSERT_GT (pane.shown_indexes.size(), 8u);
    EXPECT_TRUE (pane.grid.get_items()[0].startsWith ("A001: ")) << pane.grid.get_items()[0];

    auto& bar = *window->presets_ui;
    click_cell (pane, 5);
    EXPECT_EQ (bar.current_index, pane.shown_indexes[5]);

    browser.organise_button.setToggleState (true, juce::dontSendNotification);
    browser.buttonClicked (&browser.organise_button);
    vx_test::runMessageLoopFor (100);
    auto* organiser = dynamic_cast<qdk_gui::PresetBrowser*> (window->organiser.get());
    ASSERT_NE (organiser, nullptr);
    EXPECT_EQ (window->view, qdk_gui::MainGUI_Base::view_organiser);
    ASSERT_TRUE (vx_test::shown_within (*organiser, *editor));

    auto& left = organiser->left_pane;
    ASSERT_GT (left.shown_indexes.size(), 12u);
    click_cell (left, 12);
    EXPECT_EQ (bar.current_index, left.shown_indexes[12]);

    int files = -1;
    for (int i = 0; i < left.source_box.getNumItems(); ++i)
        if (left.source_box.getItemText (i) == "Files")
            files = i;
    ASSERT_GE (files, 0) << "the organiser's left pane offers no Files source";
    left.source_box.setSelectedItemIndex (files, juce::sendNotificationSync);
    vx_test::runMessageLoopFor (100);
    EXPECT_TRUE (vx_test::shown_within (left.file_browser, *editor));
    EXPECT_GT (left.file_browser.getHeight(), 50);
}

// The edition's grid options reach both browsers: the side panel's panes 10 by 10, the organiser's
// 8 by 16 (its fourth and fifth values), the organiser's wider text.
TEST_F (LibraryWindow, TheBrowsersUseTheEditionsGrids)
{
    auto* window = open_window();
    ASSERT_NE (window, nullptr);
    auto* organiser = dynamic_cast<qdk_gui::PresetBrowser*> (window->organiser.get());
    ASSERT_NE (organiser, nullptr);

    struct Case
    {
        const qdk_gui::PresetBrowserSelectionComponent* pane;
        int columns, rows, text;
    };
    const auto& side = window->side_panel->browser;
    for (const auto& c : {Case{&side.left_pane, 10, 10, 11}, Case{&side.right_pane, 10, 10, 11},
                          Case{&organiser->left_pane, 8, 16, 11}, Case{&organiser->right_pane, 8, 16, 11}})
    {
        SCOPED_TRACE (c.pane->getName());
        EXPECT_EQ (c.pane->grid_settings.columns, c.columns);
        EXPECT_EQ (c.pane->grid_settings.rows, c.rows);
        EXPECT_EQ (c.pane->grid_settings.organiser_text_value, c.text);
        EXPECT_EQ (c.pane->grid_settings.cell_width, 150);
    }

    // The organiser shows its 8 by 16 cells, a bank's worth a page.
    window->set_organiser (true);
    vx_test::runMessageLoopFor (100);
    EXPECT_EQ (organiser->left_pane.grid.get_cell_count(), 128);
    EXPECT_EQ (organiser->right_pane.grid.get_visible_range().second, 128);
}

// On the desktop the patch bar shows "Audition" where a click reaches it; the click opens the
// audition panel over the window, and a click on a patch label loads that patch.
TEST_F (LibraryWindow, TheDesktopPatchBarOpensTheAuditionPanelWhichLoadsAPatch)
{
    auto* window = open_window();
    ASSERT_NE (window, nullptr);
    auto& bar = *window->presets_ui;
    auto& button = bar.audition_button;
    ASSERT_TRUE (vx_test::shown_within (button, *editor)) << "the patch bar shows no Audition button";
    const auto area = editor->getLocalArea (&button, button.getLocalBounds());
    EXPECT_GE (area.getWidth(), 40);
    EXPECT_EQ (editor->getComponentAt (area.getCentre()), &button);

    bar.buttonClicked (&button);
    vx_test::runMessageLoopFor (200);
    ASSERT_NE (window->audition, nullptr);
    auto& panel = *window->audition;
    ASSERT_TRUE (vx_test::shown_within (panel, *editor));
    EXPECT_TRUE (panel.isCurrentlyModal());

    ASSERT_GT (panel.labels.size(), 7);
    EXPECT_TRUE (panel.control_selected (
        panel.labels[7], (qdk_app::Mapping_Interface::MappingMode) qdk_gui::Audition::label_mode, 0, 0));
    vx_test::runMessageLoopFor (100);
    EXPECT_EQ (bar.current_index, panel.first_index + 7);

    panel.buttonClicked (&panel.close_button);
    vx_test::runMessageLoopFor (100);
    EXPECT_FALSE (panel.isVisible());
}

// The morph panel's two lists name the main bank's patches, the first and the second chosen, so
// that moving the slider blends them.
TEST_F (LibraryWindow, TheMorphListsHoldTheMainBanksPatches)
{
    auto* window = open_window();
    ASSERT_NE (window, nullptr);
    auto& morph = window->side_panel->morph_controls;
    const int bank = window->presets_ui->presets->get_count();
    for (auto* combo : {&morph.preset1_combo, &morph.preset2_combo})
    {
        SCOPED_TRACE (combo->getName());
        EXPECT_EQ (combo->getNumItems(), bank);
        EXPECT_EQ (combo->getItemText (0), "A001");
    }
    EXPECT_EQ (morph.preset1_combo.getSelectedItemIndex(), 0);
    EXPECT_EQ (morph.preset2_combo.getSelectedItemIndex(), 1);
}
} // namespace
