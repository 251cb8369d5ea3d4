/*
 * Checks how the panel keeps two sets of axis assignments, one for the patch and one global, and
 * shows one of them on its pads at a time. A set holds a name index, a range and an invert flag
 * per slot, where the slot is 2 * pad + axis, so pad 3's Y axis is slot 7. The global set travels
 * through XML and the patch set through a Preset, and select_set attaches the chosen one to the
 * pads. Further tests cover copying, random assignment and the Map buttons, and the last ones
 * check the layout, which depends on the global flag qdk_app::layout_tablet.
 */
#include "XYPanelFixture.h"
#include "library/Preset.h"

#include <gtest/gtest.h>

using qdk_gui::XYPad;
using qdk_gui::XYPanel;

namespace
{
constexpr int x_axis = XYPad::axis_x, y_axis = XYPad::axis_y;

class XYPanelTest : public vx_test::XYPanelFixture
{
protected:
    // The panel's write adds its "GlobalXY" element as a child, so it needs a root made by the
    // caller, which this returns for reading back.
    std::unique_ptr<juce::XmlElement> written()
    {
        auto root = std::make_unique<juce::XmlElement> ("xy_global");
        panel->write (*root);
        return root;
    }
};
} // namespace

TEST_F (XYPanelTest, GlobalElementWritesAndReadsOnlyAssignedSlots)
{
    // The slots are filled directly, without attaching the pads, because write takes its data from
    // the set.
    auto& global = panel->get_set (XYPanel::global_set);
    global.param[3] = 0;
    global.min[3] = 10;
    global.max[3] = 90;
    global.invert[3] = true;
    global.param[4] = 2; // range 0..100: no "min_", "max_" = 100

    // Ids in the XML are the index plus 1, so index 0 is written as 1 and index 2 as 3. A missing
    // attribute reads as 0, which leaves 0 free to mean no assignment.
    auto root = written();
    const auto* element = root->getChildByName ("GlobalXY");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getIntAttribute ("id_3"), 1);
    EXPECT_EQ (element->getIntAttribute ("min_3"), 10);
    EXPECT_EQ (element->getIntAttribute ("max_3"), 90);
    EXPECT_EQ (element->getIntAttribute ("inv_3"), 1);
    EXPECT_EQ (element->getIntAttribute ("id_4"), 3);
    EXPECT_FALSE (element->hasAttribute ("min_4"));
    EXPECT_EQ (element->getIntAttribute ("max_4"), 100);
    EXPECT_FALSE (element->hasAttribute ("id_0")) << "an unassigned slot writes nothing";
    EXPECT_FALSE (element->hasAttribute ("inv_4"));

    // This panel has no names and no app, and still takes over index 0: reading stores plain
    // numbers and needs no parameters.
    XYPanel other;
    other.read (*root);
    const auto& back = other.get_set (XYPanel::global_set);
    EXPECT_EQ (back.param[3], 0);
    EXPECT_EQ (back.min[3], 10);
    EXPECT_EQ (back.max[3], 90);
    EXPECT_TRUE (back.invert[3]);
    EXPECT_EQ (back.param[0], -1);

    // A slot read without "max_" gets 0.
    juce::XmlElement bare ("xy_global");
    // This is why "max_" is written even at 100, as for slot 4 above: left out, it would come back
    // as 0 and not as the full range.
    bare.createNewChildElement ("GlobalXY")->setAttribute ("id_1", 2);
    other.read (bare);
    EXPECT_EQ (other.get_set (XYPanel::global_set).max[1], 0);
}

