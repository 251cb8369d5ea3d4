// The keyboard's layout: which controls show in each view, and the nested flex boxes of the
// controls column, the chord column and the play area.

#include "gui/perform/Keyboard.h"

#include "app/ProcessFlags.h"

#include <deque>

namespace qdk_gui
{
namespace
{
/** Every size and share of the keyboard's layout. Margins read left, right, top, bottom. */
struct Keyboard_Layout_Table
{
    // A grow value is a share of the space left among the items of one box, not a size; the
    // widths, heights, gaps and margins are in pixels.
    static constexpr float pad_view_grow = 2.0f, pad_view_grow_tablet = 4.0f, piano_view_grow = 1.0f;
    static constexpr float pad_view_right_margin = 25.0f;

    static constexpr float controls_width = 180.0f;
    static constexpr float column_gap = 5.0f;
    static constexpr float chord_column_max_width = 70.0f;
    static constexpr float play_area_grow = 4.0f, piano_grow_tablet = 2.0f;
    static constexpr float piano_left_hand_margin = 10.0f;

    static constexpr float top_box_max_height = 100.0f, top_box_max_height_tablet = 30.0f;
    static constexpr float control_row_height = 30.0f;
    static constexpr float view_mode_gap = 2.0f, view_mode_gap_below = 10.0f;
    static constexpr float key_width_grow = 2.0f;
    static constexpr float slider_row_grow = 4.0f;
    static constexpr float lower_box_grow = 4.0f, lower_box_top = 5.0f;
    static constexpr float hold_grow = 1.5f, send_off_gap = 3.0f, octave_grow = 3.0f, octave_gap = 3.0f;
    static constexpr float root_grow = 1.5f, root_gap = 5.0f, root_row_gap = 5.0f, editor_top = 5.0f;
    static constexpr float piano_hold_grow = 0.5f;

    /** A fader over a button ("F", "A") ends this far above it, so that its cap at rest stays clear. */
    static constexpr float slider_grow = 10.0f, button_gap = 5.0f;
    static constexpr float latch_gap = 5.0f;
    static constexpr float channels_height = 30.0f, channels_gap = 5.0f;

    /** Pad rows that "Vel Sens" leaves out, at the top: the press height then sets the velocity
        and the pads need the room.
    */
    static constexpr int vel_sens_rows_iso = 3, vel_sens_rows_other = 4;
};

using L = Keyboard_Layout_Table;

// Takes the sides in the table's order and hands them to JUCE in its own order of top, right,
// bottom, left: margin (0, 5, 0, 0) is 5 pixels on the right.
juce::FlexItem::Margin margin (float left, float right, float top, float bottom)
{
    return juce::FlexItem::Margin (top, right, bottom, left);
}

// The item starts from a basis of 0, so siblings split the space that remains after margins
// strictly by their grow values, unless a minimum or maximum size stops one of them.
juce::FlexItem item (juce::Component& c, float grow)
{
    return juce::FlexItem (c).withFlex (grow);
}

// The item keeps a pointer to the box, not a copy, so the box must live until the layout has run;
// it may still be filled after the item is made.
juce::FlexItem item (juce::FlexBox& box, float grow)
{
    return juce::FlexItem (box).withFlex (grow);
}

/** The boxes of one layout pass; a deque keeps each box where the items that point at it expect. */
struct Boxes
{
    // Growing a deque at its end leaves references to its elements valid. In a vector a later make
    // could move the boxes and leave earlier items pointing at freed memory.
    juce::FlexBox& make (juce::FlexBox::Direction direction)
    {
        auto& box = store.emplace_back();
        box.flexDirection = direction;
        return box;
    }

