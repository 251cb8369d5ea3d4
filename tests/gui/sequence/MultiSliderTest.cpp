// The step editor: its columns, the values a drag draws, fine steps, value labels and single steps
// pushed in from outside.

#include "gui/controls/ControlTestSupport.h"
#include "gui/sequence/MultiSlider.h"

#include <gtest/gtest.h>

namespace
{
using vx_test::left_button;
using vx_test::mouse_at;

struct Recorder : qdk_gui::MultiSlider::Listener
{
    void step_value_changed (qdk_gui::MultiSlider&, int index, int raw) override
    {
        moves.add (juce::String (index) + ":" + juce::String (raw));
    }
    juce::StringArray moves;
};

/** A step editor without labels whose bar area is w x 100 with n steps over the range. */
struct Editor
{
    Editor (int n, int lo, int hi, int w = 320)
    {
        slider.labels_allowed = false;
        slider.set_range (lo, hi);
        slider.create_value_labels (n);
        slider.setSize (w, 100);
        slider.add_listener (&recorder);
    }

    void press (float x, float y, juce::ModifierKeys mods = left_button)
    {
        slider.panel.mouseDown (mouse_at (slider.panel, {x, y}, mods));
    }
    void drag (float x, float y, juce::ModifierKeys mods = left_button)
    {
        slider.panel.mouseDrag (mouse_at (slider.panel, {x, y}, mods));
    }

    qdk_gui::MultiSlider slider;
    Recorder recorder;
};
} // namespace

TEST (MultiSlider, ColumnsLeaveAOnePixelMarginOnEachSideThatBelongsToNoStep)
{
    Editor e (16, 0, 127);
    ASSERT_EQ (e.slider.panel.bar_height, 100);
    EXPECT_EQ (e.slider.panel.column_left[0], 1);
    EXPECT_EQ (e.slider.panel.column_right[0], 19);
    EXPECT_EQ (e.slider.panel.column_left[1], 21);
    EXPECT_EQ (e.slider.panel.column_right[1], 39);

    for (const float x : {19.0f, 20.0f})
        e.press (x, 10);
    EXPECT_TRUE (e.recorder.moves.isEmpty());
}

TEST (MultiSlider, ADrawnBarReportsItsRawValueOnceForEachNewPosition)
{
    struct Case
    {
        int lo, hi;
        float y;
        const char* move; // step 0 of 16
    };
    const Case cases[] = {
        {0, 127, 0, "0:127"},     {0, 127, 150, "0:0"},    {0, 127, 50, "0:63"},  {-512, 512, 50, "0:512"},
        {-512, 512, 0, "0:1024"}, {-512, 512, 100, "0:0"}, {-64, 63, 50, "0:64"}, {-64, 63, 100, "0:0"},
    };

    for (const auto& c : cases)
    {
        Editor e (16, c.lo, c.hi);
        e.slider.panel.bar_heights[0] = -1; // so that every case moves the bar
        e.press (5, c.y);
        EXPECT_EQ (e.recorder.moves.joinIntoString (" "), c.move) << c.lo << ".." << c.hi << " y " << c.y;

        // Moving inside the column without changing the bar tells nobody.
        e.drag (10, c.y);
        EXPECT_EQ (e.recorder.moves.size(), 1);
    }
}

TEST (MultiSlider, FineModeStepsByOneFromTheSecondEventAndStopsAtTheRange)
{
    Editor e (16, 0, 127);
    const auto shift = left_button.withFlags (juce::ModifierKeys::shiftModifier);
    e.slider.set_values ({126}, false);

    e.press (5, 80, shift);
    EXPECT_TRUE (e.recorder.moves.isEmpty()) << "the first event only records where it was";

    e.drag (5, 50, shift); // thirty pixels up: one value up
    e.drag (5, 20, shift); // at the maximum: kept, still told
    e.drag (5, 40, shift); // down: one less
    EXPECT_EQ (e.recorder.moves.joinIntoString (" "), "0:127 0:127 0:126");

    e.slider.panel.mouseUp (mouse_at (e.slider.panel, {5, 40}, shift));
    EXPECT_EQ (e.slider.panel.last_drag_y, -1);
}

TEST (MultiSlider, ValueLabelsExistUpToSixteenStepsAndShowDisplayValues)
{
    qdk_gui::MultiSlider slider;
    slider.set_range (-512, 512);
    slider.create_value_labels (17);
    EXPECT_TRUE (slider.value_labels.isEmpty());
    EXPECT_FALSE (slider.labels_shown);

    slider.create_value_labels (16);
    ASSERT_EQ (slider.value_labels.size(), 16);
    EXPECT_EQ (slider.value_labels[0]->getName(), "Val0");
    EXPECT_EQ (slider.value_labels[15]->getName(), "Val15");

    // A single step from outside: label, value and bar follow, no listener hears it.
    Recorder recorder;
    slider.add_listener (&recorder);
    slider.setSize (320, 120);
    slider.set_step (3, 0);
    EXPECT_EQ (slider.value_labels[3]->getText(), "-512");
    EXPECT_EQ (slider.panel.values[3], -512);
    EXPECT_EQ (slider.panel.bar_heights[3], 0);
    EXPECT_EQ (slider.raw_values[3], 0);
    slider.set_step (64, 1024); // beyond the steps: ignored
    EXPECT_TRUE (recorder.moves.isEmpty());

    // A drag to the middle reads 0 on its label and reports raw 512.
    slider.panel.bar_heights[0] = -1;
    slider.panel.mouseDown (mouse_at (slider.panel, {5, (float) slider.panel.getHeight() / 2}, left_button));
    EXPECT_EQ (recorder.moves.joinIntoString (" "), "0:512");
    EXPECT_EQ (slider.value_labels[0]->getText(), "0");
}
