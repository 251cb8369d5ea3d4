/*
 * Drives MyTextButton directly, by calling its mouse, modifier-key and timer handlers, and reads
 * back caption, colours, counters and toggle state. Most of that belongs to one button, but the
 * flash level, the count of flashing buttons and the ownership of the flash timer are shared
 * between buttons. The flash tests therefore check that no button is flashing before they start
 * and switch flashing off at the end. Clicks and timers that arrive through the JUCE message loop
 * are seen after the loop has been run for a few milliseconds.
 */
#include "ControlTestSupport.h"
#include "gui/controls/MyTextButton.h"
#include "support/FakeAudioApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using juce::ModifierKeys;
using qdk_gui::MyTextButton;
using vx_test::left_button;
using vx_test::mouse_at;

constexpr int shift = ModifierKeys::shiftModifier, ctrl = ModifierKeys::ctrlModifier;

TEST (MyTextButton, FreshButtonShowsItsName)
{
    MyTextButton button ("Play");
    EXPECT_EQ (button.getButtonText(), "Play");
    EXPECT_TRUE (button.drag_description.isEmpty());
    EXPECT_TRUE (button.state_key.isEmpty());
    EXPECT_TRUE (button.option_texts.isEmpty());
    EXPECT_EQ (button.get_int_a(), -1);
    EXPECT_TRUE (button.is_selectable());
}

TEST (MyTextButton, ModifierCaptionPriorityAndMark)
{
    const struct
    {
        // With both keys down the combined caption wins, then the Shift caption, then the Ctrl
        // one. A single key uses its own caption and does not borrow the other's, so Shift with
        // just "C" set still shows the name "b".
        const char *shift_text, *ctrl_text, *shift_ctrl_text;
        int mods;
        const char* shown;
    } cases[] = {
        {"S", "C", "SC", shift | ctrl, "SC"},
        {"S", "C", "", shift | ctrl, "S"},
        {"", "C", "", shift | ctrl, "C"},
        {"", "C", "", ctrl, "C"},
        {"", "C", "", shift, "b"},
        {"S", "", "", ctrl, "b"},
    };

    for (const auto& c : cases)
    {
        MyTextButton button ("b");
        button.set_shift_text (c.shift_text);
        button.set_ctrl_text (c.ctrl_text);
        button.set_shift_ctrl_text (c.shift_ctrl_text);
        button.modifierKeysChanged (ModifierKeys (c.mods));
        EXPECT_EQ (button.getButtonText(), juce::String (c.shown)) << c.mods;
        // Releasing the keys has to bring back the name, not the last caption shown.
        button.modifierKeysChanged ({});
        EXPECT_EQ (button.getButtonText(), "b");
    }

    // Without any alternative caption Shift still sets the modifier mark.
    MyTextButton plain ("b");
    plain.modifierKeysChanged (ModifierKeys (shift));
    EXPECT_EQ (plain.findColour (MyTextButton::modifier_mark_colour_id).getARGB(), 0xa08080ffu);
    plain.modifierKeysChanged ({});
    EXPECT_EQ (plain.findColour (MyTextButton::modifier_mark_colour_id).getARGB(), 0u);
}

TEST (MyTextButton, SameOptionListTwiceKeepsIndexAndCallback)
{
    MyTextButton button ("b");
    juce::Array<int> first, second;
    const juce::StringArray options{"A", "B", "C"};
    // Setting the options selects index 0 ("A") without calling the callback. The click then moves
    // to index 1 and reports it, which is why the first list begins with 1.
    button.set_options (
        options, [&] (int i) { first.add (i); }, false);
    button.onClick();
    EXPECT_EQ (button.getButtonText(), "B");

    // An equal list is treated as already set: the index stays at 1 and the new callback is
    // dropped. The two later clicks go to 2 and wrap to 0, both reported to the first callback,
    // giving 1, 2, 0.
    button.set_options (
        options, [&] (int i) { second.add (i); }, false);
    EXPECT_EQ (button.option_index, 1);
    EXPECT_EQ (button.getButtonText(), "B");
    button.onClick();
    button.onClick();
    EXPECT_EQ (button.getButtonText(), "A");
    EXPECT_EQ (first, juce::Array<int> ({1, 2, 0}));
    EXPECT_TRUE (second.isEmpty());

    // A veto that refuses leaves the option where it is.
    button.set_options ({"X", "Y"}, nullptr, false, [] (bool) { return false; });
    button.onClick();
    EXPECT_EQ (button.getButtonText(), "X");
}

