/*
 * Checks label, touch and drag behaviour by calling the mouse, modifier and editor handlers
 * directly with built events, then reading back colours, texts, bounds and flags. Tables of inputs
 * and expected results cover colours, captions, the drag threshold and lifting. Callbacks land in
 * recorder listeners, whose lists also show the order of events. The long-press tests need the
 * message loop to run while a button is held, and their outcome depends on the tablet layout flag.
 */
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using juce::ModifierKeys;
using qdk_gui::MyLabel;
using vx_test::left_button;
using vx_test::mouse_at;

constexpr int shift = ModifierKeys::shiftModifier, ctrl = ModifierKeys::ctrlModifier, alt = ModifierKeys::altModifier;

// The switch lies between grey 127 and 128: 0x7f still gets white text and 0x80 already gets
// black.
TEST (MyLabelColours, TextColourFollowsTheBackgroundsLuma)
{
    const struct
    {
        juce::uint32 background, text;
    } cases[] = {
        {0xff808080, 0xff000000}, {0xff7f7f7f, 0xffffffff}, {0xffffffff, 0xff000000}, {0xff000000, 0xffffffff}};

    MyLabel label ("l");
    for (const auto& c : cases)
    {
        label.set_normal_colour (juce::Colour (c.background), false);
        EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), c.text)
            << juce::String::toHexString ((int) c.background);
    }
    // Lightening keeps the alpha at 0x80 and raises each black channel to 0x3b, the same step the
    // hover test sees when 0xff000000 turns into 0xff3b3b3b.
    EXPECT_EQ (MyLabel::lighten (juce::Colour (0x80000000)).getARGB(), 0x803b3b3bu);
}

TEST (MyLabelCaptions, PriorityAndFallBack)
{
    // An empty string means no caption for that combination. The three-key caption needs all three
    // keys: with Shift+Ctrl+Alt it gives "SCA", but with Shift+Ctrl alone the last row falls back
    // to "base".
    const struct
    {
        const char* shift_caption;
        const char* ctrl_caption;
        const char* shift_ctrl_caption;
        const char* alt_caption;
        const char* shift_ctrl_alt_caption;
        int mods;
        const char* shown;
    } cases[] = {
        {"", "C", "", "", "", shift | ctrl, "C"}, // Shift without a caption falls through to Ctrl
        {"", "C", "", "", "", shift, "base"},
        {"S", "C", "", "", "", shift | ctrl, "S"}, // empty Shift+Ctrl falls back to Shift
        {"S", "C", "SC", "", "", shift | ctrl, "SC"},
        {"S", "C", "SC", "A", "", alt, "A"},
        {"", "", "", "", "SCA", shift | ctrl | alt, "SCA"},
        {"", "", "", "", "SCA", shift | ctrl, "base"},
    };

    for (const auto& c : cases)
    {
        MyLabel label ("l", "base");
        label.captions[MyLabel::shift_index] = c.shift_caption;
        label.captions[MyLabel::ctrl_index] = c.ctrl_caption;
        label.captions[MyLabel::shift_ctrl_index] = c.shift_ctrl_caption;
        label.captions[MyLabel::alt_index] = c.alt_caption;
        label.captions[MyLabel::shift_ctrl_alt_index] = c.shift_ctrl_alt_caption;
        EXPECT_EQ (label.caption_for (ModifierKeys (c.mods), false), juce::String (c.shown)) << c.mods;
    }

    // The Shift+Ctrl+Alt caption alone never changes what the label shows.
    MyLabel only_sca ("l", "base");
    only_sca.captions[MyLabel::shift_ctrl_alt_index] = "SCA";
    // caption_for answers "SCA" for these keys, as a table row shows, yet this slot does not count
    // as a modifier caption, so modifierKeysChanged leaves the text alone.
    EXPECT_FALSE (only_sca.has_modifier_captions());
    only_sca.modifierKeysChanged (ModifierKeys (shift | ctrl | alt));
    EXPECT_EQ (only_sca.getText(), "base");

    // Shown captions do not become the base text; a disabled label keeps its base text.
    MyLabel label ("l", "base");
    // No caption is assigned by hand here; set_button_mode supplies the "Rand Dials" that Shift
    // brings up.
    label.set_button_mode (nullptr, 5, 1, 0, 0, juce::Colours::black);
    label.modifierKeysChanged (ModifierKeys (shift));
    EXPECT_EQ (label.getText(), "Rand Dials");
    EXPECT_EQ (label.base_text, "base");
    label.modifierKeysChanged ({});
    EXPECT_EQ (label.getText(), "base");
    label.setEnabled (false);
    EXPECT_EQ (label.caption_for (ModifierKeys (ctrl), false), "base");
}

TEST (MyLabelHover, SelectableLabelHighlightsOnlyWithText)
{
    MyLabel label ("l", "", true);
    label.set_normal_colour (juce::Colour (0xff000000), false);
    label.mouseEnter (mouse_at (label, {}, {}));
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0xff000000u);

    label.setText ("now", juce::dontSendNotification);
    // Setting the text turns the highlight on even without a notification, so the mouseEnter that
    // left the empty label unchanged now lightens the background.
    EXPECT_TRUE (label.hover_highlight);
    label.mouseEnter (mouse_at (label, {}, {}));
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0xff3b3b3bu);
    label.mouseExit (mouse_at (label, {}, {}));
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0xff000000u);
}

struct Click_Recorder : MyLabel::Listener
{
    void label_clicked (MyLabel*, const juce::String& text, ModifierKeys, bool) override { clicks.add (text); }
    void label_changed (MyLabel*, const juce::String&, bool fired) override { releases.add (fired); }
    juce::StringArray clicks;
    juce::Array<bool> releases;
};

