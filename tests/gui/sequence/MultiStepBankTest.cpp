// The sequencer's step bank: built from the description, showing a sequence without notifying,
// writing every setting and step row into the sequence before telling, and its layout.

#include "gui/panels/SectionRoad.h"
#include "gui/sequence/MultiStepBank.h"
#include "library/SynthSeqData.h"
#include "SequenceTestDescriptions.h"

#include <gtest/gtest.h>

namespace
{
// Writes each callback down as one line of text, so the tests can check which calls came, with
// which numbers and in which order, and also that showing a sequence causes none.
struct Bank_Recorder : qdk_gui::MultiStepBank::Listener
{
    void step_field_changed (int s, int f, int v) override { add ("field", s, f, v); }
    void setting_changed (int which, int value) override { add ("setting", which, value); }
    void step_on_changed (int s, bool on) override { add ("on", s, on ? 1 : 0); }
    void step_active_changed (int s, bool on) override { add ("active", s, on ? 1 : 0); }

    // Takes any number of integers, so callbacks with two and three arguments share it. The fold
    // appends them from left to right: "setting", 2 and 120 become "setting 2 120".
    template <typename... Ints> void add (const char* what, Ints... n)
    {
        juce::String text (what);
        ((text << " " << n), ...);
        calls.add (text);
    }
    juce::StringArray calls;
};

void click (qdk_gui::SelectionComponent& grid, int index)
{
    grid.label_clicked (grid.get_cell (index, true), grid.item_text (index), {}, false);
}
} // namespace

TEST (MultiStepBank, TheDefaultDescriptionShowsOnlyTheLength)
{
    qdk_gui::MultiStepBank bank;
    bank.init ({});
    bank.setSize (600, 300);
    EXPECT_TRUE (bank.length_slider.isVisible());
    // The casts give the list one element type, since the controls are of different classes.
    for (juce::Component* c :
         {(juce::Component*) &bank.gate_slider, (juce::Component*) &bank.swing_slider,
          (juce::Component*) &bank.bpm_slider, (juce::Component*) &bank.resolution_combo,
          (juce::Component*) &bank.on_row, (juce::Component*) &bank.active_row, (juce::Component*) &bank.param_grid})
        EXPECT_FALSE (c->isVisible()) << c->getName();
    EXPECT_EQ (bank.slider_of (bank.length_slider).getMaximum(), 16);
    EXPECT_TRUE (bank.track_list.get_items().isEmpty());

    qdk_midi::SynthSeqData seq;
    // The bank works on the sequence through this pointer, so later edits land in seq itself.
    bank.set_sequence (&seq);
    EXPECT_EQ (bank.slider_of (bank.length_slider).getValue(), 16);

    // A long press on the track list has no parameter names to offer: nothing opens.
    bank.long_press_clicked (bank.track_list.get_cell (0, true));
    EXPECT_FALSE (bank.param_grid.isVisible());
}

TEST (MultiStepBank, TracksRowsAndSettingsWriteTheSequenceThenTell)
{
    qdk_gui::MultiStepBank bank;
    Bank_Recorder recorder;
    bank.add_listener (&recorder);
    bank.init (vx_test::sequencer_description());
    bank.setSize (900, 400);
    qdk_midi::SynthSeqData seq;
    // A value found in track 2 alone shows later that the editor really moved to that track.
    seq.tracks[2].steps[0].vel = 77;
    seq.res = 2;
    bank.set_sequence (&seq);
    EXPECT_EQ (bank.resolution_combo.getSelectedItemIndex(), 2);
    // The listener was added before init, so this covers building the bank as well as showing the
    // sequence.
    EXPECT_TRUE (recorder.calls.isEmpty());

    EXPECT_EQ (bank.track_list.get_items(), juce::StringArray ({"Track 1", "Track 2", "Track 3", "Track 4"}));
    click (bank.track_list, 2);
    // The editor points into the sequence and holds no copy, so its edits reach the track
    // directly.
    EXPECT_EQ (bank.lane_editor.current_track, &seq.tracks[2]);
    // The rows are held by a base type. The cast gives null if row 2 is not a step editor, and the
    // assertion then stops the test before it is used.
    auto* velocity = dynamic_cast<qdk_gui::MultiSlider*> (bank.lane_editor.rows[2].get());
    ASSERT_NE (velocity, nullptr);
    EXPECT_EQ (velocity->raw_values[0], 77);

    click (bank.on_row, 5);
    EXPECT_FALSE (seq.on[5]);
    click (bank.active_row, 6);
    EXPECT_FALSE (seq.active[6]);

    // A synchronous notification makes the write happen inside this call, so the next line can
    // check it.
    bank.slider_of (bank.bpm_slider).setValue (120, juce::sendNotificationSync);
    EXPECT_EQ (seq.bpm, 120.0f);

    bank.resolution_combo.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (seq.res, 1);

    // Calls the handler as the velocity row would. The editor finds the field from the slider it
    // is given.
    bank.lane_editor.step_value_changed (*velocity, 3, 50);
    EXPECT_EQ (seq.tracks[2].steps[3].vel, 50);
    // Choosing a track is not announced. Setting 2 is the tempo and 4 the resolution; velocity is
    // reported as field 1 although it sits in row 2.
    EXPECT_EQ (recorder.calls.joinIntoString (", "), "on 5 0, active 6 0, setting 2 120, setting 4 1, field 3 1 50");
}

