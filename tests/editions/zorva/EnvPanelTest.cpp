// The envelope panel: tempo sync, legato, quantise, the second envelope's fixed trigger, the stage
// layout with and without the graphic editor, and its road to the instrument.

#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/Env.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/controls/LabeledControl.h"

#include <gtest/gtest.h>

namespace
{
using qdk_vx::Zorva::Env;

// These tests build the envelope panel without a window, change parameters or display settings,
// and read back control bounds, visibility, the editor display's fields and the bytes that reach
// the instrument. The fixture class makes panels and writes the two settings that choose the
// layout, while parameters are looked up by path such as "/env1/attack". A settings change shows
// up in the layout only after resized(), so the layout tests call it before they measure. Tests
// that check outgoing bytes clear the received ones first and settle before comparing.
juce::Slider* slider_of (juce::Component* c)
{
    auto* bound = dynamic_cast<qdk_midi::Parameter::Control_Interface*> (c);
    return bound != nullptr ? bound->get_slider() : nullptr;
}

// The instance is zero-based: env (2) is the panel whose parameters lie under "/env3". Each panel
// is 900 by 260, and the caller owns it, so it goes at the end of the caller's scope.
class EnvPanel : public vx_test::Edition_Panel_Test
{
protected:
    std::unique_ptr<Env> env (int instance = 0) { return make_panel<Env> (900, 260, instance); }

    // Only stores the two settings as 1 or 0. A panel that already exists must get resized()
    // afterwards before its bounds are read.
    void set_show_env (bool show_env, bool show_controls)
    {
        z->app.settings.set_setting ("show_env", show_env ? 1 : 0, false);
        z->app.settings.set_setting ("show_env_controls", show_controls ? 1 : 0, false);
    }

