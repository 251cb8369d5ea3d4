// The motion lane bank: lanes made from a description, the step and full views, where drawn bars
// land, carrying values to another parameter's range, the pop-up, lane switches and step toggles.

#include "gui/controls/ControlTestSupport.h"
#include "gui/panels/SectionRoad.h"
#include "gui/sequence/MultiSliderBank.h"

#include <gtest/gtest.h>

namespace
{
using Bank = qdk_gui::MultiSliderBank;

// Keeps every callback as text in the order it came, so a test can compare the whole history with
// one joined string. A missing, doubled or misplaced call then fails the comparison, not just a
// wrong value.
struct Bank_Recorder : Bank::Listener
{
    void lane_param_changed (int p) override { calls.add ("param " + juce::String (p)); }
    void smooth_changed (bool on) override { calls.add (on ? "smooth on" : "smooth off"); }
    void lane_enable_changed (int lane) override { calls.add ("lane " + juce::String (lane)); }
    juce::StringArray calls;
};

/** A bank with the motion description of the tests: 4 lanes x 8 steps x 4 values. */
struct Motion_Bank
{
    // The recorder is attached before configure and init. The tests expect their strings to start
    // with their own first action, so building the bank has to stay silent.
    explicit Motion_Bank (bool switches = false, bool step_enables = true)
    {
        bank.add_listener (&recorder);
        bank.setSize (800, 300);
        bank.configure (switches, true, step_enables, true);
        // 8 steps of 4 values give each lane 32 positions, and 127 is the top of the starting
        // range.
        bank.init (4, 8, 4, 127);
    }

    /** Draws bar b of the step editor to the top. */
    void draw_top (int b)
    {
        auto& panel = bank.slider.panel;
        // One pixel right of the column's left edge lies inside the bar, and y 0 is the top, which
        // draws the maximum. The columns are those of the current view, so the same b means a
        // different position once smooth is switched.
        panel.mouseDown (
            vx_test::mouse_at (panel, {(float) panel.column_left[(size_t) b] + 1, 0.0f}, vx_test::left_button));
        // Ends the stroke, so the next call starts a new one.
        panel.mouseUp (vx_test::mouse_at (panel, {0, 0}, vx_test::left_button));
    }

    /** A click on a cell with the keys held (the grid reads them as the keys held now). */
    void click (qdk_gui::SelectionComponent& grid, int index, juce::ModifierKeys mods = {})
    {
        // The modifiers are one static value for the whole process. Without putting the old ones
        // back, a Shift click would leak into later clicks and tests.
        const auto held = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers = mods;
        grid.label_clicked (grid.get_cell (index, true), grid.item_text (index), mods, false);
        juce::ModifierKeys::currentModifiers = held;
    }

    // Declared before the bank, which takes its address while being built and is destroyed before
    // it.
    std::vector<bool> shared;
    Bank bank{&shared};
    Bank_Recorder recorder;
};

const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
} // namespace

TEST (MultiSliderBank, InitMakesEmptyLanesAndShowsLaneZero)
{
    Motion_Bank m;
    auto& b = m.bank;
    ASSERT_EQ (b.lanes.size(), 4u);
    for (const auto& lane : b.lanes)
    {
        // 32 is 8 steps x 4 values.
        EXPECT_EQ (lane.data, std::vector<int> (32, 0));
        EXPECT_TRUE (lane.on);
        EXPECT_TRUE (lane.smooth);
    }
    EXPECT_EQ (b.current_lane, 0);
    EXPECT_EQ (b.slider.panel.step_count, 8);
    EXPECT_EQ (b.slider.panel.values.size(), 8u);
    EXPECT_EQ (b.slider.panel.min_value, 0);
    EXPECT_EQ (b.slider.panel.max_value, 127);
    EXPECT_EQ (b.lane_list.get_cell_count(), 4);
    // The lanes exist before set_parameters has supplied any names, so the list holds four blank
    // items, not none.
    EXPECT_EQ (b.lane_list.get_items(), juce::StringArray ({"", "", "", ""}));
    // One column on the desktop.
    EXPECT_EQ (b.lane_list.get_cell (0, true)->getX(), b.lane_list.get_cell (3, true)->getX());
    EXPECT_GT (b.lane_list.get_cell (3, true)->getY(), b.lane_list.get_cell (0, true)->getY());
    EXPECT_FALSE (b.param_popup.isVisible());
}

