// The keyboard's pads under the mouse: velocity from the press position, fixed and shared
// velocities, after-touch, note repeat on drum pads, latching, and the notes reaching the
// instrument's port.

#include "gui/controls/ControlTestSupport.h"
#include "gui/panels/PanelRoad.h"
#include "app/AppState.h"
#include "gui/perform/Keyboard.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
/** What the keyboard asked of its owner, one short text per call. */
struct Recorder : qdk_gui::Keyboard::Listener
{
    void send_note_on (int ch, int note, int v) override { add ("on", ch, note, v); }
    void send_note_off (int ch, int note) override { add ("off", ch, note); }
    void poly_pressure (int ch, int note, int v) override { add ("pressure", ch, note, v); }
    // The last argument is dropped, so the recorded text holds pad, note and velocity only.
    void set_repeat (int pad, int note, int v, int) override { add ("repeat", pad, note, v); }
    void set_repeat_velocity (int pad, int v) override { add ("repeat velocity", pad, v); }

    // INT_MIN marks a missing third number, which leaves 0 and -1 free to be recorded as real
    // values.
    void add (const char* what, int a, int b, int c = INT_MIN)
    {
        calls.add (juce::String (what) + " " + juce::String (a) + " " + juce::String (b) +
                   (c == INT_MIN ? juce::String() : " " + juce::String (c)));
    }

    // Empties the record as it returns it, so each expectation covers only the calls since the
    // previous take.
    juce::StringArray take()
    {
        auto c = calls;
        calls.clear();
        return c;
    }

    juce::StringArray calls;
};

// With this height a velocity is 127 * (1 - y / 100), rounded down: y = 50 gives 63, y = 75 gives
// 31 and y = 20 gives 101.
constexpr int pad_height = 100;

/** A keyboard of 16 pads laid out so that every pad is exactly 100 px high. */
struct Keys
{
    explicit Keys (int mode)
        : keyboard (mode, 16)
    {
        keyboard.listener = &recorder;
        // The bounds come first because laying out the keyboard may size the pads. The loop then
        // fixes their height, which the expected velocities depend on.
        keyboard.setBounds (0, 0, 1200, 400);
        for (int i = 0; i < keyboard.get_pad_count(); ++i)
            keyboard.get_pad (i)->setSize (60, pad_height);
    }

    qdk_gui::Keyboard::Pad& pad (int i) { return *keyboard.get_pad (i); }

    void down (int i, float y) { pad (i).mouseDown (vx_test::mouse_at (pad (i), {10.0f, y}, {})); }
    void drag (int i, float y) { pad (i).mouseDrag (vx_test::mouse_at (pad (i), {10.0f, y}, {})); }
    void up (int i) { pad (i).mouseUp (vx_test::mouse_at (pad (i), {10.0f, 50.0f}, {})); }

    /** Lets the 10 ms window of the last press close. */
    void end_press_window()
    {
        // Runs the message loop until the pending flag clears, for at most a second.
        vx_test::runMessageLoopUntil ([this] { return !keyboard.press_pending; }, 1000);
    }

    // Declared before the keyboard, so it is destroyed after it and the keyboard's listener
    // pointer stays valid throughout.
    Recorder recorder;
    qdk_gui::Keyboard keyboard;
};

class KeyboardPad : public vx_test::MessageLoop
{
};
} // namespace

TEST_F (KeyboardPad, PressPositionGivesTheVelocityAndDragsOutsideStayInTheDataRange)
{
    struct Case
    {
        float y;
        int velocity;
    };
    // Top edge, middle, bottom edge, then points a drag reaches above and below the pad.
    for (auto c : {Case{0.0f, 127}, Case{50.0f, 63}, Case{(float) pad_height, 0}, Case{-40.0f, 127}, Case{250.0f, 0}})
    {
        Keys k (qdk_gui::Keyboard::keyboard_mode_keys);
        // This press only makes the pad sound, and its note-on is discarded. After-touch is
        // switched on afterwards, so the drag reports pressure for note 48, the first pad's note
        // in this mode.
        k.down (0, 10.0f);
        k.recorder.take();
        k.keyboard.after_touch_mode = true;

        k.drag (0, c.y);
        EXPECT_EQ (k.recorder.take(), vx_test::texts ({"pressure 1 48 " + juce::String (c.velocity)})) << c.y;
    }

    Keys k (qdk_gui::Keyboard::keyboard_mode_keys);
    // Pad 3 plays 48 + 3 = 51, and a press on the top edge gives the full 127.
    k.down (3, 0.0f);
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"on 1 51 127"}));
}

