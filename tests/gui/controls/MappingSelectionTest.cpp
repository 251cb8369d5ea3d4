/*
 * Sends mouse presses straight to text buttons, toggle buttons and labels that hold a mapping
 * target, and checks what the target hears and what the control still does itself.
 * Recording_Target keeps its calls as text, mode first, then value, then modifiers, so "1 1 0" is
 * a button chosen in mode 1. The click helper counts onClick over one press and release, which
 * separates a press taken for mapping (0) from an ordinary one (1).
 */
#include "ControlTestSupport.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "params/Parameter.h"

#include <gtest/gtest.h>

namespace
{
using juce::ModifierKeys;
using qdk_gui::MyLabel;
using qdk_gui::MyTextButton;
using qdk_gui::MyToggleButton;
using vx_test::left_button;
using vx_test::mouse_at;
using vx_test::Recording_Target;

/** Presses and releases at the same spot; answers how often the button clicked. */
template <typename Button> int click (Button& button, ModifierKeys mods = left_button)
{
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    button.mouseDown (mouse_at (button, {5, 5}, mods));
    // The release carries no buttons and repeats the press position. The point lies inside the 40
    // by 20 bounds, since JUCE counts a click only when the release is still over the button.
    button.mouseUp (mouse_at (button, {5, 5}, {}, {5, 5}));
    return clicks;
}

// JUCE lets a button go down only while it is visible, so a bare button passes through here before
// click can count anything.
template <typename Button> Button& shown_bounds (Button& b)
{
    b.setBounds (0, 0, 40, 20);
    b.setVisible (true);
    return b;
}

TEST (TextButtonSelection, ModeClickTogglesTheChoiceInsteadOfClicking)
{
    Recording_Target target;
    MyTextButton button ("b");
    shown_bounds (button);
    button.set_mapping_target (&target, qdk_app::Mapping_Interface::randomise, false);
    // Reference for both colour checks: the first press must leave this colour, the second must
    // return to it.
    const auto unchosen = button.get_overlay_colour();

    EXPECT_EQ (click (button), 0);
    EXPECT_TRUE (button.mapping_selected);
    EXPECT_NE (button.get_overlay_colour(), unchosen);
    EXPECT_FALSE (button.release_consumed);
    EXPECT_EQ (click (button), 0);
    EXPECT_EQ (target.calls, juce::StringArray ({"1 1 0", "1 0 0"}));
    EXPECT_EQ (target.last_control, &button);
    EXPECT_EQ (button.get_overlay_colour(), unchosen);
    EXPECT_FALSE (button.getToggleState());
}

TEST (TextButtonSelection, ModeZeroReportsAPlainClickAndOtherButtonsStayOrdinary)
{
    Recording_Target target;
    MyTextButton button ("b");
    shown_bounds (button);
    button.set_mapping_target (&target, 0, false);
    EXPECT_EQ (click (button), 0);
    EXPECT_EQ (target.calls, juce::StringArray ({"-1 0 0"}));
    EXPECT_FALSE (button.mapping_selected);

    // The right button, or no target, keeps the ordinary press.
    EXPECT_EQ (click (button, ModifierKeys (ModifierKeys::rightButtonModifier)), 1);
    button.set_mapping_target (nullptr, 0, false);
    EXPECT_EQ (click (button), 1);
    // Still the one report from mode 0: the right click went past the target although it was set.
    EXPECT_EQ (target.calls.size(), 1);
}

TEST (TextButtonSelection, RadioMemberHandsThePressToItsGroup)
{
    struct Group : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
        int presses = 0;
    } group;
    Recording_Target target;
    MyTextButton button ("b");
    group.addAndMakeVisible (shown_bounds (button));
    // A non-zero id makes a JUCE button a radio member; its press then goes to the parent and
    // leaves the button unchosen.
    button.setRadioGroupId (7);
    button.set_mapping_target (&target, 2, false);

    EXPECT_EQ (click (button), 0);
    EXPECT_EQ (group.presses, 1);
    EXPECT_TRUE (target.calls.isEmpty());
    EXPECT_FALSE (button.mapping_selected);
}

