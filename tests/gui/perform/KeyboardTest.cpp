// The on-screen keyboard: chord and scale tables, notes with chords, the pad grids, velocity,
// hold and after-touch, the sliders, the stored choices, the "Octave" grid and the layout.

#include "gui/controls/ControlTestSupport.h"
#include "app/MainGUI_Interface.h"
#include "gui/perform/Keyboard.h"
#include "gui/panels/PanelRoad.h"
#include "gui/perform/KeyboardParts.h"
#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "library/CustomScales.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using qdk_gui::Keyboard;

/** What the keyboard asked of its owner, one short text per call; also the owner's window. */
struct Recorder : Keyboard::Listener, qdk_app::MainGUI_Interface
{
    qdk_app::AudioApp_Interface* get_app() override { return &app; }

    void send_note_on (int p, int note, int v) override { add ("on", p, note, v); }
    void send_note_off (int p, int note) override { add ("off", p, note); }
    void send_pad_note_on (int p, int note, int v) override { add ("pad on", p, note, v); }
    void send_pad_note_off (int p, int note) override { add ("pad off", p, note); }
    void send_controller (int c, int v, bool) override { add ("cc", c, v); }
    void send_pitch_bend (int p, int v) override { add ("bend", p, v); }
    void send_expression (int p, int v) override { add ("expression", p, v); }
    void send_aftertouch (int p, int v) override { add ("aftertouch", p, v); }
    void send_poly_pressure (int p, int note, int v) override { add ("pressure", p, note, v); }
    void repeat_note (int p, int note, int v, int) override { add ("repeat", p, note, v); }
    void set_repeat_division (int p, int division, bool) override { add ("division", p, division); }
    /** "held part note/velocity ...": the arpeggiator's held notes. */
    void set_notes (int p, const std::vector<int>& notes, const std::vector<int>& velocities, int) override
    {
        juce::String s ("held " + juce::String (p));
        for (size_t i = 0; i < notes.size(); ++i)
            s << " " << notes[i] << "/" << (i < velocities.size() ? juce::String (velocities[i]) : "?");
        calls.add (s);
    }
    void before_send() override {}

    void add (const char* what, int a, int b, int c = INT_MIN)
    {
        calls.add (juce::String (what) + " " + juce::String (a) + " " + juce::String (b) +
                   (c == INT_MIN ? juce::String() : " " + juce::String (c)));
    }

    juce::StringArray take()
    {
        auto c = calls;
        calls.clear();
        return c;
    }

    vx_test::FakeAudioApp app;
    juce::StringArray calls;
};

/** A keyboard with one part (or the parts given), laid out, on a recorder; settings can be stored
    before it is built.
*/
struct Keys
{
    explicit Keys (std::function<void (qdk_app::AppState&)> stored = {}, int parts = 1,
                   Keyboard::Mode mode = Keyboard::keyboard_mode)
    {
        if (stored)
            stored (*recorder.app.get_app_state());
        keyboard = std::make_unique<Keyboard> (&recorder, mode);
        keyboard->set_keyboard_config (vx_test::synth_parts (parts));
        keyboard->setSize (1000, 600);
    }

    Keyboard& k() { return *keyboard; }
    Keyboard::Pad& pad (int i) { return *keyboard->get_pad (i); }
    qdk_app::AppState& settings() { return *recorder.app.get_app_state(); }

    void view (int item) { k().view_mode_combo.setSelectedItemIndex (item, juce::sendNotificationSync); }
    void scale (int item) { k().scale_combo.setSelectedItemIndex (item, juce::sendNotificationSync); }
    void octave (int cell) { k().octave_grid.set_selected_index (cell, true); }
    void vel_sens (bool on) { k().vel_sens_button.setToggleState (on, juce::sendNotificationSync); }

    /** Presses (and releases) a pad with the mouse at a height in the pad. */
    void down (int i, float y) { pad (i).mouseDown (vx_test::mouse_at (pad (i), {5.0f, y}, vx_test::left_button)); }
    void drag (int i, float y) { pad (i).mouseDrag (vx_test::mouse_at (pad (i), {5.0f, y}, vx_test::left_button)); }
    void up (int i) { pad (i).mouseUp (vx_test::mouse_at (pad (i), {5.0f, 5.0f}, {})); }
    void tap (int i)
    {
        down (i, 5.0f);
        up (i);
    }

    /** Chooses a chord slot as a held "Chord" cell does. */
    void hold_chord (int slot) { k().item_selected (&k().chord_grid, slot, {}); }
    void set_chord (int slot, int chord, int inversion = 0)
    {
        hold_chord (slot);
        k().item_selected (&k().chord_config_grid, chord, {});
        k().item_selected (&k().chord_inv_grid, inversion, {});
    }

