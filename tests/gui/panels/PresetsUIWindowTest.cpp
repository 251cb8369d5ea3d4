// The edition's window with its patch bar bound to a bank of the instrument's geometry: the bar a
// window binds, and a program change of the instrument followed through the bar.

#include "editions/zorva/MainWindowFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/main/SubPanel.h"
#include "gui/perform/PresetViewer.h"
#include "library/Presets.h"
#include "support/FakeDialogs.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MainGUI_Base;

class PresetsUIWindow : public vx_test::Edition_Window_Test
{
protected:
    void SetUp() override
    {
        Edition_Window_Test::SetUp();
        bank = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", 640, 1, 5);
        for (int i = 0; i < 640; ++i)
            bank->attach_preset (
                std::make_unique<qdk_vx::Zorva::Preset> (z->processor.get(), i, "Patch " + juce::String (i + 1), false),
                false);
        z->app.main_bank = bank.get();
        make_window();
    }

    void TearDown() override
    {
        close_window();
        z->app.main_bank = nullptr;
        Edition_Window_Test::TearDown();
    }

    /** The window in the tablet layout, whose patch page is the preset viewer. */
    qdk_gui::PresetViewer* open_tablet_window()
    {
        qdk_app::layout_tablet = true;
        make_window();
        window->setSize (1024, 768);
        window->presets_ui->host = window.get();
        return dynamic_cast<qdk_gui::PresetViewer*> (window->presets_ui->full_viewer.get());
    }

    std::unique_ptr<qdk_midi::Presets> bank;
};

TEST_F (PresetsUIWindow, TheWindowBindsItsBarAndAProgramChangeIsFollowedThroughIt)
{
    auto& bar = *window->presets_ui;
    ASSERT_EQ (bar.presets, bank.get());
    EXPECT_EQ (bar.main_presets, bank.get());
    EXPECT_EQ (bar.per_bank, 128);
    EXPECT_FALSE (bar.patches_button.isVisible());

    bar.load_preset (7, false, false, true);
    window->follow_program (300);
    EXPECT_EQ (bar.pending_index, 300) << "the window hands the slot over and posts";
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (bar.current_index, 300);
    EXPECT_EQ (bar.pending_index, -1);
    EXPECT_EQ (bar.bank_combo.getSelectedItemIndex(), 2);
    EXPECT_EQ (bar.name_combo.getSelectedItemIndex(), 44);
    EXPECT_EQ (bar.current_name, "Patch 301");
    EXPECT_EQ (bar.patch_number_label.getText(), "301");
}

// What the bar asks of the window around a load and a store: sections leave their A/B copy, the
// randomiser's Undo goes dark, and a patch stored into the user list lands in the organiser's user
// bank (whose pane writes it to its file).
TEST_F (PresetsUIWindow, LoadAndStoreReachTheSectionsTheRandomiserAndTheBrowsers)
{
    auto& bar = *window->presets_ui;
    // The edition's window answers only its own application object; the bar reaches it as its host.
    bar.host = window.get();
    auto& osc = *window->synth_page.oscs[0];

    osc.set_ab_compare (true, true);
    ASSERT_TRUE (osc.ab_on);
    auto& undo = window->side_panel->rand_controls.undo_button;
    undo.setEnabled (true);

    bar.load_preset (3, false, false, true);
    EXPECT_FALSE (osc.ab_on) << "a loaded patch is not compared against the copy of another";
    EXPECT_FALSE (undo.isEnabled()) << "nothing of the loaded patch is left to undo";

    auto* user = window->get_user_presets();
    ASSERT_NE (user, nullptr) << "the organiser's user bank is the bar's user list";
    auto* organiser = dynamic_cast<qdk_gui::PresetBrowser*> (window->organiser.get());
    ASSERT_NE (organiser, nullptr);

    bar.do_store_preset ("Kept Aside", 4, true);
    EXPECT_EQ (user->get (4, false, false, false)->get_name (false, true), "Kept Aside");
    EXPECT_EQ (bank->get (4, false, false, false)->get_name (false, true), "Patch 5") << "the bar's set is untouched";

    // The organiser page opens over a disabled synth page and bar, and closes back to them.
    window->set_organiser (true);
    ASSERT_TRUE (organiser->is_visible_state());
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_organiser);
    EXPECT_FALSE (window->presets_ui->isEnabled());

    window->set_organiser (false);
    EXPECT_FALSE (organiser->is_visible_state());
    EXPECT_NE (window->get_view(), MainGUI_Base::view_organiser);
    EXPECT_TRUE (window->presets_ui->isEnabled());
}