TEST_F (XYPanelTest, StoredIndicesOutsideTheNamesLeaveTheAxisUnassigned)
{
    // From the setting: id -1 (index -2), 0 and one far beyond the four names.
    juce::XmlElement root ("xy_global");
    auto* element = root.createNewChildElement ("GlobalXY");
    // Less 1, these ids give the indices -2, -1, 98 and 1. Slots 0 and 1 belong to pad 0, slots 2
    // and 3 to pad 1, so only pad 1's Y axis ends up with a parameter.
    element->setAttribute ("id_0", -1);
    element->setAttribute ("id_1", 0);
    element->setAttribute ("id_2", 99);
    element->setAttribute ("id_3", 2);
    panel->read (root);
    // The pads start on the patch set, so the global set must be selected before they can show
    // what was read.
    panel->select_set (XYPanel::global_set, false);

    EXPECT_EQ (pad (0).get_parameter (x_axis), nullptr);
    EXPECT_EQ (pad (0).get_parameter (y_axis), nullptr);
    EXPECT_EQ (pad (1).get_parameter (x_axis), nullptr);
    EXPECT_EQ (pad (1).get_parameter (y_axis), &param ("/amp/range"));
    EXPECT_EQ (panel->get_frame (1).get_x_index(), -1);

    // From a patch: -2 and 77 name nothing.
    qdk_midi::Preset patch (processor.get(), 0, "Patch", "Patch");
    // Ids in a patch are the index itself, without the offset of 1 used in the XML: 3 is the
    // fourth name, "/lfo/rate".
    patch.xy_slots[0].id = -2;
    patch.xy_slots[1].id = 77;
    patch.xy_slots[2].id = 3;
    panel->select_set (XYPanel::patch_set, false);
    panel->load_from_patch (patch);
    EXPECT_EQ (panel->get_set (XYPanel::patch_set).param[0], -1);
    EXPECT_EQ (pad (0).get_parameter (x_axis), nullptr);
    EXPECT_EQ (pad (0).get_parameter (y_axis), nullptr);
    EXPECT_EQ (pad (1).get_parameter (x_axis), &param ("/lfo/rate"));
    // The list keeps an empty entry for a slot that names nothing, so its positions still match
    // the slots.
    EXPECT_EQ (panel->get_assigned_parameters (XYPanel::patch_set)[1], nullptr);
}

TEST_F (XYPanelTest, PatchExchangeCarriesThePatchSetWhicheverSetIsShown)
{
    panel->assign_index (0, x_axis, 2, true);
    panel->set_range (0, x_axis, 5, 95);
    panel->select_set (XYPanel::global_set, false);
    // The same slot gets a different index in the global set, so storing the wrong set would give
    // 3 instead of 2.
    panel->assign_index (0, x_axis, 3, true);

    qdk_midi::Preset patch (processor.get(), 0, "Patch", "Patch");
    panel->store_to_patch (patch);
    EXPECT_EQ (patch.xy_slots[0].id, 2) << "the patch set's index, not the global set's";
    EXPECT_EQ (patch.xy_slots[0].min, 5);
    EXPECT_EQ (patch.xy_slots[0].max, 95);
    EXPECT_EQ (patch.xy_slots[1].id, -1);

    // Loading a patch keeps the global set on the pads.
    patch.xy_slots[0].id = 1;
    panel->load_from_patch (patch);
    EXPECT_EQ (pad (0).get_parameter (x_axis), &param ("/lfo/rate"));
    panel->select_set (XYPanel::patch_set, false);
    EXPECT_EQ (pad (0).get_parameter (x_axis), &param ("/amp/range"));
    // Only the id was changed in the patch, so the range stored from the patch set earlier comes
    // back with the new parameter.
    EXPECT_EQ (pad (0).get_range (x_axis), juce::Range<int> (5, 95));
}

TEST_F (XYPanelTest, SetSwitchReattachesAxesAndRestoresRangesAndInverts)
{
    panel->assign_index (2, y_axis, 0, true);
    panel->set_range (2, y_axis, 20, 60);
    panel->set_invert (2, y_axis, true);

    panel->select_set (XYPanel::global_set, false);
    // The global set has nothing in this slot, so both the parameter and the invert flag must go;
    // a flag left over from the patch set would turn the axis round.
    EXPECT_EQ (pad (2).get_parameter (y_axis), nullptr);
    EXPECT_FALSE (pad (2).get_invert (y_axis));

    panel->select_set (XYPanel::patch_set, false);
    EXPECT_EQ (pad (2).get_parameter (y_axis), &param ("/amp/level"));
    EXPECT_EQ (pad (2).get_range (y_axis), juce::Range<int> (20, 60));
    // The range slider in the frame has to follow the set too, not just the pad.
    EXPECT_EQ (panel->get_frame (2).get_range_slider (y_axis).getMinValue(), 20.0);
    EXPECT_TRUE (pad (2).get_invert (y_axis));
}