TEST (MyTextButton, RefreshCaptionFromTogglesAndOptions)
{
    MyTextButton toggle ("b");
    toggle.set_toggle ({"Off", "On"});
    // The state changes without a notification, so the caption is brought up to date by the
    // explicit refresh, which picks the text from the toggle state.
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.refresh_caption();
    EXPECT_EQ (toggle.getButtonText(), "On");
    toggle.setToggleState (false, juce::dontSendNotification);
    // An explicit index overrides the toggle state: the button is off here, yet index 1 shows
    // "On".
    toggle.refresh_caption (1);
    EXPECT_EQ (toggle.getButtonText(), "On");

    MyTextButton options ("b");
    options.set_options ({"One", "Two", "Three"}, nullptr, false);
    options.refresh_caption (2);
    EXPECT_EQ (options.getButtonText(), "Three");
    options.refresh_caption();
    EXPECT_EQ (options.getButtonText(), "Three") << "an option button without toggle captions keeps its caption";
}

TEST (MyTextButton, ColourAndContrast)
{
    MyTextButton button ("b");
    // The on colour is stored as given and the off colour is half as bright: 0x80 becomes 0x40,
    // and 0xff becomes 0x7f because 127.5 is cut down.
    button.set_colour (juce::Colour (0xff8080ff), true, 1.0f);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff8080ffu);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff40407fu);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), 0xffffffffu);

    // Ending a flash with the default colour darkens the stored colour by 1/1.4.
    button.set_flash (true);
    // Per channel, 128 / 1.4 = 91.4 gives 0x5b and 255 / 1.4 = 182.1 gives 0xb6. The result comes
    // from the stored 0xff8080ff, not from the halved off colour.
    button.set_flash (false);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff5b5bb6u);
}

TEST (MyTextButton, TriggerUpAndDownWithStateKeyClicksTwice)
{
    // Declared before the button, which is given its address, so that it is destroyed after it.
    vx_test::FakeAudioApp app;
    MyTextButton button ("b");
    button.setBounds (0, 0, 40, 20);
    button.setVisible (true);
    button.getProperties().set ("trigger_up_and_down", true);
    button.set_state_key (&app, "held");
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    button.mouseDown (mouse_at (button, {5, 5}, left_button));
    // Lets a click that the press has posted to the message loop arrive before the count is read.
    // The click on release is checked without another wait.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (app.state.get_counter ("held"), 1);
    button.mouseUp (mouse_at (button, {5, 5}, {}, {5, 5}));
    EXPECT_EQ (clicks, 2);
    EXPECT_EQ (app.state.get_counter ("held"), 0);

    // A key the state map lacks is never created by pressing.
    vx_test::Provider_Panel panel;
    panel.app = &app;
    MyTextButton other ("o");
    panel.addAndMakeVisible (other);
    // The key is assigned directly, with no app passed along; the app is set on the parent panel
    // instead. A counter of -1 means the map has no such key, whereas a known key at rest reads 0.
    other.state_key = "absent";
    other.mouseDown (mouse_at (other, {5, 5}, left_button));
    EXPECT_EQ (app.state.get_counter ("absent"), -1);
}

TEST (MyTextButton, PressInsideAPluginHostMarksTheParameterAsTouched)
{
    for (const bool plugin : {false, true})
    {
        SCOPED_TRACE (plugin);
        // This is a global switch, so it is put back to false after the loop. The loop uses EXPECT
        // checks, which do not return early, so a failure still reaches that reset.
        qdk_app::host_is_vst3 = plugin;
        qdk_midi::Parameter parameter ("/osc/level");
        MyTextButton button ("b");
        button.parameter = &parameter;
        // The right button must leave the gesture flag alone even when the host switch is on; the
        // left press that follows sets both flags in that case.
        button.mouseDown (mouse_at (button, {5, 5}, ModifierKeys (ModifierKeys::rightButtonModifier)));
        EXPECT_FALSE (parameter.host_gesture.load());
        button.mouseDown (mouse_at (button, {5, 5}, left_button));
        EXPECT_EQ (parameter.host_gesture.load(), plugin);
        EXPECT_EQ (parameter.host_gesture_once.load(), plugin);
    }
    qdk_app::host_is_vst3 = false;
}