// On the tablet the viewer's "Single" and "Sysex" choose what Save Bank writes: with both off it
// writes the bank as on the desktop. This instrument's patches make no single SysEx file: with both
// on the person is told so at once, with no file dialog first.
TEST_F (PresetsUIWindow, TheViewerTogglesChooseWhatSaveBankWrites)
{
    // The edit buffer a single file is written from, as the application gives its bank one.
    bank->set_temp_preset (std::make_unique<qdk_vx::Zorva::Preset> (z->processor.get(), 0, "Temp Patch 1", false), 0);
    auto* viewer = open_tablet_window();
    ASSERT_NE (viewer, nullptr);
    auto& bar = *window->presets_ui;
    vx_test::ScopedFakeDialogs dialogs;

    struct Case
    {
        bool single, sysex;
        juce::String title;
    };
    for (const auto& c : {Case{true, false, "Save"}, Case{true, true, {}}, Case{false, true, "Save Sysex Bank"},
                          Case{false, false, "Save Bank"}})
    {
        SCOPED_TRACE (c.title);
        for (auto [toggle, on] : {std::pair{&viewer->single_toggle, c.single}, {&viewer->sysex_toggle, c.sysex}})
            if (toggle->getToggleState() != on)
                toggle->triggerClick();
        vx_test::runMessageLoopFor (30);
        EXPECT_EQ (bar.file_toggles.single, c.single);
        EXPECT_EQ (bar.file_toggles.sysex, c.sysex);
        EXPECT_FALSE (bar.file_toggles.folder) << "the viewer never offers Folder";

        dialogs->requests.clear();
        dialogs->alerts.clear();
        bar.button_clicked (&bar.save_bank_button, {});
        vx_test::runMessageLoopFor (30);
        if (c.title.isEmpty())
        {
            EXPECT_TRUE (dialogs->requests.empty());
            ASSERT_EQ (dialogs->alerts.size(), 1u);
            EXPECT_EQ (dialogs->alerts[0].getTitle(), "Save Single Sysex");
            EXPECT_TRUE (dialogs->alerts[0].getMessage().startsWith ("Failed to save sysex file."));
            continue;
        }
        ASSERT_EQ (dialogs->requests.size(), 1u) << dialogs->alert_titles().joinIntoString (",");
        EXPECT_EQ (dialogs->requests[0].title, c.title) << dialogs->requests[0].patterns;
        for (auto* answer : {&dialogs->pending_save, &dialogs->pending_folder})
            if (*answer)
                std::exchange (*answer, {}) (juce::File());
        vx_test::runMessageLoopFor (30);
    }
}

// What the bar asks of the window: where the patch page's column starts, the colour the viewer
// marks the current patch in, and a new layout of the status bar when the strip's arrow turns.
TEST_F (PresetsUIWindow, ThePatchPageTakesItsPlaceAndColourFromTheWindow)
{
    auto* viewer = open_tablet_window();
    ASSERT_NE (viewer, nullptr);
    auto& bar = *window->presets_ui;

    z->app.settings.theme_colour_b = 0xff3070c0;
    bar.load_preset (3, false, false, true);
    window->set_patch_page (true);
    bar.update_controls (-1);
    EXPECT_EQ (viewer->highlight_colour, juce::Colour (0xff3070c0));
    EXPECT_EQ (viewer->cells[3]->findColour (juce::Label::backgroundColourId), juce::Colour (0xff3070c0));

    const auto viewer_left = [&]
    {
        bar.layout_flex();
        return window->getLocalArea (&bar, viewer->getBounds()).getX();
    };
    z->app.settings.set_setting ("left_hand", 0, false);
    window->edition_selector->owner_value = 0;
    EXPECT_EQ (window->get_selector_offset(), 0);
    const int at_zero = viewer_left();
    window->edition_selector->owner_value = 120;
    EXPECT_EQ (window->get_selector_offset(), 120);
    EXPECT_EQ (viewer_left(), at_zero + 120) << "the column moves with the selector's width";
    window->edition_selector->owner_value = -1;
    EXPECT_EQ (window->get_selector_offset(), 0) << "a selector that keeps no width leaves no room";
    z->app.settings.set_setting ("left_hand", 1, false);
    EXPECT_EQ (window->get_selector_offset(), window->getWidth());
    z->app.settings.set_setting ("left_hand", 0, false);
    window->set_patch_page (false);

    qdk_app::layout_tablet = false;
    make_window();
    window->presets_ui->host = window.get();
    ASSERT_NE (window->status_bar, nullptr);
    window->status_bar->removeAllChildren();
    window->presets_ui->expand_button.triggerClick();
    vx_test::runMessageLoopFor (30);
    EXPECT_TRUE (window->presets_ui->arrow_open);
    EXPECT_GT (window->status_bar->getNumChildComponents(), 0) << "the status bar was laid out again";
}
} // namespace