    juce::StringArray notes_of_pads (std::initializer_list<int> indexes)
    {
        juce::StringArray a;
        for (int i : indexes)
            a.add (juce::String (k().pad_notes[(size_t) i]));
        return a;
    }

    Recorder recorder;
    std::unique_ptr<Keyboard> keyboard;
};

class KeyboardTest : public vx_test::MessageLoop
{
};
} // namespace

//============================================================================== tables
TEST (ChordTables, RowsAndInversions)
{
    EXPECT_EQ (qdk_gui::chord_intervals.size(), 19u);
    EXPECT_EQ (qdk_gui::scale_intervals.size(), 20u);
    EXPECT_EQ (qdk_gui::scale_names().size(), 20);
    EXPECT_EQ (qdk_gui::chord_names_desktop().size(), 19);
    EXPECT_EQ (qdk_gui::chord_names_desktop()[10], "Maj 7 Sus2");
    EXPECT_EQ (qdk_gui::chord_names_touch()[10], "Maj 7\nSus2");
    EXPECT_EQ (qdk_gui::chord_names_touch()[13], "Aug 7");
    // The scales whose every row but one step agree are easy to mistype.
    EXPECT_EQ (qdk_gui::scale_intervals[13], (std::vector<int>{0, 2, 4, 6, 7, 9, 10, 12}));
    EXPECT_EQ (qdk_gui::scale_intervals[7], (std::vector<int>{0, 2, 4, 6, 7, 9, 11, 12}));
    EXPECT_EQ (qdk_gui::scale_intervals[18].size() - 1, 5u);
    EXPECT_TRUE (qdk_gui::scale_intervals[19].empty());

    struct Case
    {
        int chord, inversion;
        std::vector<int> played;
    };
    for (const auto& c : {Case{0, 3, {12, 16, 19}}, Case{17, 3, {12, 16, 19, 10}}, Case{0, 5, {0, 4, 7}},
                          Case{9, 1, {12, 3, 7, 10}}, Case{1, 2, {12, 15, 7}}})
    {
        qdk_gui::ChordSlot slot (c.chord);
        slot.chord_set_inversion (c.inversion);
        EXPECT_EQ (slot.intervals, c.played) << c.chord << " " << c.inversion;
        EXPECT_EQ (slot.inversion, c.inversion);
        EXPECT_EQ (slot.base_intervals, qdk_gui::chord_intervals[(size_t) c.chord]);
    }
}

//============================================================================== notes and chords
TEST_F (KeyboardTest, ChordNotesFollowThePlayedNoteAndStopAtTheTopOfTheRange)
{
    Keys keys;
    keys.hold_chord (0); // every slot starts "Major"
    keys.k().note_on (120, 100);
    keys.k().note_on (121, 100);
    EXPECT_EQ (keys.recorder.take(),
               vx_test::texts ({"on 1 120 100", "on 1 124 100", "on 1 127 100", "on 1 121 100", "on 1 125 100"}));

    keys.set_chord (2, 0, 1);
    keys.k().note_on (60, 90);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 60 90", "on 1 72 90", "on 1 64 90", "on 1 67 90"}));

    // Without an active slot a note sounds alone.
    keys.k().selection_cleared (&keys.k().chord_grid, 2, {});
    keys.k().note_on (50, 90);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 50 90"}));
}

TEST_F (KeyboardTest, ReleasingANoteStopsTheChordItStartedAfterTheSlotChanged)
{
    Keys keys;
    keys.hold_chord (0);
    keys.k().note_on (60, 100); // C major: 60 64 67
    keys.recorder.take();

    // The slot becomes "Minor 7" while the chord sounds: 63 and 70 were never started, 64 was.
    keys.k().item_selected (&keys.k().chord_config_grid, 9, {});
    keys.k().note_off (60);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"off 1 60", "off 1 64", "off 1 67"}));
    for (int n : {64, 67})
        EXPECT_FALSE (keys.k().current()->lit[(size_t) n]) << n;
}

TEST_F (KeyboardTest, EveryNoteOnHasAVelocityOfAtLeastOne)
{
    Keys keys;
    keys.view (1);
    keys.vel_sens (true);
    const float bottom = (float) keys.pad (56).getHeight();

    // A press at the bottom edge (and a "Fixed" velocity of 0) must not turn into a note-off.
    keys.down (56, bottom);
    keys.up (56);
    keys.k().timerCallback();
    keys.k().fixed_button.setToggleState (true, juce::sendNotificationSync);
    keys.k().vel_slider.setValue (0, juce::sendNotificationSync);
    keys.down (57, 2.0f);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 0 1", "off 1 0", "on 1 1 1"}));

    // The piano view's own velocity: the press height as 0..1.
    keys.k().fixed_button.setToggleState (false, juce::sendNotificationSync);
    keys.k().handleNoteOn (nullptr, 1, 60, 0.5f);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 60 63"}));
}

