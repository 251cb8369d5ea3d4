// The envelope drawing: stage geometry per type, painting, handles, hover texts and drags.

#include "PanelRoad.h"

#include "gui/controls/ControlTestSupport.h"
#include "gui/panels/EnvelopeDisplay.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::EnvelopeDisplay;
using vx_test::left_button;
using vx_test::mouse_at;
using D = EnvelopeDisplay;

/** Records each drag call as "name value"; the level calls answer `has_levels`. */
struct Recording_Listener : EnvelopeDisplay::Listener
{
    void delay_changed (int v) override { add ("delay", v); }
    void attack_changed (int v) override { add ("attack", v); }
    bool attack_level_changed (int v) override
    {
        add ("attack_level", v);
        return has_levels;
    }
    void ad_time_changed (int v) override { add ("ad_time", v); }
    bool ad_level_changed (int v) override
    {
        add ("ad_level", v);
        return has_levels;
    }
    void hold_changed (int v) override { add ("hold", v); }
    void decay_changed (int v) override { add ("decay", v); }
    void sustain_changed (int v) override { add ("sustain", v); }
    void release_changed (int v) override { add ("release", v); }
    void add (const char* what, int v) { calls.add (juce::String (what) + " " + juce::String (v)); }

    juce::StringArray calls;
    bool has_levels = false;
};

/** A display with a 400 x 100 drawing area (the component is 404 x 104). */
struct EnvelopeDisplayFixture : ::testing::Test
{
    EnvelopeDisplayFixture() { display.setBounds (0, 0, 404, 104); }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
        juce::Graphics g (image);
        display.paint (g);
        return image;
    }

    static juce::String describe (const std::vector<D::Stage>& stages)
    {
        juce::StringArray parts;
        for (const auto& s : stages)
            parts.add (D::stage_name (s.id) + " " + juce::String (s.x0) + "," + juce::String (s.y0) + "-" +
                       juce::String (s.x1) + "," + juce::String (s.y1));
        return parts.joinIntoString ("; ");
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods) { display.mouseDown (mouse_at (display, at, mods)); }
    void drag (juce::Point<float> to) { display.mouseDrag (mouse_at (display, to, left_button)); }

    EnvelopeDisplay display{nullptr};
    Recording_Listener listener;
};

struct Geometry_Case
{
    int type;
    std::function<void (EnvelopeDisplay&)> values;
    const char* expected;
};
} // namespace

TEST_F (EnvelopeDisplayFixture, EachTypeLaysItsStagesOutSlotBySlot)
{
    const std::vector<Geometry_Case> cases{
        // An attack of 0 is a vertical line up the left edge; a sustain of 0 lies on the bottom.
        {D::ADSR,
         [] (D& d)
         {
             d.attack = 0;
             d.decay = 127;
             d.sustain = 0;
             d.release = 127;
         },
         "Attack 0,100-0,0; Decay 0,0-100,100; Sustain 100,100-300,100; Release 300,100-400,100"},
        // A sustain above its maximum is held at the top.
        {D::ADSR,
         [] (D& d)
         {
             d.attack = 127;
             d.decay = 0;
             d.sustain = 500;
             d.release = 0;
         },
         "Attack 0,100-100,0; Decay 100,0-100,0; Sustain 100,0-300,0; Release 300,0-300,100"},
        {D::AHD,
         [] (D& d)
         {
             d.attack = 127;
             d.hold = 127;
             d.decay = 127;
         },
         "Attack 0,100-133,0; Hold 133,0-266,0; Decay 266,0-399,100"},
        {D::A_AD_DSR,
         [] (D& d)
         {
             d.attack = 127;
             d.attack_level = 127;
             d.ad_time = 127;
             d.ad_level = 0;
             d.decay = 0;
             d.sustain = 127;
             d.release = 127;
         },
         "Attack 0,100-80,0; Attack Decay 80,0-160,100; Decay 160,100-160,0; Sustain 160,0-320,0; "
         "Release 320,0-400,100"},
        {D::DAHDSR,
         [] (D& d)
         {
             d.delay = 127;
             d.attack = 127;
             d.hold = 0;
             d.decay = 127;
             d.sustain = 127;
             d.release = 127;
         },
         "Delay 0,100-66,100; Attack 66,100-132,0; Hold 132,0-132,0; Decay 132,0-198,0; Sustain 198,0-330,0; "
         "Release 330,0-396,100"},
        {D::AR,
         [] (D& d)
         {
             d.attack = 127;
             d.release = 127;
         },
         "Attack 0,100-200,0; Release 200,0-400,100"},
        {0, [] (D&) {}, ""},
        {9, [] (D&) {}, ""},
    };

    for (const auto& c : cases)
    {
        EnvelopeDisplay d (nullptr);
        d.setBounds (0, 0, 404, 104);
        d.set_type (c.type);
        c.values (d);
        d.update_geometry();
        EXPECT_EQ (describe (d.get_stages()), juce::String (c.expected)) << "type " << c.type;
    }
}