TEST (MultiSliderBank, SmoothSwitchesBetweenStepsAndSubValuesAndBarsWriteTheirPositions)
{
    Motion_Bank m;
    auto& b = m.bank;

    // In step view bar 3 is position 12.
    m.draw_top (3);
    EXPECT_EQ (b.lanes[0].data[12], 127);

    // Only the first value of steps 0 and 1 is set. Leaving smooth copies each step's first value
    // over its four positions, so 0 to 3 become 10 and 4 to 7 become 20.
    b.lanes[0].data[0] = 10;
    b.lanes[0].data[4] = 20;
    b.smooth_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (std::vector<int> (b.lanes[0].data.begin(), b.lanes[0].data.begin() + 8),
               std::vector<int> ({10, 10, 10, 10, 20, 20, 20, 20}));
    EXPECT_EQ (b.slider.panel.step_count, 32);
    EXPECT_EQ (b.slider.panel.values.size(), 32u);

    // In full view bar 3 is position 3.
    b.lanes[0].data[3] = 0;
    // Position 3 belongs to step 0 and has just been cleared, so a 127 found there can come only
    // from this stroke.
    m.draw_top (3);
    EXPECT_EQ (b.lanes[0].data[3], 127);
    // Still the value of the first stroke: the full view writes one position and leaves the
    // others.
    EXPECT_EQ (b.lanes[0].data[12], 127);

    b.smooth_button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (b.slider.panel.step_count, 8);
    // Going back to step view does not undo the spreading, so position 1 keeps the 10 it received.
    EXPECT_EQ (b.lanes[0].data[1], 10) << "the sub-values stay";
    EXPECT_EQ (m.recorder.calls.joinIntoString (", "), "smooth off, smooth on");
}

TEST (MultiSliderBank, ChoosingAnotherParameterCarriesTheValuesIntoItsRange)
{
    struct Case
    {
        Bank::ParamEntry from, to;
        int value, carried;
    };
    // Name, lowest and highest value, then a fourth number that is non-zero only in Offset. Both
    // cases that carry to Offset expect that number, 10.
    const Bank::ParamEntry full{"Full", 0, 127, 0}, half{"Half", 0, 63, 0}, bipolar{"Pan", -64, 63, 0},
        single{"One", 5, 5, 0}, offset{"Offset", 0, 127, 10};
    // Values count up from the minimum, so for Pan 0 means -64 and 127 means 63. They scale by the
    // two spans and drop the fraction: 64 * 63 / 127 is 31.7, which gives 31.
    for (const auto& c : {Case{full, half, 0, 0}, Case{full, half, 64, 31}, Case{full, half, 127, 63},
                          Case{bipolar, full, 127, 127}, Case{bipolar, full, 0, 0}, Case{full, offset, 200, 10},
                          // A range of one value has no span: everything lands on the new minimum.
                          Case{single, half, 0, 0}, Case{single, offset, 3, 10}})
        EXPECT_EQ (Bank::carry_value (c.value, c.from, c.to), c.carried)
            << c.from.name << " -> " << c.to.name << " " << c.value;

    Motion_Bank m;
    auto& b = m.bank;
    b.set_parameters ({full, half});
    b.lanes[0].data[0] = 64;
    // All steps start off so that the reset made by choosing a parameter can be seen below.
    b.lanes[0].steps_on.assign (8, false);

    // Shift opens the pop-up beside the lane list; a choice carries and announces.
    m.click (b.lane_list, 0, shift);
    ASSERT_TRUE (b.param_popup.isVisible());
    EXPECT_EQ (b.param_popup.getX(), b.lane_list.getRight() + 5);
    EXPECT_EQ (b.param_popup.getY(), b.lane_list.getY());
    m.click (b.param_popup, 1);
    EXPECT_FALSE (b.param_popup.isVisible());
    // One choice has to update the lane's parameter, its values, its step flags, its name in the
    // list and the editor's range together, with a single announcement.
    EXPECT_EQ (b.lanes[0].param, 1);
    EXPECT_EQ (b.lanes[0].data[0], 31);
    EXPECT_EQ (b.lanes[0].steps_on, std::vector<bool> (8, true));
    EXPECT_EQ (b.lane_list.item_text (0), "Half");
    EXPECT_EQ (b.slider.panel.max_value, 63);
    EXPECT_EQ (m.recorder.calls.joinIntoString (", "), "param 1");

    // Another lane without Shift closes an open pop-up.
    m.click (b.lane_list, 1, shift);
    EXPECT_TRUE (b.param_popup.isVisible());
    m.click (b.lane_list, 2);
    EXPECT_FALSE (b.param_popup.isVisible());
    EXPECT_EQ (b.current_lane, 2);
}