//============================================================================== pad grids
TEST_F (KeyboardTest, PadGridNotesForEachLayout)
{
    Keys keys;
    keys.view (1); // Iso
    keys.scale (1);
    keys.octave (3);
    EXPECT_EQ (keys.notes_of_pads ({56, 57, 48}), vx_test::texts ({"36", "38", "41"}));
    EXPECT_EQ (keys.pad (56).getButtonText(), "C\n1");

    keys.view (3); // Root, chromatic: every row plays the same seven notes
    keys.scale (0);
    EXPECT_EQ (keys.k().pads_per_row, 7);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ (keys.notes_of_pads ({row * 8, row * 8 + 6}), keys.notes_of_pads ({56, 62})) << row;

    keys.view (2); // Piano: root and scale do not enter
    keys.k().root_combo.setSelectedItemIndex (5, juce::sendNotificationSync);
    for (int o : {0, 2, 5})
    {
        keys.octave (o);
        EXPECT_EQ (keys.k().pad_notes[8], 36 + 12 * o) << o;
        EXPECT_EQ (keys.k().pad_notes[0], -1);
        EXPECT_EQ (keys.k().pad_notes[1], 37 + 12 * o);
    }
}

// The mouse passing over a pad leaves its caption as it was: the note's name, or nothing.
TEST_F (KeyboardTest, APadKeepsItsCaptionWhenTheMouseLeavesIt)
{
    struct Case
    {
        Keyboard::Mode mode;
        int pad;
        const char* caption;
    };
    for (auto c : {Case{Keyboard::keyboard_mode, 56, "C\n-2"}, Case{Keyboard::drum_pad_mode, 0, "C\n1"}})
    {
        Keys keys ({}, 1, c.mode);
        keys.view (1);
        auto& pad = keys.pad (c.pad);
        ASSERT_EQ (pad.getButtonText(), c.caption);
        pad.mouseEnter (vx_test::mouse_at (pad, {5.0f, 5.0f}, {}));
        pad.mouseExit (vx_test::mouse_at (pad, {-5.0f, 5.0f}, {}));
        EXPECT_EQ (pad.getButtonText(), c.caption) << c.pad;
    }
}

TEST_F (KeyboardTest, PadsAboveTheNoteRangeAreBlankAndSilent)
{
    Keys keys;
    keys.view (1);
    keys.octave (8); // the top rows of the Iso grid pass 127
    ASSERT_EQ (keys.k().pad_notes[0], -1);
    EXPECT_TRUE (keys.pad (0).getButtonText().isEmpty());
    EXPECT_EQ (keys.pad (0).note, -1);
    keys.down (0, 10.0f);
    keys.up (0);
    EXPECT_TRUE (keys.recorder.take().isEmpty());
    EXPECT_GE (keys.k().pad_notes[56], 0);
}

TEST_F (KeyboardTest, APadReleasesTheNoteItsPressStarted)
{
    Keys keys;
    keys.view (1);
    // A pad without a note of its own plays the table's; the grid changes while it is held.
    keys.pad (60).note = -1;
    keys.k().pad_notes[60] = 70;
    keys.k().pad_pressed (60, 50);
    keys.scale (1);
    keys.k().pad_released (60);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 70 100", "off 1 70"}));
    EXPECT_EQ (keys.pad (60).sounding_note, -1);
}

TEST_F (KeyboardTest, AnEmptyCustomScalePlaysChromatic)
{
    Keys keys;
    keys.view (3);
    auto* list = keys.k().custom_scale->scales;
    ASSERT_NE (list, nullptr);
    const auto kept = list->scales;
    list->scales.clear();
    keys.scale (qdk_gui::custom_scale_index);
    EXPECT_TRUE (keys.k().custom_scale->isEnabled());
    EXPECT_EQ (keys.k().pads_per_row, 7);
    EXPECT_EQ (keys.notes_of_pads ({56, 57, 58}), vx_test::texts ({"0", "1", "2"}));
    list->scales = kept;

    // A custom scale with steps plays them, every entry a degree.
    list->scales = {{"Three", {0, 3, 7}}};
    keys.k().custom_scale->selected = 0;
    keys.k().resized();
    EXPECT_EQ (keys.k().pads_per_row, 3);
    EXPECT_EQ (keys.notes_of_pads ({56, 57, 58, 59, 48}), vx_test::texts ({"0", "3", "7", "12", "12"}));
    list->scales = kept;
}

TEST (KeyboardLabels, NoteLabel)
{
    EXPECT_EQ (Keyboard::note_label (0), "C\n-2");
    EXPECT_EQ (Keyboard::note_label (60), "C\n3");
    EXPECT_EQ (Keyboard::note_label (127), "G\n8");
    EXPECT_EQ (Keyboard::note_label (61), "C#\n3");
}