TEST_F (XYPanelTest, PasteTakesOnlyTheIndices)
{
    panel->assign_index (0, x_axis, 1, true);
    panel->assign_index (3, y_axis, 2, true);

    // A real click flips the toggle before its handler runs. The test sets the state without a
    // notification and then calls the handler itself.
    panel->get_copy_button().setToggleState (true, juce::dontSendNotification);
    panel->copy_clicked();
    EXPECT_TRUE (panel->get_paste_button().isVisible());

    panel->select_set (XYPanel::global_set, false);
    // The global set gets a range and an invert that differ from the source slot, so a paste that
    // took more than the index would overwrite them.
    panel->set_range (0, x_axis, 30, 40);
    panel->set_invert (0, x_axis, true);
    panel->paste_clicked();

    const auto& global = panel->get_set (XYPanel::global_set);
    EXPECT_EQ (global.param[0], 1);
    EXPECT_EQ (global.param[7], 2);
    EXPECT_EQ (global.min[0], 30);
    EXPECT_EQ (global.max[0], 40);
    EXPECT_TRUE (global.invert[0]);
    EXPECT_EQ (pad (3).get_parameter (y_axis), &param ("/filter/cutoff"));
    // One paste ends the copy: the toggle goes off and Paste hides again.
    EXPECT_FALSE (panel->get_copy_button().getToggleState());
    EXPECT_FALSE (panel->get_paste_button().isVisible());
}

TEST_F (XYPanelTest, RandomAssignmentNeedsTwoNamesAndNeverDrawsTheFirst)
{
    panel->set_names ({"/amp/level"});
    panel->begin_mapping (0, x_axis, true);
    EXPECT_EQ (pad (0).get_parameter (x_axis), nullptr) << "one name: nothing to draw";

    panel->set_names ({});
    panel->begin_mapping (0, x_axis, true);
    EXPECT_EQ (pad (0).get_parameter (x_axis), nullptr);

    panel->set_names ({"/amp/level", "/amp/range", "/filter/cutoff", "/lfo/rate"});
    // The fixed seed makes the draws repeatable. If the first name could be drawn with equal
    // chance, twenty draws would miss it only about 0.3 percent of the time (0.75 to the power of
    // 20).
    panel->random_generator.seed (7);
    for (int i = 0; i < 20; ++i)
    {
        panel->begin_mapping (0, x_axis, true);
        EXPECT_NE (panel->get_set (XYPanel::patch_set).param[0], 0);
        EXPECT_NE (pad (0).get_parameter (x_axis), nullptr);
    }
}