TEST (MultiStepBank, AFractionalTempoIsKeptAndAnUnmatchedResolutionIsIgnored)
{
    auto d = vx_test::sequencer_description();
    // A half step lets the slider hold 120.5 instead of snapping to a whole number.
    d.bpm_interval = 0.5f;
    qdk_gui::MultiStepBank bank;
    Bank_Recorder recorder;
    bank.add_listener (&recorder);
    bank.init (d);
    qdk_midi::SynthSeqData seq;
    seq.res = 3;
    bank.set_sequence (&seq);

    bank.slider_of (bank.bpm_slider).setValue (120.5, juce::sendNotificationSync);
    EXPECT_EQ (seq.bpm, 120.5f);

    // A text that matches no entry: the stored resolution stays, nobody is told.
    bank.resolution_combo.setText ("1/64", juce::sendNotificationSync);
    EXPECT_EQ (seq.res, 3);
    // The callback takes an int, so 120.5 is told as 120. A listener that needs the exact tempo
    // has to read the sequence.
    EXPECT_EQ (recorder.calls.joinIntoString (", "), "setting 2 120");

    // Beyond the names: nothing selected.
    seq.res = 9;
    // Writing seq.res directly does not reach the controls; setting the sequence again refreshes
    // them.
    bank.set_sequence (&seq);
    EXPECT_EQ (bank.resolution_combo.getSelectedItemIndex(), -1);
}

TEST (MultiStepBank, TheTrackListStartsLevelWithTheLaneEditorOnTheDesktop)
{
    struct Case
    {
        bool all_settings;
        int top_margin;
    };
    // The track list is pushed down by what the settings lack against the 60 of the two rows. With
    // the length alone that is 60 - 40 = 20; with all settings they are taller than the rows and
    // nothing is added.
    for (const auto& c : {Case{false, 20}, Case{true, 0}})
    {
        auto d = vx_test::sequencer_description();
        d.has_bpm = d.has_gate = d.has_swing = d.has_resolution = c.all_settings;
        qdk_gui::MultiStepBank bank;
        bank.init (d);
        bank.setSize (900, 600);
        // S = 40 per setting, R = 60 for both rows.
        const int settings_bottom =
            c.all_settings ? bank.resolution_combo.getBottom() + 5 : bank.length_slider.getBottom() + 2;
        EXPECT_EQ (bank.track_list.getY() - settings_bottom, c.top_margin) << c.all_settings;
        EXPECT_EQ (bank.lane_editor.getY(), bank.active_row.getBottom() + 5) << c.all_settings;
    }

    // Created after the loop so that the desktop cases keep their layout, and before the bank so
    // that its setup sees the phone.
    vx_test::Scoped_Layout phone (false, true);
    qdk_gui::MultiStepBank bank;
    bank.init (vx_test::sequencer_description());
    bank.setSize (900, 600);
    EXPECT_EQ (bank.track_list.get_cell (0, true)->getY(), bank.track_list.get_cell (3, true)->getY())
        << "one row on the phone";
}
