/*
 * Drives single pads of an XYPanel and checks what comes out: parameter values, the dot, painted
 * pixels, and the bytes or paths sent. A test assigns an axis through the panel, by index into the
 * fixture's four names, and then moves the pad in pixels counted from its top left corner, so a
 * small y means a high value. The panel's set keeps the assignment, and an invert made from the
 * pad's menu has to land there too. Several tests call move directly; the ones about dragging with
 * one axis and about release build a mouse event and go through the handler.
 */
#include "XYPanelFixture.h"
#include "gui/controls/LegibleText.h"

#include <gtest/gtest.h>

using qdk_gui::XYPad;

namespace
{
constexpr int x_axis = XYPad::axis_x, y_axis = XYPad::axis_y;
const juce::ModifierKeys no_mods;

class XYPadTest : public vx_test::XYPanelFixture
{
protected:
    /** Pad 0: X = level (0..127), Y = range (0..100), both at 0. */
    XYPad& level_and_range()
    {
        // Both values go back to 0 first, so a nonzero value after a later move can only come from
        // that move. The indices 0 and 1 below count into the fixture's names.
        param ("/amp/level").set_val (0, false);
        param ("/amp/range").set_val (0, false);
        EXPECT_TRUE (panel->assign_index (0, x_axis, 0, true));
        EXPECT_TRUE (panel->assign_index (0, y_axis, 1, true));
        return pad (0);
    }
};
} // namespace

TEST_F (XYPadTest, DragMapsPixelsToValuesWithinTheAxisRanges)
{
    auto& p = level_and_range();
    ASSERT_EQ (p.get_max_position(), 141);

    // X 0..100 on 0..127: halves round to even.
    struct Case
    {
        int px, expected;
    };
    // Pixel 70 of 141 gives 70 / 141 * 127 = 63.05, so 63; the two edges must hit the ends
    // exactly.
    for (const auto& c : {Case{141, 127}, Case{70, 63}, Case{0, 0}})
    {
        p.move (c.px, 0, no_mods);
        EXPECT_EQ (param ("/amp/level").get_value(), c.expected) << "x = " << c.px;
    }

    // Y 20..80 on 0..100: the top edge gives the upper end.
    panel->set_range (0, y_axis, 20, 80);
    // Pixel y grows downwards, so 141 is the bottom edge and gives the lower limit, 20 percent of
    // 0..100.
    p.move (10, 141, no_mods);
    EXPECT_EQ (param ("/amp/range").get_value(), 20);
    p.move (10, 0, no_mods);
    EXPECT_EQ (param ("/amp/range").get_value(), 80);

    // A range taken from a patch file or the setting is outside input: beyond 0..100 the drag still
    // stops at the parameter's own ends.
    panel->set_range (0, x_axis, -50, 300);
    // Without the stop, 300 percent of 127 would be 381 at the right edge, and -50 percent would
    // fall below zero at the left.
    for (const auto& c : {Case{141, 127}, Case{0, 0}})
    {
        p.move (c.px, 0, no_mods);
        EXPECT_EQ (param ("/amp/level").get_value(), c.expected) << "x = " << c.px;
    }
}

TEST_F (XYPadTest, ModifierKeysLockOneAxis)
{
    struct Case
    {
        juce::ModifierKeys mods;
        bool x_changes, y_changes;
    };
    // Ctrl holds X and Shift holds Y, but the two together hold neither, so the third case expects
    // both axes to move.
    const Case cases[] = {
        {juce::ModifierKeys::ctrlModifier, false, true},
        {juce::ModifierKeys::shiftModifier, true, false},
        {juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, true, true},
    };

    for (const auto& c : cases)
    {
        // Puts both values back to 0 for each case; what the case before left behind would
        // otherwise count as a change. The move goes to the top right corner, where a free axis
        // reaches its maximum.
        auto& p = level_and_range();
        p.move (141, 0, c.mods);
        EXPECT_EQ (param ("/amp/level").get_value() != 0, c.x_changes) << c.mods.getRawFlags();
        EXPECT_EQ (param ("/amp/range").get_value() != 0, c.y_changes) << c.mods.getRawFlags();
    }
}

TEST_F (XYPadTest, InvertedAxisSendsTheLowEndAtTheRightAndTheDotShowsTheValue)
{
    auto& p = level_and_range();
    param ("/amp/level").set_val (127, false);
    panel->set_invert (0, x_axis, true);
    EXPECT_EQ (p.get_dot().x, 141) << "the dot shows 127 at the right whatever the flag";

    // Without the invert pixel 141 would give 127. Inverted it gives 0, and since the dot is
    // placed from the value it ends at the opposite side from the pointer.
    p.move (141, 141, no_mods);
    EXPECT_EQ (param ("/amp/level").get_value(), 0);
    EXPECT_EQ (p.get_dot().x, 0) << "the low end is drawn at the left";

    // Turning the flag off again does not move the dot: it follows the value only.
    panel->set_invert (0, x_axis, false);
    EXPECT_EQ (p.get_dot().x, 0);
}