TEST_F (KeyboardPad, FixedVelocityIgnoresThePositionAndFreezesARepeatingDrumPad)
{
    Keys keys (qdk_gui::Keyboard::keyboard_mode_keys);
    keys.keyboard.fixed_button.setToggleState (true, juce::dontSendNotification);
    keys.keyboard.vel_slider.setValue (90, juce::dontSendNotification);
    // By position this press would give 6, so the 90 can only come from the slider.
    keys.down (0, 95.0f);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 48 90"}));

    Keys drums (qdk_gui::Keyboard::keyboard_mode_drums);
    // A rate other than zero turns the press into a repeat request instead of a note-on. The drum
    // notes start at 36, so pad 2 asks for 38.
    drums.keyboard.repeat_settings[2].rate = 4;
    drums.keyboard.repeat_settings[2].velocity = 80;
    drums.down (2, 0.0f);
    EXPECT_EQ (drums.recorder.take(), vx_test::texts ({"repeat 2 38 127"}));
    // Pressing the pad showed its own settings, "Fixed" off among them; switch it on.
    drums.keyboard.fixed_button.setToggleState (true, juce::dontSendNotification);
    drums.drag (2, 90.0f);
    EXPECT_TRUE (drums.recorder.take().isEmpty());
    // The stored value is neither the 127 of the press nor the 12 that y = 90 would give.
    EXPECT_EQ (drums.keyboard.repeat_settings[2].velocity, 80);

    drums.keyboard.fixed_button.setToggleState (false, juce::dontSendNotification);
    // Below the pad the velocity is clamped to 0. With "Fixed" off it is both sent to the listener
    // and stored in the pad's settings.
    drums.drag (2, 200.0f);
    EXPECT_EQ (drums.recorder.take(), vx_test::texts ({"repeat velocity 2 0"}));
    EXPECT_EQ (drums.keyboard.repeat_settings[2].velocity, 0);
}

TEST_F (KeyboardPad, PadsPressedWithinTenMillisecondsShareTheFirstVelocity)
{
    Keys k (qdk_gui::Keyboard::keyboard_mode_keys);
    k.down (0, 0.0f);  // 127
    k.down (4, 75.0f); // would be 31 on its own
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"on 1 48 127", "on 1 52 127"}));

    // Without this wait the next press could still fall into the first window and take over its
    // 127 instead of its own 31.
    k.end_press_window();
    k.down (7, 75.0f);
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"on 1 55 31"}));
}

TEST_F (KeyboardPad, PressingAHeldKeyWithAfterTouchSendsPressureNotASecondNote)
{
    Keys k (qdk_gui::Keyboard::keyboard_mode_keys);
    k.down (1, 50.0f);
    k.keyboard.after_touch_mode = true;
    // The key is still down from the first press, so y = 20 becomes a pressure of 101 on the
    // sounding note.
    k.down (1, 20.0f);
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"on 1 49 63", "pressure 1 49 101"}));

    // The release while after-touch is held keeps the note; without it the note ends.
    k.up (1);
    EXPECT_TRUE (k.recorder.take().isEmpty());
    k.keyboard.after_touch_mode = false;
    k.up (1);
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"off 1 49"}));
    EXPECT_FALSE (k.keyboard.current().is_held (49));
}

TEST_F (KeyboardPad, DrumRepeatStopsOnReleaseUnlessLatched)
{
    for (bool latch : {false, true})
    {
        Keys k (qdk_gui::Keyboard::keyboard_mode_drums);
        k.keyboard.repeat_settings[5].rate = 3;
        k.keyboard.repeat_settings[5].latch = latch;
        k.down (5, 0.0f);
        EXPECT_TRUE (k.keyboard.repeat_settings[5].active);
        EXPECT_EQ (k.keyboard.selected_drum_pad, &k.pad (5));
        k.up (5);

        // A repeat request with note and velocity -1 stops the pad's repeat. A latched pad sends
        // none on release and stays active.
        const auto expected =
            latch ? vx_test::texts ({"repeat 5 41 127"}) : vx_test::texts ({"repeat 5 41 127", "repeat 5 -1 -1"});
        EXPECT_EQ (k.recorder.take(), expected) << latch;
        EXPECT_EQ (k.keyboard.repeat_settings[5].active, latch);
    }

    // Without a rate a drum pad plays a plain note on its own channel.
    Keys k (qdk_gui::Keyboard::keyboard_mode_drums);
    // Both note-on and note-off must carry the pad's channel, or the note would be left sounding
    // on channel 10.
    k.pad (0).channel = 10;
    k.down (0, 50.0f);
    k.up (0);
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"on 10 36 63", "off 10 36"}));
}

