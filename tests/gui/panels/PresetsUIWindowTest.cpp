// The edition's window with its patch bar bound to a bank of the instrument's geometry: the bar a
// window binds, and a program change of the instrument followed through the bar.

#include "editions/zorva/MainWindowFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/main/SubPanel.h"
#include "library/Presets.h"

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
} // namespace