TEST_F (XYPadTest, AOneAxisPadDoesNotDragAndDrawsAtHalfAlpha)
{
    param ("/amp/level").set_val (5, false);
    ASSERT_TRUE (panel->assign_index (1, x_axis, 0, true));
    auto& p = pad (1);
    p.setBounds (0, 0, 148, 148);

    // Pixel 100 would map to about 90 on 0..127, so a drag that got through would show against the
    // starting value of 5.
    const juce::MouseEvent drag (juce::Desktop::getInstance().getMainMouseSource(), {100.0f, 50.0f}, no_mods, 0.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &p, &p, juce::Time(), {100.0f, 50.0f}, juce::Time(), 1, false);
    p.mouseDrag (drag);
    EXPECT_EQ (param ("/amp/level").get_value(), 5);

    // The image starts out transparent, so the alpha read back at the centre is the one the pad
    // painted with, not a blend with a background.
    juce::Image image (juce::Image::ARGB, 148, 148, true);
    juce::Graphics g (image);
    p.paint (g);
    EXPECT_EQ (image.getPixelAt (74, 74).getAlpha(), 0x80);
    EXPECT_EQ (image.getPixelAt (0, 74).getARGB(), 0xff555555) << "the dim outline";
}

// A pad with no axis says so in its middle; once an axis is assigned its caption says what it is.
TEST_F (XYPadTest, APadWithNoAxisSaysItIsNotAssignedInItsMiddle)
{
    // Counts bright pixels in a band of 128 by 40 around the middle. The band keeps clear of the
    // edges because an outline grey of 0x55 has a brightness of 0.33 and would pass the 0.3
    // threshold.
    const auto bright_pixels_in_middle = [] (XYPad& p)
    {
        juce::Image image (juce::Image::ARGB, 148, 148, true);
        juce::Graphics g (image);
        p.paint (g);
        int bright = 0;
        for (int y = 54; y < 94; ++y)
            for (int x = 10; x < 138; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                    ++bright;
        return bright;
    };

    auto& empty = pad (2);
    empty.setBounds (0, 0, 148, 148);
    ASSERT_EQ (empty.get_parameter (x_axis), nullptr);
    ASSERT_EQ (empty.get_parameter (y_axis), nullptr);
    EXPECT_EQ (empty.get_hint()[0], XYPad::unassigned_hint);
    EXPECT_GT (bright_pixels_in_middle (empty), 20) << "no hint drawn";

    ASSERT_TRUE (panel->assign_index (2, x_axis, 0, true));
    EXPECT_TRUE (empty.get_hint().isEmpty());
    EXPECT_EQ (bright_pixels_in_middle (empty), 0) << "the hint stays once an axis is assigned";
}

// Where the window is scaled down, the note keeps a size the screen shows legibly: in a smaller
// pad it wraps between its words inside the pad, and where even a word would not fit it is left
// out rather than cut.
TEST_F (XYPadTest, TheNoteOfAPadWithNoAxisWrapsInsideThePadAtALegibleSize)
{
    auto& empty = pad (2);
    const auto said = empty.get_hint();
    ASSERT_FALSE (said.isEmpty());
    struct Case
    {
        float scale;
        int size;
        int lines;
    };
    // At scale 0.6 a font must be 1 / 0.6 = 1.67 times as high in pad pixels to look the same on
    // screen, so the smaller pads run out of room for one line.
    for (const auto c : {Case{1.0f, 148, 1}, Case{0.8f, 148, 1}, Case{0.6f, 90, 2}, Case{0.6f, 60, 0}})
    {
        SCOPED_TRACE (juce::String (c.scale) + " " + juce::String (c.size));
        qdk_gui::legible_text::set_smallest_scale (c.scale);
        empty.resize_square (c.size);
        const auto hint = empty.hint_layout();
        // The scale is a global setting. It goes back to 1 before the ASSERT below, which leaves
        // the test body on failure and would carry the scale into later tests.
        qdk_gui::legible_text::set_smallest_scale (1.0f);

        ASSERT_EQ (hint.lines.size(), c.lines) << hint.lines.joinIntoString ("|");
        if (c.lines == 0)
            continue;
        // Joining the lines with single spaces must give the whole text back, so no word was split
        // or lost at a wrap.
        EXPECT_EQ (hint.lines.joinIntoString (" "), said[0]);
        EXPECT_GE (hint.font_height * c.scale, qdk_gui::legible_text::min_screen_height - 0.01f);
        EXPECT_TRUE (juce::Rectangle<int> (c.size, c.size).reduced (2).contains (hint.area)) << hint.area.toString();
        EXPECT_GE ((float) hint.area.getHeight(), hint.font_height * (float) hint.lines.size());
        for (const auto& line : hint.lines)
            EXPECT_LE (juce::Font (hint.font_height).getStringWidthFloat (line), (float) hint.area.getWidth()) << line;
    }
}

TEST_F (XYPadTest, ADragReachesTheInstrumentAsExactlyItsTwoParameters)
{
    param ("/amp/level").set_val (0, false);
    param ("/lfo/rate").set_val (0, false);
    ASSERT_TRUE (panel->assign_index (0, x_axis, 0, true));
    ASSERT_TRUE (panel->assign_index (0, y_axis, 3, true));
    // Drops whatever the setup sent, so the exact comparison below covers the drag alone.
    clear_sent();

    pad (0).move (141, 0, no_mods);

    // CC 21 at 127, then the rate's 7-bit NRPN 2/7 at 127: nothing else.
    EXPECT_EQ (sent(), bytes ({0xB0, 21, 127, 0xB0, 0x63, 0x02, 0xB0, 0x62, 0x07, 0xB0, 0x06, 127}));

    // A move that lands on the same values sends nothing.
    clear_sent();
    pad (0).move (141, 0, no_mods);
    EXPECT_TRUE (sent().empty());
}

TEST_F (XYPadTest, RemoteModeTwoSendsThePadsOwnRemoteParametersByPath)
{
    vx_test::ScopedPluginHost plugin;
    recorder().remote_mode = 2;

    param ("/amp/level").set_val (0, false);
    param ("/amp/range").set_val (0, false);
    ASSERT_TRUE (panel->assign_index (1, x_axis, 0, true));
    ASSERT_TRUE (panel->assign_index (1, y_axis, 1, true));
    recorder().sent_paths.clear();

    pad (1).move (141, 0, no_mods);

    ASSERT_NE (pad (1).get_remote_parameter (x_axis), nullptr);
    EXPECT_TRUE (recorder().sent_paths.contains (pad (1).get_remote_parameter (x_axis)->path));
    EXPECT_TRUE (recorder().sent_paths.contains (pad (1).get_remote_parameter (y_axis)->path));
    // The paths count pads from 1, so the pad at index 1 has "xy2" in its path.
    EXPECT_TRUE (pad (1).get_remote_parameter (x_axis)->path.containsIgnoreCase ("xy2"))
        << pad (1).get_remote_parameter (x_axis)->path;
    EXPECT_EQ (pad (1).get_remote_parameter (x_axis)->names.display_name,
               "[" + param ("/amp/level").names.display_name + "]");
}

TEST_F (XYPadTest, ReturnOnReleaseGoesToTheBottomLeftCorner)
{
    auto& p = level_and_range();
    p.set_return_on_release (true);
    p.move (100, 20, no_mods);
    ASSERT_NE (param ("/amp/level").get_value(), 0);

    const juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), {100.0f, 20.0f}, no_mods, 0.0f, 0.0f,
                               0.0f, 0.0f, 0.0f, &p, &p, juce::Time(), {100.0f, 20.0f}, juce::Time(), 1, false);
    p.mouseUp (up);
    EXPECT_EQ (param ("/amp/level").get_value(), 0);
    EXPECT_EQ (param ("/amp/range").get_value(), 0);
    // The low end of Y is at the bottom, so the resting corner is x 0 and y 141, not y 0.
    EXPECT_EQ (p.get_dot(), juce::Point<int> (0, 141));
}

