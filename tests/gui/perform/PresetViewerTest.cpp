// The preset viewer on a patch bar of plain patches: its pages of a bank, the current patch, a
// touch through the bar's discard check, renaming and the guards of a list it cannot page.

#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/perform/PresetViewer.h"
#include "library/Presets.h"
#include "support/PresetFixture.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using vx_test::runMessageLoopFor;

struct Viewer_Window : juce::Component, qdk_app::MainGUI_Interface, qdk_gui::Presets_UI::Host
{
    void apply_extras (qdk_midi::Preset& p) override { loads.push_back (p.get_index()); }
    void set_patch_page (bool on) override { patch_page_calls.push_back (on); }
    std::vector<int> loads;
    std::vector<bool> patch_page_calls;
};

struct Viewer_State : qdk_app::AppState
{
    Viewer_State()
        : AppState ("Voxarelle-Zorva", "Zorva", "Zorva", 0, {})
    {
    }
};

class PresetViewerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        viewer.reset();
        bar.reset();
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }

    /** A viewer of cell_count cells on a bar bound to count patches in banks banks. */
    qdk_gui::PresetViewer& make_viewer (int count, int banks, bool phone, int cell_count = 64)
    {
        qdk_app::layout_tablet = !phone;
        qdk_app::layout_phone = phone;
        set = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", count, 1, banks);
        for (int i = 0; i < count; ++i)
            set->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "Name " + juce::String (i), "Patch"),
                                false);
        window.setSize (1200, 800);
        bar = std::make_unique<qdk_gui::Presets_UI> (set.get());
        bar->main_gui = &window;
        bar->host = &window;
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 900, 30);
        bar->set_presets (nullptr, true, set.get(), 0, {}, {}, false);

        viewer = std::make_unique<qdk_gui::PresetViewer> (*bar, cell_count);
        viewer->setSize (800, 700);
        viewer->bind_presets (nullptr, set.get(), qdk_gui::Presets_UI::viewer_pages (count, phone));
        return *viewer;
    }

    std::shared_ptr<Viewer_State> state = std::make_shared<Viewer_State>();
    vx_test::ScopedAppState scoped_state{state};
    Viewer_Window window;
    std::unique_ptr<qdk_midi::Presets> set;
    std::unique_ptr<qdk_gui::Presets_UI> bar;
    std::unique_ptr<qdk_gui::PresetViewer> viewer;
};

TEST_F (PresetViewerTest, PagesOfABankFollowTheLayoutMode)
{
    struct Case
    {
        bool phone;
        int pages, cells, rows;
    };
    for (const auto& c : {Case{false, 2, 64, 16}, Case{true, 4, 32, 8}})
    {
        SCOPED_TRACE (c.phone ? "phone" : "tablet");
        auto& v = make_viewer (1024, 8, c.phone);
        EXPECT_EQ (v.page_count, c.pages);
        EXPECT_EQ (v.cells_per_page, c.cells);

        // Rows of four from the top, all cells of a page shown, none beyond it.
        EXPECT_EQ (v.cells[0]->getY(), v.cells[3]->getY());
        EXPECT_LT (v.cells[3]->getY(), v.cells[4]->getY());
        EXPECT_EQ (v.cells[c.cells - 1]->getY(), v.cells[(c.rows - 1) * 4]->getY());
        EXPECT_TRUE (v.cells[c.cells - 1]->isVisible());
        if (c.cells < v.cells.size())
        {
            EXPECT_FALSE (v.cells[c.cells]->isVisible());
        }
    }

    // Page 2 of bank 3 (base 256) on the tablet: patches 320 to 383.
    auto& v = make_viewer (1024, 8, false);
    v.current_page = 1;
    v.fill_page (true, 256);
    EXPECT_TRUE (v.cells[0]->getText().endsWith ("Name 320")) << v.cells[0]->getText();
    EXPECT_TRUE (v.cells[63]->getText().endsWith ("Name 383")) << v.cells[63]->getText();
    EXPECT_EQ (v.index_of_cell (63), 383);
}

// A bank the pages given cannot hold in whole gets more pages: every patch of the bank is reached
// from a page button and loads, and a last page shorter than the cells shows none of the next bank.
TEST_F (PresetViewerTest, EveryPatchOfALargeBankHasACellOnSomePage)
{
    struct Case
    {
        int count, banks, pages, cells;
    };
    for (const auto& c : {Case{256, 1, 4, 64}, Case{200, 1, 4, 64}, Case{101, 1, 2, 51}, Case{512, 2, 4, 64}})
    {
        SCOPED_TRACE (juce::String (c.count) + " in " + juce::String (c.banks));
        auto& v = make_viewer (c.count, c.banks, false);
        EXPECT_EQ (v.page_count, c.pages);
        EXPECT_EQ (v.cells_per_page, c.cells);
        ASSERT_EQ (v.page_buttons.size(), c.pages);

        const int bank_size = c.count / c.banks;
        const int base = c.banks > 1 ? bank_size : 0; // the last bank
        v.fill_page (false, base);
        std::set<int> reached;
        for (int page = 0; page < c.pages; ++page)
        {
            v.page_buttons[page]->setToggleState (true, juce::sendNotificationSync);
            ASSERT_EQ (v.current_page, page);
            for (int i = 0; i < v.cells.size(); ++i)
                if (v.cells[i]->isVisible())
                {
                    const int index = v.index_of_cell (i);
                    EXPECT_TRUE (v.cells[i]->getText().endsWith ("Name " + juce::String (index)))
                        << v.cells[i]->getText() << " in cell " << i << " for " << index;
                    reached.insert (index);
                }
        }
        ASSERT_EQ ((int) reached.size(), bank_size);
        EXPECT_EQ (*reached.begin(), base);
        EXPECT_EQ (*reached.rbegin(), base + bank_size - 1);

        // The last patch of the bank is touched and loads.
        bar->discard_check = [] (std::function<void (bool)> then)
        {
            then (true);
            return true;
        };
        const int last_cell = base + bank_size - 1 - v.index_of_cell (0);
        window.loads.clear();
        v.control_selected (v.cells[last_cell],
                            (qdk_app::Mapping_Interface::MappingMode) qdk_gui::PresetViewer::button_mode, 0, 0);
        runMessageLoopFor (100);
        EXPECT_EQ (v.current_index, base + bank_size - 1);
        EXPECT_EQ (window.loads, std::vector<int>{base + bank_size - 1});
    }
}

