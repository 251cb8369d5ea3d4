/*
 * Exercises controls that wrap an inner slider or combo box together with a caption: layout, dirty
 * and flash display, forwarding to the inner control, and the macro and modulation markers in the
 * corner. Painting is checked by drawing into an image and reading single pixels. The marker tests
 * share a fixture that binds a labelled slider to a parameter inside a panel that knows the
 * application. Updates that are posted or timed are checked twice, before and after the message
 * loop has run.
 */
#include "ControlTestSupport.h"
#include "SliderRoad.h"
#include "support/TestFixtures.h"

#include "gui/controls/LabeledControl.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using qdk_gui::LabelMultiCombo;
using qdk_gui::LabelSlider;

TEST (LabeledControl, CaptionLayoutKinds)
{
    // The component is 300 by 100. Kind 0 ignores the width: the caption spans all 300 and takes
    // 18 of the height, leaving 82. Kinds 1 and 2 take the caption from the left, so a size of 40
    // leaves 260 for the control.
    const struct
    {
        int kind, width, size, font_height;
        juce::Rectangle<int> caption, control;
    } cases[] = {
        // Above, size falling back to the font height.
        {0, 100, -1, 18, {0, 0, 300, 18}, {0, 18, 300, 82}},
        // Left with the width, left with the size.
        {1, 100, -1, -1, {0, 0, 100, 100}, {100, 0, 200, 100}},
        {2, 100, 40, -1, {0, 0, 40, 100}, {40, 0, 260, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        LabelSlider control ("Cutoff", false, nullptr);
        control.setSize (300, 100);
        control.set_label_layout (true, c.kind, c.width, c.size, c.font_height, -1, "");
        EXPECT_EQ (control.caption.getBounds(), c.caption);
        EXPECT_EQ (control.get_control()->getBounds(), c.control);
        EXPECT_EQ (control.caption.getText(), "Cutoff");
        EXPECT_EQ (control.caption.findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
    }

    LabelSlider control ("Cutoff", false, nullptr);
    control.setSize (300, 100);
    control.set_label_layout (true, 0, 100, -1, 18, -1, "");
    EXPECT_EQ (control.caption.getFont().getHeight(), 18.0f);
    // The size passed was -1, so this reads back the effective size taken from the font height.
    EXPECT_EQ (control.get_label_size(), 18);

    // Hidden: the control fills the whole component.
    control.set_label_layout (false, 0, 100, -1, -1, -1, "");
    EXPECT_FALSE (control.caption.isVisible());
    EXPECT_EQ (control.get_control()->getBounds(), control.getLocalBounds());
}

TEST (LabeledControl, DirtyMarksPostedFromAWorkerEndMarked)
{
    LabelSlider control ("Cutoff", false, nullptr);
    std::thread worker (
        [&]
        {
            control.show_dirty (true);
            control.show_dirty (false);
            control.show_dirty (true);
        });
    // The worker has finished before the colour is read, so an unchanged background shows that its
    // marks are queued and not applied on its own thread.
    worker.join();
    EXPECT_EQ (control.caption.findColour (juce::Label::backgroundColourId).getAlpha(), 0) << "applied later";
    // Running the loop applies the three marks in the order they were posted, so the last one,
    // true, decides the result.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (control.caption.findColour (juce::Label::backgroundColourId).getARGB(),
               qdk_gui::LabeledControl::dirty_colour);
    // Called on the message thread, the change takes effect at once; no loop runs before the next
    // check.
    control.show_dirty (false);
    EXPECT_EQ (control.caption.findColour (juce::Label::backgroundColourId).getARGB(), 0u);
}

TEST (LabeledControl, FlashFadesOutAndStops)
{
    LabelSlider control ("Cutoff", false, nullptr);
    control.setSize (40, 40);
    control.flash_control();
    EXPECT_EQ (control.flash_level, 1.0f);
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        control.paintOverChildren (g);
    }
    // The flash is a frame one pixel wide: column 0 is white while column 1 stays transparent.
    EXPECT_EQ (image.getPixelAt (0, 20).getARGB(), 0xffffffffu);
    EXPECT_EQ (image.getPixelAt (1, 20).getAlpha(), 0);
    // The ticks are made by hand, so the fade does not depend on real time. Eleven of them take
    // the level from 1 to exactly 0 and stop the timer.
    for (int i = 0; i < 11; ++i)
        control.timerCallback();
    EXPECT_EQ (control.flash_level, 0.0f);
    EXPECT_FALSE (control.isTimerRunning());
}

TEST (LabeledControl, InnerControlsAnswerForTheWrapper)
{
    LabelSlider slider ("Cutoff", false, nullptr);
    slider.get_slider_ref().setRange (-5, 20, 1);
    // The wrapper is both a Component and a UIControl; the lookup must find the inner slider from
    // either base pointer.
    EXPECT_EQ (qdk_gui::LabelSlider_as_slider (static_cast<juce::Component*> (&slider)), &slider.get_slider_ref());
    EXPECT_EQ (qdk_gui::LabelSlider_as_slider (static_cast<qdk_gui::UIControl*> (&slider)), &slider.get_slider_ref());
    EXPECT_EQ (slider.get_int_a(), -5);
    EXPECT_EQ (slider.get_int_b(), 20);
    slider.set_value (7, false);
    EXPECT_EQ (slider.get_slider_ref().getValue(), 7.0);
    // The wrapper's own flag stays true; the inner slider decides.
    slider.get_slider_ref().mappable = false;
    EXPECT_FALSE (slider.is_selectable());
    slider.get_slider_ref().control_set_label_texts ("Res");
    EXPECT_EQ (slider.caption.getText(), "Res");

    LabelMultiCombo combo ("Wave");
    combo.get_combo().addItemList ({"Saw", "Square", "Noise"}, 1);
    EXPECT_EQ (qdk_gui::LabelMultiCombo_as_combo (&combo), &combo.get_combo());
    // The upper bound is the last zero-based index: three items give 2, although their combo box
    // IDs run from 1 to 3.
    EXPECT_EQ (combo.get_int_b(), 2);

    // Only the inner combo box takes part in a selection mode.
    vx_test::Recording_Target target;
    combo.set_mapping_selection (&target, 1, true);
    EXPECT_EQ (combo.get_combo().mapping_target, &target);
    EXPECT_EQ (combo.mapping_target, nullptr);
    // Unlike the combo wrapper, the labelled slider registers the target on itself and on its
    // inner slider.
    slider.set_mapping_selection (&target, 1, true);
    EXPECT_EQ (slider.mapping_target, &target);
    EXPECT_EQ (slider.get_slider_ref().mapping_target, &target);
}

// A caption beside the control stands level with its middle, whatever the control's height.
TEST (LabeledControl, ACaptionOnTheLeftIsCentredOnTheControl)
{
    for (const int kind : {1, 2})
    {
        SCOPED_TRACE (kind);
        LabelSlider control ("Cutoff", false, nullptr);
        control.setSize (200, 80);
        // Width and size are both 70, so the caption covers the same columns for either kind and
        // one scan range fits both.
        control.set_label_layout (true, kind, 70, 70, 14, -1, "");
        juce::Image image (juce::Image::ARGB, 200, 80, true);
        {
            juce::Graphics g (image);
            control.caption.paintEntireComponent (g, false);
        }
        // Finds the mean row of the bright text pixels, weighted by alpha. Adding 0.5 uses pixel
        // centres: text filling rows 33 to 46 evenly averages to 40, the middle of the 80 pixel
        // height.
        double ink = 0.0, ink_y = 0.0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 70; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getBrightness() > 0.5f)
                {
                    ink += c.getAlpha();
                    ink_y += c.getAlpha() * (y + 0.5);
                }
        // Stops before the division when no text was drawn.
        ASSERT_GT (ink, 0.0);
        EXPECT_NEAR (ink_y / ink, 40.0, 4.0);
    }
}