//============================================================================== presses
TEST_F (KeyboardTest, PadsPressedWithinTheWindowShareTheFirstVelocity)
{
    Keys keys;
    keys.view (1);
    keys.vel_sens (true);
    const float h = (float) keys.pad (56).getHeight();
    keys.down (56, 0.0f);     // 127
    keys.down (57, h * 0.5f); // would be 63
    keys.down (58, h * 0.75f);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 0 127", "on 1 1 127", "on 1 2 127"}));

    // The window closes after 10 ms on the keyboard's timer.
    ASSERT_TRUE (runUntil ([&] { return !keys.k().velocity_window_open; }, 1000));
    keys.down (59, h * 0.5f);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 3 63"}));
}

TEST_F (KeyboardTest, PressureStaysInTheDataRangeWhenADragLeavesThePad)
{
    Keys keys;
    keys.view (1);
    keys.vel_sens (true);
    const float h = (float) keys.pad (56).getHeight();
    keys.down (56, h * 0.5f);
    keys.k().after_touch_pressed (true);
    keys.recorder.take();

    struct Case
    {
        float y;
        int pressure;
    };
    for (auto c : {Case{0.0f, 127}, Case{-h, 127}, Case{h * 3.0f, 0}, Case{h * 0.5f, 63}})
    {
        keys.drag (56, c.y);
        EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"pressure 1 0 " + juce::String (c.pressure)})) << c.y;
    }

    // A second press on the held pad presses harder: pressure, not a note.
    keys.down (56, -h);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"pressure 1 0 127"}));
}

TEST_F (KeyboardTest, HoldAndAfterTouch)
{
    Keys keys;
    keys.view (1);
    keys.vel_sens (true);
    auto& k = keys.k();

    // The press shows "After Touch" in the place of "Send Off".
    keys.down (56, 0.0f);
    EXPECT_TRUE (k.after_touch_button.isVisible());
    EXPECT_FALSE (k.send_off_button.isVisible());
    EXPECT_EQ (k.after_touch_button.getBounds(), k.send_off_button.getBounds());

    // Released under Hold: lit and sounding, also after Hold is released; "Send Off" ends it.
    k.hold_pressed (true);
    keys.up (56);
    k.hold_pressed (false);
    EXPECT_TRUE (keys.pad (56).getToggleState());
    EXPECT_EQ (keys.recorder.take().size(), 1);
    k.send_off_button.triggerClick();
    ASSERT_TRUE (runUntil ([&] { return !keys.recorder.calls.isEmpty(); }, 1000));
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"off 1 0"}));
    EXPECT_FALSE (keys.pad (56).getToggleState());

    // After Touch released while Hold is held stays set: releases are still ignored.
    k.timerCallback();
    keys.down (57, 0.0f);
    k.after_touch_pressed (true);
    k.hold_pressed (true);
    k.after_touch_pressed (false);
    k.hold_pressed (false);
    EXPECT_TRUE (k.after_touch_held);
    keys.up (57);
    keys.recorder.take();
    EXPECT_TRUE (keys.pad (57).getToggleState());

    // Pressed and released again without Hold: everything stops and "Send Off" returns.
    k.after_touch_pressed (true);
    k.after_touch_pressed (false);
    EXPECT_FALSE (k.after_touch_held);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"off 1 1"}));
    EXPECT_TRUE (k.send_off_button.isVisible());
    EXPECT_FALSE (k.after_touch_button.isVisible());

    // A plain press and release ends its note.
    k.timerCallback();
    keys.down (58, 0.0f);
    keys.up (58);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 2 127", "off 1 2"}));
}

