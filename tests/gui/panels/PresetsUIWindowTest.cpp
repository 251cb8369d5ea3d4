// The edition's window with its patch bar bound to a bank of the instrument's geometry: the bar a
// window binds, and a program change of the instrument followed through the bar.

#include "editions/zorva/MainWindowFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/Presets.h"

#include <gtest/gtest.h>

namespace
{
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
} // namespace