TEST_F (XYPadTest, MenuItemsAndTheirActions)
{
    auto& p = level_and_range();
    auto menu = p.build_menu();

    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.add (it.getItem().text);
    EXPECT_EQ (texts, juce::StringArray (
                          {"Clear X", "Clear Y", "Clear X & Y", "Assign X", "Assign Y", "Invert X", "Invert Y"}));

    p.handle_menu_result (XYPad::menu_invert_y);
    EXPECT_TRUE (panel->get_set (0).invert[1]) << "the menu's invert is stored in the set";

    // Assign ids carry the parameter's position in the set's list.
    int position = 0;
    // This position counts through the whole parameter set and is not the index 3 that the name
    // has in the panel. The loop has no end check, so the parameter must be in the set.
    while (params->get_param (position) != &param ("/lfo/rate"))
        ++position;
    p.handle_menu_result (XYPad::menu_assign_x_base + position);
    EXPECT_EQ (p.get_parameter (x_axis), &param ("/lfo/rate"));

    p.handle_menu_result (XYPad::menu_clear_both);
    EXPECT_EQ (p.get_parameter (x_axis), nullptr);
    EXPECT_EQ (p.get_parameter (y_axis), nullptr);
    // The clear has to reach the set as well as the pad, or the axis would come back when the set
    // is next attached.
    EXPECT_EQ (panel->get_set (0).param[0], -1);
}