// "Pad Latch": a press latches a pad, whose note sounds until a second press lets it go, and the
// latched notes with their velocities go to the part's arpeggiator; the release leaves the latch.
TEST_F (KeyboardTest, PadLatchLatchesPadsAndHandsTheirNotesOn)
{
    Keys keys;
    keys.view (1);
    keys.vel_sens (true);
    auto& k = keys.k();
    ASSERT_TRUE (k.pad_latch_button.isVisible());
    ASSERT_TRUE (k.getLocalBounds().contains (k.pad_latch_button.getBounds()));
    ASSERT_GT (k.pad_latch_button.getWidth(), 40);
    k.pad_latch_button.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (k.latch_mode);
    const float h = (float) keys.pad (56).getHeight();

    keys.down (56, 0.0f);
    keys.up (56);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 0 127", "held 1 0/127"}));
    EXPECT_TRUE (keys.pad (56).latched) << "the release leaves the latch";
    EXPECT_TRUE (keys.pad (56).flashing);

    // Each pad has its own velocity; a press at the bottom edge still sounds (0 would be a note-off).
    keys.down (57, h * 0.5f);
    keys.up (57);
    keys.down (58, h);
    keys.up (58);
    EXPECT_EQ (keys.recorder.take(),
               vx_test::texts ({"on 1 1 63", "held 1 0/127 1/63", "on 1 2 1", "held 1 0/127 1/63 2/1"}));

    // Pressed again, a pad is let go; dragged while it latches, it plays harder.
    keys.down (57, h * 0.5f);
    keys.up (57);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"off 1 1", "held 1 0/127 2/1"}));
    EXPECT_FALSE (keys.pad (57).latched);
    EXPECT_FALSE (keys.pad (57).flashing);
    keys.down (59, h);
    keys.drag (59, h * 0.25f);
    keys.up (59);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 3 1", "held 1 0/127 2/1 3/1", "held 1 0/127 2/1 3/95"}));

    // Without "Vel Sens" a pad latches with the "Vel" slider's velocity; the others keep theirs.
    keys.vel_sens (false);
    k.vel_slider.setValue (90, juce::sendNotificationSync);
    keys.down (60, h);
    keys.up (60);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 4 90", "held 1 0/127 2/1 3/95 4/90"}));

    // "Send Off" lets every pad go, each note once, and the arpeggiator's notes with them.
    k.send_off_button.triggerClick();
    ASSERT_TRUE (runUntil ([&] { return !keys.recorder.calls.isEmpty(); }, 1000));
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"off 1 0", "off 1 2", "off 1 3", "off 1 4", "held 1"}));
    for (int i : {56, 58, 59, 60})
        EXPECT_FALSE (keys.pad (i).latched || keys.pad (i).flashing) << i;
}

// With "Hold" down and "Vel Sens" on a latched pad shows its own velocity slider, and keeps its
// latch and its velocity when it is released or dragged.
TEST_F (KeyboardTest, UnderHoldALatchedPadShowsItsVelocitySlider)
{
    Keys keys;
    keys.view (1);
    keys.vel_sens (true);
    auto& k = keys.k();
    k.set_latch_mode (true);
    const float h = (float) keys.pad (56).getHeight();

    k.hold_pressed (true);
    keys.down (56, h * 0.5f);
    keys.drag (56, 0.0f);
    keys.up (56);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 0 63", "held 1 0/63"}));
    ASSERT_NE (keys.pad (56).velocity_slider, nullptr);
    auto& slider = *keys.pad (56).velocity_slider;
    EXPECT_TRUE (slider.isVisible());
    EXPECT_EQ ((int) slider.getValue(), 63);
    EXPECT_TRUE (keys.pad (56).getLocalBounds().contains (slider.getBounds()));
    EXPECT_GT (slider.getWidth(), 0);

    slider.setValue (90, juce::sendNotificationSync);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"held 1 0/90"}));

    k.hold_pressed (false);
    keys.down (56, 0.0f);
    EXPECT_FALSE (slider.isVisible());
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"off 1 0", "held 1"}));
    keys.up (56);
}

// Switching "Pad Latch" off, or going to another part, lets the latched pads go; then a pad plays
// its note again.
TEST_F (KeyboardTest, LeavingPadLatchOrThePartLetsTheLatchedPadsGo)
{
    Keys keys ({}, 2);
    keys.view (1);
    auto& k = keys.k();
    k.pad_latch_button.setToggleState (true, juce::sendNotificationSync);
    keys.tap (56);
    k.item_selected (&k.channels_grid, 1, {});
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 1 0 100", "held 1 0/100", "off 1 0", "held 1"}));
    EXPECT_FALSE (keys.pad (56).latched);

    keys.tap (57);
    k.pad_latch_button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 2 1 100", "held 2 1/100", "off 2 1", "held 2"}));
    EXPECT_FALSE (k.latch_mode);

    k.timerCallback();
    keys.tap (56);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 2 0 100", "off 2 0"}));
}

TEST_F (KeyboardTest, SlidersSendTheirControllers)
{
    Keys keys;
    auto& k = keys.k();
    k.bend_slider.setValue (1000, juce::sendNotificationSync);
    k.sliderDragEnded (&k.bend_slider); // "Auto" is on from the start
    k.mod_slider.setValue (10, juce::sendNotificationSync);
    k.at_slider.setValue (90, juce::sendNotificationSync);
    k.sliderDragEnded (&k.at_slider);
    EXPECT_EQ (keys.recorder.take(),
               vx_test::texts ({"bend 1 9192", "bend 1 8192", "expression 1 74", "aftertouch 1 90", "aftertouch 1 0"}));

    k.auto_button.setToggleState (false, juce::sendNotificationSync);
    k.bend_slider.setValue (-100, juce::sendNotificationSync);
    k.sliderDragEnded (&k.bend_slider);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"bend 1 8092"}));
}

