// The sequencer's lane editor: rows built from the lane descriptions, tracks shown without telling
// anybody, edits written into the track through each lane's own field and filter, and the layout.

#include "gui/panels/SectionRoad.h"
#include "gui/sequence/MultiStepBank.h"
#include "library/SynthSeqData.h"
#include "SequenceTestDescriptions.h"

#include <gtest/gtest.h>

namespace
{
using Lane = qdk_gui::SeqLaneDescription;

// Each call is kept as the text "step,field,value", so a test can compare the whole history, order
// included, with one joined string.
struct Field_Recorder : qdk_gui::MultiStep::Listener
{
    void step_field_changed (int step, int field, int value) override
    {
        calls.add (juce::String (step) + "," + juce::String (field) + "," + juce::String (value));
    }
    juce::StringArray calls;
};

Lane lane (int kind, int field, const juce::String& name = "On")
{
    Lane l;
    l.kind = kind;
    l.field = field;
    l.name = name;
    return l;
}

/** A bank whose lane editor has the lanes given, showing track 0 of its own sequence. */
struct Lanes
{
    // The recorder is added before the track is set, so a call made merely by showing a track
    // would be recorded. The lower note limit drops from 24 to 0 so that small numbers, such as
    // the 2 a test sets on a trig stepper, lie inside the note range.
    explicit Lanes (juce::Array<Lane> lanes, int steps = 16)
    {
        auto d = vx_test::sequencer_description();
        d.step_count = steps;
        d.note_min = 0;
        d.lanes = std::move (lanes);
        bank.init (d);
        editor.add_listener (&recorder);
        bank.setSize (1000, 400);
        editor.set_track (&seq.tracks[0]);
    }

    // Calls the grid's handler directly, so the edit is done on return without running the message
    // loop. On a row that is not a toggle grid ASSERT_NE leaves only this function, and the
    // calling test goes on.
    void click (int row, int cell)
    {
        auto* grid = dynamic_cast<qdk_gui::SelectionComponent*> (editor.rows[(size_t) row].get());
        ASSERT_NE (grid, nullptr);
        grid->label_clicked (grid->get_cell (cell, true), grid->item_text (cell), {}, false);
    }

    qdk_gui::MultiStepBank bank;
    qdk_gui::MultiStep& editor = bank.lane_editor;
    qdk_midi::SynthSeqData seq;
    Field_Recorder recorder;
};
} // namespace

TEST (MultiStep, ToggleRowsShowAndSetTheirFieldAndNoteLanesStoreFlagsAsOneOrZero)
{
    // Both lanes edit the same field, one as a toggle row and one as note steppers, so the two
    // ways of storing a flag can be compared on one track.
    Lanes l ({lane (0, Lane::field_trig), lane (2, Lane::field_trig)});
    l.seq.tracks[0].steps[3].trig = true;
    // The flag was written straight into the step, so the track is shown again before the row is
    // checked.
    l.editor.set_track (&l.seq.tracks[0]);
    auto* row = dynamic_cast<qdk_gui::SelectionComponent*> (l.editor.rows[0].get());
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->get_flags()[3], true);
    EXPECT_EQ (row->get_flags()[4], false);
    EXPECT_TRUE (l.recorder.calls.isEmpty()) << "showing a track tells nobody";

    l.click (0, 5);
    EXPECT_TRUE (l.seq.tracks[0].steps[5].trig);
    l.click (0, 5);
    EXPECT_FALSE (l.seq.tracks[0].steps[5].trig);

    // A note stepper on the trig field: 2 is not 1, so the flag clears; the value is told as it is.
    auto* stepper = l.editor.note_steppers[3].get();
    l.seq.tracks[0].steps[3].trig = true;
    stepper->setValue (2, juce::sendNotificationSync);
    EXPECT_FALSE (l.seq.tracks[0].steps[3].trig);
    // The 4 in the middle is the trig field. The two clicks on step 5 give 1 and then 0, and the
    // stepper gives its raw 2 although the flag it stored is false.
    EXPECT_EQ (l.recorder.calls.joinIntoString (" "), "5,4,1 5,4,0 3,4,2");
}

TEST (MultiStep, LanesOfKindsThatMakeNoControlKeepLaterLanesOnTheirOwnRows)
{
    // Kind 1 and kind 5 make no row: the slider lane after them still edits its own field.
    Lanes l ({lane (1, Lane::field_trig), lane (5, Lane::field_gate), lane (3, Lane::field_velocity)});
    // A lane without a control leaves a null entry, so rows has the same indexes as the lane list
    // and an entry must be checked before use.
    ASSERT_EQ (l.editor.rows.size(), 3u);
    EXPECT_EQ (l.editor.rows[0], nullptr);
    EXPECT_EQ (l.editor.rows[1], nullptr);
    auto* slider = dynamic_cast<qdk_gui::MultiSlider*> (l.editor.rows[2].get());
    ASSERT_NE (slider, nullptr);
    // The name comes from the lane's index in the list, counted from 0, and not from its own name,
    // which is "On" here.
    EXPECT_EQ (slider->getName(), "Lane 2");

    l.editor.step_value_changed (*slider, 7, 99);
    EXPECT_EQ (l.seq.tracks[0].steps[7].vel, 99);
    // Gate belongs to lane 1. If the null rows were skipped in the count, the 99 could land in
    // another lane's field.
    EXPECT_EQ (l.seq.tracks[0].steps[7].gate, 0);
    EXPECT_EQ (l.recorder.calls.joinIntoString (" "), "7,1,99");
}

