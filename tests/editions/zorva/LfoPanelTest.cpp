// The LFO panel: the step wave and step mode, tempo sync, the step editor fed from any thread
// through the panel's commands, drags sent to the instrument, and its dirty refresh.

#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/LFO.h"
#include "gui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using qdk_vx::Zorva::LFO;

// Panels made here are fed through the parameters, commands and threads the tests choose. Tests
// that touch a panel from another thread join that thread first and then run the message loop,
// because posted updates land on the panel there.
class LfoPanel : public vx_test::Edition_Panel_Test
{
protected:
    // The instance counts from zero while the parameter paths count from one: lfo (2) is the panel
    // that shows "/lfo3/...".
    std::unique_ptr<LFO> lfo (int instance = 0) { return make_panel<LFO> (700, 200, instance); }

    // Path endings without the LFO's own prefix, as control_for takes them; a test puts "/lfo3" in
    // front to reach the parameter itself. These are the knobs that step mode hides.
    const char* const knobs[6] = {"/delay", "/fadein", "/rate", "/phase", "/smooth", "/level"};
};

// An id is 1024 + step * 1025 + (value + 512), with the value first held to -512..512. Step 63 at
// 512 gives 1024 + 64575 + 1024 = 66623.
TEST (LfoCommands, EachStepValueHasAnIdOfItsOwnStep)
{
    struct Case
    {
        int step, value, id;
    };
    for (const auto& c : {Case{0, -512, 1024}, Case{63, 512, 66623}, Case{0, 0, 1536}, Case{1, -512, 2049},
                          // Values beyond the range stay in their own step's ids.
                          Case{0, 513, 2048}, Case{0, 5000, 2048}, Case{1, -513, 2049}, Case{63, 600, 66623}})
    {
        const int id = LFO::step_command (c.step, c.value);
        EXPECT_EQ (id, c.id) << c.step << " " << c.value;
        // The division undoes the packing, since a step owns 1025 ids in a row. An unclamped 513
        // on step 0 would give 2049, which is step 1 at -512; clamped it stays 2048, and 1024 /
        // 1025 is still 0.
        EXPECT_EQ ((id - 1024) / 1025, c.step) << c.step << " " << c.value;
    }
}

TEST_F (LfoPanel, StepCommandsSetTheBarsAndOtherIdsReachTheSection)
{
    auto l = lfo();
    EXPECT_EQ (l->title, "LFO 1");
    EXPECT_EQ (l->section_id, 10);
    EXPECT_EQ (l->preset_section_id, 10);
    EXPECT_EQ (l->controls.size(), 80);

    // The lowest id is step 0 at -512. The editor keeps it twice: raw_values counts from 0 to
    // 1024, while the panel's values keep the sign, so the two differ by 512.
    l->handleCommandMessage (1024);
    EXPECT_EQ (l->step_editor.raw_values[0], 0);
    EXPECT_EQ (l->step_editor.panel.values[0], -512);
    l->handleCommandMessage (66623);
    EXPECT_EQ (l->step_editor.raw_values[63], 1024);
    EXPECT_EQ (l->step_editor.panel.values[63], 512);
    // This is 66624, one past the last id of step 63, so it must not write to or grow the 64
    // values.
    l->handleCommandMessage (1024 + 64 * 1025); // no step 64: nothing
    EXPECT_EQ (l->step_editor.raw_values.size(), 64u);

    // The section's dirty refresh, posted when the MIDI thread re-evaluates the dirty mark.
    ASSERT_TRUE (fetch_random_patch());
    // Lets what the fetch posted run out first, so that the mark seen below comes from the edit
    // that follows.
    vx_test::runMessageLoopFor (50);
    auto& level = param ("/lfo1/level");
    // Picks a value sure to differ from the fetched one: 0 becomes 1, anything else becomes 0.
    level.store_value (level.get_value() == 0 ? 1 : 0);

    // The join ends the thread's work before the label is read, but the message loop has not run
    // yet, so the title must still be without its star.
    std::thread midi ([&] { l->update_dirty_state (true); });
    midi.join();
    EXPECT_FALSE (l->title_label.getText().startsWith ("*"));
    vx_test::runMessageLoopFor (50);
    EXPECT_TRUE (l->title_label.getText().startsWith ("*")) << l->title_label.getText();
}

