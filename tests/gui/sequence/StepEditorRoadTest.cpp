// The step editors on their real roads: a stroke over the LFO step shape reaches the emulated
// instrument step by step, and a motion document written to disk comes back into the same lanes.

#include "StepPageFixture.h"
#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/LFO.h"
#include "gui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A click as the user makes it: the button handles it on the message loop. */
void click (juce::Button& b)
{
    b.triggerClick();
    vx_test::runMessageLoopFor (20);
}

class Step_Stroke : public vx_test::Edition_Panel_Test
{
};

TEST_F (Step_Stroke, AStrokeAcrossTheLfoStepShapeSendsEachTouchedStepOnceInOrder)
{
    auto lfo = make_panel<qdk_vx::Zorva::LFO> (700, 200, 0);
    ASSERT_TRUE (fetch_random_patch());
    vx_test::runMessageLoopFor (100);
    param ("/lfo1/numsteps").set_val (8);
    param ("/lfo1/wave").set_val (10);
    lfo->step_button.setToggleState (true, juce::sendNotificationSync);
    auto& panel = lfo->step_editor.panel;
    ASSERT_GT (panel.bar_height, 0);
    ASSERT_EQ (panel.column_left.size(), 8u);

    settle();
    clear_received();

    // Across steps 1 to 5, two events in each column at one height: the second moves nothing.
    const int first = 1, last = 5;
    std::vector<int> heights;
    for (int i = first; i <= last; ++i)
    {
        const int stored = param ("/lfo1/step" + juce::String (i + 1)).get_value();
        heights.push_back (stored >= 0 ? panel.bar_height - 1 - i : 1 + i); // far from the stored value
    }

    const auto at = [&] (int i, int dx) {
        return juce::Point<float> ((float) (panel.column_left[(size_t) i] + dx), (float) heights[(size_t) (i - first)]);
    };
    panel.mouseDown (vx_test::mouse_at (panel, at (first, 1), vx_test::left_button));
    for (int i = first; i <= last; ++i)
        for (const int dx : {2, 4})
            panel.mouseDrag (vx_test::mouse_at (panel, at (i, dx), vx_test::left_button));
    panel.mouseUp (vx_test::mouse_at (panel, at (last, 4), vx_test::left_button));
    settle();

    std::vector<juce::uint8> expected;
    for (int i = first; i <= last; ++i)
    {
        auto& step = param ("/lfo1/step" + juce::String (i + 1));
        EXPECT_EQ (step.get_value(), lfo->step_editor.raw_values[(size_t) i] - 512) << step.path;
        const auto bytes = nrpn_bytes (step, step.get_value());
        expected.insert (expected.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ (received_bytes(), expected);
}

using vx_test::Step_Pages;

TEST_F (Step_Pages, AMotionDocumentSavedToDiskLoadsBackIntoTheSameLanes)
{
    auto& [motion, seq, host] = *pages;
    auto& lanes = motion.lane_bank.lanes;
    for (int i = 0; i < (int) lanes.size(); ++i)
    {
        auto& lane = lanes[(size_t) i];
        lane.param = 1 + i % 2;
        lane.on = i != 2;
        lane.smooth = i >= 2;
        for (size_t k = 0; k < lane.data.size(); ++k)
            lane.data[k] = (int) (k * 3 + (size_t) i) % 128;
        lane.steps_on.assign (8, true);
        lane.steps_on[(size_t) i] = false;
    }
    motion.global_step_enables = {true, false, true, false, true, false, true, false};
    const auto saved = lanes;

    const auto file = homeFolder().getChildFile ("5-Pad_motion.xml");
    click (motion.save_button);
    (*dialogs)->pending_save (file);
    ASSERT_TRUE (file.existsAsFile());

    // A fresh edit buffer shown in the page, then the document loaded back.
    replace_edit_buffer ("Pad", 4);
    host.copy_motion_from_patch (edit_buffer());
    ASSERT_NE (lanes[0].data, saved[0].data);
    click (motion.load_button);
    (*dialogs)->pending_open (juce::URL (file));

    ASSERT_EQ (lanes.size(), saved.size());
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        EXPECT_EQ (lanes[i].param, saved[i].param) << i;
        EXPECT_EQ (lanes[i].on, saved[i].on) << i;
        EXPECT_EQ (lanes[i].smooth, saved[i].smooth) << i;
        EXPECT_EQ (lanes[i].steps_on, saved[i].steps_on) << i;
        // A lane in step view keeps its step values; one in full view every value.
        for (size_t k = 0; k < lanes[i].data.size(); k += lanes[i].smooth ? 4 : 1)
            EXPECT_EQ (lanes[i].data[k], saved[i].data[k]) << i << " " << k;
    }
    EXPECT_EQ (motion.global_step_enables, std::vector<bool> ({true, false, true, false, true, false, true, false}));
}
} // namespace