TEST (MyLabelClicks, ClickCarriesTheModifierCaption)
{
    Click_Recorder recorder;
    MyLabel label ("l", "base", false, &recorder);
    label.captions[MyLabel::shift_index] = "S";
    label.mouseDown (mouse_at (label, {}, left_button));
    // The caption is chosen from the flags of the event itself; no modifierKeysChanged call comes
    // first.
    label.mouseDown (mouse_at (label, {}, left_button.withFlags (shift)));
    // A right press adds no entry, so three presses leave two clicks.
    label.mouseDown (mouse_at (label, {}, ModifierKeys (ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (recorder.clicks, juce::StringArray ({"base", "S"}));
}

TEST (DragThreshold, MoreThanTenWholePixelsStartsADrag)
{
    // Each axis is judged by itself in whole pixels. In the last row 5 + 10.9 = 15.9 is cut to 15,
    // a distance of 10, so it fails although the straight-line distance is about 15.4. Rounding to
    // 16 would give 11 and wrongly start a drag.
    const struct
    {
        float dx, dy;
        bool passes;
    } cases[] = {{10, 0, false}, {11, 0, true}, {0, -10, false}, {0, -11, true}, {10.9f, 10.9f, false}};

    for (const auto& c : cases)
        EXPECT_EQ (qdk_gui::drag_threshold_passed ({5, 5}, {5 + c.dx, 5 + c.dy}), c.passes) << c.dx << " " << c.dy;
}

TEST (MyLabelLift, EditorLiftsTheTargetPastTheLineAndRestoresIt)
{
    // The lift follows the label's bottom edge: 220 + 80 = 300 lifts by 100, and a parent 20 lower
    // makes it 320 and 120. A bottom edge of 190 + 80 = 270 causes no lift.
    const struct
    {
        int y, height, parent_y, lifted;
    } cases[] = {{220, 80, 0, 100}, {190, 80, 0, 0}, {220, 80, 20, 120}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        juce::Component target, parent;
        target.setBounds (0, 50, 400, 400);
        parent.setBounds (0, c.parent_y, 400, 400);
        MyLabel label ("l", "text");
        label.setEditable (true);
        label.setBounds (10, c.y, 100, c.height);
        target.addAndMakeVisible (label);
        // With no separate target the first component plays both roles, which the Touch_Base
        // checks at the end confirm.
        label.set_lift_components (c.parent_y != 0 ? &parent : &target, c.parent_y != 0 ? &target : nullptr);

        label.showEditor();
        EXPECT_EQ (target.getY(), 50 - c.lifted);
        // Closing the editor must undo the move exactly and clear lift_offset, or the target would
        // stay displaced from its starting y of 50.
        label.hideEditor (true);
        EXPECT_EQ (target.getY(), 50);
        EXPECT_EQ (label.lift_offset, 0);
    }

    qdk_gui::Touch_Base touch;
    juce::Component p;
    touch.set_lift_components (&p, nullptr);
    EXPECT_EQ (touch.lift_parent, &p);
    EXPECT_EQ (touch.lift_target, &p);
}

struct Long_Press_Recorder : qdk_gui::Touch_Base::Listener
{
    void long_press_clicked (juce::Component*) override { events.add ("long"); }
    void long_press_released (juce::Component*) override { events.add ("released"); }
    void alt_clicked (juce::Component*, const juce::String& key) override { events.add ("alt " + key); }
    juce::StringArray events;
};

class LongPress : public vx_test::LayoutTest
{
protected:
    /** Presses a visible button for hold_ms and releases it; answers the events and clicks. */
    juce::String press (int hold_ms)
    {
        qdk_gui::MyTextButton button ("b");
        button.setBounds (0, 0, 40, 20);
        button.setVisible (true);
        button.long_press_listener = &recorder;
        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };

        button.mouseDown (mouse_at (button, {5, 5}, left_button));
        // The loop runs while the button is down, so that callbacks timed or posted during the
        // hold arrive before mouseUp.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (hold_ms);
        button.mouseUp (mouse_at (button, {5, 5}, {}, {5, 5}));
        recorder.events.add ("clicks " + juce::String (clicks));
        auto result = recorder.events.joinIntoString ("|");
        // The recorder belongs to the fixture and outlives this call; without clearing, a second
        // press in the same test would also report the first one's events.
        recorder.events.clear();
        return result;
    }

    Long_Press_Recorder recorder;
};

TEST_F (LongPress, NeverOnTheDesktop)
{
    // No layout flag is set here, so a 450 ms hold stays an ordinary click and enable_long_press
    // refuses.
    EXPECT_EQ (press (450), "clicks 1");
    qdk_gui::MyLabel label ("l");
    EXPECT_FALSE (label.enable_long_press (&recorder, 500));
}

TEST_F (LongPress, ShortPressClicksLongPressReportsOnceThenTheRelease)
{
    qdk_app::layout_tablet = true;
    EXPECT_EQ (press (30), "clicks 1");
    // A long press uses up the gesture: the release is reported to the listener, but onClick does
    // not run.
    EXPECT_EQ (press (700), "long|released|clicks 0");

    qdk_gui::MyLabel label ("l");
    EXPECT_FALSE (label.is_touch_active());
    EXPECT_TRUE (label.enable_long_press (&recorder, 500));
    // A negative delay still enables the long press but keeps the 500 ms set before.
    EXPECT_TRUE (label.enable_long_press (&recorder, -1));
    EXPECT_EQ (label.delay_ms, 500);
    EXPECT_TRUE (label.is_touch_active());
}
} // namespace