TEST_F (LfoPanel, StepValuesFromTheInstrumentThreadArriveAsTheyAreOnTheMessageThread)
{
    auto l = lfo (1);
    auto& step = param ("/lfo2/step5");

    // The engine calls the display callbacks with the stored value, on the thread that decoded it.
    step.store_value (-300);
    // Step paths count from one, so "/lfo2/step5" is index 4 in the editor's arrays.
    std::thread decoder ([&] { step.call_display_callbacks (-300); });
    decoder.join();
    EXPECT_NE (l->step_editor.raw_values[4], 212) << "nothing is touched off the message thread";
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (l->step_editor.raw_values[4], 212) << "-300 + 512, not converted a second time";
    EXPECT_EQ (l->step_editor.panel.values[4], -300);

    // Once the panel has gone, the engine finds none of its callbacks.
    l.reset();
    // Nothing is compared here: the loop runs afterwards so that an update posted for the deleted
    // panel would be delivered while the test is still running.
    std::thread later ([&] { step.call_display_callbacks (100); });
    later.join();
    vx_test::runMessageLoopFor (20);
}

TEST_F (LfoPanel, TheStepWaveOffersTheStepCountAndStepModeReplacesTheKnobs)
{
    auto l = lfo();
    // Sync is off first, so the time knobs, not their synced twins, are what step mode has to
    // hide.
    param ("/lfo1/bpmsync").set_val (0);
    param ("/lfo1/wave").set_val (10);

    auto* steps = l->control_for ("/numsteps");
    ASSERT_NE (steps, nullptr);
    EXPECT_TRUE (steps->isVisible());
    EXPECT_TRUE (l->step_button.isVisible());
    EXPECT_TRUE (l->control_for ("/semilock")->isVisible());
    EXPECT_NEAR (steps->getWidth(), 2 * l->step_button.getWidth(), 2) << "two thirds and one third of the row";
    EXPECT_EQ (steps->getY(), l->step_button.getY());

    // The synchronous notification runs the button's handlers before the call returns, so
    // step_mode can be read on the next line.
    l->step_button.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (l->step_mode);
    for (auto* key : knobs)
        EXPECT_FALSE (l->control_for (key)->isVisible()) << key;
    for (auto* key : {"/ratesync", "/delaysync", "/fadeinsync"})
        EXPECT_FALSE (l->control_for (key)->isVisible()) << key;
    EXPECT_TRUE (l->step_editor.isVisible());

    const auto content = l->layout_header();
    const int x = l->control_for ("/wave")->getRight() + 5;
    EXPECT_EQ (l->step_editor.getBounds(),
               juce::Rectangle<int> (x, content.getY(), content.getRight() - x, content.getHeight()));
    EXPECT_EQ (l->step_editor.panel.bar_colour, l->header_colour);

    // Sync on stays hidden in step mode.
    param ("/lfo1/bpmsync").set_val (1);
    for (auto* key : {"/ratesync", "/delaysync", "/fadeinsync", "/rate"})
        EXPECT_FALSE (l->control_for (key)->isVisible()) << key;

    // Any other wave leaves step mode.
    for (const int wave : {3, 0})
    {
        // The previous pass left step mode by changing the wave, so wave 10 and the button are set
        // again each time.
        param ("/lfo1/wave").set_val (10);
        l->step_button.setToggleState (true, juce::sendNotificationSync);
        ASSERT_TRUE (l->step_mode);
        param ("/lfo1/wave").set_val (wave);
        EXPECT_FALSE (l->step_mode) << wave;
        EXPECT_FALSE (l->step_button.getToggleState()) << wave;
        EXPECT_FALSE (l->step_editor.isVisible()) << wave;
    }
    EXPECT_FALSE (steps->isVisible());
    EXPECT_FALSE (l->step_button.isVisible());
    EXPECT_FALSE (l->control_for ("/semilock")->isVisible());

    // Outside step mode, sync shows the twins in the time knobs' cells.
    for (const auto& [twin, time] :
         {std::pair ("/ratesync", "/rate"), std::pair ("/delaysync", "/delay"), std::pair ("/fadeinsync", "/fadein")})
    {
        // Sync is still on from the step mode check above, and the last pass left the wave at 0;
        // both twins and knobs are judged in that state.
        EXPECT_TRUE (l->control_for (twin)->isVisible()) << twin;
        EXPECT_FALSE (l->control_for (time)->isVisible()) << time;
        EXPECT_EQ (l->control_for (twin)->getBounds(), l->control_for (time)->getBounds()) << twin;
    }
}

