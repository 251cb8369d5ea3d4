// The step editor: its columns, the values a drag draws, fine steps, value labels and single steps
// pushed in from outside.

#include "gui/controls/ControlTestSupport.h"
#include "gui/sequence/MultiSlider.h"
#include "RepaintAreas.h"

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

TEST (MultiSlider, ARangeOfOneValueAndDragsBeyondTheValuesGivenStayInBounds)
{
    // min = max: no span to divide by.
    Editor flat (16, 5, 5);
    EXPECT_EQ (flat.slider.panel.value_to_pixel (5), 0);
    flat.slider.panel.bar_heights[0] = -1;
    flat.press (5, 10);
    EXPECT_EQ (flat.recorder.moves.joinIntoString (" "), "0:0");

    // Four values over sixteen columns: the other columns hold no step to write.
    Editor e (16, 0, 127);
    e.slider.set_values ({1, 2, 3, 4}, true);
    ASSERT_EQ (e.slider.panel.values.size(), 4u);
    e.press ((float) e.slider.panel.column_left[10] + 1, 10);
    e.drag ((float) e.slider.panel.column_left[15] + 1, 90);
    EXPECT_TRUE (e.recorder.moves.isEmpty());
    EXPECT_EQ (e.slider.panel.values.size(), 4u);
    EXPECT_EQ (e.slider.raw_values.size(), 4u);
    e.slider.set_step (10, 50);
    EXPECT_EQ (e.slider.raw_values.size(), 4u);
}

TEST (MultiSlider, BarsAreShadedByTheirHeight)
{
    struct Case
    {
        int lo, hi, value;
        int expected_grey; // the bar's colour over the black background
    };
    // Linear: (p / h * 0.8 + 0.1) * 0.9 of full alpha, so 81 % at the top; bipolar: d / half * 0.8 + 0.2.
    for (const auto& c : {Case{0, 100, 100, 207}, Case{0, 100, 50, 115}, Case{-100, 100, 100, 255},
                          Case{-100, 100, 50, 153}, Case{-100, 100, -50, 153}})
    {
        Editor e (4, c.lo, c.hi, 80);
        e.slider.set_values ({c.value}, false);
        juce::Image image (juce::Image::RGB, 80, 100, true);
        juce::Graphics g (image);
        e.slider.panel.paint (g);

        const int y = c.value >= 0 ? 99 - (c.lo < 0 ? 50 : 0) : 51; // inside the bar
        EXPECT_NEAR (image.getPixelAt (10, y).getRed(), c.expected_grey, 1) << c.lo << ".." << c.hi << " " << c.value;
        EXPECT_EQ (image.getPixelAt (30, y).getRed(), 0) << "the second step is empty";
    }
}

namespace
{
struct Toggle_Recorder : qdk_gui::MultiSlider::Listener
{
    void step_value_changed (qdk_gui::MultiSlider&, int, int) override {}
    void step_enable_changed (qdk_gui::MultiSlider&, bool shared, int index, bool on) override
    {
        toggles.add (juce::String (shared ? "shared " : "own ") + juce::String (index) + (on ? " on" : " off"));
    }
    juce::StringArray toggles;
};

void click_cell (qdk_gui::SelectionComponent& grid, int index)
{
    grid.label_clicked (grid.get_cell (index, true), grid.item_text (index), {}, false);
}
} // namespace

TEST (MultiSlider, TheToggleRowEditsTheStepsOwnFlagsOrTheSharedList)
{
    std::vector<bool> shared (4, false);
    qdk_gui::MultiSlider slider (&shared);
    Toggle_Recorder recorder;
    slider.add_listener (&recorder);
    slider.create_value_labels (4);
    slider.build_enable_row (true);
    slider.setSize (400, 200);
    EXPECT_EQ (slider.enable_row.getBounds(), juce::Rectangle<int> (0, 0, 400, 30));
    EXPECT_EQ (slider.panel.getY(), 35);
    ASSERT_EQ (slider.enable_row.get_cell_count(), 4);
    EXPECT_EQ (slider.enable_row.item_text (3), "On");

    // Own flags: shown and toggled.
    slider.set_values ({0, 0, 0, 0}, {true, false, true, false}, true);
    EXPECT_EQ (slider.enable_row.get_flags(), std::vector<bool> ({true, false, true, false}));
    click_cell (slider.enable_row, 1);
    EXPECT_EQ (slider.step_enables, std::vector<bool> ({true, true, true, false}));

    // An empty list leaves the row alone; so does an empty set_step_enables.
    slider.set_step_enables ({});
    EXPECT_EQ (slider.enable_row.get_flags(), std::vector<bool> ({true, true, true, false}));

    // Shared mode: the row shows and edits the shared list; own flags are stored, not shown.
    slider.set_shared_mode (true);
    EXPECT_EQ (slider.enable_row.get_flags(), shared);
    click_cell (slider.enable_row, 2);
    EXPECT_EQ (slider.step_enables, std::vector<bool> ({true, true, true, false}))
        << "the owner writes the shared list";
    slider.set_values ({0, 0, 0, 0}, {false, false, false, true}, true);
    EXPECT_EQ (slider.step_enables, std::vector<bool> ({false, false, false, true}));
    EXPECT_NE (slider.enable_row.get_flags(), slider.step_enables);
    EXPECT_EQ (recorder.toggles.joinIntoString (", "), "own 1 on, shared 2 on");

    // A toggle beyond the own list has nowhere to go: the list keeps its length.
    slider.set_shared_mode (false);
    slider.step_enables.clear();
    click_cell (slider.enable_row, 3);
    EXPECT_TRUE (slider.step_enables.empty());
}

TEST (MultiSlider, AnEditedLabelIsClampedAndStoredWithoutMovingTheBar)
{
    Recorder recorder;
    qdk_gui::MultiSlider slider;
    slider.add_listener (&recorder);
    slider.set_range (-64, 63);
    slider.setSize (320, 120);
    slider.set_values ({0, 0}, false);
    const auto bar = slider.panel.bar_heights[1];

    slider.value_labels[1]->setText ("200", juce::dontSendNotification);
    slider.labelTextChanged (slider.value_labels[1]);
    EXPECT_EQ (slider.value_labels[1]->getText(), "63");
    EXPECT_EQ (slider.raw_values[1], 127);
    EXPECT_EQ (slider.panel.bar_heights[1], bar);
    EXPECT_TRUE (recorder.moves.isEmpty());
}

TEST (MultiSlider, AStrokeRepaintsOnlyTheColumnsItChanges)
{
    Editor e (128, 0, 127, 1280);
    auto* areas = new vx_test::Repaint_Areas();
    e.slider.panel.setCachedComponentImage (areas);
    areas->areas.clear(); // installing it repaints everything once

    for (const int step : {2, 3, 4})
    {
        e.drag ((float) e.slider.panel.column_left[(size_t) step] + 1, 10);
        e.drag ((float) e.slider.panel.column_left[(size_t) step] + 2, 10); // the same bar: nothing to repaint
    }

    const auto column = [&] (int i)
    {
        auto& p = e.slider.panel;
        return juce::Rectangle<int> (p.column_left[(size_t) i], 0,
                                     p.column_right[(size_t) i] - p.column_left[(size_t) i], p.getHeight());
    };
    EXPECT_EQ (areas->areas, std::vector<juce::Rectangle<int>> ({column (2), column (3), column (4)}));
    e.slider.panel.setCachedComponentImage (nullptr);
}
