// The "Custom" page on the edition's parameter set and a store of its own: the edit grid and its
// column halves, the stored page text, the range editors, the dialogs, copy and paste, snapshots,
// and a page that comes back after a restart and sends its snapshot's values.

#include "app/SettingsFiles.h"
#include "editions/zorva/ZorvaMidiFixture.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "gui/perform/CustomLayout.h"
#include "support/PictureChecks.h"

#include <gtest/gtest.h>

namespace
{
using namespace vx_test;
using qdk_gui::CustomLayout;

juce::StringArray button_texts (juce::Component& window)
{
    juce::StringArray texts;
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            texts.add (b->getButtonText());
    return texts;
}

class CustomLayoutPage : public Zorva_Midi_With_Bank
{
protected:
    void SetUp() override
    {
        Zorva_Midi_With_Bank::SetUp();
        z = &connected_at_defaults();
        settle (*z);
        make_page();
    }

    void TearDown() override
    {
        page.reset();
        store.reset();
        Zorva_Midi_With_Bank::TearDown();
    }

    /** A store and a page built afresh on the instance's settings, as after a restart. */
    void make_page()
    {
        page.reset();
        store = std::make_unique<qdk_midi::UserLayout> (&z->app);
        page = std::make_unique<CustomLayout> (z->app, *store);
        page->setSize (1200, 600);
    }

    void choose (qdk_gui::MultiCombo& combo, int k) { combo.item_selected (nullptr, k, combo.getItemText (k)); }

    /** The first offered parameter with a plain dial and an NRPN number. */
    int offered_dial()
    {
        for (int k = 1; k < page->offered.size(); ++k)
        {
            auto* p = page->offered[k];
            if (p->kind == 1 && p->midi.nrpn_msb != -1 && p->midi.max - p->midi.min > 10)
                return k;
        }
        return -1;
    }

    juce::String setting (const juce::String& key) { return z->app.settings.get_setting (key).toString(); }