/** A labelled slider bound to a parameter of the edition's set inside a panel with markers on. */
struct LabelledMarkers : ::testing::Test
{
    void SetUp() override
    {
        panel.app = &app;
        panel.addAndMakeVisible (control);
        control.setBounds (0, 0, 60, 60);
        p = road.add_controller ("/test/marked", 24);
        ASSERT_NE (p, nullptr);
        control.set_parameter (p);
        // The parameter is no macro destination but is modulation destination 2, which makes the
        // macro marker grey and the modulation marker coloured.
        p->midi.dest_id = -1;
        p->midi.dest_id2 = 2;
    }

    /** Points modulation slot 0 at the parameter with a depth away from its centre. */
    bool point_slot_at_parameter()
    {
        auto* dest = road.set.find_param (road.set.get_mod_path (0, 0, "dest"));
        auto* depth = road.set.find_param (road.set.get_mod_path (0, 0, "depth"));
        if (dest == nullptr)
            return false;
        // A slot points at a parameter by holding its dest_id2, here 2. A set without a depth
        // parameter is accepted, but without a destination parameter the method answers false.
        dest->store_value (p->midi.dest_id2);
        if (depth != nullptr)
            depth->store_value (depth->midi.max);
        return true;
    }

    juce::Image painted()
    {
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        // Calls paint alone, so the caption and inner control, which are children, do not cover
        // the markers in the image.
        control.paint (g);
        return image;
    }