TEST_F (LfoPanel, WithoutOs2OneShotSitsBesideBpmSyncInARowOfAtMostTwentyPixels)
{
    // Chosen before the panel is made, because the panel's set of controls depends on it: 78 here
    // against 80 in the first panel test.
    use_instance (false);
    auto l = lfo();
    EXPECT_EQ (l->controls.size(), 78);
    param ("/lfo1/wave").set_val (0);
    l->resized();

    const auto sync = l->control_for ("/bpmsync")->getBounds();
    const auto one_shot = l->control_for ("/oneshot")->getBounds();
    EXPECT_EQ (one_shot.getY(), sync.getY());
    EXPECT_GT (one_shot.getX(), sync.getX());
    EXPECT_LE (sync.getHeight(), 20);
    EXPECT_NEAR (l->control_for ("/trigsync")->getHeight(), 2 * l->control_for ("/wave")->getHeight(), 2);
}

TEST_F (LfoPanel, FetchedStepsShowAsBarsAndADraggedBarSendsItsStep)
{
    // The panel exists before the fetch, so the bars have to follow the values as they arrive.
    auto l = lfo (2);
    ASSERT_TRUE (fetch_random_patch());
    vx_test::runMessageLoopFor (100);

    for (int i = 0; i < 64; ++i)
    {
        auto& step = param ("/lfo3/step" + juce::String (i + 1));
        ASSERT_EQ (l->step_editor.raw_values[(size_t) i], step.get_value() + 512) << step.path;
    }
    for (auto* key : knobs)
    {
        auto* bound = dynamic_cast<qdk_midi::Parameter::Control_Interface*> (l->control_for (key));
        ASSERT_NE (bound, nullptr);
        EXPECT_EQ ((int) bound->get_slider()->getValue(), param ("/lfo3" + juce::String (key)).get_value()) << key;
    }

    // A count of 8 gives the editor 8 steps, without the labels only the first count could make.
    param ("/lfo3/numsteps").set_val (8);
    EXPECT_EQ (l->step_editor.step_count, 8);
    EXPECT_EQ (l->step_editor.panel.step_count, 8);
    EXPECT_TRUE (l->step_editor.value_labels.isEmpty());

    param ("/lfo3/wave").set_val (10);
    l->step_button.setToggleState (true, juce::sendNotificationSync);
    auto& panel = l->step_editor.panel;
    ASSERT_GT (panel.bar_height, 0);

    auto& step3 = param ("/lfo3/step3");
    // A press near the bottom for a stored value of zero or more, near the top for a negative one,
    // so the drag is sure to change the step.
    const int y = step3.get_value() >= 0 ? panel.bar_height - 1 : 1; // far from the stored value
    clear_received();
    // Column 2 counts from zero and is step 3; one pixel in from its left edge is inside the bar.
    panel.mouseDown (vx_test::mouse_at (panel, {(float) panel.column_left[2] + 1, (float) y}, vx_test::left_button));
    const int bar = l->step_editor.raw_values[2];
    settle();
    EXPECT_EQ (step3.get_value(), bar - 512);
    // The bar's raw value goes out less 512, so a raw 100 is sent as -412. Having cleared the
    // received bytes before the press, the comparison also fails if anything else was sent.
    EXPECT_EQ (received_bytes(), nrpn_bytes (step3, bar - 512));
}
} // namespace