    Zorva_Instance* z = nullptr;
    std::unique_ptr<qdk_midi::UserLayout> store;
    std::unique_ptr<CustomLayout> page;
};

TEST_F (CustomLayoutPage, EightColumnsShowSixAtATimeWithTheirNumbers)
{
    page->toggle_edit();
    choose (page->column_chooser, 8 - 2);
    EXPECT_EQ (page->columns, 8);
    EXPECT_TRUE (page->half_button.isVisible() && page->half_button.isEnabled());
    EXPECT_EQ (page->half_button.getButtonText(), "Page 2");

    const auto labels = [this]
    {
        juce::StringArray texts;
        for (auto* l : page->column_labels)
            texts.add (l->getText());
        return texts;
    };
    EXPECT_EQ (labels(), juce::StringArray ({"1", "2", "3", "4", "5", "6"}));
    const int width = page->parameter_choosers[0]->getWidth();
    EXPECT_TRUE (page->parameter_choosers[5]->isVisible());
    EXPECT_FALSE (page->parameter_choosers[6]->isVisible());

    page->half_button.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (page->half_button.getButtonText(), "Page 1");
    EXPECT_EQ (labels(), juce::StringArray ({"7", "8"}));
    EXPECT_TRUE (page->parameter_choosers[6]->isVisible());
    EXPECT_FALSE (page->parameter_choosers[0]->isVisible());
    EXPECT_EQ (page->parameter_choosers[6]->getWidth(), width) << "the same column width";

    choose (page->column_chooser, 6 - 2);
    EXPECT_FALSE (page->half_button.isEnabled());
    EXPECT_FALSE (page->half_button.isVisible());
}

// The edit toolbar closes up around what it hides: with six columns and nothing copied, Clear and
// Copy reach the row's end; Paste after a Copy and the column half past six columns take their
// places in turn, and the row always ends at the page's right edge.
TEST_F (CustomLayoutPage, NoSectionBandIsDrawnUnderTheTopRow)
{
    // The window colours every section's header; this page has none, so its top row's captions
    // stand on the page's own background, in play and in edit mode.
    page->colour_header (juce::Colour (0xffcf4a20));
    const auto band =
        juce::Colours::black.overlaidWith (page->title_label.findColour (juce::Label::backgroundColourId));
    for (const bool editing : {false, true})
    {
        SCOPED_TRACE (editing ? "edit" : "play");
        if (page->edit != editing)
            page->toggle_edit();
        page->resized();
        const auto picture = vx_test::picture_of (*page);
        EXPECT_LT (vx_test::count_colour (picture, {0, 0, page->getWidth(), 40}, band, 6), 10);
    }
}

// A page whose cells hold no control yet says how to fill it, legibly, in the cells' place between
// the page and snapshot bars; in edit mode and once a cell has a control it says nothing.
TEST_F (CustomLayoutPage, AnEmptyPageSaysHowToFillIt)
{
    auto& hint = page->empty_hint;
    const auto check_shown = [&]
    {
        ASSERT_TRUE (hint.isVisible());
        EXPECT_TRUE (hint.getText().contains ("\"Edit\""));
        EXPECT_GE (hint.getFont().getHeight(), 14.0f);
        EXPECT_TRUE (page->getLocalBounds().contains (hint.getBounds()));
        EXPECT_NEAR (hint.getBounds().getCentreX(), page->getWidth() / 2, 2);
        for (const auto& line : juce::StringArray::fromLines (hint.getText()))
            EXPECT_LE (hint.getFont().getStringWidthFloat (line), (float) hint.getWidth()) << line;
        const auto lines = juce::StringArray::fromLines (hint.getText()).size();
        EXPECT_LE (lines * hint.getFont().getHeight(), (float) hint.getHeight());
        for (auto* bar : {&page->page_bar, &page->snapshot_bar})
            if (bar->isVisible())
                EXPECT_FALSE (hint.getBounds().intersects (bar->getBounds()));
    };
    check_shown();

    for (auto* b : {&page->pages_button, &page->snapshots_button})
    {
        b->setToggleState (true, juce::dontSendNotification);
        page->selector_button_clicked (b);
    }
    ASSERT_TRUE (page->page_bar.isVisible() && page->snapshot_bar.isVisible());
    check_shown();

    page->toggle_edit();
    EXPECT_FALSE (hint.isVisible()) << "edit mode shows the cells' editors";
    const int k = offered_dial();
    ASSERT_GT (k, 0);
    choose (*page->parameter_choosers[0], k);
    page->toggle_edit();
    EXPECT_FALSE (hint.isVisible()) << "the page has a control";

    // Cleared, the page is empty again.
    page->question_answered (false, CustomLayout::dialog_ok);
    check_shown();
}

TEST_F (CustomLayoutPage, TheEditToolbarLeavesNoEmptyPlace)
{
    page->toggle_edit();
    const auto shown_row = [this]
    {
        juce::StringArray texts;
        int right = 0;
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{&page->column_chooser, &page->row_chooser, &page->clear_button,
                                                     &page->copy_button, &page->paste_button, &page->half_button})
            if (c->isVisible())
            {
                EXPECT_GE (c->getX(), right) << c->getName() << " overlaps the item before it";
                EXPECT_FALSE (c->getBounds().isEmpty()) << c->getName();
                right = c->getRight();
                texts.add (c->getName());
            }
        EXPECT_EQ (right, page->getWidth()) << "the last item ends at the page's edge";
        return texts;
    };

    EXPECT_EQ (shown_row(), juce::StringArray ({"NumCols", "NumRows", "Clear", "Copy"}));
    page->copy_button.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (shown_row(), juce::StringArray ({"NumCols", "NumRows", "Clear", "Copy", "Paste"}));
    choose (page->column_chooser, 8 - 2);
    EXPECT_EQ (shown_row().size(), 6);
    EXPECT_EQ (page->clear_button.getWidth(), page->half_button.getWidth()) << "the buttons share alike";
}

// A cell's parameter chooser opens its grid of names over the page, not a long plain list.
TEST_F (CustomLayoutPage, TheParameterChooserOpensItsGridOverThePage)
{
    page->toggle_edit();
    auto& chooser = *page->parameter_choosers[0];
    chooser.showPopup();
    EXPECT_EQ (qdk_gui::MultiCombo::get_open_grid_owner(), &chooser);
    EXPECT_EQ (chooser.get_grid().getParentComponent(), page.get());
    EXPECT_TRUE (chooser.get_grid().isVisible());
    EXPECT_TRUE (page->getLocalBounds().contains (chooser.get_grid().getBounds()));
    qdk_gui::MultiCombo::close_open_grid();
}

// Leaving edit mode always stores the page: here 5 columns over the default 5 rows, no cell set.
TEST_F (CustomLayoutPage, LeavingEditModeStoresTheGridEvenWithNoCellChanged)
{
    page->toggle_edit();
    choose (page->column_chooser, 5 - 2);
    EXPECT_FALSE (z->app.settings.has_setting ("layout_0")) << "nothing is stored before edit mode ends";
    page->toggle_edit();

    const auto tokens = juce::StringArray::fromTokens (setting ("layout_0"), ",", {});
    ASSERT_EQ (tokens.size(), 2 + 25);
    EXPECT_EQ (tokens[0], "5");
    EXPECT_EQ (tokens[1], "5");
    for (int i = 2; i < tokens.size(); ++i)
        EXPECT_EQ (tokens[i], "-1");
}