    // The two arrays run in parallel: the same index names a free time and its synchronised twin.
    // Sustain has no entry, as its range stays 1024 in both modes.
    const char* const time_keys[5] = {"/delay", "/attack", "/hold", "/decay", "/release"};
    const char* const sync_keys[5] = {"/delaysync", "/attacksync", "/holdsync", "/decaysync", "/releasesync"};
};

TEST_F (EnvPanel, BpmSyncSwapsTheTimeSlidersForTheirTwinsAndRescalesTheDisplay)
{
    auto e = env();
    auto& sync = param ("/env1/bpmsync");

    struct Case
    {
        int sync;
        double delay_max, stage_max;
    };
    // Sync goes on first and off second, so the second row also proves that the free ranges come
    // back. Free delay ends at 127 while the other free stages end at 128; synchronised, they all
    // end at 36.
    for (const auto& c : {Case{1, 36, 36}, Case{0, 127, 128}})
    {
        SCOPED_TRACE (c.sync);
        sync.set_val (c.sync);
        EXPECT_EQ (e->is_synced(), c.sync != 0);

        for (int i = 0; i < 5; ++i)
        {
            auto* time = e->control_for (time_keys[i]);
            auto* twin = e->control_for (sync_keys[i]);
            ASSERT_NE (time, nullptr);
            ASSERT_NE (twin, nullptr);
            EXPECT_EQ (time->isVisible(), c.sync == 0) << time_keys[i];
            EXPECT_EQ (twin->isVisible(), c.sync != 0) << sync_keys[i];
            // The bounds must match although one of the two is hidden, so that a sync change swaps
            // them in place.
            EXPECT_EQ (twin->getBounds(), time->getBounds()) << sync_keys[i] << " shares its cell";
        }

        const auto& d = e->envelope.display;
        EXPECT_EQ (d.delay_max, c.delay_max);
        EXPECT_EQ (d.attack_max, c.stage_max);
        EXPECT_EQ (d.hold_max, c.stage_max);
        EXPECT_EQ (d.decay_max, c.stage_max);
        EXPECT_EQ (d.release_max, c.stage_max);
        EXPECT_EQ (d.sustain_max, 1024);
    }
}

TEST_F (EnvPanel, WhileSyncedAHandleDragEditsTheSyncTwinAndLeavesTheFreeTimeAlone)
{
    using D = qdk_gui::EnvelopeDisplay;
    auto e = env();
    set_show_env (true, false);
    auto& free_time = param ("/env1/attack");
    auto& twin = param ("/env1/attacksync");
    // Free time and twin start far apart, 100 against 2, so a display that reads the wrong one is
    // caught by the check for 2.0 below.
    free_time.set_val (100);
    twin.set_val (2);
    param ("/env1/bpmsync").set_val (1);
    e->resized();
    settle();

    auto& d = e->envelope.display;
    ASSERT_TRUE (e->envelope.isVisible());
    ASSERT_EQ (d.attack, 2.0) << "the handle shows the synchronised time";
    d.update_geometry();
    // The offset of one pixel each way puts the press inside the handle instead of on its corner.
    // The geometry is updated just before, because the position is computed from it.
    const auto handle = d.handle_position (*d.find_stage (D::stage_attack)).toFloat() + juce::Point<float> (1, 1);

    // Drops what the setup sent, so the comparison after the drag sees the drag's bytes alone.
    clear_received();
    d.mouseDown (vx_test::mouse_at (d, handle, vx_test::left_button));
    ASSERT_EQ (d.drag_stage, (int) D::stage_attack);
    d.mouseDrag (vx_test::mouse_at (d, handle + juce::Point<float> (2, 0), vx_test::left_button));
    d.mouseDrag (vx_test::mouse_at (d, handle + juce::Point<float> (30, 0), vx_test::left_button));
    d.mouseUp (vx_test::mouse_at (d, handle + juce::Point<float> (30, 0), {}));
    settle();

    EXPECT_EQ (free_time.get_value(), 100) << "the hidden free time keeps the user's value";
    const int moved = twin.get_value();
    EXPECT_GT (moved, 2);
    EXPECT_EQ (d.attack, (double) moved) << "the handle follows the drag";
    // The comparison is exact: bytes for the free time, or for a value the twin only passed
    // through, would make it fail.
    EXPECT_EQ (received_bytes(), nrpn_bytes (twin, moved)) << "only the twin reaches the instrument";
    EXPECT_EQ (d.stage_value_text (D::stage_attack), twin.value_names[moved]) << "the bubble names the division";
    EXPECT_EQ (d.stage_parameter (D::stage_attack), &twin) << "its mapping menu is the twin's";
}

TEST_F (EnvPanel, CallbacksDoNotPileUpOverSyncChangesAndGoWithThePanel)
{
    juce::StringArray watched{"/env1/bpmsync", "/env1/legato",     "/env1/quantize",
                              "/env1/attack",  "/env1/attacksync", "/env1/sustain"};
    auto counts = [&]
    {
        juce::Array<int> n;
        for (const auto& path : watched)
            n.add ((int) param (path).value_callbacks.size());
        return n;
    };

    const auto before = counts();
    {
        // The inner block ends the panel's life before the last count, which must then equal the
        // one taken before it was built.
        auto e = env();
        const auto built = counts();
        const int bound = e->envelope.bound_callback_count();

        // The values run 0, 1, 0, 1, 0, 1. Each swap between free and synchronised times has to
        // replace its callbacks; adding without removing would raise the counts.
        for (int i = 0; i < 6; ++i)
            param ("/env1/bpmsync").set_val (i % 2);

        EXPECT_EQ (counts(), built);
        EXPECT_EQ (e->envelope.bound_callback_count(), bound);
    }
    EXPECT_EQ (counts(), before) << "the panel's callbacks outlived it";

    // A change after the panel went calls nothing of it.
    param ("/env1/legato").set_val (1);
    param ("/env1/bpmsync").set_val (1);
    // Gives anything the two changes posted a chance to run while the panel no longer exists.
    vx_test::runMessageLoopFor (20);
}

TEST_F (EnvPanel, LegatoGreysOutResetAndQuantizeSetsTheDrawnLevels)
{
    auto e = env();
    auto* reset = e->control_for ("/reset");
    ASSERT_NE (reset, nullptr);

    param ("/env1/legato").set_val (1);
    EXPECT_FALSE (reset->isEnabled());
    param ("/env1/legato").set_val (0);
    EXPECT_TRUE (reset->isEnabled());

    struct Case
    {
        int value, levels;
    };
    // The expected levels fit (512 >> value) + 1: 3 gives 64 + 1 = 65, 1 gives 256 + 1 = 257 and 8
    // gives 2 + 1 = 3. Zero is the exception and gives 0.
    for (const auto& c : {Case{3, 65}, Case{1, 257}, Case{8, 3}, Case{0, 0}})
    {
        param ("/env1/quantize").set_val (c.value);
        EXPECT_EQ (e->envelope.display.quantise_steps, c.levels) << c.value;
    }

    // No value of the list shifts by a negative count.
    for (const int v : {-1, 9, 40})
        EXPECT_EQ (Env::quantise_levels (v), 0) << v;
}

TEST_F (EnvPanel, TheSecondEnvelopesFirstTriggerIsNoteOnAndLocked)
{
    for (int instance = 0; instance < 5; ++instance)
    {
        auto e = env (instance);
        auto* trigger = dynamic_cast<qdk_gui::LabelMultiCombo*> (e->control_for ("/trig1"));
        ASSERT_NE (trigger, nullptr);
        EXPECT_EQ (e->title, "Env " + juce::String (instance + 1));
        // Section ids run from 5 to 9 over the five envelopes, while the preset section stays 5
        // for each of them.
        EXPECT_EQ (e->section_id, 5 + instance);
        EXPECT_EQ (e->preset_section_id, 5);

        if (instance == 1)
        {
            EXPECT_EQ (trigger->get_combo().getSelectedItemIndex(), 1);
            EXPECT_EQ (trigger->get_combo().getText(), "Note On");
            EXPECT_FALSE (trigger->get_combo().isEnabled());
        }
        else
        {
            EXPECT_TRUE (trigger->get_combo().isEnabled()) << instance;
        }
    }
}

TEST_F (EnvPanel, StageSlidersAreAsTallAsAttackWithAndWithoutOs2)
{
    for (const bool os2 : {true, false})
    {
        SCOPED_TRACE (os2 ? "OS 2.0" : "without OS 2.0");
        // The instance is chosen before the panel is built, since the set of controls depends on
        // it: 24 with OS 2.0, 23 without.
        use_instance (os2);
        auto e = env();
        EXPECT_EQ (e->controls.size(), os2 ? 24 : 23);
        param ("/env1/bpmsync").set_val (0);
        e->resized();

        const auto attack = e->control_for ("/attack")->getBounds();
        // Without this, sliders that all had no height would pass the equality checks below.
        ASSERT_GT (attack.getHeight(), 0);
        for (auto* key : {"/delay", "/hold", "/sustain", "/release", "/decay"})
            EXPECT_EQ (e->control_for (key)->getHeight(), attack.getHeight()) << key;

        // The switches keep a button's height in their column, also without a main window's style.
        for (auto* key : {"/bpmsync", "/legato", "/free", "/reset"})
            EXPECT_EQ (e->control_for (key)->getHeight(), e->control_font_height + 5) << key;

        if (os2)
        {
            const auto quantize = e->control_for ("/quantize")->getBounds();
            EXPECT_GE (quantize.getY(), attack.getBottom()) << "under the delay slider";
            EXPECT_NEAR (quantize.getX(), e->control_for ("/delay")->getX(), 2) << "in the delay column";
        }
    }
}

TEST_F (EnvPanel, TheGraphicEditorCoversOrSitsAboveTheStageSliders)
{
    auto e = env();
    param ("/env1/bpmsync").set_val (0);

    // The cells as the grid gives them, before the editor's settings change the stage sliders.
    set_show_env (false, false);
    e->resized();
    // Measured with the editor off, this cell is the reference for every case below, where the
    // stage sliders may shrink to strips.
    const auto delay_cell = e->control_for ("/delay")->getBounds();
    const int w = delay_cell.getWidth(), h = delay_cell.getHeight();

    struct Case
    {
        bool show_env, show_controls;
        bool sliders_shown, horizontal, editor_shown;
        int editor_height;
    };
    // With the editor alone, it takes the cell height less 2 and the sliders are hidden. With both
    // settings on, a 50 pixel strip stays below it, so a cell 200 high would leave 200 - 52 = 148
    // for the editor. The controls setting alone changes nothing. The last row follows a
    // horizontal layout, so it also checks the return to vertical sliders.
    for (const auto& c : {Case{false, false, true, false, false, 0}, Case{true, false, false, true, true, h - 2},
                          Case{true, true, true, true, true, h - 52}, Case{false, true, true, false, false, 0}})
    {
        SCOPED_TRACE (juce::String (c.show_env ? "show_env " : "") + (c.show_controls ? "show_env_controls" : ""));
        set_show_env (c.show_env, c.show_controls);
        e->resized();

        for (auto* key : {"/delay", "/attack", "/hold", "/decay", "/sustain", "/release"})
        {
            auto* control = e->control_for (key);
            EXPECT_EQ (control->isVisible(), c.sliders_shown) << key;
            EXPECT_EQ (slider_of (control)->getSliderStyle(),
                       c.horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical)
                << key;
            if (c.show_env && c.show_controls)
            {
                EXPECT_EQ (control->getHeight(), 50) << key;
                EXPECT_EQ (control->getBottom(), delay_cell.getBottom()) << key << ": a strip at the cell's bottom";
            }
        }

        EXPECT_EQ (e->envelope.isVisible(), c.editor_shown);
        if (c.editor_shown)
        {
            EXPECT_EQ (e->envelope.getBounds(),
                       juce::Rectangle<int> (delay_cell.getX(), delay_cell.getY(), 6 * w + 20, c.editor_height));
        }
    }
}

// On a touch layout the delay and trigger columns are wider than the others: the editor spans the
// six stage columns, free or tempo-synchronised, and leaves the trigger selectors uncovered (it
// ran over "Trig2" and "Trig3").
TEST_F (EnvPanel, OnATouchLayoutTheEditorSpansTheStagesAndLeavesTheTriggersFree)
{
    // Set before the panel is built, and in force until the end of the test.
    vx_test::Scoped_Layout layout (true, false);
    auto e = env();
    set_show_env (true, false);
    for (const int synced : {0, 1})
    {
        SCOPED_TRACE (synced);
        param ("/env1/bpmsync").set_val (synced);
        e->resized();
        ASSERT_TRUE (e->envelope.isVisible());
        const auto editor = e->envelope.getBounds();
        // Both edges are read from the controls visible in the current mode, not computed from one
        // cell's width, because the columns differ here.
        EXPECT_EQ (editor.getX(), e->control_for (synced != 0 ? "/delaysync" : "/delay")->getX());
        EXPECT_EQ (editor.getRight(), e->control_for (synced != 0 ? "/releasesync" : "/release")->getRight());
        for (auto* key : {"/trig1", "/trig2", "/trig3", "/trig4"})
            EXPECT_FALSE (editor.intersects (e->control_for (key)->getBounds())) << key;
    }
}

TEST_F (EnvPanel, FetchedValuesShowOnEveryControlAndATurnedKnobSendsItsNrpn)
{
    auto e = env (2);
    ASSERT_TRUE (fetch_random_patch());
    vx_test::runMessageLoopFor (50);

    int compared = 0;
    // Controls and parameters share an index; a control without a parameter has a null entry and
    // is skipped.
    for (int i = 0; i < e->controls.size(); ++i)
    {
        auto* p = e->parameters[i];
        if (p == nullptr)
            continue;
        if (auto* s = slider_of (e->controls[i]))
        {
            EXPECT_EQ ((int) s->getValue(), p->get_value()) << p->path;
            ++compared;
        }
        else if (auto* combo = dynamic_cast<qdk_gui::LabelMultiCombo*> (e->controls[i]))
        {
            EXPECT_EQ (combo->get_combo().getSelectedItemIndex(), p->get_value()) << p->path;
            ++compared;
        }
    }
    // Guards against a loop that passes because it found nothing to compare.
    EXPECT_GE (compared, 15);

    auto& decay = param ("/env3/decay");
    clear_received();
    // The fetched patch is random, so the target avoids the current value: 40 becomes 41, and
    // anything else becomes 40. Setting the same value again would be no change to send.
    const int moved = decay.get_value() == 40 ? 41 : 40;
    // The synchronous notification runs the slider's listeners before the call returns, as a
    // user's turn of the knob would reach them.
    slider_of (e->control_for ("/decay"))->setValue (moved, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (received_bytes(), nrpn_bytes (decay, moved));
}
} // namespace
