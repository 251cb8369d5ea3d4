#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/KeyedControl.h"
#include "editions/zorva/panels/Voice.h"

#include <gtest/gtest.h>

// The voice panel: its columns follow glide and the synchronised vibrato rate, and OS 2.0 moves the
// snap switch and adds the sustain pedal and the modulation columns.

namespace
{
using qdk_vx::Zorva::keyed_control;
using qdk_vx::Zorva::Voice;

class VoicePanel : public vx_test::Edition_Panel_Test
{
protected:
    std::unique_ptr<Voice> voice (bool os2, int glide, int vib_bpm)
    {
        use_instance (os2);
        param ("/voice/glide").set_val (glide);
        param ("/voice/vibbpm").set_val (vib_bpm);
        auto v = make_panel<Voice> (1000, 260);
        v->resized();
        return v;
    }

    static juce::Rectangle<int> at (Voice& v, const char* key)
    {
        auto* c = keyed_control (v, key);
        return c != nullptr ? c->getBounds() : juce::Rectangle<int>();
    }

    static bool shows (Voice& v, const char* key)
    {
        auto* c = keyed_control (v, key);
        return c != nullptr && c->isVisible() && !c->getBounds().isEmpty();
    }
};

TEST_F (VoicePanel, GlideColumnComesAndGoesWithGlide)
{
    for (const bool os2 : {false, true})
    {
        SCOPED_TRACE (os2 ? "OS 2.0" : "before OS 2.0");
        auto off = voice (os2, 0, 0);
        EXPECT_EQ (off->controls.size(), os2 ? Voice::expected_controls_os2 : Voice::expected_controls);
        EXPECT_FALSE (off->glide_on);
        for (auto* key : {"/glidelegato", "/glidetime", "/glidecurve"})
            EXPECT_FALSE (keyed_control (*off, key)->isVisible()) << key;
        // Pitch bend follows the vibrato column directly.
        const auto vib_off = at (*off, "/vibamount");
        const auto bend_off = at (*off, "/pitchbend");
        EXPECT_GE (bend_off.getX(), vib_off.getRight());
        EXPECT_LT (bend_off.getX() - vib_off.getRight(), vib_off.getWidth() / 2);

        // Turning glide on (as the instrument or a fetch would) inserts the glide column.
        param ("/voice/glide").set_val (1);
        vx_test::runMessageLoopFor (20);
        EXPECT_TRUE (off->glide_on);
        for (auto* key : {"/glidelegato", "/glidetime", "/glidecurve"})
            EXPECT_TRUE (shows (*off, key)) << key;
        const auto time = at (*off, "/glidetime"), curve = at (*off, "/glidecurve");
        EXPECT_EQ (time.getX(), curve.getX());
        EXPECT_LT (time.getBottom(), curve.getY() + 1);
        EXPECT_GE (time.getX(), at (*off, "/vibamount").getRight());
        EXPECT_GE (at (*off, "/pitchbend").getX(), time.getRight());
        // Pitch bend takes the upper half of its column.
        EXPECT_NEAR (at (*off, "/pitchbend").getHeight(), time.getHeight(), 1);
    }
}

TEST_F (VoicePanel, SnapAndGlideSwapColumnsWithOs2)
{
    // Before OS 2.0: snap ends column A, at most 20 px high, 2 px below the scale; glide heads B.
    auto v = voice (false, 0, 0);
    const auto scale = at (*v, "/scale"), snap = at (*v, "/snap");
    EXPECT_EQ (snap.getX(), scale.getX());
    EXPECT_LE (snap.getHeight(), 20);
    EXPECT_EQ (snap.getY(), scale.getBottom() + 2);
    const auto glide = at (*v, "/glide");
    EXPECT_GT (glide.getX(), scale.getRight());
    EXPECT_EQ (glide.getY(), at (*v, "/poly").getY());
    // Legato keeps its cell while hidden.
    EXPECT_EQ (at (*v, "/glidelegato").getX(), glide.getX());
    EXPECT_GT (at (*v, "/glidelegato").getHeight(), 0);

    // OS 2.0: glide ends column A; snap heads B with glide off, follows legato with glide on.
    auto off = voice (true, 0, 0);
    EXPECT_EQ (at (*off, "/glide").getX(), at (*off, "/scale").getX());
    EXPECT_GT (at (*off, "/glide").getY(), at (*off, "/scale").getY());
    EXPECT_EQ (at (*off, "/snap").getY(), at (*off, "/poly").getY());
    EXPECT_GT (at (*off, "/snap").getHeight(), 20);
    const int b_cell_off = at (*off, "/warmmode").getHeight();
    EXPECT_TRUE (shows (*off, "/suspedal"));

    auto on = voice (true, 1, 0);
    EXPECT_EQ (at (*on, "/glidelegato").getY(), at (*on, "/poly").getY());
    EXPECT_EQ (at (*on, "/snap").getX(), at (*on, "/glidelegato").getX());
    EXPECT_GT (at (*on, "/snap").getY(), at (*on, "/glidelegato").getY());
    // Without legato the five items of column B grow into its place.
    EXPECT_GT (b_cell_off, at (*on, "/warmmode").getHeight());
}

TEST_F (VoicePanel, SynchronisedVibratoRateTakesTheRatesCell)
{
    auto v = voice (true, 0, 0);
    const auto rate = at (*v, "/vibrate");
    EXPECT_TRUE (shows (*v, "/vibrate"));
    EXPECT_FALSE (keyed_control (*v, "/vibratesync")->isVisible());

    param ("/voice/vibbpm").set_val (1);
    vx_test::runMessageLoopFor (20);
    EXPECT_TRUE (v->vib_bpm);
    EXPECT_FALSE (keyed_control (*v, "/vibrate")->isVisible());
    EXPECT_TRUE (shows (*v, "/vibratesync"));
    EXPECT_EQ (at (*v, "/vibratesync"), rate);
}

TEST_F (VoicePanel, Os2EndsTheRowWithFourModulationColumns)
{
    auto v = voice (true, 0, 0);
    int previous = at (*v, "/pitchbend").getRight();
    for (int n = 1; n <= 4; ++n)
    {
        SCOPED_TRACE (n);
        const auto top = at (*v, juce::String ("/mod" + juce::String (n)).toRawUTF8());
        const auto bottom = at (*v, juce::String ("/mod" + juce::String (n + 4)).toRawUTF8());
        EXPECT_GE (top.getX(), previous);
        EXPECT_EQ (top.getX(), bottom.getX());
        EXPECT_LT (top.getBottom(), bottom.getY() + 1);
        previous = top.getRight();
    }
    EXPECT_NEAR (previous, v->layout_header().getRight(), 3);

    auto old = voice (false, 0, 0);
    EXPECT_NEAR (at (*old, "/pitchbend").getRight(), old->layout_header().getRight(), 3);
}

TEST_F (VoicePanel, MixerButtonAsksForTheVoiceWithoutInstance)
{
    auto v = voice (true, 0, 0);
    ASSERT_EQ (v->custom_buttons.size(), 1);
    EXPECT_EQ (v->custom_buttons[0]->getButtonText(), "Mixer");
    v->custom_buttons[0]->triggerClick();
    vx_test::runMessageLoopFor (20);
    v->custom_button_pressed (0, true);
    EXPECT_EQ (owner->requests.joinIntoString ("|"), "/voice -1 0|/voice -1 1");
}

TEST_F (VoicePanel, ParametersForgetThePanelOnceItIsGone)
{
    auto v = voice (true, 0, 0);
    v.reset();
    // Under the address sanitizer a callback left behind would read the freed panel here.
    param ("/voice/glide").set_val (1);
    param ("/voice/vibbpm").set_val (1);
    vx_test::runMessageLoopFor (20);
    SUCCEED();
}
} // namespace