TEST_F (CustomLayoutPage, TheRangeEditorsKeepMinimumAtOrBelowMaximum)
{
    const int k = offered_dial();
    ASSERT_GT (k, 0);
    page->toggle_edit();
    choose (*page->parameter_choosers[0], k);
    auto& lo = *page->min_sliders[0];
    auto& hi = *page->max_sliders[0];
    EXPECT_TRUE (lo.isEnabled() && hi.isEnabled() && page->display_choosers[0]->isEnabled());

    struct Case
    {
        bool move_min;
        int start_min, start_max, moved, expect_min, expect_max;
    };
    for (const auto& c :
         {Case{true, 10, 80, 100, 100, 100}, Case{false, 50, 90, 20, 20, 20}, Case{true, 10, 80, 40, 40, 80}})
    {
        lo.setValue (c.start_min, juce::dontSendNotification);
        hi.setValue (c.start_max, juce::dontSendNotification);
        (c.move_min ? lo : hi).setValue (c.moved, juce::sendNotificationSync);
        EXPECT_EQ ((int) lo.getValue(), c.expect_min);
        EXPECT_EQ ((int) hi.getValue(), c.expect_max);
    }

    // "None" disables the cell's editors.
    choose (*page->parameter_choosers[0], 0);
    EXPECT_FALSE (lo.isEnabled() || hi.isEnabled() || page->display_choosers[0]->isEnabled());
}

TEST_F (CustomLayoutPage, DialogsAndQuestionsCarryTheirTexts)
{
    auto layout_dialog = page->build_rename_dialog (false);
    EXPECT_EQ (layout_dialog->getName(), "User Layout");
    EXPECT_EQ (layout_dialog->getTextEditorContents ("name"), "Page 1");
    EXPECT_EQ (button_texts (*layout_dialog), juce::StringArray ({"Ok", "Cancel"}));

    page->current_snapshot = 2;
    auto snapshot_dialog = page->build_rename_dialog (true);
    EXPECT_EQ (snapshot_dialog->getName(), "Snapshot");
    EXPECT_EQ (snapshot_dialog->getTextEditorContents ("name"), "Snapshot 3");
    EXPECT_EQ (button_texts (*snapshot_dialog), juce::StringArray ({"Store", "Cancel", "Clear"}));

    // A long press names the snapshot pressed, though the bar has none selected.
    ASSERT_EQ (page->snapshot_bar.get_current_index(), -1);
    page->long_press_clicked (page->snapshot_bar.get_cell (3, true));
    EXPECT_EQ (page->current_snapshot, 3);
    auto* open = dynamic_cast<qdk_app::VoxarelleDynamicAlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (open, nullptr);
    EXPECT_EQ (open->getTextEditorContents ("name"), "Snapshot 4");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessageLoopFor (30);

    EXPECT_EQ (page->build_question (false)->getName(), "Clear User Layout");
    EXPECT_EQ (page->build_question (true)->getName(), "Paste User Layout");
    EXPECT_EQ (button_texts (*page->build_question (true)), juce::StringArray ({"Ok", "Cancel"}));
}

// Names are stored in comma-joined lists: a name with a comma is refused and nothing shifts.
TEST_F (CustomLayoutPage, ANameWithACommaIsRefused)
{
    juce::StringArray told;
    page->on_error = [&told] (const juce::String& message) { told.add (message); };
    page->rename_result (false, CustomLayout::dialog_ok, "Lead, Bass");
    EXPECT_EQ (store->pages[0].name, "Page 1");
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains ("comma")) << told[0];
    page->rename_result (false, CustomLayout::dialog_ok, "Lead");
    EXPECT_EQ (store->pages[0].name, "Lead");
    EXPECT_TRUE (setting ("layout_names").startsWith ("Lead,Page 2"));
}