/** Ticks the shared flash timer by hand, as its owner's timer would. */
void tick (MyTextButton& owner)
{
    owner.timerCallback (MyTextButton::flash_timer_id);
}

int level_hundredths()
{
    // Rounding to whole hundredths lets the test compare levels exactly, although repeated steps
    // of 0.1 are inexact in floating point.
    return juce::roundToInt (MyTextButton::get_flash_level() * 100.0f);
}

TEST (MyTextButtonFlash, LevelRisesByTenthsAndFallsBy35Hundredths)
{
    MyTextButton button ("b");
    ASSERT_EQ (MyTextButton::get_flashing_count(), 0);
    button.set_flash (true);
    ASSERT_TRUE (button.is_flash_timer_owner());

    // The shared level may have been left anywhere by an earlier flash, so tick until it reaches
    // zero. A full cycle is 10 ticks up and 3 down, so 14 ticks are enough.
    for (int i = 0; i < 14 && level_hundredths() != 0; ++i)
        tick (button);
    ASSERT_EQ (level_hundredths(), 0);

    juce::Array<int> levels;
    juce::Array<int> alphas;
    for (int i = 0; i < 14; ++i)
    {
        tick (button);
        levels.add (level_hundredths());
        alphas.add (button.findColour (juce::TextButton::buttonColourId).getAlpha());
    }
    // The fall goes 100, 65, 30, and the next step would be -5, so it is held at 0 before the rise
    // starts again at 10. The message loop is not run here, so the real timer cannot add ticks of
    // its own.
    EXPECT_EQ (levels, juce::Array<int> ({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 65, 30, 0, 10}));
    // 204 is 0.8 of 255, so a full level does not make the colour fully opaque.
    EXPECT_EQ (alphas[9], 204) << "full level with the default scale";
    EXPECT_EQ (alphas[12], 0);
    button.set_flash (false);
}

TEST (MyTextButtonFlash, DestroyingAFlashingButtonLeavesTheSurvivorFlashing)
{
    for (const bool destroy_owner : {true, false})
    {
        SCOPED_TRACE (destroy_owner);
        ASSERT_EQ (MyTextButton::get_flashing_count(), 0);
        auto first = std::make_unique<MyTextButton> ("first");
        auto second = std::make_unique<MyTextButton> ("second");
        first->set_flash (true);
        second->set_flash (true);
        ASSERT_TRUE (first->is_flash_timer_owner());

        // These refer to the unique_ptrs themselves, so the reset destroys the button. Because the
        // first button to flash owns the timer, one pass has to hand ownership over and the other
        // has to leave it where it is.
        auto& doomed = destroy_owner ? first : second;
        auto& survivor = destroy_owner ? second : first;
        doomed.reset();
        EXPECT_EQ (MyTextButton::get_flashing_count(), 1);
        EXPECT_TRUE (survivor->is_flash_timer_owner());

        // The survivor's own timer keeps the shared phase moving and colours it.
        juce::Array<int> alphas;
        // The timer is left to run by itself here. More than one distinct alpha over the five
        // waits shows that it is still ticking after the other button has gone.
        for (int i = 0; i < 5; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
            alphas.addIfNotAlreadyThere (survivor->findColour (juce::TextButton::buttonColourId).getAlpha());
        }
        EXPECT_GT (alphas.size(), 1);
        survivor->set_flash (false);
        EXPECT_FALSE (survivor->is_flash_timer_owner());
    }
}

TEST (MyTextButton, ControlInterfaceSetsTheToggleState)
{
    MyTextButton button ("b");
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    // Any non-zero value such as 3 would read as on here, and the second argument decides whether
    // onClick runs: not for this call, once for the next.
    button.set_value (3, false);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks, 0);
    button.set_value (0, true);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks, 1);
    button.mappable = false;
    EXPECT_FALSE (button.is_selectable());
}
} // namespace
