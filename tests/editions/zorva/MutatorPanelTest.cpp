/*
 * Checks which controls the Mutator panel shows in each mode, where it puts them, and how its
 * instances are numbered. The first fixture holds one panel on a fake owner. Its tests write the
 * mode parameter and read visibility and bounds straight afterwards without running the message
 * loop, so the panel must have rearranged itself by the time the write returns. The last test uses
 * the edition fixture instead, where a patch is fetched into the panel and a turned knob is
 * followed to the bytes it sends.
 */
#include "editions/zorva/panels/Mutator.h"

#include "EditionPanelFixture.h"
#include "gui/controls/LabeledControl.h"
#include "gui/panels/SectionRoad.h"

#include <gtest/gtest.h>

namespace
{
using qdk_vx::Zorva::Mutator;

const juce::StringArray always{"/mode", "/depth", "/drywet"};
const juce::StringArray warps{"/warp1", "/warp2", "/warp3", "/warp4", "/warp5", "/warp6", "/warp7", "/warp8"};

struct MutatorPanel : ::testing::Test
{
    MutatorPanel()
    {
        // Instances count from zero, so 1 is the panel whose parameters start with "/mutant2".
        mutator = std::make_unique<Mutator> (owner, 1);
        mutator->setSize (700, 200);
    }

    // Finds a control through its parameter, as both arrays share one index. An unknown suffix is
    // recorded as a failure and yields the first control, because a function that returns a
    // reference cannot use ASSERT.
    juce::Component& control (const juce::String& suffix)
    {
        const int index = mutator->parameters.indexOf (mutator->get_parameter (suffix));
        EXPECT_GE (index, 0) << suffix;
        return *mutator->controls[juce::jmax (0, index)];
    }

    void set_mode (int mode)
    {
        auto* p = mutator->get_parameter ("/mode");
        p->set_val (mode);
        // Reading the value back catches a mode that the parameter's range would not accept.
        ASSERT_EQ (p->get_value(), mode);
    }

    // The order matters: the owner is built on the road and the panel on the owner, so the panel
    // must be destroyed first.
    vx_test::Section_Road road;
    vx_test::Fake_Owner owner{road.app};
    std::unique_ptr<Mutator> mutator;
};
} // namespace

TEST_F (MutatorPanel, EachModeShowsItsControls)
{
    ASSERT_EQ (mutator->controls.size(), Mutator::expected_controls);

    struct Case
    {
        int mode;
        juce::StringArray shown; // besides mode, depth and dry/wet
    };

    auto with_warps = juce::StringArray{"/ratio", "/feedback"};
    with_warps.addArray (warps);

    const Case cases[] = {
        {0, {"/source1", "/ratio", "/feedback"}},
        {1, {}},
        {2, {"/source2", "/ratio", "/feedback", "/window"}},
        {3, {"/ratio", "/feedback"}},
        {4, {"/ratio", "/feedback"}},
        {5, with_warps},
        {6, {"/ratio", "/feedback"}},
        {7, {"/feedback"}},
    };

    juce::StringArray every{"/source1", "/source2", "/ratio", "/feedback", "/window"};
    every.addArray (warps);
    every.addArray (always);

    // One panel passes through the modes in turn and hidden keys are checked too, so a control
    // left over from the previous mode fails: "/window" shows in mode 2 and must be gone in mode
    // 3.
    for (const auto& c : cases)
    {
        set_mode (c.mode);
        SCOPED_TRACE (c.mode);

        for (const auto& key : every)
            EXPECT_EQ (control (key).isVisible(), always.contains (key) || c.shown.contains (key)) << key;

        // The mode column never takes more than a fifth of the panel.
        EXPECT_LE (control ("/mode").getWidth(), mutator->getWidth() / 5);
    }
}

