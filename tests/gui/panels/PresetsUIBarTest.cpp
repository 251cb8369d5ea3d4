// The patch bar on a set of plain patches and a recording window: binding, the control tables,
// the five arrangements, the name list, stepping and the commands.

#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

namespace
{
/** The window above the bar: records the patches loaded and what the bar hands it. */
struct Recording_Window : juce::Component, qdk_app::MainGUI_Interface, qdk_gui::Presets_UI::Host
{
    // Stores the index of every patch handed over, in order, so a patch loaded by mistake on the
    // way to the target shows up as an extra entry.
    void apply_extras (qdk_midi::Preset& p) override { loads.push_back (p.get_index()); }
    void set_patch_selectors (const juce::StringArray& labels, int rows) override
    {
        selector_labels = labels;
        selector_rows = rows;
    }

    std::vector<int> loads;
    juce::StringArray selector_labels;
    // Starts at -1, which no row count can be, so a bar that never reported its selectors is
    // noticed.
    int selector_rows = -1;
};

/** A settings object whose feature flags a test may switch. */
struct Test_State : qdk_app::AppState
{
    Test_State()
        : AppState ("Voxarelle-Zorva", "Zorva", "Zorva", 0, {})
    {
    }
    using AppState::set_flag;
};

/** Restores the desktop layout after a test that switched it. */
struct Layout_Reset
{
    // Resets only the process-wide layout flags. Settings and feature flags need no reset, because
    // they live in the state object that each test's fixture creates afresh.
    ~Layout_Reset()
    {
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }
};

// The declaration order matters on teardown: the bar goes first, then the set it lists, and then
// the window it is a child of. The scoped state was made before all of them and outlives them.
class PresetsUIBar : public ::testing::Test
{
protected:
    /** A bound bar on count patches of a set of size in banks banks, laid out in the window. */
    qdk_gui::Presets_UI& make_bar (int size, int banks, int count, qdk_gui::Presets_UI::Options options = {})
    {
        // Every call replaces the set and later the bar, so a reference returned by an earlier
        // make_bar must not be used after the next call.
        set = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", size, 1, banks);
        // Patch i has index i and the name "Name i", which lets the tests read a patch's position
        // from its name.
        for (int i = 0; i < count; ++i)
            set->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "Name " + juce::String (i), "Patch"),
                                false);
        window.setSize (1200, 800);
        bar = std::make_unique<qdk_gui::Presets_UI> (set.get());
        // The window is connected before set_presets runs, because binding hands the selector
        // labels and the row count to it.
        bar->main_gui = &window;
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 900, 30);
        bar->set_presets (nullptr, true, set.get(), 0, options, {}, false);
        return *bar;
    }

    // Loads made while preparing the test are dropped first, so only those of the step are
    // returned. No message loop runs here, so a step has to load before it returns.
    std::vector<int> loads_after (const std::function<void()>& step)
    {
        window.loads.clear();
        step();
        return window.loads;
    }

    Layout_Reset layout_reset;
    std::shared_ptr<Test_State> state = std::make_shared<Test_State>();
    vx_test::ScopedAppState scoped_state{state};
    Recording_Window window;
    std::unique_ptr<qdk_midi::Presets> set;
    std::unique_ptr<qdk_gui::Presets_UI> bar;
};

juce::StringArray items_of (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));
    return items;
}
} // namespace