TEST (MultiStep, AFilterSeesTheLanesOwnRowAndMayReplaceTheValue)
{
    // The filter holds a reference to this variable, so it is declared before the lanes and
    // outlives them.
    juce::Component* seen = nullptr;
    auto filtered = lane (3, Lane::field_velocity);
    // The first half of the pair says whether to replace the value and the second is the
    // replacement: 70 gives (true, 64) and stores 64, while 71 gives (false, 64) and stores 71.
    filtered.filter = [&seen] (int, int value, juce::Component* row)
    {
        seen = row;
        return std::pair (value == 70, 64);
    };
    Lanes l ({lane (0, Lane::field_trig), filtered});
    auto* slider = dynamic_cast<qdk_gui::MultiSlider*> (l.editor.rows[1].get());
    ASSERT_NE (slider, nullptr);

    l.editor.step_value_changed (*slider, 0, 70);
    EXPECT_EQ (l.seq.tracks[0].steps[0].vel, 64);
    EXPECT_EQ (seen, slider) << "the lane's row, not the row at the step's position";
    l.editor.step_value_changed (*slider, 0, 71);
    EXPECT_EQ (l.seq.tracks[0].steps[0].vel, 71);
    // Listeners hear the value after the filter, 64 and not 70.
    EXPECT_EQ (l.recorder.calls.joinIntoString (" "), "0,1,64 0,1,71");
}

TEST (MultiStep, ATrackIsShownForTheStepsItHoldsAndEditsPastThemAreIgnored)
{
    Lanes l ({lane (0, Lane::field_trig), lane (2, Lane::field_note), lane (3, Lane::field_velocity)});
    auto& track = l.seq.tracks[1];
    track.steps.resize (4);
    track.steps[2] = {50, 90, 0, true};
    l.editor.set_track (&track);

    auto* row = dynamic_cast<qdk_gui::SelectionComponent*> (l.editor.rows[0].get());
    auto* slider = dynamic_cast<qdk_gui::MultiSlider*> (l.editor.rows[2].get());
    // The row takes its length from the track's 4 steps, not from the 16 the editor was built for.
    EXPECT_EQ (row->get_flags().size(), 4u);
    EXPECT_EQ (l.editor.note_steppers[2]->getValue(), 50);
    EXPECT_EQ (slider->raw_values, std::vector<int> ({0, 0, 90, 0}));

    // Step 10 is within the editor's 16 but past the track's 4: the edit must neither lengthen the
    // track nor reach a listener.
    l.editor.step_value_changed (*slider, 10, 5);
    EXPECT_EQ (track.steps.size(), 4u);
    EXPECT_TRUE (l.recorder.calls.isEmpty());

    // A null track is allowed. Step 1 was editable a moment ago and is now ignored like a step out
    // of range.
    l.editor.set_track (nullptr);
    l.editor.step_value_changed (*slider, 1, 5);
    EXPECT_TRUE (l.recorder.calls.isEmpty());
}

TEST (MultiStep, RowsStackWithTheirKindsHeightsAndNothingIsLaidOutWithoutSteps)
{
    for (const bool touch : {false, true})
    {
        vx_test::Scoped_Layout layout (touch, false);
        Lanes l ({lane (0, Lane::field_trig), lane (2, Lane::field_note), lane (3, Lane::field_velocity)});
        l.editor.setBounds (0, 0, 600, 400);
        // Rows are stacked with gaps of 5: the toggle row takes 0 to 25, the note lane starts at
        // 30, and the slider lane starts at 75, or at 95 with touch. It fills what is left down to
        // 395, 5 short of the editor's height.
        EXPECT_EQ (l.editor.rows[0]->getBounds(), juce::Rectangle<int> (0, 0, 600, 25)) << touch;
        const int note_height = touch ? 60 : 40;
        EXPECT_EQ (l.editor.rows[1]->getBounds(), juce::Rectangle<int> (0, 30, 600, note_height)) << touch;
        EXPECT_EQ (l.editor.rows[2]->getY(), 35 + note_height) << touch;
        EXPECT_EQ (l.editor.rows[2]->getBottom(), 395) << touch;
    }

    // With 0 steps the row still exists as a component, but setBounds leaves its area empty.
    Lanes none ({lane (3, Lane::field_velocity)}, 0);
    none.editor.setBounds (0, 0, 600, 400);
    EXPECT_TRUE (none.editor.rows[0]->getBounds().isEmpty());
}