// The lit toggles and page buttons stand clearly apart from the unlit ones, in the highlight colour.
TEST_F (PresetViewerTest, LitTogglesAndPageButtonsTakeTheHighlightColour)
{
    auto& v = make_viewer (1024, 8, false);
    const juce::Colour highlight (0xff3080d0);
    v.set_highlight_colour (highlight);
    for (juce::Button* b : {(juce::Button*) &v.single_toggle, (juce::Button*) &v.switch_toggle,
                            (juce::Button*) v.page_buttons[1]})
    {
        SCOPED_TRACE (b->getButtonText().toStdString());
        const auto on = b->findColour (juce::TextButton::buttonOnColourId);
        const auto off = b->findColour (juce::TextButton::buttonColourId);
        EXPECT_EQ (on, highlight);
        EXPECT_GT (on.getPerceivedBrightness() - off.getPerceivedBrightness(), 0.15f);
    }
}

// A list without banks, fewer cells than a page and a rename before any choice: each is guarded.
TEST_F (PresetViewerTest, ListsItCannotPageAndRenamesWithoutACurrentPatchChangeNothing)
{
    auto& v = make_viewer (16, 1, false, 8);
    EXPECT_LE (v.cells_per_page, 8) << "a page never holds more cells than were made";
    v.set_current (7);
    EXPECT_EQ (v.current_index, 7);

    v.bind_presets (nullptr, set.get(), 0);
    EXPECT_EQ (v.cells_per_page, 0);

    auto& fresh = make_viewer (16, 1, false);
    ASSERT_EQ (fresh.current_index, -1);
    fresh.rename_result (1, "Renamed");
    for (int i = 0; i < set->get_count(); ++i)
        EXPECT_NE (set->get (i, false, false, false)->get_name (false, false), "Renamed");
}

// A touch asks the bar's discard check first: a refusal keeps the patch, a yes loads the touched
// one through the bar's command and, with "Switch" on, leaves the patch page.
TEST_F (PresetViewerTest, ATouchGoesThroughTheDiscardCheckAndLoadsThePatch)
{
    auto& v = make_viewer (128, 1, false);
    v.fill_page (true, 0);
    bool answer = false;
    int asked = 0;
    bar->discard_check = [&] (std::function<void (bool)> then)
    {
        ++asked;
        then (answer);
        return true;
    };

    v.control_selected (v.cells[5], (qdk_app::Mapping_Interface::MappingMode) qdk_gui::PresetViewer::button_mode, 5, 0);
    runMessageLoopFor (50);
    EXPECT_EQ (asked, 1);
    EXPECT_TRUE (window.loads.empty());
    EXPECT_EQ (v.current_index, -1);

    answer = true;
    v.switch_toggle.setToggleState (true, juce::dontSendNotification);
    v.control_selected (v.cells[5], (qdk_app::Mapping_Interface::MappingMode) qdk_gui::PresetViewer::button_mode, 5, 0);
    EXPECT_TRUE (window.loads.empty()) << "the choice waits for the asynchronous update";
    runMessageLoopFor (100);
    EXPECT_EQ (v.current_index, 5);
    EXPECT_EQ (window.loads, std::vector<int>{5});
    EXPECT_EQ (window.patch_page_calls, std::vector<bool>{false});

    // The rename takes the current patch, whichever cell was pressed.
    v.rename_result (1, "Renamed");
    EXPECT_EQ (set->get (5, false, false, false)->get_name (false, false), "Renamed");
    EXPECT_TRUE (v.cells[5]->getText().endsWith ("Renamed"));
    EXPECT_TRUE (v.long_press_rename (nullptr) == false) << "only cells rename";
}

TEST_F (PresetViewerTest, SwitchIsStoredAndReadBackWhenBound)
{
    auto& v = make_viewer (64, 1, false);
    v.switch_toggle.triggerClick();
    runMessageLoopFor (50);
    EXPECT_TRUE ((bool) state->get_setting_or (qdk_gui::PresetViewer::autoswitch_key, false));

    auto& again = make_viewer (64, 1, false);
    EXPECT_TRUE (again.switch_toggle.getToggleState());
}
} // namespace