TEST_F (MutatorPanel, LayoutFollowsTheMode)
{
    // The detour through 3 makes the step to 0 a real change, whichever mode the panel starts in.
    set_mode (3);
    set_mode (0);
    const auto full_height = control ("/depth").getHeight();
    EXPECT_EQ (control ("/source1").getX(), control ("/mode").getX());
    EXPECT_GE (control ("/source1").getY(), control ("/mode").getBottom());

    // WavStack: one row of three.
    set_mode (1);
    EXPECT_EQ (control ("/depth").getY(), control ("/mode").getY());
    EXPECT_EQ (control ("/drywet").getY(), control ("/mode").getY());
    EXPECT_EQ (control ("/depth").getHeight(), full_height);
    EXPECT_GT (control ("/depth").getWidth(), control ("/mode").getWidth());

    // OSC Sync: the second source in the first one's cell, under the mode.
    set_mode (2);
    EXPECT_EQ (control ("/source2").getBounds(), control ("/source1").getBounds());
    EXPECT_EQ (control ("/source2").getX(), control ("/mode").getX());
    EXPECT_GE (control ("/source2").getY(), control ("/mode").getBottom());

    // PW-KLD: a second row of eight equal warps, gone again with the mode.
    set_mode (5);
    const int row_top = control ("/warp1").getY();
    EXPECT_GE (row_top, control ("/depth").getBottom());
    EXPECT_LT (control ("/depth").getHeight(), full_height);

    for (const auto& key : warps)
    {
        EXPECT_EQ (control (key).getY(), row_top) << key;
        // Whole-pixel columns may differ by one when the width does not divide by eight.
        EXPECT_NEAR (control (key).getWidth(), control ("/warp1").getWidth(), 1) << key;
    }
    EXPECT_GT (control ("/warp8").getX(), control ("/warp7").getX());

    set_mode (7);
    EXPECT_EQ (control ("/depth").getHeight(), full_height);
    EXPECT_FALSE (control ("/warp1").isVisible());
}

TEST_F (MutatorPanel, FourInstancesShareOnePresetGroup)
{
    // The section id moves with the instance while the preset group stays: i = 3 gives "/mutant4",
    // section 18 and group 15.
    for (int i = 0; i < 4; ++i)
    {
        Mutator m (owner, i);
        SCOPED_TRACE (i);
        EXPECT_EQ (m.prefix, "/mutant" + juce::String (i + 1));
        EXPECT_EQ (m.title, "Mutant " + juce::String (i + 1));
        EXPECT_EQ (m.section_id, 15 + i);
        EXPECT_EQ (m.preset_section_id, 15);
        EXPECT_EQ (m.controls.size(), Mutator::expected_controls);
    }
}

//==============================================================================
namespace
{
// GoogleTest wants one fixture class per suite, hence a separate name for the test on the edition
// fixture.
class MutatorPanelRoad : public vx_test::Edition_Panel_Test
{
};
} // namespace

TEST_F (MutatorPanelRoad, AFetchedModeShowsItsControlsAndAMovedKnobSendsItsNrpn)
{
    auto mutator = make_panel<Mutator> (700, 200, 2);
    // The panel exists before the fetch, so its controls have to follow values that arrive later.
    ASSERT_TRUE (fetch_random_patch());

    // The patch decides the mode, so the expectations below are derived from it.
    const int mode = param ("/mutant3/mode").get_value();
    auto control = [&] (const juce::String& key)
    { return mutator->controls[mutator->parameters.indexOf (&param ("/mutant3" + key))]; };

    EXPECT_EQ (control ("/feedback")->isVisible(), mode != Mutator::wav_stack);
    EXPECT_EQ (control ("/warp1")->isVisible(), mode == Mutator::pw_kld);
    EXPECT_EQ (dynamic_cast<qdk_gui::LabelMultiCombo*> (control ("/mode"))->get_combo().getSelectedItemIndex(), mode);

    auto* depth = dynamic_cast<qdk_gui::LabelSlider*> (control ("/depth"));
    ASSERT_NE (depth, nullptr);
    const auto& p = param ("/mutant3/depth");
    EXPECT_EQ ((int) depth->get_slider_ref().getValue(), p.get_value());

    // Goes to the maximum, or to the minimum if already there, since a slider set to its present
    // value notifies nobody.
    const int moved = p.get_value() == p.midi.max ? p.midi.min.load() : p.midi.max.load();
    // Drops the fetch's traffic, so the exact comparison below sees just the knob's message.
    clear_received();
    depth->get_slider_ref().setValue (moved, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (received_bytes(), nrpn_bytes (p, moved));
}