TEST_F (KeyboardPad, APadWithoutItsOwnNotePlaysAndReleasesTheTableNote)
{
    Keys k (qdk_gui::Keyboard::keyboard_mode_keys);
    // The table entry replaces the 50 that this pad would otherwise play, 48 + 2.
    k.keyboard.pad_notes[2] = 60;
    k.down (2, 50.0f);
    EXPECT_TRUE (k.pad (2).getToggleState());
    // The table changes while the key is down: the release still ends the note that sounds.
    k.keyboard.pad_notes[2] = 61;
    k.up (2);
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"on 1 60 63", "off 1 60"}));
    // The pad remembers the note it started, which is how the release finds 60 after the table has
    // moved to 61. -1 means that it plays none.
    EXPECT_EQ (k.pad (2).playing_note, -1);
}

TEST_F (KeyboardPad, InLatchModeAPressTogglesAndTheReleaseLeavesTheNoteSounding)
{
    Keys k (qdk_gui::Keyboard::keyboard_mode_keys);
    k.keyboard.latch_mode = true;

    // The record is read after press and release together, so a note-off sent by the release would
    // show up here.
    k.down (0, 50.0f);
    k.up (0);
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"on 1 48 63"}));
    EXPECT_TRUE (k.pad (0).latched);
    EXPECT_TRUE (k.keyboard.current().is_held (48));

    // The second press ends the note, and its release adds nothing further.
    k.down (0, 50.0f);
    k.up (0);
    EXPECT_EQ (k.recorder.take(), vx_test::texts ({"off 1 48"}));
    EXPECT_FALSE (k.pad (0).latched);
}

TEST_F (KeyboardPad, TheLeftHandSettingMirrorsThePadRows)
{
    for (const char* left_hand : {"0", "1"})
    {
        vx_test::ScopedGlobalAppState process_settings;
        // Set before the keyboard is built and sized, so the layout already sees the chosen value.
        qdk_app::global_app_state()->set_setting ("left_hand", left_hand, false);
        EXPECT_EQ (qdk_gui::setting_left_hand(), juce::String (left_hand) == "1");

        qdk_gui::Keyboard keyboard (qdk_gui::Keyboard::keyboard_mode_keys, 12);
        keyboard.setSize (1200, 200);
        // Pad 0 is the lowest and pad 11 the highest, so comparing their x positions tells which
        // way the row runs.
        const bool lowest_at_left = keyboard.get_pad (0)->getX() < keyboard.get_pad (11)->getX();
        EXPECT_EQ (lowest_at_left, juce::String (left_hand) == "0");
    }
}

//==============================================================================
TEST_F (KeyboardPad, PressingAPadSendsTheNoteBytesToTheInstrument)
{
    vx_test::ScopedGlobalAppState process_settings;
    vx_test::Panel_Road road;
    ASSERT_TRUE (road.opened);
    qdk_gui::Keyboard_MIDI_Output output (&road.engine, 0);
    // Drops whatever was sent while the instrument was being set up, leaving only the pad's own
    // bytes to compare.
    road.clear_sent();

    Keys k (qdk_gui::Keyboard::keyboard_mode_keys);
    k.keyboard.listener = &output;
    k.keyboard.current().channel = 3;

    k.down (0, 0.0f);
    k.keyboard.after_touch_mode = true;
    k.drag (0, -300.0f);
    // Has to go off before the release, since a release under after-touch keeps the note and the
    // last three bytes would be missing.
    k.keyboard.after_touch_mode = false;
    k.up (0);

    // Channel 3 is sent as 2 in the low half of the status byte, giving 0x92 for note-on and 0xA2
    // for key pressure. The drag far above the pad is clamped to 127, and the note ends with a
    // note-on of velocity 0.
    EXPECT_EQ (road.sent(), (std::vector<uint8_t>{0x92, 48, 127, 0xA2, 48, 127, 0x92, 48, 0}));

    // Nothing leaves for a channel outside 1..16.
    road.clear_sent();
    output.send_note_on (0, 60, 100);
    output.send_note_on (17, 60, 100);
    // The channel is valid here, but note 128 lies outside the 0..127 range of a MIDI data byte.
    output.poly_pressure (1, 128, 10);
    EXPECT_TRUE (road.sent().empty());
}