//============================================================================== settings
TEST_F (KeyboardTest, WithoutStoredSettingsTheKeyboardStartsInThePianoView)
{
    Keys keys;
    auto& k = keys.k();
    EXPECT_EQ (k.keyboard_type, 0);
    EXPECT_EQ (k.view_mode_combo.getText(), "Standard");
    EXPECT_FALSE (k.chords_on);
    EXPECT_FALSE (k.chord_grid.isVisible());
    EXPECT_FALSE (k.vel_sens_button.getToggleState());
    EXPECT_EQ (k.root_combo.getText(), "C");
    EXPECT_EQ (k.scale_combo.getText(), "Chromatic");
    EXPECT_FALSE (k.custom_scale->isEnabled());
    ASSERT_EQ (k.chord_slots.size(), 8u);
    for (const auto& slot : k.chord_slots)
        EXPECT_TRUE (slot.chord_index == 0 && slot.inversion == 0 && slot.intervals == (std::vector<int>{0, 4, 7}));
    EXPECT_EQ (k.current()->octave, 0);
    EXPECT_TRUE (k.keyboard_component.isVisible());
    EXPECT_FALSE (keys.pad (60).isVisible());
}

TEST_F (KeyboardTest, StoredChoicesAreRestored)
{
    Keys keys (
        [] (qdk_app::AppState& s)
        {
            s.set_setting ("keyboard_view_mode", 3, false);
            s.set_setting ("keyboard_chords", true, false);
            s.set_setting ("keyboard_root_0", 2, false);
            s.set_setting ("keyboard_scale_0", 19, false);
            s.set_setting ("keyboard_oct_0", 1, false);
            s.set_setting ("chord_3_index", 9, false);
            s.set_setting ("chord_3_inversion", 1, false);
        });
    auto& k = keys.k();
    EXPECT_EQ (k.keyboard_type, 1);
    EXPECT_EQ (k.grid_layout, Keyboard::grid_root);
    EXPECT_TRUE (k.chords_on);
    EXPECT_EQ (k.root_combo.getText(), "D");
    EXPECT_TRUE (k.custom_scale->isEnabled());
    EXPECT_EQ (k.octave_grid.get_current_index(), 1);
    EXPECT_EQ (k.chord_grid.get_items()[3], "Minor 7");
    EXPECT_EQ (k.chord_slots[3].intervals, (std::vector<int>{12, 3, 7, 10}));

    // The user's changes are written at once.
    keys.view (0);
    keys.octave (0);
    keys.set_chord (5, 17, 2);
    EXPECT_EQ ((int) keys.settings().get_setting ("keyboard_view_mode"), 0);
    EXPECT_EQ ((int) keys.settings().get_setting ("chord_5_index"), 17);
    EXPECT_EQ ((int) keys.settings().get_setting ("chord_5_inversion"), 2);
}

TEST_F (KeyboardTest, AStoredPianoViewIsAppliedAndTouchLayoutsBreakChordNames)
{
    // A keyboard starts as a pad grid; the stored 0 that the combo already shows must still apply.
    Keys keys ([] (qdk_app::AppState& s) { s.set_setting ("keyboard_view_mode", 0, false); });
    EXPECT_EQ (keys.k().keyboard_type, 0);

    qdk_app::layout_tablet = true;
    Keys tablet ([] (qdk_app::AppState& s) { s.set_setting ("chord_3_index", 9, false); });
    qdk_app::layout_tablet = false;
    EXPECT_EQ (tablet.k().chord_grid.get_items()[3], "Minor\n7");
    Keys desktop;
    EXPECT_EQ (qdk_gui::chord_names()[9], "Minor 7");
}

TEST_F (KeyboardTest, StoredIndexesOutsideTheirListsAreClamped)
{
    Keys keys (
        [] (qdk_app::AppState& s)
        {
            s.set_setting ("keyboard_view_mode", 9, false);
            s.set_setting ("keyboard_root_0", 40, false);
            s.set_setting ("keyboard_scale_0", -3, false);
            s.set_setting ("keyboard_oct_0", -5, false);
            s.set_setting ("chord_0_index", 99, false);
            s.set_setting ("chord_1_index", -1, false);
        });
    auto& k = keys.k();
    EXPECT_EQ (k.view_mode_combo.getText(), "Root");
    EXPECT_EQ (k.grid_layout, Keyboard::grid_root);
    EXPECT_EQ (k.current()->root, 11);
    EXPECT_EQ (k.current()->scale, 0);
    EXPECT_EQ (k.current()->octave, 0);
    EXPECT_EQ (k.chord_slots[0].chord_index, 18);
    EXPECT_EQ (k.chord_slots[1].chord_index, 0);
    EXPECT_EQ (k.chord_grid.get_items()[0], "Dom 7 Sus4");
    EXPECT_EQ (k.pad_notes[56], 11);
}

