// The randomiser panel on its own: its start-up settings, the four numbers each mode hands the
// parameter set, the controls each mode shows, and the patch selectors it fills.

#include "gui/perform/MorphControls.h"
#include "gui/perform/RandControls.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::RandControls;

class RandPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rand.build_options();
        rand.setSize (600, 60);
    }

    void set_mode (int mode) { rand.mode_combo.setSelectedItemIndex (mode, juce::sendNotificationSync); }

    RandControls rand;
};

TEST_F (RandPanel, StartsOnAbsAtFullAmountWithNothingToUndo)
{
    EXPECT_EQ (rand.mode_combo.getText(), "Abs");
    EXPECT_EQ (rand.pce_slider.getValue(), 100);
    EXPECT_EQ (rand.affinity_slider.getValue(), 0);
    EXPECT_TRUE (rand.clip_toggle.getToggleState());
    EXPECT_TRUE (rand.dials_toggle.getToggleState());
    EXPECT_EQ (rand.direction_combo.getText(), "Up/Down");
    EXPECT_EQ (rand.source_combo.getText(), "Internal");
    EXPECT_EQ (rand.rel_slider.getValue(), 5);
    EXPECT_FALSE (rand.undo_button.isEnabled());
    EXPECT_FALSE (rand.exclude_button.getToggleState());
}