TEST_F (XYPanelTest, MapButtonModifiers)
{
    auto& frame = panel->get_frame (2);
    panel->assign_index (2, x_axis, 0, true);
    panel->assign_index (2, y_axis, 1, true);
    // Fills the same slot of the global set, slot 4, so that the Shift click below can be shown to
    // leave it alone.
    panel->select_set (XYPanel::global_set, false);
    panel->assign_index (2, x_axis, 3, true);
    panel->select_set (XYPanel::patch_set, false);

    // Shift: only pad 2's X axis of the current set goes.
    frame.map_clicked (x_axis, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (pad (2).get_parameter (x_axis), nullptr);
    EXPECT_EQ (pad (2).get_parameter (y_axis), &param ("/amp/range"));
    EXPECT_EQ (frame.get_x_index(), -1);
    EXPECT_EQ (frame.get_label (x_axis).getText(), "[None]");
    EXPECT_EQ (panel->get_set (XYPanel::global_set).param[4], 3) << "the other set is untouched";

    // Ctrl: the invert goes into the current set and survives a set switch.
    frame.map_clicked (y_axis, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (pad (2).get_invert (y_axis));
    EXPECT_TRUE (panel->get_set (XYPanel::patch_set).invert[5]);
    // Going to the other set and back reloads the pad from the set, so an invert kept only in the
    // pad would be lost here.
    panel->select_set (XYPanel::global_set, false);
    panel->select_set (XYPanel::patch_set, false);
    EXPECT_TRUE (pad (2).get_invert (y_axis));
    frame.map_clicked (y_axis, juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (pad (2).get_invert (y_axis));

    // Shift+Ctrl on a button that was on (the click turned it off): still this frame's pad.
    frame.get_map_button (x_axis).setToggleState (false, juce::dontSendNotification);
    // The Shift click above emptied this axis, so a parameter found here now was assigned by this
    // click. The button must also stay off, as nothing is left to wait for.
    frame.map_clicked (x_axis, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_NE (pad (2).get_parameter (x_axis), nullptr);
    EXPECT_FALSE (frame.get_map_button (x_axis).getToggleState());

    // A plain click waits for a control; every other Map button goes off.
    panel->get_frame (0).get_map_button (y_axis).setToggleState (true, juce::dontSendNotification);
    frame.get_map_button (y_axis).setToggleState (true, juce::dontSendNotification);
    // The frame's own button is already on, as after a click that starts the wait. Pad 0's button
    // was switched on as well, to see it go off.
    frame.map_clicked (y_axis, {});
    EXPECT_EQ (panel->get_mapping_pad(), 2);
    EXPECT_EQ (panel->get_mapping_axis(), y_axis);
    EXPECT_FALSE (panel->get_frame (0).get_map_button (y_axis).getToggleState());
    EXPECT_TRUE (frame.get_map_button (y_axis).getToggleState());

    // A click on something with no parameter ends the wait without an assignment.
    juce::Slider stray;
    EXPECT_FALSE (panel->control_selected (&stray, qdk_app::Mapping_Interface::plain_click, 0, 0));
    // A mapping pad of -1 means that no Map button is waiting for a control.
    EXPECT_EQ (panel->get_mapping_pad(), -1);
    EXPECT_FALSE (frame.get_map_button (y_axis).getToggleState());
}

TEST_F (XYPanelTest, LongPressUnmapDetachesThePad)
{
    auto& frame = panel->get_frame (1);
    param ("/amp/level").set_val (0, false);
    panel->assign_index (1, x_axis, 0, true);
    panel->assign_index (1, y_axis, 1, true);
    panel->set_range (1, x_axis, 10, 20);

    // The button passed in tells which axis to unmap; Y keeps its assignment. The slot's range
    // goes back from 10..20 to the full 0..100, so the next parameter does not inherit it.
    frame.long_press_clicked (&frame.get_map_button (x_axis));

    EXPECT_EQ (panel->get_set (XYPanel::patch_set).param[2], -1);
    EXPECT_EQ (panel->get_set (XYPanel::patch_set).min[2], 0);
    EXPECT_EQ (panel->get_set (XYPanel::patch_set).max[2], 100);
    EXPECT_EQ (pad (1).get_parameter (x_axis), nullptr);

    // The pad no longer drives the unmapped parameter.
    pad (1).move (141, 0, {});
    EXPECT_EQ (param ("/amp/level").get_value(), 0);
}

TEST_F (XYPanelTest, PadsLieInOneRowOrTwo)
{
    // Outside the side panel Copy's column (2 + 54 + 2) is at the left and the frames are as high
    // as their squares.
    panel->setBounds (0, 0, 858, 400);
    // The width of 858 is the column of 58 plus four squares of 200, so the fourth frame starts at
    // 58 + 3 * 200 = 658.
    EXPECT_EQ (panel->get_frame (3).getBounds(), juce::Rectangle<int> (658, 0, 200, 200));

    // Two rows of two stand together as one block in the middle of the width.
    panel->set_columns (2);
    // Two rows in a height of 400 allow squares of 200. Two of them take 400 of the 800 pixels
    // right of the column, and half of the remaining 400 goes on each side: 58 + 200 = 258, then
    // 458.
    EXPECT_EQ (panel->get_frame (1).getBounds(), juce::Rectangle<int> (458, 0, 200, 200));
    EXPECT_EQ (panel->get_frame (2).getBounds(), juce::Rectangle<int> (258, 200, 200, 200));

    // In the side panel the frames fill it.
    panel->set_compact (true);
    // With Copy hidden its column is given up, so the first frame starts at x 0.
    EXPECT_FALSE (panel->get_copy_button().isVisible());
    EXPECT_TRUE (panel->get_frame (0).get_map_button (x_axis).isVisible());
    EXPECT_EQ (panel->get_frame (0).getX(), 0);
    EXPECT_EQ (panel->get_frame (3).getBottom(), 400);
}

// Copy and Paste have a column of their own, clear of every pad and its captions, Copy level with
// the top of the pads and Paste under it. The pads start at the panel's top whatever its shape: a
// tall panel leaves its spare height below them, never above.
TEST_F (XYPanelTest, PadsStartAtTheTopWithCopyAndPasteBesideThem)
{
    panel->get_paste_button().setVisible (true);

    for (const bool tablet : {false, true})
    {
        qdk_app::layout_tablet = tablet;
        const auto copy = tablet ? juce::Rectangle<int> (2, 0, 70, 21) : juce::Rectangle<int> (2, 0, 54, 16);
        const auto paste = tablet ? juce::Rectangle<int> (2, 22, 70, 21) : juce::Rectangle<int> (2, 21, 54, 16);

        for (const int columns : {4, 2})
            for (const auto size : {juce::Point<int> (1000, 300), juce::Point<int> (1000, 700),
                                    juce::Point<int> (500, 500), juce::Point<int> (300, 600)})
            {
                SCOPED_TRACE (juce::String (tablet ? "tablet, " : "desktop, ") + juce::String (columns) + " columns, " +
                              size.toString());
                panel->setBounds (0, 0, size.x, size.y);
                panel->set_columns (columns);
                // Starts at the panel's height, so the smallest y found among the squares replaces
                // it.
                int top = size.y;
                for (int p = 0; p < XYPanel::pad_count; ++p)
                {
                    const auto& frame = panel->get_frame (p);
                    // The square is given in the pad's own coordinates, shifted by square_offset,
                    // and has to be converted to the panel's before it can be compared with the
                    // buttons.
                    const auto square = panel->getLocalArea (
                        &pad (p), juce::Rectangle<int> (pad (p).get_size(), pad (p).get_size())
                                      .translated (pad (p).square_offset.x, pad (p).square_offset.y));
                    top = juce::jmin (top, square.getY());
                    for (auto* button : {&panel->get_copy_button(), &panel->get_paste_button()})
                    {
                        EXPECT_FALSE (button->getBounds().intersects (frame.getBounds())) << "pad " << p;
                        EXPECT_FALSE (button->getBounds().intersects (square)) << "pad " << p;
                    }
                }
                EXPECT_EQ (top, 0) << "no empty space above the pads";
                EXPECT_EQ (panel->get_copy_button().getBounds(), copy);
                EXPECT_EQ (panel->get_paste_button().getBounds(), paste);
            }
    }

    panel->set_compact (true);
    EXPECT_EQ (panel->get_frame (0).getX(), 0);
    // The flag is global and would change the layout in later tests. The checks above are EXPECT,
    // which carry on after a failure, so this line is still reached.
    qdk_app::layout_tablet = false;
}

// Compact on a touch layout a frame shows names instead of a pad. The tablet's side strip leaves the
// pads about 21 pixels: both axes then share one row, each at the full height, never overlapping;
// a taller panel keeps one row per axis.
TEST_F (XYPanelTest, CompactTouchRowsKeepAReadableHeight)
{
    qdk_app::layout_tablet = true;
    panel->set_compact (true);

    struct Case
    {
        int height;
        bool one_row;
    };
    // Two rows of at least 18 pixels need 36, so heights of 21 and 30 allow only one row, while 80
    // has room for one per axis.
    for (const auto& c : {Case{21, true}, Case{30, true}, Case{80, false}})
    {
        SCOPED_TRACE ("height " + juce::String (c.height));
        panel->setBounds (0, 0, 760, c.height);
        for (int p = 0; p < XYPanel::pad_count; ++p)
        {
            auto& frame = panel->get_frame (p);
            // The order matters below: entries 0 and 2 are the two Map buttons, and they share a y
            // only when both axes are in one row.
            std::vector<juce::Component*> parts{&frame.get_map_button (x_axis), &frame.get_label (x_axis),
                                                &frame.get_map_button (y_axis), &frame.get_label (y_axis)};
            for (size_t i = 0; i < parts.size(); ++i)
            {
                const auto b = parts[i]->getBounds();
                EXPECT_TRUE (parts[i]->isVisible()) << p << " " << parts[i]->getName();
                EXPECT_GE (b.getHeight(), 18) << p << " " << parts[i]->getName();
                // Containment and the pairwise overlap check belong together: parts could reach
                // the minimum height by spilling out of the frame or over each other.
                EXPECT_TRUE (frame.getLocalBounds().contains (b)) << p << " " << parts[i]->getName();
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE (b.intersects (parts[j]->getBounds())) << p << " " << parts[i]->getName();
            }
            EXPECT_EQ (parts[0]->getY() == parts[2]->getY(), c.one_row) << p;
            EXPECT_GE (parts[0]->getWidth(), 40) << "\"Map X\" fits its button";
        }
    }
    qdk_app::layout_tablet = false;
}