TEST_F (KeyboardTest, OctaveRange)
{
    Keys keys;
    auto& k = keys.k();
    k.set_octave_range (10, 12);
    EXPECT_EQ (k.octave_grid.get_cell_count(), 12);
    EXPECT_EQ (k.octave_grid.get_items().size(), 10);
    EXPECT_EQ (k.octave_grid.get_items()[0], "-2");
    EXPECT_EQ (k.octave_grid.get_items()[9], "7");
    EXPECT_EQ (k.octave_grid.get_current_index(), 9);
    EXPECT_EQ (k.current()->octave, 9);

    k.octave_grid.set_selected_index (2, false);
    k.set_octave_range (10, 12);
    EXPECT_EQ (k.octave_grid.get_current_index(), 2);

    k.set_octave_range (4, -1);
    EXPECT_EQ (k.octave_grid.get_cell_count(), 4);
}

//============================================================================== layout
namespace
{
std::vector<int> visible_pads (Keyboard& k)
{
    std::vector<int> shown;
    for (int i = 0; i < Keyboard::pad_count; ++i)
        if (k.get_pad (i)->isVisible())
            shown.push_back (i);
    return shown;
}

size_t distinct_rows (Keyboard& k)
{
    std::set<int> tops;
    for (int i : visible_pads (k))
        tops.insert (k.get_pad (i)->getY());
    return tops.size();
}
} // namespace

TEST_F (KeyboardTest, VelSensLeavesOutTheTopRows)
{
    Keys keys;
    keys.view (1);
    EXPECT_EQ (visible_pads (keys.k()).size(), 64u);
    keys.vel_sens (true);
    auto shown = visible_pads (keys.k());
    ASSERT_EQ (shown.size(), 40u);
    EXPECT_EQ (shown.front(), 24);
    EXPECT_EQ (distinct_rows (keys.k()), 5u);
    EXPECT_TRUE (keys.k().fixed_button.isVisible());
    EXPECT_GT (keys.k().fixed_button.getY(), keys.k().vel_slider.getBottom() - 1);

    keys.view (3);
    keys.scale (17); // pentatonic: 5 pads per row
    std::vector<int> expected;
    for (int first : {32, 40, 48, 56})
        for (int i = first; i < first + 5; ++i)
            expected.push_back (i);
    EXPECT_EQ (visible_pads (keys.k()), expected);
}

TEST_F (KeyboardTest, SeveralPartsGetAChannelsRow)
{
    for (int view : {0, 1})
    {
        Keys keys ({}, 2);
        keys.view (view);
        auto& k = keys.k();
        ASSERT_TRUE (k.channels_grid.isVisible());
        EXPECT_EQ (k.channels_grid.getHeight(), 30);
        const int below = view == 0 ? k.keyboard_component.getY() : keys.pad (0).getY();
        EXPECT_EQ (below, k.channels_grid.getBottom() + 5) << view;
    }
    Keys one;
    EXPECT_FALSE (one.k().channels_grid.isVisible());
}

TEST_F (KeyboardTest, WithoutOptionalSlidersTheVelocityBoxTakesTheRow)
{
    Keys keys;
    auto options = vx_test::synth_parts (1);
    options.show_mod_slider = options.show_bend_slider = options.show_aftertouch_slider = false;
    keys.k().set_keyboard_config (options);
    auto& k = keys.k();
    for (auto* hidden :
         std::initializer_list<juce::Component*>{&k.mod_slider, &k.bend_slider, &k.auto_button, &k.at_slider})
        EXPECT_FALSE (hidden->isVisible()) << hidden->getName();
    EXPECT_EQ (k.vel_slider.getWidth(), 180);
}

TEST_F (KeyboardTest, SwitchingPartsShowsThePartsOwnChoices)
{
    Keys keys ({}, 2);
    keys.view (1);
    auto& k = keys.k();
    k.root_combo.setSelectedItemIndex (4, juce::sendNotificationSync);
    keys.down (60, 5.0f);
    k.item_selected (&k.channels_grid, 1, {});
    EXPECT_EQ (k.root_combo.getSelectedItemIndex(), 0);
    EXPECT_FALSE (keys.pad (60).held);
    k.timerCallback();
    keys.recorder.take();
    k.note_on (60, 100);
    EXPECT_EQ (keys.recorder.take(), vx_test::texts ({"on 2 60 100"}));

    k.item_selected (&k.channels_grid, 0, {});
    EXPECT_EQ (k.root_combo.getSelectedItemIndex(), 4);
    EXPECT_TRUE (keys.pad (60).held);
    EXPECT_EQ ((int) keys.settings().get_setting ("keyboard_root_0"), 4);
}