// Paste is offered only after a Copy; the pasted page is a deep copy, and its name and snapshots
// are stored at once.
TEST_F (CustomLayoutPage, PasteCopiesAWholePageDeeplyAndStoresIt)
{
    const int k = offered_dial();
    ASSERT_GT (k, 0);
    page->toggle_edit();
    EXPECT_FALSE (page->paste_button.isVisible());
    choose (*page->parameter_choosers[0], k);
    page->toggle_edit();
    page->rename_result (false, CustomLayout::dialog_ok, "Source");
    page->current_snapshot = 1;
    page->rename_result (true, CustomLayout::dialog_ok, "Snap A");
    ASSERT_FALSE (store->pages[0].snapshots[1].is_empty());

    page->toggle_edit();
    page->copy_button.triggerClick();
    runMessageLoopFor (30);
    EXPECT_TRUE (page->paste_button.isVisible());
    page->toggle_edit();

    page->set_layout (1);
    page->toggle_edit();
    page->question_answered (true, CustomLayout::dialog_ok);
    page->toggle_edit();

    const auto& pasted = store->pages[1];
    EXPECT_EQ (pasted.name, "Source");
    EXPECT_EQ (pasted.cells, store->pages[0].cells);
    EXPECT_EQ (pasted.snapshots[1].name, "Snap A");
    EXPECT_EQ (pasted.snapshots[1].values, store->pages[0].snapshots[1].values);
    EXPECT_TRUE (setting ("layout_names").contains ("Source,Source")) << "the name is stored at once";
    EXPECT_TRUE (z->app.settings.has_setting ("layout_snapshot_1_1")) << "the snapshots are stored at once";

    store->pages[0].snapshots[1].values.clear();
    EXPECT_FALSE (store->pages[1].snapshots[1].is_empty()) << "the copy is its own";

    // Clear in the snapshot dialog removes the key and restores the name.
    page->current_snapshot = 1;
    page->rename_result (true, CustomLayout::dialog_clear, {});
    EXPECT_FALSE (z->app.settings.has_setting ("layout_snapshot_1_1"));
    EXPECT_EQ (store->pages[1].snapshots[1].name, "Snapshot 2");
    EXPECT_EQ (page->snapshot_bar.get_items()[1], "[Snapshot 2]");
}

// A page built in edit mode goes into the settings file as it is stored. After a restart (the file
// read afresh from disk, a new store and page as start-up builds them) the page is back and its
// snapshot's recall sends the stored value to the instrument.
TEST_F (CustomLayoutPage, ABuiltPageSurvivesARestartThroughTheSettingsFileAndItsSnapshotRecallSends)
{
    const auto path = homeFolder().getChildFile ("settings").getChildFile ("Voxarelle-Zorva.properties");
    ASSERT_TRUE (path.getParentDirectory().createDirectory());
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    std::unique_ptr<juce::PropertiesFile> file;
    const auto stop = [&]
    {
        page.reset();
        store.reset();
        z->app.settings.attach_settings_file (nullptr);
        file.reset();
    };
    // The settings object lets go of the file before the file goes, however the test ends.
    struct At_End
    {
        std::function<void()> run;
        ~At_End() { run(); }
    } stop_at_end{stop};
    const auto start = [&]
    {
        file = qdk_app::SettingsFiles::open (path, options);
        z->app.settings.attach_settings_file (file.get());
        make_page();
    };

    start();
    const int k = offered_dial();
    ASSERT_GT (k, 0);
    auto* p = page->offered[k];
    page->toggle_edit();
    choose (page->column_chooser, 4 - 2);
    choose (*page->parameter_choosers[0], k);
    page->toggle_edit();

    const int stored = p->midi.min + 7;
    p->set_val (stored, false);
    page->current_snapshot = 0;
    page->rename_result (true, CustomLayout::dialog_ok, "Mine");
    stop();

    // What the disk holds, read by a file object of its own.
    {
        juce::PropertiesFile on_disk (path, options);
        EXPECT_TRUE (on_disk.getValue ("layout_0").startsWith ("4,5," + juce::String (p->index) + ":"));
        EXPECT_EQ (on_disk.getValue ("layout_snapshot_0_0"),
                   ":" + juce::String (p->index) + ":" + juce::String (stored));
        EXPECT_TRUE (on_disk.getValue ("layout_snapshot_names_0").startsWith ("Mine,"));
    }
    EXPECT_FALSE (z->app.settings.has_setting ("layout_0")) << "nothing is left in memory to come back from";

    start();
    EXPECT_EQ (page->columns, 4);
    ASSERT_FALSE (store->pages[0].parameters.empty());
    EXPECT_EQ (store->pages[0].parameters[0], p);
    EXPECT_EQ (page->snapshot_bar.get_items()[0], "Mine");

    p->set_val (p->midi.min + 1, false);
    settle (*z);
    page->selection_clicked (&page->snapshot_bar, 0, "Mine", {});
    EXPECT_EQ (p->get_value(), stored);
    ASSERT_TRUE (devices.wait_until_idle (5000));
    bool sent = false;
    for (const auto& n : z->synth.get_nrpns())
        sent = sent || n.parameter == p->midi.nrpn_msb * 128 + p->midi.nrpn_lsb;
    EXPECT_TRUE (sent);
}
} // namespace