TEST (MultiSliderBank, OnATouchLayoutALongPressOpensThePopUpBelowTheLanesWithAtLeastOneRow)
{
    // Set before the bank is built and sized, so its whole setup sees the touch layout.
    vx_test::Scoped_Layout tablet (true, false);
    Motion_Bank m;
    auto& b = m.bank;
    b.set_parameters ({{"A", 0, 127, 0}, {"B", 0, 127, 0}});
    // Dividing two names by a larger number of columns in whole numbers would give no row at all,
    // and a pop-up without height.
    EXPECT_GE (b.param_popup.get_grid_height(), Bank::cell_height) << "two names still make a row";

    // The long press stands in for the Shift click of the desktop. The handler is called directly,
    // so the test needs no timer.
    b.long_press_clicked (b.lane_list.get_cell (1, true));
    ASSERT_TRUE (b.param_popup.isVisible());
    EXPECT_EQ (b.param_popup.getX(), 0);
    EXPECT_EQ (b.param_popup.getY(), b.lane_list.getBottom() + 5);
    EXPECT_GT (b.param_popup.getHeight(), 0);
}

TEST (MultiSliderBank, StepTogglesGoToTheSharedListWhileGlobalIsOnAndNeverPastAList)
{
    Motion_Bank m;
    auto& b = m.bank;
    ASSERT_TRUE (b.global_button.getToggleState()) << "Global starts on";
    // The editor's mode has to follow the Global button, as it decides which list the toggle row
    // shows and edits.
    ASSERT_TRUE (b.slider.shared_mode);

    // Nothing has filled the shared list yet: the toggle has no step to change.
    m.click (b.slider.enable_row, 2);
    EXPECT_TRUE (m.shared.empty());

    m.shared.assign (8, false);
    // Passing no step flags has to leave all eight steps on, as checked after the click.
    b.lanes[0].set (b.lanes[0].data, {});
    // The shared list was filled directly, which the bank cannot notice. Without a reload the row
    // would not show the new flags.
    b.reload();
    m.click (b.slider.enable_row, 2);
    // The editor only reports a shared toggle; the bank writes it, and the lane's own flags stay
    // as they were.
    EXPECT_TRUE (m.shared[2]);
    EXPECT_EQ (b.lanes[0].steps_on, std::vector<bool> (8, true));

    b.global_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (b.slider.shared_mode);
    m.click (b.slider.enable_row, 5);
    EXPECT_FALSE (b.lanes[0].steps_on[5]);
    EXPECT_FALSE (m.shared[5]);
}

TEST (MultiSliderBank, DrawingOnASwitchedOffLaneSwitchesItOn)
{
    Motion_Bank m (true);
    auto& b = m.bank;
    ASSERT_TRUE (b.lane_switches.isVisible());
    EXPECT_EQ (b.lane_switches.get_flags(), std::vector<bool> (4, true));

    m.click (b.lane_switches, 0);
    EXPECT_FALSE (b.lanes[0].on);
    // Bar 1 is drawn while lane 0 is off, which must switch on both the lane and its cell in the
    // switch row.
    m.draw_top (1);
    EXPECT_TRUE (b.lanes[0].on);
    EXPECT_TRUE (b.lane_switches.get_flags()[0]);
    // The first call comes from the click and the second from the stroke. The callback carries
    // only the lane index, so a listener has to read the new state from the lane.
    EXPECT_EQ (m.recorder.calls.joinIntoString (", "), "lane 0, lane 0");
}