TEST_F (EnvelopeDisplayFixture, OnlyTheFiveStageTypeWithDelayBendsItsTimesByTheirCurves)
{
    for (int type : {D::ADSR, D::DAHDSR})
    {
        display.set_type (type);
        display.attack_curve = 0.5;
        display.decay_curve = 0.25;
        display.release_curve = 1.0;
        display.update_geometry();

        for (const auto& s : display.get_stages())
        {
            const float expected = type != D::DAHDSR          ? 0.0f
                                   : s.id == D::stage_attack  ? 0.5f
                                   : s.id == D::stage_decay   ? 0.25f
                                   : s.id == D::stage_release ? 1.0f
                                                              : 0.0f;
            EXPECT_EQ (s.curve, expected) << "type " << type << " " << D::stage_name (s.id);
        }
    }
}

TEST_F (EnvelopeDisplayFixture, PaintDrawsTheFrameTheFilledCurveAndWhiteHandles)
{
    const auto white = juce::Colour (0xffffffff), red = juce::Colour (0xffff0000);
    display.line_colour = red;

    display.set_type (0);
    auto empty = render();
    EXPECT_EQ (empty.getPixelAt (0, 50), red) << "the frame";
    EXPECT_TRUE (empty.getPixelAt (50, 50).isTransparent()) << "no stages: only the frame";

    display.set_type (D::ADSR);
    display.attack = 0;
    display.decay = 127;
    display.sustain = 64;
    display.release = 127;
    auto image = render();
    const auto line = image.getPixelAt (2, 50);
    EXPECT_TRUE (line.getRed() > 0 && line.getGreen() == 0 && line.getBlue() == 0)
        << "attack 0 is a vertical line at the left of the drawing area";
    EXPECT_EQ (image.getPixelAt (0, 0), white) << "the attack handle sits in the top-left corner";
    EXPECT_EQ (image.getPixelAt (3, 3), white);
    EXPECT_FALSE (image.getPixelAt (200, 90).isTransparent()) << "the area under the sustain is filled";
    EXPECT_TRUE (image.getPixelAt (200, 20).isTransparent()) << "above the sustain is empty";

    // Disabled: the curve turns grey; the frame and the handles keep their colours.
    display.setEnabled (false);
    auto grey = render();
    const auto dimmed = grey.getPixelAt (2, 50);
    EXPECT_TRUE (dimmed.getRed() > 0 && dimmed.getRed() == dimmed.getGreen() && dimmed.getGreen() == dimmed.getBlue());
    EXPECT_EQ (grey.getPixelAt (0, 50), red);
    EXPECT_EQ (grey.getPixelAt (1, 1), white);
}

TEST_F (EnvelopeDisplayFixture, QuantisingSnapsTheDrawnCurveToItsLevels)
{
    display.set_type (D::AR);
    display.attack = 127;
    display.release = 127;
    // The attack rises from (2, 102) to (202, 2): at column 44 the smooth line is at y = 81.
    EXPECT_FALSE (render().getPixelAt (44, 90).isTransparent());

    // Two levels: the first half of the rise is drawn on the bottom line, the second on the top.
    display.quantise_steps = 2;
    auto image = render();
    EXPECT_TRUE (image.getPixelAt (44, 90).isTransparent());
    EXPECT_FALSE (image.getPixelAt (150, 10).isTransparent());
}

TEST_F (EnvelopeDisplayFixture, HoverTextsNameTheStagesAndTheShiftChoice)
{
    display.set_type (D::DAHDSR);
    display.delay = 0;
    display.attack = 64;
    display.hold = 0; // the hold handle shares the attack's corner
    display.update_geometry();

    const auto* attack = display.find_stage (D::stage_attack);
    const juce::Point<float> corner ((float) attack->x1 + 1, (float) attack->y1 + 1);
    EXPECT_EQ (display.hover_text (corner), "Attack: 64; Hold: 0 (SHIFT to drag)");
    EXPECT_EQ (display.hover_text ({200, 60}), "");

    display.set_type (D::A_AD_DSR);
    display.attack = 127;
    display.attack_level = 127;
    display.ad_time = 0;
    display.update_geometry();
    const auto* a = display.find_stage (D::stage_attack);
    // Attack and attack-decay share the corner when the attack-decay time is 0.
    EXPECT_EQ (display.hover_text ({(float) a->x1, (float) a->y1}),
               "Attack: 127; Attack Level: 127 (VERTICAL drag); Attack Decay: 0 (SHIFT to drag); "
               "Attack Decay Level: 127 (VERTICAL drag)");
}