TEST (ToggleButtonSelection, ChoosesOnlyAnEligibleParameterAndSwallowsTheRelease)
{
    Recording_Target target;
    qdk_midi::Parameter parameter ("/osc/sync");
    MyToggleButton toggle ("t");
    shown_bounds (toggle);
    toggle.set_mapping_target (&target, 2, false);

    // No parameter: nothing chosen, but the press still does not toggle.
    EXPECT_EQ (click (toggle), 0);
    toggle.set_parameter (&parameter);
    // Eligibility is read at the press: the same bound parameter is refused now and accepted once
    // the flag is back.
    parameter.mappable = false;
    EXPECT_EQ (click (toggle), 0);
    EXPECT_TRUE (target.calls.isEmpty());
    EXPECT_FALSE (toggle.mapping_selected);

    parameter.mappable = true;
    EXPECT_EQ (click (toggle), 0);
    EXPECT_TRUE (toggle.mapping_selected);
    toggle.set_mapping_target (&target, 0, false);
    EXPECT_EQ (click (toggle), 0);
    // Four presses but two reports: the ones without a parameter or with an unmappable one left no
    // entry.
    EXPECT_EQ (target.calls, juce::StringArray ({"2 1 0", "-1 0 0"}));
    EXPECT_FALSE (toggle.getToggleState());

    toggle.set_mapping_target (nullptr, 0, false);
    EXPECT_EQ (click (toggle), 1);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_FALSE (toggle.mapping_click);
}

class LabelSelection : public vx_test::LayoutTest
{
};

TEST_F (LabelSelection, ButtonModeReportsModeValueAndModifiers)
{
    Recording_Target target;
    MyLabel label ("l", "Random", false);
    label.set_button_mode (&target, 5, 42, 0, 0, juce::Colours::grey);

    const int shift = ModifierKeys::shiftModifier;
    label.mouseDown (mouse_at (label, {}, left_button));
    label.mouseDown (mouse_at (label, {}, left_button.withFlags (shift)));
    label.mouseDown (mouse_at (label, {}, ModifierKeys (ModifierKeys::rightButtonModifier)));
    // The third field is the raw flag number of the press, left button included. The right press
    // adds no entry, so three presses give two reports.
    const auto left = juce::String (ModifierKeys::leftButtonModifier);
    const auto left_shift = juce::String (ModifierKeys::leftButtonModifier | shift);
    EXPECT_EQ (target.calls, juce::StringArray (juce::String ("5 42 ") + left, "5 42 " + left_shift));
    EXPECT_EQ (target.last_control, &label);
}

TEST_F (LabelSelection, WithoutAlwaysNotifyOnlyAModifierCaptionReports)
{
    Recording_Target target;
    MyLabel label ("l", "base", false);
    label.set_mapping_target (&target, 3, false);
    label.button_mode = 3;
    // Ctrl alone gets a caption, so the plain press has nothing to report and the Ctrl press does.
    label.captions[MyLabel::ctrl_index] = "C";

    label.mouseDown (mouse_at (label, {}, left_button));
    EXPECT_TRUE (target.calls.isEmpty());
    label.mouseDown (mouse_at (label, {}, left_button.withFlags (ModifierKeys::ctrlModifier)));
    EXPECT_EQ (target.calls.size(), 1);
}

TEST_F (LabelSelection, ATakenSelectionStopsTheLongPress)
{
    qdk_app::layout_tablet = true;
    struct : qdk_gui::Touch_Base::Listener
    {
        void long_press_clicked (juce::Component*) override {}
        void long_press_released (juce::Component*) override {}
        void alt_clicked (juce::Component*, const juce::String&) override {}
    } listener;

    for (const bool taken : {false, true})
    {
        Recording_Target target;
        target.taken = taken;
        MyLabel label ("l", "Random", false);
        ASSERT_TRUE (label.enable_long_press (&listener, 500));
        label.set_button_mode (&target, 5, 1, 0, 0, juce::Colours::grey);
        label.mouseDown (mouse_at (label, {}, left_button));
        EXPECT_EQ (target.calls.size(), 1);
        // Checked before any message loop runs, so the timer cannot have fired yet: whether it
        // runs depends on the target's answer alone.
        EXPECT_EQ (label.isTimerRunning (qdk_gui::Touch_Base::long_press_timer_id), !taken) << taken;
    }
}
} // namespace