//==============================================================================
TEST_F (PresetsUIBar, BindingShapesTheGridsAndTheSelectorsFromTheSet)
{
    auto& b = make_bar (1024, 8, 1024);
    EXPECT_EQ (b.per_bank, 128);
    EXPECT_TRUE (b.show_banks);
    // A bank holds 1024 / 8 = 128 patches, and 128 cells in 8 columns make 16 rows.
    EXPECT_EQ (b.upload_patch_combo.get_grid().get_cell_count(), 8 * 16);
    EXPECT_EQ (items_of (b.bank_combo), juce::StringArray ({"A", "B", "C", "D", "E", "F", "G", "H"}));
    EXPECT_EQ (items_of (b.upload_bank_combo), items_of (b.bank_combo));
    EXPECT_EQ (window.selector_rows, 12) << "1024 / 8 = 128 rows, capped at 12";
    // The row count is capped, but the labels still cover the whole set and not just one bank.
    EXPECT_EQ (window.selector_labels.size(), 1024);
    EXPECT_EQ (b.patches_button.getButtonText(), "Patches");
    EXPECT_EQ (b.kind, 1);
    EXPECT_EQ (b.part_index, 0);

    auto& single = make_bar (200, 1, 200);
    EXPECT_FALSE (single.show_banks);
    EXPECT_EQ (single.bank_combo.getParentComponent(), nullptr) << "one bank adds no bank combo";
    EXPECT_EQ (single.upload_patch_combo.get_grid().get_cell_count(), 8 * 16) << "25 rows capped at 16";
    EXPECT_EQ (single.name_combo.getNumItems(), 200);

    // Fewer than eight patches still get a selector row.
    make_bar (5, 1, 5);
    // 5 / 8 is 0 in whole numbers, so the result is raised to 1; an empty set gets one row too.
    EXPECT_EQ (window.selector_rows, 1);
    EXPECT_EQ (qdk_gui::Presets_UI::selector_rows (0), 1);
}

TEST_F (PresetsUIBar, BindingTheSameSetAgainOnlyResetsThePart)
{
    auto& b = make_bar (640, 5, 640);
    // The part number and the emptied name list are marks. A full binding would fill the list
    // again, while a repeated one may only set the part back to 0.
    b.part_index = 3;
    b.name_combo.clear (juce::dontSendNotification);
    // make_bar passes true as the second argument; with false and the set that is already bound,
    // the list is not rebuilt.
    b.set_presets (nullptr, false, set.get(), 0, {}, {}, false);
    EXPECT_EQ (b.part_index, 0);
    EXPECT_EQ (b.name_combo.getNumItems(), 0) << "the names are left as they were";
}

TEST_F (PresetsUIBar, ConstructionTexts)
{
    struct Case
    {
        bool phone, tablet;
        const char *load, *save, *upload_all;
    };
    const Case cases[] = {
        {false, false, "Load Bank", "Save Bank", "Upload All"},
        {false, true, "Load", "Save", "Upload All"},
        {true, false, "Load", "Save", "Upld All"},
    };
    for (const auto& c : cases)
    {
        // The captions are chosen while the bar is built, so the flags have to be set before the
        // constructor runs.
        qdk_app::layout_phone = c.phone;
        qdk_app::layout_tablet = c.tablet;
        qdk_gui::Presets_UI b (nullptr);
        EXPECT_EQ (b.load_bank_button.getButtonText(), c.load);
        EXPECT_EQ (b.save_bank_button.getButtonText(), c.save);
        EXPECT_EQ (b.upload_all_button.getButtonText(), c.upload_all);
        // Without a set the bank count stays at -1, which keeps "not bound" apart from any real
        // count, and the bank box is not added to the bar.
        EXPECT_EQ (b.bank_count, -1);
        EXPECT_EQ (b.bank_combo.getParentComponent(), nullptr);
    }
    // This constructor takes the patches per bank and the number of banks that can be written
    // instead of a set. The flags still hold the last case, so this bar is built for the phone.
    qdk_gui::Presets_UI tuning (128, 1);
    EXPECT_EQ (tuning.per_bank, 128);
    EXPECT_EQ (tuning.writable_banks, 1);
    EXPECT_EQ (tuning.store_button.getTooltip(), "Store/rename current patch");
    EXPECT_TRUE (tuning.expand_button.getProperties()["right_arrow"]);
}