TEST_F (RandPanel, EachModeHandsOverItsOwnFourNumbers)
{
    rand.set_preset_names ({"A001", "A002", "A003", "A004"});
    rand.pce_slider.setValue (70);
    rand.affinity_slider.setValue (-20);
    rand.noise_slider.setValue (15);
    rand.rel_slider.setValue (33);
    rand.max_preset_slider.setValue (3);
    rand.clip_toggle.setToggleState (false, juce::dontSendNotification);
    rand.direction_combo.setSelectedItemIndex (1, juce::dontSendNotification);
    rand.source_combo.setSelectedItemIndex (2, juce::dontSendNotification);
    rand.preset1_combo.setSelectedItemIndex (3, juce::dontSendNotification);
    rand.preset2_combo.setSelectedItemIndex (2, juce::dontSendNotification);

    const std::vector<std::pair<int, std::array<int, 4>>> table{
        {RandControls::mode_abs, {70, -20, 0, 0}},    // %age, Affinity, Clip
        {RandControls::mode_rel, {33, 0, 1, 15}},     // Max movement, Clip, direction, Noise
        {RandControls::mode_preset, {3, 2, -20, 15}}, // Preset 1, Preset 2, Affinity, Noise
        {RandControls::mode_combi, {3, 70, 15, 2}},   // Max Preset, %age, Noise, source
    };

    for (const auto& [mode, expected] : table)
    {
        SCOPED_TRACE (mode);
        set_mode (mode);
        EXPECT_EQ (rand.get_amounts(), expected);
    }

    rand.mode_combo.setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (rand.get_mode(), RandControls::mode_none);
    EXPECT_EQ (rand.get_amounts(), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F (RandPanel, PresetModeShowsNoisePresetOneAffinityPresetTwoInThatOrder)
{
    rand.set_preset_names ({"A001", "A002"});
    set_mode (RandControls::mode_preset);

    const std::vector<juce::Component*> shown{&rand.noise_slider, &rand.preset1_combo, &rand.affinity_slider,
                                              &rand.preset2_combo};
    for (size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_TRUE (shown[i]->isVisible());
        EXPECT_GT (shown[i]->getWidth(), 0);
        if (i > 0)
        {
            EXPECT_GT (shown[i]->getX(), shown[i - 1]->getX());
        }
    }

    for (juce::Component* hidden :
         std::initializer_list<juce::Component*>{&rand.pce_slider, &rand.rel_slider, &rand.direction_combo,
                                                 &rand.clip_toggle, &rand.source_combo, &rand.max_preset_slider})
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();

    // Combi on the desktop shows the source, disabled.
    set_mode (RandControls::mode_combi);
    EXPECT_TRUE (rand.source_combo.isVisible());
    EXPECT_GT (rand.source_combo.getWidth(), 0);
    EXPECT_FALSE (rand.source_combo.isEnabled());
}

// A list of fewer than eight patches still gets a row of cells; Max Preset follows the list.
TEST_F (RandPanel, PatchSelectorsFollowTheListAndKeepARowForAShortOne)
{
    struct Case
    {
        int count, cells;
    };
    for (const auto& c : {Case{200, 96}, Case{40, 40}, Case{5, 8}})
    {
        SCOPED_TRACE (c.count);
        juce::StringArray names;
        for (int i = 0; i < c.count; ++i)
            names.add ("A" + juce::String (i + 1).paddedLeft ('0', 3));
        rand.set_preset_names (names);

        EXPECT_EQ (rand.preset1_combo.get_grid().get_cell_count(), c.cells);
        EXPECT_EQ (rand.max_preset_slider.getMaximum(), c.count);
        EXPECT_EQ (rand.max_preset_slider.getValue(), c.count);
        EXPECT_EQ (rand.preset1_combo.getSelectedItemIndex(), 0);
        EXPECT_EQ (rand.preset2_combo.getSelectedItemIndex(), 1);
    }
}

// Nothing runs (and Undo stays as it is) without both patches in Preset mode or without any
// patch in Combi mode; without a parameter set nothing runs at all.
TEST_F (RandPanel, PresetWithoutASelectionAndCombiWithoutPatchesDoNothing)
{
    rand.set_preset_names ({"A001"});
    set_mode (RandControls::mode_preset);
    EXPECT_EQ (rand.preset2_combo.getSelectedItemIndex(), -1);
    EXPECT_FALSE (rand.randomise (-1, {}, false, true));

    rand.set_preset_names ({});
    set_mode (RandControls::mode_combi);
    EXPECT_FALSE (rand.randomise (-1, {}, false, true));
    EXPECT_FALSE (rand.undo_button.isEnabled());
}
} // namespace

// The patch and mode selectors of both panels open their grids over the window, under themselves,
// however deep the panel sits and after it moved; a list shorter than a row still opens a row.
TEST (PanelSelectors, OpenTheirGridsOverTheWindowUnderThemselves)
{
    juce::Component window, side;
    window.setSize (1200, 800);
    window.addAndMakeVisible (side);

    RandControls rand;
    rand.build_options();
    qdk_gui::MorphControls morph;
    for (auto* panel : {(juce::Component*) &rand, (juce::Component*) &morph})
    {
        side.addAndMakeVisible (panel);
        panel->setBounds (20, panel == &rand ? 10 : 100, 600, 55);
    }
    rand.mode_combo.setSelectedItemIndex (RandControls::mode_preset, juce::sendNotificationSync);
    rand.set_preset_names ({"A001", "A002", "A003"});
    morph.set_preset_names ({"A001", "A002", "A003"});

    for (const auto side_at : {juce::Point<int> (300, 450), juce::Point<int> (40, 60)})
    {
        side.setBounds (side_at.x, side_at.y, 700, 200);
        for (auto* combo : {&rand.preset1_combo, &rand.preset2_combo, &rand.mode_combo, &morph.preset2_combo})
        {
            SCOPED_TRACE (combo->getName() + " with the panels at " + side_at.toString());
            combo->showPopup();
            const auto& grid = combo->get_grid();
            const auto box = window.getLocalArea (combo, combo->getLocalBounds());
            EXPECT_EQ (qdk_gui::MultiCombo::get_open_grid_owner(), combo);
            EXPECT_EQ (grid.getParentComponent(), &window);
            EXPECT_TRUE (grid.isVisible());
            EXPECT_TRUE (window.getLocalBounds().contains (grid.getBounds()));
            EXPECT_GT (grid.getHeight(), 0);
            EXPECT_LE (grid.getX(), box.getRight());
            EXPECT_GE (grid.getRight(), box.getX());
            EXPECT_GT (grid.getY(), box.getY());
            EXPECT_LE (grid.getY(), box.getBottom());
            qdk_gui::MultiCombo::close_open_grid();
        }
    }
}