    vx_test::Slider_Road road;
    vx_test::Marker_App app;
    vx_test::Provider_Panel panel;
    LabelSlider control{"Cutoff", false, nullptr};
    qdk_midi::Parameter* p = nullptr;
};

TEST_F (LabelledMarkers, ModOnlyMarkerSitsBelowAGreyMacroMarkerOrAtTheTop)
{
    auto image = painted();
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xff808080u);
    EXPECT_EQ (image.getPixelAt (3, 9).getARGB(), 0xffff0000u);

    // Without macro slots there is no macro marker, and the modulation marker moves up from y 9 to
    // y 3.
    road.set.macro_count = 0;
    image = painted();
    EXPECT_EQ (image.getPixelAt (3, 3).getARGB(), 0xffff0000u);
    EXPECT_EQ (image.getPixelAt (3, 9).getAlpha(), 0);
}

// The caption and the inner control cover the corner: the pointer must still reach the markers
// there, and only there.
TEST_F (LabelledMarkers, TheMarkersAnswerARealPointerOverTheCaptionOrTheControl)
{
    ASSERT_TRUE (point_slot_at_parameter());
    vx_test::Recording_Host host;
    host.info.mod_names = {"Mod 1"};
    host.info.mod_params = {p};
    control.listener = &host;
    // Refreshes the flags directly, so this test need not wait for the timed update.
    control.update_map_flags (false);
    ASSERT_TRUE (control.mod_mapped);

    panel.setSize (200, 100);
    // Without a caption the inner control lies over the marker; with one, the 20 pixel high
    // caption does. Both must let the pointer through at (3, 9).
    for (const bool with_caption : {false, true})
    {
        SCOPED_TRACE (with_caption);
        control.set_label_layout (with_caption, 0, 60, 20, 13, -1, {});
        vx_test::Pointer pointer (panel);
        const juce::Point<int> marker (3, 9), beside (30, 30);

        pointer.move (marker);
        EXPECT_TRUE (control.mod_hover);
        pointer.move (beside);
        EXPECT_FALSE (control.mod_hover);
        EXPECT_EQ (pointer.under (beside), control.get_control()) << "the control keeps the rest";

        auto* modals = juce::ModalComponentManager::getInstance();
        const int before = modals->getNumModalComponents();
        pointer.press (marker, vx_test::left_button);
        EXPECT_EQ (modals->getNumModalComponents(), before + 1) << "the slots' pop-up opened";
        juce::PopupMenu::dismissAllActiveMenus();
        // Menus close asynchronously. Waiting for the old modal count keeps this pop-up from being
        // counted in the next pass.
        vx_test::runMessageLoopUntil ([&] { return modals->getNumModalComponents() == before; }, 2000);
        pointer.release (marker);
    }
}

TEST_F (LabelledMarkers, MarkersFollowTheDelayedMappingStatusUpdate)
{
    ASSERT_TRUE (point_slot_at_parameter());

    control.show_destination();
    EXPECT_FALSE (control.mod_mapped) << "refreshed later";
    // The update is timed; on a busy machine it can come late, so wait for it with a bound.
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([this] { return control.mod_mapped; }, 5000));
    // The marker is green because a slot now drives the parameter; with no slot pointing at it,
    // the same pixel is red.
    EXPECT_EQ (painted().getPixelAt (3, 9).getARGB(), 0xff008000u);
}
} // namespace