    std::deque<juce::FlexBox> store;
};
} // namespace

// Sets what is visible first, then builds a tree of flex boxes from the inside out and applies it
// with a single performLayout at the end. The custom scale editor and all 64 pads must exist by
// then, since both are dereferenced without a check.
void Keyboard::resized()
{
    if (is_drum_pad())
        return layout_drum_pads();

    refresh_pads (false);

    const bool piano = keyboard_type == 0;
    // Read once, so that one pass cannot mix tablet and desktop sizes.
    const bool tablet = qdk_app::layout_tablet.load();
    const bool left_hand = setting_left_hand();
    const bool vel_sens = vel_sens_button.getToggleState();
    const bool fixed_shown = piano || vel_sens;
    const bool several_parts = channels.size() > 1;

    //============================================================================== visibility
    keyboard_component.setVisible (piano);
    key_width_slider.setVisible (piano);
    for (auto* c : std::initializer_list<juce::Component*>{&octave_grid, &root_combo, &scale_combo, custom_scale.get(),
                                                           &vel_sens_button, &chords_toggle, &pad_latch_button})
        c->setVisible (!piano);
    // All pads are switched on here and the grid loop below hides those without a cell, so this
    // has to come first.
    for (auto& pad : pads)
        pad->setVisible (!piano);
    hold_button.setVisible (true);
    send_off_button.setVisible (true);
    // The same flag decides below whether the chord column joins the main row, in the piano view
    // too. The two must agree, or visible controls would keep stale bounds.
    for (auto* c : std::initializer_list<juce::Component*>{&latch_button, &chord_grid, &conf_button})
        c->setVisible (chords_on);
    // These options also decide which items the slider row gets; a slider left out of the row has
    // to be hidden here.
    mod_slider.setVisible (part_options.show_mod_slider);
    bend_slider.setVisible (part_options.show_bend_slider);
    auto_button.setVisible (part_options.show_bend_slider);
    at_slider.setVisible (part_options.show_aftertouch_slider);
    fixed_button.setVisible (fixed_shown);
    for (auto* slider : {&vel_slider, &bend_slider, &at_slider, &mod_slider})
        slider->setSliderStyle (juce::Slider::LinearVertical);

    // Declared at method level because the items only point at their boxes, which must outlive
    // performLayout.
    Boxes boxes;
    using Dir = juce::FlexBox::Direction;

    //============================================================================== slider row
    auto& slider_row = boxes.make (Dir::row);
    // With "Fixed" shown, slider and button share the height 10 to 1 after the gap: 225 pixels
    // less 5 gives 200 and 20. Without it the slider fills the box.
    auto& velocity_box = boxes.make (fixed_shown ? Dir::column : Dir::row);
    velocity_box.items.add (
        item (vel_slider, L::slider_grow).withMargin (margin (0, 0, 0, fixed_shown ? L::button_gap : 0.0f)));
    if (fixed_shown)
        velocity_box.items.add (item (fixed_button, 1.0f));
    // Every entry of this row has grow 1, so the shown sliders are equally wide: all four in the
    // 180 pixel column get 45 each.
    slider_row.items.add (item (velocity_box, 1.0f));
    if (part_options.show_mod_slider)
        slider_row.items.add (item (mod_slider, 1.0f));
    if (part_options.show_bend_slider)
    {
        // Same shares and gap as the velocity box, which puts "Auto" level with "Fixed".
        auto& bend_box = boxes.make (Dir::column);
        bend_box.items.add (item (bend_slider, L::slider_grow).withMargin (margin (0, 0, 0, L::button_gap)));
        bend_box.items.add (item (auto_button, 1.0f));
        slider_row.items.add (item (bend_box, 1.0f));
    }
    if (part_options.show_aftertouch_slider)
        slider_row.items.add (item (at_slider, 1.0f));

    //============================================================================== controls column
    auto& controls = boxes.make (Dir::column);
    if (piano)
    {
        // At its full 100 pixels, less the 10 pixel gap, the combo box takes its maximum of 30 and
        // the key width slider 60.
        auto& top = boxes.make (Dir::column);
        top.items.add (item (view_mode_combo, 1.0f)
                           .withMaxHeight (L::control_row_height)
                           .withMargin (margin (0, 0, 0, L::view_mode_gap_below)));
        top.items.add (item (key_width_slider, L::key_width_grow));
        // The shares are 1, 4, 0.5 and 0.5: a column of 600 pixels gives 100, 400, 50 and 50. In a
        // taller one the top box stays at 100 and the others split the excess.
        controls.items.add (item (top, 1.0f).withMaxHeight (L::top_box_max_height));
        controls.items.add (item (slider_row, L::slider_row_grow));
        controls.items.add (item (hold_button, L::piano_hold_grow));
        controls.items.add (item (send_off_button, L::piano_hold_grow));
    }
    else
    {
        auto& top = boxes.make (Dir::row);
        top.items.add (item (view_mode_combo, 1.0f)
                           .withMaxHeight (L::control_row_height)
                           .withMargin (margin (0, L::view_mode_gap, 0, 0)));
        top.items.add (item (vel_sens_button, 1.0f).withMaxHeight (L::control_row_height));
        // The smaller tablet maximum passes height on to the boxes below. Of 905 pixels, 5 are
        // margin; the rest splits into 100, 400 and 400, or on a tablet into 30, 435 and 435.
        controls.items.add (
            item (top, 1.0f).withMaxHeight (tablet ? L::top_box_max_height_tablet : L::top_box_max_height));
        controls.items.add (item (slider_row, L::slider_row_grow));

        // The shares add up to 9 and the margins to 19 pixels. A box 379 high therefore gives 60
        // each to the hold row and "Send Off", 120 to the octave grid and 40 to each of the last
        // three rows.
        auto& lower = boxes.make (Dir::column);
        // The pads' latch mode sits beside "Hold", the other way of keeping pads down.
        auto& hold_row = boxes.make (Dir::row);
        hold_row.items.add (item (hold_button, 1.0f).withMargin (margin (0, L::root_gap, 0, 0)));
        hold_row.items.add (item (pad_latch_button, 1.0f));
        lower.items.add (item (hold_row, L::hold_grow));
        lower.items.add (item (send_off_button, L::hold_grow).withMargin (margin (0, 0, 0, L::send_off_gap)));
        lower.items.add (item (octave_grid, L::octave_grow).withMargin (margin (0, 0, L::octave_gap, L::octave_gap)));
        auto& root_row = boxes.make (Dir::row);
        root_row.items.add (item (root_combo, L::root_grow).withMargin (margin (0, L::root_gap, 0, 0)));
        root_row.items.add (item (chords_toggle, 1.0f));
        lower.items.add (item (root_row, 1.0f).withMargin (margin (0, 0, 0, L::root_row_gap)));
        lower.items.add (item (scale_combo, 1.0f));
        lower.items.add (item (*custom_scale, 1.0f).withMargin (margin (0, 0, L::editor_top, 0)));
        controls.items.add (item (lower, L::lower_box_grow).withMargin (margin (0, 0, L::lower_box_top, 0)));
    }

    //============================================================================== chord column
    auto& chord_column = boxes.make (Dir::column);
    // Both buttons stop at 30 pixels and the chord grid takes what they leave: 230 of 300, after
    // two gaps of 5.
    chord_column.items.add (
        item (latch_button, 1.0f).withMaxHeight (L::control_row_height).withMargin (margin (0, 0, 0, L::latch_gap)));
    chord_column.items.add (item (chord_grid, 1.0f));
    chord_column.items.add (
        item (conf_button, 1.0f).withMaxHeight (L::control_row_height).withMargin (margin (0, 0, L::latch_gap, 0)));

    //============================================================================== play area
    auto channels_item = [&]
    {
        // Equal minimum and maximum pin the height, so the grow value has no effect on it.
        return item (channels_grid, 1.0f)
            .withMinHeight (L::channels_height)
            .withMaxHeight (L::channels_height)
            .withMargin (margin (0, 0, 0, L::channels_gap));
    };

    juce::FlexItem play_item;
    if (piano)
    {
        // This weight counts only while the chord column is squeezed below its maximum width;
        // beyond that the play area takes all the remaining width whatever its share.
        const float grow = tablet ? L::piano_grow_tablet : L::play_area_grow;
        const auto play_margin =
            several_parts || !left_hand ? margin (0, L::column_gap, 0, 0) : margin (0, L::piano_left_hand_margin, 0, 0);
        if (several_parts)
        {
            auto& area = boxes.make (Dir::column);
            area.items.add (channels_item());
            area.items.add (item (keyboard_component, 1.0f));
            play_item = item (area, grow).withMargin (play_margin);
        }
        else
        {
            play_item = item (keyboard_component, grow).withMargin (play_margin);
        }
    }
    else
    {
        auto& area = boxes.make (Dir::column);
        // The box that receives the pad rows: the area itself, or a box of its own below the
        // channels grid when there are several parts.
        auto* rows_box = &area;
        if (several_parts)
        {
            area.items.add (channels_item());
            rows_box = &boxes.make (Dir::column);
            area.items.add (item (*rows_box, 1.0f));
        }

        // With fewer than 8 columns the pads at the end of each row are hidden and the others
        // widen. A pad's index stays row x 8 + column, so 7 columns hide pads 7, 15, 23 and so on.
        const int columns = juce::jlimit (0, pads_per_grid_row, pads_per_row);
        // With "Vel Sens" on, Iso keeps rows 3 to 7 (pads 24 to 63) and the other layouts rows 4
        // to 7 (pads 32 to 63). The skipped rows get no box, so the rest grow taller.
        const int first_row = vel_sens ? (grid_layout == grid_iso ? L::vel_sens_rows_iso : L::vel_sens_rows_other) : 0;
        for (int r = 0; r < grid_rows; ++r)
        {
            auto* row = r >= first_row ? &boxes.make (Dir::row) : nullptr;
            for (int c = 0; c < pads_per_grid_row; ++c)
            {
                auto& pad = *pads[(size_t) (r * pads_per_grid_row + c)];
                if (row != nullptr && c < columns)
                    row->items.add (item (pad, 1.0f));
                else
                    pad.setVisible (false);
            }
            if (row != nullptr)
                rows_box->items.add (item (*row, 1.0f));
        }
        play_item = item (area, L::play_area_grow);
        if (left_hand)
            play_item = play_item.withMargin (margin (0, L::column_gap, 0, 0));
    }

    //============================================================================== main row
    auto controls_item = item (controls, 1.0f).withMinWidth (L::controls_width).withMaxWidth (L::controls_width);
    // The margin has to be set before the item is added, because the row stores a copy. It
    // separates the controls from their right-hand neighbour, which they lack in the mirrored
    // layout.
    if (!left_hand)
        controls_item = controls_item.withMargin (margin (0, L::column_gap, 0, 0));
    const auto chord_item =
        item (chord_column, 1.0f).withMaxWidth (L::chord_column_max_width).withMargin (margin (0, L::column_gap, 0, 0));

    auto& main_row = boxes.make (Dir::row);
    if (!left_hand)
    {
        main_row.items.add (controls_item);
        if (chords_on)
            main_row.items.add (chord_item);
        main_row.items.add (play_item);
    }
    else
    {
        main_row.items.add (play_item);
        if (chords_on)
            main_row.items.add (chord_item);
        main_row.items.add (controls_item);
    }

    // As the only item of the outer box it fills the whole width less its margin, whichever of
    // these grow values applies.
    auto main_item =
        item (main_row, piano ? L::piano_view_grow : (tablet ? L::pad_view_grow_tablet : L::pad_view_grow));
    if (!piano && !tablet)
        main_item = main_item.withMargin (margin (0, L::pad_view_right_margin, 0, 0));

    juce::FlexBox outer;
    outer.flexDirection = Dir::row;
    outer.items.add (main_item);
    // Resolves the nested boxes recursively and sets the bounds of every component in the tree, so
    // nothing added to a box after this call would be placed.
    outer.performLayout (getLocalBounds().toFloat());

    // The grids have their new bounds only now, so their cells cannot be arranged any earlier.
    chord_grid.layout_cells (true);
    octave_grid.layout_cells (true);
    channels_grid.layout_cells (true);
}
} // namespace qdk_gui