TEST_F (EnvelopeDisplayFixture, APressTakesTheFirstHitHandleAndShiftTheSecond)
{
    display.set_type (D::DAHDSR);
    display.attack = 64;
    display.hold = 0;
    display.update_geometry();
    const auto* attack = display.find_stage (D::stage_attack);
    const juce::Point<float> corner ((float) attack->x1, (float) attack->y1);

    press (corner, left_button);
    EXPECT_TRUE (display.dragging);
    EXPECT_EQ (display.drag_stage, (int) D::stage_attack);

    press (corner, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (display.drag_stage, (int) D::stage_hold);

    press ({200, 60}, left_button);
    EXPECT_FALSE (display.dragging);
    EXPECT_EQ (display.drag_stage, 0);
}

TEST_F (EnvelopeDisplayFixture, TheFirstMovementFixesTheDragsAxisAndLevelsFallBackToTime)
{
    display.set_type (D::ADSR);
    display.attack = 0;
    display.listener = &listener;
    display.update_geometry();

    // Sideways first: a time drag for its whole length, even when it later moves up.
    press ({1, 1}, left_button);
    drag ({10, 50});
    drag ({30, 50});
    drag ({60, 20});
    EXPECT_EQ (listener.calls, vx_test::texts ({"attack 38", "attack 76"}));

    // Any vertical component in the first movement makes a level drag; without a level the
    // attack time changes instead.
    listener.calls.clear();
    display.mouseUp (mouse_at (display, {60, 20}, {}));
    press ({1, 1}, left_button);
    drag ({10, 50});
    drag ({30, 40});
    EXPECT_EQ (listener.calls, vx_test::texts ({"attack_level 76", "attack 38"}));

    listener.calls.clear();
    listener.has_levels = true;
    drag ({30, 25});
    EXPECT_EQ (listener.calls, vx_test::texts ({"attack_level 95"}));
}

TEST_F (EnvelopeDisplayFixture, ADragChangesNothingWithoutAListenerOrOnADisplayTooSmallForItsSlots)
{
    display.set_type (D::ADSR);
    display.update_geometry();
    press ({1, 1}, left_button);
    drag ({10, 50});
    drag ({30, 50}); // no listener: nothing to call, nothing breaks

    // Four stages on a 2-pixel drawing area leave every slot 0 pixels wide: no value can be worked
    // out from a position, so the drag must not send one.
    display.setBounds (0, 0, 6, 40);
    display.listener = &listener;
    display.update_geometry();
    EXPECT_EQ (display.attack_slot, 0);
    press ({1, 1}, left_button);
    drag ({2, 10});
    drag ({3, 10});
    EXPECT_TRUE (listener.calls.isEmpty());

    // A sustain drag still works: its level does not use the slot. Decay, sustain and release
    // handles all sit on the bottom-left corner here; Shift takes the second, the sustain.
    display.mouseUp (mouse_at (display, {1, 1}, {}));
    press ({0, 36}, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (display.drag_stage, (int) D::stage_sustain);
    drag ({2, 10});
    drag ({2, 20});
    EXPECT_EQ (listener.calls, vx_test::texts ({"sustain 56"}));
}

TEST (EnvelopeDisplayTexts, ValueNamesReplaceNumbersAndAnIndexPastThemIsEmpty)
{
    qdk_midi::Parameters set ("Test");
    qdk_midi::Parameter p ("/env1/attack");
    p.set_max (127).set_sysex_offset (-1).add_to (set);
    auto* attack = set.find_param ("/env1/attack");
    ASSERT_NE (attack, nullptr);

    EnvelopeDisplay display (&set);
    display.prefix = "/env1";
    display.set_type (D::A_AD_DSR);
    display.attack = 1;
    display.attack_level = 5;
    EXPECT_EQ (display.stage_value_text (D::stage_attack), "1");

    attack->value_names = vx_test::texts ({"1/4", "1/8"});
    EXPECT_EQ (display.stage_value_text (D::stage_attack), "1/8");
    EXPECT_EQ (display.stage_value_text (D::stage_attack, true), "") << "levels look up the stage's own path";
    EXPECT_EQ (display.stage_value_text (D::stage_decay), "0") << "no such parameter: the number";
}