TEST_F (PresetsUIBar, XmlFolderCaptionsAndTooltips)
{
    // Takes the place of the fixture's state until the end of the test, so the bar below is built
    // with just this one flag set.
    vx_test::ScopedAppState scoped (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"presets_xml_folder"}));
    {
        qdk_gui::Presets_UI b (nullptr);
        EXPECT_EQ (b.load_bank_button.getTooltip(), "Load bank (CTRL for load folder");
        EXPECT_EQ (b.save_bank_button.getTooltip(), "Save bank (CTRL for save folder");
        // On this button Ctrl asks for a folder and Shift does not. The SysEx bank button answers
        // to Shift, as the bank file test shows.
        EXPECT_TRUE (b.wants_folder (b.load_bank_button, juce::ModifierKeys::ctrlModifier));
        EXPECT_FALSE (b.wants_folder (b.load_bank_button, juce::ModifierKeys::shiftModifier));
        EXPECT_FALSE (b.wants_folder (b.load_bank_button, {}));
    }
}

//==============================================================================
TEST_F (PresetsUIBar, NameGridShapes)
{
    struct Case
    {
        int count;
        bool phone, tablet;
        int columns, rows;
    };
    // Rows are the count divided by the columns, rounded up and then capped. On the tablet 100 / 6
    // gives 17 and 1000 / 6 gives 167, cut to 24. On the desktop 100 / 8 gives 13 and 640 / 8
    // gives 80, cut to 20. On the phone 100 / 4 gives 25, cut to 12.
    const Case cases[] = {
        {100, false, true, 6, 17}, {100, false, false, 8, 13}, {640, false, false, 8, 20}, {128, false, false, 8, 16},
        {64, false, true, 4, 16},  {100, true, false, 4, 12},  {1000, false, true, 6, 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ (qdk_gui::Presets_UI::name_grid (c.count, c.phone, c.tablet), std::make_pair (c.columns, c.rows))
            << c.count
            << (c.phone    ? " phone"
                : c.tablet ? " tablet"
                           : " desktop");

    // A banked set lists one bank; an unbanked one of the same size caps at 20 rows.
    auto& banked = make_bar (640, 5, 640);
    EXPECT_EQ (banked.name_combo.getNumItems(), 128);
    EXPECT_EQ (banked.name_combo.get_grid().get_cell_count(), 8 * 16);
    // The label counts from 1 while the item index and the patch name count from 0.
    EXPECT_EQ (banked.name_combo.getItemText (2), "3: Name 2");
    auto& flat = make_bar (640, 1, 640);
    // All 640 names are in the list although the grid has only 160 cells; the cap limits the
    // cells, not the items.
    EXPECT_EQ (flat.name_combo.getNumItems(), 640);
    EXPECT_EQ (flat.name_combo.get_grid().get_cell_count(), 8 * 20);
}

// A patch index is bank * 128 + entry. Stepping may change both boxes at once, and each case
// demands a single load, so a half-changed pair of boxes must not load anything.
TEST_F (PresetsUIBar, SteppingLoadsOnlyTheTargetPatch)
{
    auto& b = make_bar (640, 5, 640);
    b.load_preset (255, false, false, true); // bank B, entry 127
    EXPECT_EQ (b.bank_combo.getSelectedItemIndex(), 1);
    EXPECT_EQ (b.name_combo.getSelectedItemIndex(), 127);

    // 255 is the last entry of bank B, so one step on is entry 0 of bank C: 2 * 128 = 256.
    EXPECT_EQ (loads_after ([&] { b.inc_preset (false); }), std::vector<int> ({256}));
    EXPECT_EQ (b.bank_combo.getSelectedItemIndex(), 2);
    EXPECT_EQ (b.name_combo.getSelectedItemIndex(), 0);

    b.load_preset (0, false, false, true);
    // Stepping back from the first patch wraps to the last one, 4 * 128 + 127 = 639.
    EXPECT_EQ (loads_after ([&] { b.dec_preset (false); }), std::vector<int> ({639}));
    EXPECT_EQ (b.bank_combo.getSelectedItemIndex(), 4);

    EXPECT_EQ (loads_after ([&] { b.inc_preset (false); }), std::vector<int> ({0})) << "E/127 wraps to A/0";

    b.load_preset (517, false, false, true); // bank E, entry 5
    // 517 is 4 * 128 + 5. Bank E is the last, so a step by banks wraps to bank A and keeps entry
    // 5; the step back returns to 517.
    EXPECT_EQ (loads_after ([&] { b.inc_preset (true); }), std::vector<int> ({5})) << "next bank, same entry";
    EXPECT_EQ (loads_after ([&] { b.dec_preset (true); }), std::vector<int> ({517}));

    // The bank combo keeps the entry: bank D at entry 5 is patch 389.
    b.load_preset (5, false, false, true);
    EXPECT_EQ (loads_after ([&] { b.bank_combo.setSelectedItemIndex (3, juce::sendNotificationSync); }),
               std::vector<int> ({389}));
    EXPECT_EQ (b.current_index, 389);
    EXPECT_EQ (b.current_bank, 3);

    auto& flat = make_bar (20, 1, 20);
    flat.load_preset (0, false, false, true);
    // With a single bank the wrap uses the size of the set, so 0 steps back to 19.
    EXPECT_EQ (loads_after ([&] { flat.dec_preset (false); }), std::vector<int> ({19}));
}

TEST_F (PresetsUIBar, SelectPendingLoadsOnlyThePendingPatch)
{
    auto& b = make_bar (640, 5, 640);
    // Entry 7 is chosen on purpose: moving only the bank box to bank C would give 2 * 128 + 7 =
    // 263, the patch that must not be loaded.
    b.load_preset (7, false, false, true);

    b.pending_index = 300;
    b.postCommandMessage (qdk_gui::Presets_UI::command_select_pending);
    // The posted command waits for the message loop, so clearing here drops the earlier load and
    // keeps the one under test.
    window.loads.clear();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (window.loads, std::vector<int> ({300})) << "patch 263 is not loaded on the way";
    // 300 is 2 * 128 + 44, so bank C and entry 44 are shown.
    EXPECT_EQ (b.bank_combo.getSelectedItemIndex(), 2);
    EXPECT_EQ (b.name_combo.getSelectedItemIndex(), 44);
    // The index is used up by the command. This is why the second of the two direct calls below
    // finds nothing to load.
    EXPECT_EQ (b.pending_index, -1);

    b.pending_index = 301;
    EXPECT_EQ (loads_after ([&] { b.handleCommandMessage (qdk_gui::Presets_UI::command_select_pending); }),
               std::vector<int> ({301}));
    EXPECT_EQ (loads_after ([&] { b.handleCommandMessage (qdk_gui::Presets_UI::command_select_pending); }),
               std::vector<int>())
        << "no pending index, nothing loads";
}

TEST_F (PresetsUIBar, LoadShowsTheBankAndTheNumberAndMarksTheStoreButtons)
{
    auto& b = make_bar (640, 5, 640);
    b.load_preset (130, false, false, true);
    EXPECT_EQ (b.bank_combo.getSelectedItemIndex(), 1);
    EXPECT_EQ (b.name_combo.getSelectedItemIndex(), 2);
    // 130 is entry 2 of bank B. The label counts patches from 1 and shows 131, and the upload box
    // uses item ids from 1, so entry 2 has id 3.
    EXPECT_EQ (b.patch_number_label.getText(), "131");
    EXPECT_EQ (b.current_name, "Name 130");
    EXPECT_EQ (b.upload_patch_combo.getSelectedId(), 3);

    b.handleCommandMessage (qdk_gui::Presets_UI::command_modified);
    EXPECT_TRUE (b.store_marked);
    // The dirty colour is read from one store button and the clean colour from the other, so both
    // have to follow the mark.
    EXPECT_EQ (b.store_to_button.findColour (juce::TextButton::buttonColourId).getARGB(),
               qdk_gui::Presets_UI::dirty_colour);
    b.handleCommandMessage (qdk_gui::Presets_UI::command_not_modified);
    EXPECT_FALSE (b.store_marked);
    EXPECT_EQ (b.store_button.findColour (juce::TextButton::buttonColourId).getARGB(),
               qdk_gui::Presets_UI::clean_colour);
}

TEST_F (PresetsUIBar, BankFileButtonsTakeTheirRangeAndFolderForm)
{
    auto& b = make_bar (640, 5, 640);
    juce::StringArray flows;
    // The hook takes over the file flow and writes down what it was asked for, so no file dialog
    // is needed.
    b.file_hook = [&] (const juce::String& flow, bool folder, int first, int count)
    {
        flows.add (flow + (folder ? " folder " : " file ") + juce::String (first) + " " + juce::String (count));
        return true;
    };
    b.bank_combo.setSelectedItemIndex (2, juce::sendNotificationSync);
    // The modifier keys are passed in, so the result does not depend on the real keyboard. For
    // bank C, saving gets the first patch 2 * 128 = 256 and the count 128, while loading gets the
    // bank index 2 and -1.
    b.button_clicked (&b.save_bank_button, {});
    b.button_clicked (&b.load_bank_button, {});
    b.button_clicked (&b.load_sysex_bank_button, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (flows,
               juce::StringArray ({"save_bank file 256 128", "load_bank file 2 -1", "load_sysex_bank folder 2 -1"}));

    auto& flat = make_bar (200, 1, 200);
    // One bank has no range of its own to save, and both numbers are -1.
    EXPECT_EQ (flat.save_bank_range(), std::make_pair (-1, -1));
}

//==============================================================================
namespace
{
// The names come in child order, not from left to right, so adding the children in another order
// changes the expected texts. A child without a name is listed as "arrow", and the viewer is left
// out.
juce::StringArray visible_children (qdk_gui::Presets_UI& b)
{
    juce::StringArray names;
    for (auto* c : b.getChildren())
        if (c->isVisible() && c != &b.viewer)
            names.add (c->getName().isEmpty() ? "arrow" : c->getName());
    return names;
}

// The size is checked as well, because an empty rectangle can lie within the parent and still show
// nothing.
bool inside (const juce::Component& c, const juce::Component& parent)
{
    return parent.getLocalBounds().contains (c.getBounds()) && !c.getBounds().isEmpty();
}
} // namespace

TEST_F (PresetsUIBar, DesktopStripShowsWhatItPlaces)
{
    auto& b = make_bar (640, 5, 640);
    // in_strip has to be set before update_controls, which picks the arrangement and places the
    // children.
    b.in_strip = true;
    b.update_controls (0);
    EXPECT_EQ (visible_children (b).joinIntoString (","),
               "PresetNames,Store,Init,Fetch,+,-,Upload,Audition,arrow,PresetBanks");
    // Audition is the desktop's way into the audition panel: after the patch actions, before the arrow.
    EXPECT_GT (b.audition_button.getX(), b.upload_button.getRight());
    EXPECT_LT (b.audition_button.getRight(), b.expand_button.getX());
    // Catches a control that was made visible but never given a place in this arrangement.
    for (auto* c : b.getChildren())
    {
        if (c->isVisible())
        {
            EXPECT_TRUE (inside (*c, b)) << c->getName();
        }
    }

    // Measured while the arrow is closed. Opening it adds Load and Save to the same row, so Store
    // shrinks from more than 90 px to 90 at most.
    const int store_closed = b.store_button.getWidth();
    b.expand_button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (b.arrow_open);
    EXPECT_TRUE (b.expand_button.getProperties()["left_arrow"]);
    EXPECT_FALSE (b.expand_button.getProperties().contains ("right_arrow"));
    EXPECT_TRUE (b.load_button.isVisible());
    EXPECT_TRUE (b.save_button.isVisible());
    EXPECT_LE (b.load_button.getWidth(), 90);
    EXPECT_LE (b.store_button.getWidth(), 90);
    EXPECT_GT (store_closed, 90);
    EXPECT_LT (b.save_button.getRight(), b.expand_button.getX());
    EXPECT_FALSE (b.load_sysex_bank_button.isVisible()) << "the strip never places it";
    EXPECT_FALSE (b.store_to_button.isVisible());
}

TEST_F (PresetsUIBar, DesktopPanelRows)
{
    auto& b = make_bar (640, 5, 640);
    // The bar is not marked as a strip here, so this size gets the panel of rows instead of the
    // single row.
    b.setSize (300, 300);
    b.update_controls (0);
    EXPECT_TRUE (b.load_sysex_bank_button.isVisible());
    EXPECT_TRUE (b.save_sysex_bank_button.isVisible());
    EXPECT_FALSE (b.save_bank_button.isVisible()) << "the panel has no place for it";
    EXPECT_FALSE (b.upload_patch_combo.isVisible());
    EXPECT_EQ (b.name_combo.getHeight(), 30);
    for (auto* c : b.getChildren())
    {
        if (c->isVisible())
        {
            EXPECT_TRUE (inside (*c, b)) << c->getName();
        }
    }

    // combine: no SysEx rows at all
    state->set_flag ("combine_preset_buttons", true);
    // The flag is read on each update, so the same bar changes its rows without being bound again.
    b.update_controls (0);
    EXPECT_FALSE (b.load_sysex_patch_button.isVisible());
    EXPECT_FALSE (b.load_sysex_bank_button.isVisible());

    // one SysEx row with the two Load buttons side by side
    state->set_flag ("combine_preset_buttons", false);
    // These options are handed over at binding, so this case needs a new bar, and the reference b
    // is no longer valid after it.
    qdk_gui::Presets_UI::Options o;
    o.save_sysex_banks = false;
    o.show_fetch = o.show_upload = false;
    auto& c = make_bar (640, 5, 640, o);
    c.setSize (300, 300);
    c.update_controls (0);
    EXPECT_TRUE (c.load_sysex_patch_button.isVisible());
    EXPECT_TRUE (c.load_sysex_bank_button.isVisible());
    EXPECT_EQ (c.load_sysex_patch_button.getY(), c.load_sysex_bank_button.getY());
    EXPECT_FALSE (c.save_sysex_patch_button.isVisible());
    EXPECT_FALSE (c.fetch_button.isVisible());
    EXPECT_EQ (c.load_bank_button.getY(), c.init_button.getBottom() + 2) << "no fetch row, no spacer";
    EXPECT_TRUE (c.audition_button.isVisible());
    EXPECT_GT (c.audition_button.getY(), c.load_sysex_bank_button.getBottom()) << "the last row";
}

TEST_F (PresetsUIBar, TouchArrangementsAndViewerPaging)
{
    struct Case
    {
        bool phone;
        int size, banks, pages, cells;
    };
    // A bank is split into as few equal pages as the layout allows, with up to 64 cells on the
    // tablet and 32 on the phone. For 128 patches that gives 2 pages of 64 or 4 of 32. 48 patches
    // fit one tablet page, while the phone needs two pages of 24, not 32 and 16.
    const Case cases[] = {
        {false, 640, 5, 2, 64}, {true, 640, 5, 4, 32}, {false, 1024, 8, 2, 64}, {true, 1024, 8, 4, 32},
        {true, 32, 1, 1, 32},   {true, 48, 1, 2, 24},  {false, 48, 1, 1, 48},
    };
    for (const auto& c : cases)
    {
        qdk_app::layout_phone = c.phone;
        qdk_app::layout_tablet = !c.phone;
        auto& b = make_bar (c.size, c.banks, c.size);
        b.in_strip = true;
        b.update_controls (0);
        EXPECT_EQ (b.viewer.page_count, c.pages) << c.size;
        EXPECT_EQ (b.viewer.cells_per_page, c.cells) << c.size;
        // A single page gets no page buttons, as in any paged panel.
        EXPECT_EQ (b.viewer.page_buttons.size(), c.pages >= 2 ? c.pages : 0);
    }

    // Strip with perform on: bank, names, steppers and Reload only.
    qdk_app::layout_phone = false;
    qdk_app::layout_tablet = true;
    state->set_flag ("has_performance_mode", true);
    state->set_setting ("tablet_perform", true, false);
    auto& b = make_bar (640, 5, 640);
    b.in_strip = true;
    b.update_controls (0);
    EXPECT_EQ (visible_children (b).joinIntoString (","), "PresetNames,+,-,Reload,PresetBanks");
    // Perform is switched off again so that the patch page below is checked in its ordinary form.
    state->set_setting ("tablet_perform", false, false);

    // The patch page: a column with a width, the viewer beside it, no name list.
    b.set_expanded (true);
    EXPECT_FALSE (b.name_combo.isVisible());
    EXPECT_TRUE (b.viewer.isVisible());
    EXPECT_GT (b.upload_button.getWidth(), 0);
    EXPECT_EQ (b.upload_button.getY(), b.init_all_button.getBottom() + 10);
    EXPECT_EQ (b.upload_patch_combo.getBottom() + 10, b.upload_all_button.getY());
    EXPECT_TRUE (b.load_bank_button.isVisible());
    EXPECT_FALSE (b.viewer.getBounds().intersects (b.upload_button.getBounds()));

    // The side row: the hidden number label still takes its share between Store and Fetch.
    b.set_expanded (false);
    b.in_strip = false;
    // in_strip is a plain field, so the new arrangement appears only after this call.
    b.update_controls (0);
    EXPECT_FALSE (b.patch_number_label.isVisible());
    EXPECT_GT (b.fetch_button.getX(), b.store_button.getRight());
    EXPECT_LE (b.patch_number_label.getWidth(), 50);
}

TEST_F (PresetsUIBar, PerformAndIgnoreSettingsComeBeforeTheOwnersCheck)
{
    auto& b = make_bar (20, 1, 20);
    int checks = 0;
    std::vector<bool> answers;
    // The owner's check answers no. Any yes in answers must therefore come from a setting that was
    // looked at first, and the counter shows whether the owner was asked at all.
    b.discard_check = [&] (std::function<void (bool)> then)
    {
        ++checks;
        then (false);
        return false;
    };
    auto ask = [&] { b.can_change_preset ([&] (bool ok) { answers.push_back (ok); }); };

    // With neither setting on, the owner is asked once and its refusal is passed on unchanged.
    ask();
    EXPECT_EQ (checks, 1);
    state->set_flag ("has_performance_mode", true);
    state->set_setting ("tablet_perform", true, false);
    ask();
    EXPECT_EQ (checks, 1) << "a perform layout asks nobody";
    // Perform goes off before the ignore setting goes on, so the third answer can come only from
    // the ignore setting.
    state->set_setting ("tablet_perform", false, false);
    state->set_setting ("ignore_discard_changes", true, false);
    ask();
    EXPECT_EQ (checks, 1);
    EXPECT_EQ (answers, std::vector<bool> ({false, true, true}));
}

// Without a set there is no bank size to divide into pages. The layout has to get through this and
// leave the viewer with 0 cells.
TEST_F (PresetsUIBar, ABarBeforeBindingLaysOutOnTouchLayouts)
{
    qdk_app::layout_tablet = true;
    qdk_gui::Presets_UI b (nullptr);
    b.main_gui = &window;
    b.setSize (600, 30);
    b.in_strip = true;
    b.update_controls (0);
    EXPECT_EQ (b.viewer.cells_per_page, 0);
}