TEST_F (KeyboardTest, PhoneLaysOutLikeTheDesktopAndLeftHandMirrors)
{
    auto bounds_of = [] (Keyboard& k)
    {
        juce::StringArray all;
        for (auto* child : k.getChildren())
            all.add (child->getName() + " " + child->getBounds().toString());
        return all;
    };

    for (int view : {0, 1, 3})
    {
        Keys desktop;
        desktop.view (view);
        qdk_app::layout_phone = true;
        Keys phone;
        phone.view (view);
        qdk_app::layout_phone = false;
        EXPECT_EQ (bounds_of (desktop.k()), bounds_of (phone.k())) << view;
    }

    for (int view : {0, 1})
    {
        vx_test::ScopedGlobalAppState process_settings;
        Keys right ([] (qdk_app::AppState& s) { s.set_setting ("keyboard_chords", true, false); });
        right.view (view);
        auto& k = right.k();
        auto play = [&]() -> juce::Component&
        { return view == 0 ? (juce::Component&) k.keyboard_component : right.pad (63); };
        EXPECT_LT (k.vel_slider.getX(), k.chord_grid.getX());
        EXPECT_LT (k.chord_grid.getX(), play().getX());

        qdk_app::global_app_state()->set_setting ("left_hand", "1", false);
        k.resized();
        EXPECT_GT (k.vel_slider.getX(), k.chord_grid.getX()) << view;
        EXPECT_LT (play().getRight(), k.chord_grid.getX()) << view;
    }
}

//============================================================================== drum pads
// A "Repeat" cell clicked with the mouse gives the chosen pad its rate, which its next press plays;
// the list always shows the chosen pad's rate, also one set through the keyboard's own call.
TEST_F (KeyboardTest, TheRepeatListShowsTheChosenPadsRate)
{
    Keys keys ({}, 1, Keyboard::drum_pad_mode);
    auto& k = keys.k();
    const auto click_rate = [&] (int row)
    {
        auto* cell = k.repeat_grid.get_cell (row, true);
        ASSERT_NE (cell, nullptr);
        cell->mouseDown (vx_test::mouse_at (*cell, {5.0f, 5.0f}, vx_test::left_button));
        cell->mouseUp (vx_test::mouse_at (*cell, {5.0f, 5.0f}, {}));
    };

    keys.tap (2);
    click_rate (3);
    EXPECT_EQ (k.repeat_settings[2].rate, 3);
    EXPECT_EQ (k.repeat_grid.get_current_index(), 3);
    keys.recorder.take();
    keys.down (2, 0.0f);
    EXPECT_EQ (keys.recorder.take().joinIntoString (", "), "division 1 7, repeat 1 38 127");
    keys.up (2);

    keys.tap (5);
    EXPECT_EQ (k.repeat_grid.get_current_index(), 0) << "pad 5 has no rate";
    k.item_selected (&k.repeat_grid, 2, "1/8");
    EXPECT_EQ (k.repeat_grid.get_current_index(), 2);
    keys.tap (2);
    EXPECT_EQ (k.repeat_grid.get_current_index(), 3);
    keys.tap (5);
    EXPECT_EQ (k.repeat_grid.get_current_index(), 2);
}

// A sounding pad and a repeating pad light in colours of their own; the chosen pad is framed,
// lit or not, and a press under "Select" only moves the frame.
TEST_F (KeyboardTest, DrumPadsShowSoundingRepeatingAndChosenApart)
{
    Keys keys ({}, 1, Keyboard::drum_pad_mode);
    auto& k = keys.k();
    const auto lit_colour = [&] (int i) { return keys.pad (i).findColour (juce::TextButton::buttonOnColourId); };
    const auto framed = [&] (int i) { return k.chosen_pad_frame().contains (keys.pad (i).getBounds().toFloat()); };

    // Pad 2 repeats, latched, after its release.
    keys.tap (2);
    k.item_selected (&k.repeat_grid, 3, {});
    k.latch_button.setToggleState (true, juce::sendNotificationSync);
    keys.tap (2);
    EXPECT_TRUE (keys.pad (2).getToggleState());
    EXPECT_TRUE (framed (2));

    keys.down (5, 5.0f);
    EXPECT_TRUE (keys.pad (5).getToggleState());
    EXPECT_NE (lit_colour (5), lit_colour (2));
    EXPECT_TRUE (framed (5));
    EXPECT_FALSE (framed (2));
    keys.up (5);
    EXPECT_FALSE (keys.pad (5).getToggleState()) << "released, pad 5 is only framed";
    EXPECT_TRUE (framed (5));
    EXPECT_TRUE (keys.pad (2).getToggleState());

    k.select_button.setToggleState (true, juce::sendNotificationSync);
    keys.down (7, 5.0f);
    EXPECT_FALSE (keys.pad (7).getToggleState()) << "a choosing press sounds nothing";
    EXPECT_TRUE (framed (7));
    keys.up (7);

    // Its repeat switched "Off", pad 2 goes unlit in its own colour again.
    keys.tap (2);
    k.item_selected (&k.repeat_grid, 0, {});
    EXPECT_FALSE (keys.pad (2).getToggleState());
    EXPECT_EQ (lit_colour (2), lit_colour (5));
}
