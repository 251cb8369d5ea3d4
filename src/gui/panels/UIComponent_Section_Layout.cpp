/*
 * Works out and draws the geometry of a section panel: the header band with its title, buttons and
 * combo, the content rectangle beside or below it, and the grid of controls inside that. Every
 * grid layout starts with layout_header, which places the header and answers the room that is
 * left; the controls then flow through nested flex boxes, either in list order or through a cell
 * map built from parameter names. Layout and paint both take the band's size from header_band. The
 * methods that change the header buttons or combo can skip the relayout, and the new items then
 * have no bounds until the next header layout.
 */
#include "gui/panels/UIComponent_Section.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/LegibleText.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/Radio.h"
#include "midi/MIDIProcessor.h"
#include "params/ParameterRecords.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
/** The numbers of the header and grid, in pixels unless said otherwise. */
struct Header_Metrics
{
    static constexpr int title_gap = 10; // between the last left custom button and the title
    static constexpr int row_inset = 4;  // L and R boxes start this far in
    static constexpr int second_line_offset = 25;
    static constexpr int vertical_opt_height = 18;
    // This and the next three are factors, not pixels: ab_width and combo_width multiply the
    // header button width, and the two opt factors scale the "Opt" button on compact headers and
    // on non-touch layouts.
    static constexpr float ab_width = 0.85f;
    static constexpr float combo_width = 1.5f;
    static constexpr float compact_opt = 0.7f;
    static constexpr float desktop_opt = 1.2f;
    static constexpr int content_inset = 3;
    static constexpr int row_gap = 2;
    static constexpr int combo_margin = 3;
    static constexpr int combo_label_extra = 25;
    static constexpr int font_size_extra = 4;
    static constexpr int caption_height = 19;
    static constexpr int button_text_extra = 5;
};

constexpr juce::uint32 black = 0xff000000;
constexpr juce::uint32 skin_gradient_top = 0xff202020, gradient_dark = 0xff101010, gradient_right = 0xff181818;
constexpr juce::uint32 touch_outline = 0xff404040;
constexpr int flat_skin = 3;

// Takes left, right, top, bottom, while juce::FlexItem::Margin is built as top, right, bottom,
// left; the reordering here lets the callers keep one order.
juce::FlexItem::Margin margin (int l, int r, int t, int b)
{
    return {(float) t, (float) r, (float) b, (float) l};
}

/** Whether a control's parameter takes no place in a grid (its control keeps its bounds). */
bool has_no_place (const UIControl* control)
{
    // A control without a parameter does have a place; just the plain_slider kind is left out.
    const auto* p = control != nullptr ? control->parameter : nullptr;
    return p != nullptr && p->kind == qdk_midi::Control_Kind::plain_slider;
}

/** The width a header button needs for its text at the legible floor, with the narrow margins the
    look-and-feel gives a text that fills its button.
*/
float legible_width (const MyTextButton& b)
{
    // Two pixels and one more on each side, 6 in all, added to the text width measured at the
    // raised font height.
    constexpr int narrow_margins = 2 * 2 + 2;
    const float height = legible_text::raised ((float) b.own_font_height);
    return (float) (legible_text::text_width (b.getButtonText(), height) + narrow_margins);
}

// The "font_size" property set on the component, or -1 when there is none; callers treat -1 as
// "use the default heights".
int font_size_property (const juce::Component& c)
{
    return (int) c.getProperties().getWithDefault ("font_size", -1);
}
} // namespace

int UIComponent_Section::header_band (bool painted)
{
    // header_band_extra replaces the virtual get_header_extra() unless it is -1, so 0 is a valid
    // override that means no extra height.
    const int band = get_header_height() + (header_band_extra != -1 ? header_band_extra : get_header_extra());
    const bool touch = touch_layout() && !header_buttons_in_header;

    // The painted band doubles when there is a second line or when custom buttons exist on a touch
    // layout. With a header height of 20 and an extra of 1, the band is 21 and the painted one 42.
    // Setting header_buttons_in_header switches off the touch case.
    if (painted && (two_line_header || (!custom_buttons.isEmpty() && touch)))
        return 2 * band;
    return band;
}

// Places the header parts in dependency order: the buttons first, then the title, whose bounds are
// derived from where the buttons ended up. Without a header the content is the whole panel less
// the inset.
juce::Rectangle<int> UIComponent_Section::layout_header()
{
    using M = Header_Metrics;
    auto r = getLocalBounds();

    // An empty panel has no room to share out, so the children keep their earlier bounds.
    if (r.getWidth() == 0 || r.getHeight() == 0)
        return r;

    if (has_header)
    {
        const bool touch = touch_layout() && !header_buttons_in_header;
        const int band = header_band (false);
        // The base width that the button, combo, "A/B" and "Opt" sizes are multiples of.
        const int C = header_button_width != -1 ? header_button_width : get_header_button_width();
        const bool opt_shown = opt_allowed && section_menu.getNumItems() > 0;

        // Weights are matched to buttons by index; a button past the end of the list counts as 1,
        // so the list may be short or empty.
        auto weight = [this] (int i)
        { return (size_t) i < custom_button_weights.size() ? custom_button_weights[(size_t) i] : 1.0f; };

        if (vertical_header)
        {
            // setX moves the rectangle without changing its width, so the width has to be reduced
            // separately. Taking at most the panel's own width keeps the remainder from going
            // negative.
            const int taken = juce::jmin (r.getWidth(), band);
            r.setX (r.getX() + taken);
            r.setWidth (r.getWidth() - taken);

            title_label.orientation = 1;
            title_label.setBounds (margin_h, margin_v, band - 2 * margin_h, r.getHeight() - 2 * margin_v);

            if (opt_shown)
            {
                // The strip has no room for "Opt", so the caption becomes ">"; the horizontal
                // branch sets it back, which lets a panel change orientation.
                if (opt_button.getButtonText() != ">")
                {
                    opt_button.setButtonText (">");
                    opt_button.repaint();
                }
                const int h = juce::jmin (band, M::vertical_opt_height);
                opt_button.setBounds (margin_h + 1, r.getHeight() - 2 * margin_v - h, band - 2 * margin_h - 2, h);
            }

            if (!touch)
            {
                juce::FlexBox column;
                column.flexDirection = juce::FlexBox::Direction::column;
                // The title is in the column as the stretching item that pushes the buttons to the
                // bottom end.
                column.items.add (juce::FlexItem (title_label).withFlex (1.0f));

                for (int i = 0; i < custom_buttons.size(); ++i)
                {
                    const float h = (float) C * weight (i);
                    column.items.add (
                        juce::FlexItem (*custom_buttons[i]).withFlex (1.0f).withMinHeight (h).withMaxHeight (h));
                }

                const juce::Rectangle<int> area (inset_h, inset_v, band, r.getHeight() - 2 * inset_v);
                column.performLayout (area);
                // The flex pass has shortened the title to the space above the buttons. It gets
                // the whole strip back here, so its text is aligned against the full height.
                title_label.setBounds (area);
            }
        }
        else
        {
            title_label.orientation = 0;
            // The full painted height is taken from the content, while the title and first row of
            // buttons use the single band. On a doubled header the second half stays free for the
            // second line.
            const int painted = header_band (true);
            const int taken = juce::jmin (r.getHeight(), painted);
            r.setY (r.getY() + taken);
            r.setHeight (r.getHeight() - taken);

            title_label.setBounds (margin_h, margin_v, getWidth() - 2 * margin_h, band);

            juce::FlexBox left, right, second;
            left.justifyContent = juce::FlexBox::JustifyContent::flexStart;
            right.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
            second.justifyContent = juce::FlexBox::JustifyContent::flexStart;

            // The custom buttons and the combo share one destination: the second line if there is
            // one, otherwise the side chosen by buttons_left. "A/B" and "Opt" go to the right-hand
            // box in either case.
            auto& target = two_line_header ? second : buttons_left ? left : right;

            for (int i = 0; i < custom_buttons.size(); ++i)
            {
                // Skips the placeholders made for empty names, which were never added to the
                // panel. A button that is hidden but still a child keeps its room in the row.
                if (!custom_buttons[i]->isVisible() && custom_buttons[i]->getParentComponent() == nullptr)
                    continue;
                // The weight sets the width unless the caption needs more. Equal minimum and
                // maximum widths then fix it, whatever the flex value.
                const float w = juce::jmax ((float) C * weight (i), legible_width (*custom_buttons[i]));
                target.items.add (juce::FlexItem (*custom_buttons[i])
                                      .withFlex (1.0f)
                                      .withMinWidth (w)
                                      .withMaxWidth (w)
                                      .withMargin (margin (0, 2, 1, 1)));
            }

            if (header_combo.isVisible())
            {
                const float w = (float) (int) (combo_width != -1 ? (float) combo_width : (float) C * M::combo_width);
                target.items.add (juce::FlexItem (header_combo)
                                      .withFlex (1.0f)
                                      .withMinWidth (w)
                                      .withMaxWidth (w)
                                      .withMargin (margin (2, 2, 1, 1)));
            }

            if (desktop_colours)
            {
                if (options.ab_button)
                {
                    const float w = (float) C * M::ab_width;
                    right.items.add (juce::FlexItem (ab_compare_button)
                                         .withFlex (1.0f)
                                         .withMinWidth (w)
                                         .withMaxWidth (w)
                                         .withMargin (margin (0, 2, 1, 1)));
                }

                if (opt_shown)
                {
                    if (opt_button.getButtonText() != "Opt")
                        opt_button.setButtonText ("Opt");
                    const float k = compact_header ? M::compact_opt : 1.0f;
                    const float j = touch_layout() ? 1.0f : M::desktop_opt;
                    // The width is truncated after each factor, and the order shows in the result:
                    // with C = 41 on a compact non-touch header, 28.7 becomes 28 and 33.6 becomes
                    // 33, where a single truncation would give 34.
                    const float w = (float) (int) ((float) (int) ((float) C * k) * j);
                    right.items.add (juce::FlexItem (opt_button)
                                         .withFlex (2.0f)
                                         .withMinWidth (w)
                                         .withMaxWidth (w)
                                         .withMargin (margin (0, 2, 1, 1)));
                }
            }

            const juce::Rectangle<int> row (margin_h + M::row_inset, margin_v,
                                            getWidth() - 2 * margin_h - 2 * M::row_inset, band - 2 * margin_v);
            // Both boxes are laid over the same row, one packed to the left and one to the right.
            // Neither knows of the other, so they can overlap in a narrow panel.
            left.performLayout (row);
            right.performLayout (row);

            if (two_line_header && !second.items.isEmpty())
                second.performLayout (row.translated (0, M::second_line_offset));

            // A left-aligned title starts after the buttons only when they stand on its left.
            int t = 0;
            // Reads the last button's right edge, which is current only because the left box has
            // just been laid out.
            if (title_left && buttons_left && !two_line_header && !custom_buttons.isEmpty())
                t = custom_buttons.getLast()->getRight() + M::title_gap;

            // The title starts at margin_h + 2 + t and ends at getWidth() - margin_h - 2, so
            // moving the start by t has to shorten the width by the same amount.
            int title_width = getWidth() - 2 * margin_h - 4 - t;

            // A left-aligned title stops short of the buttons on the right (A/B, Opt), so that a
            // narrow section's buttons never cover it.
            if (title_left && !two_line_header)
                for (auto& item : right.items)
                    if (item.associatedComponent != nullptr && item.associatedComponent->isVisible())
                        title_width = juce::jmin (title_width,
                                                  item.associatedComponent->getX() - (margin_h + 2 + t) - M::title_gap);

            // The limit can be negative when the right-hand buttons begin before the title would;
            // it then ends as width 0.
            title_label.setBounds (margin_h + 2 + t, margin_v, juce::jmax (0, title_width), band - 2 * margin_v);

            // A centred title that would run under the buttons on its left or right (the larger
            // buttons of the touch layouts) is centred in the room between them instead.
            if (!title_left && !title_right && !two_line_header)
                centre_title_between_buttons (right);
        }

        title_label.setJustificationType (two_line_header ? juce::Justification::topLeft
                                          : title_left    ? juce::Justification::centredLeft
                                          : title_right   ? juce::Justification::centredRight
                                                          : juce::Justification::centred);
    }

    // The inset applies to all four sides: a 200 x 100 panel with a painted band of 20 on top
    // leaves (0, 20, 200, 80) and answers (3, 23, 194, 74).
    const int i = Header_Metrics::content_inset;
    return {r.getX() + i, r.getY() + i, juce::jmax (0, r.getWidth() - 2 * i), juce::jmax (0, r.getHeight() - 2 * i)};
}

// Mode 0 stacks the rows from top to bottom with their cells running across; any other mode sets
// them side by side as columns with their cells running down. A cell's value is its flex weight: 0
// is a gap that uses up no control, and a negative weight counts by its size but frees combos and
// buttons from their fixed height. With rows {{1, 0, -2}} and no map, the first control gets
// weight 1 and the second weight 2, stretched to the full height.
juce::Rectangle<int> UIComponent_Section::layout_grid (int mode, std::vector<std::vector<float>> rows,
                                                       std::vector<float> row_weights, Cell_Map cell_map,
                                                       std::vector<int> bottom_margins,
                                                       juce::Rectangle<int> override_area)
{
    using M = Header_Metrics;
    // The header is always arranged, even when override_area replaces the content rectangle
    // afterwards. An empty content rectangle ends the layout before the override is looked at.
    auto r = layout_header();

    if (r.getWidth() == 0 || r.getHeight() == 0)
        return r;

    if (override_area.getWidth() != 0)
        r = override_area;

    const auto row_direction = mode == 0 ? juce::FlexBox::Direction::row : juce::FlexBox::Direction::column;
    const int row_count = juce::jmin ((int) rows.size(), max_grid_rows);

    // Items keep references to their boxes: all rows are made before any is filled.
    std::vector<juce::FlexBox> boxes ((size_t) row_count);
    juce::FlexBox outer;
    outer.flexDirection = mode == 0 ? juce::FlexBox::Direction::column : juce::FlexBox::Direction::row;

    const int side = grid_side_margin;
    int count = 0;

    // The count of used cells is compared with the number of controls at the start of each row.
    // Rows left over after that are not added to the outer box and take no space.
    for (int i = 0; i < row_count && count < controls.size(); ++i)
    {
        auto& box = boxes[(size_t) i];
        box.flexDirection = row_direction;

        for (size_t e = 0; e < rows[(size_t) i].size(); ++e)
        {
            const float w = rows[(size_t) i][e];
            const float g = std::abs (w);
            // Indexed by the position within the row, so the same margins repeat in every row.
            const int m = e < bottom_margins.size() ? bottom_margins[e] : 0;

            // A map shorter than the cells, or an entry outside the controls, leaves the cell empty.
            int idx = count;
            if (!cell_map.empty())
                idx = (size_t) count < cell_map.size() ? cell_map[(size_t) count] : -1;

            juce::Component* c = juce::isPositiveAndBelow (idx, controls.size()) ? controls[idx] : nullptr;

            if (g == 0.0f || c == nullptr)
            {
                // An empty cell still gets a flex item, so its neighbours keep their proportions.
                // A cell with a weight also uses up its place in the map or control list; a zero
                // one does not.
                box.items.add (juce::FlexItem().withFlex (g).withMargin (margin (side, side, 0, m)));
                if (g != 0.0f)
                    ++count;
                continue;
            }

            // Counted before the type is examined, so a control that has no place, or is of a type
            // not handled below, uses up its cell without adding an item and its neighbours share
            // the width.
            ++count;

            if (auto* slider = dynamic_cast<MySlider*> (c))
            {
                // A slider without a parameter fills its cell with no margins.
                if (slider->parameter == nullptr)
                    box.items.add (juce::FlexItem (*slider).withFlex (g));
                else if (!has_no_place (slider))
                    box.items.add (juce::FlexItem (*slider).withFlex (g).withMargin (margin (side, side, 0, m)));
            }
            else if (auto* radio = dynamic_cast<Radio*> (c))
            {
                box.items.add (juce::FlexItem (*radio).withFlex (g).withMargin (margin (side, side, 0, m)));
            }
            else if (auto* combo = dynamic_cast<MyCombo*> (c))
            {
                if (has_no_place (combo))
                    continue;

                auto item =
                    juce::FlexItem (*combo).withFlex (g).withMargin (margin (M::combo_margin, M::combo_margin, 0, 0));
                // A non-negative weight fixes the height through equal minimum and maximum. A
                // negative one leaves both unset, so the combo stretches with its cell.
                if (w >= 0.0f)
                {
                    const auto h = (float) selector_height (*combo);
                    item = item.withMinHeight (h).withMaxHeight (h);
                }
                box.items.add (item);
            }
            else if (auto* button = dynamic_cast<MyTextButton*> (c))
            {
                int f = button->own_font_height;
                // A button without a text height of its own is as high as the section's control
                // text in a weighted cell: built from a parameter whose button text height is left
                // at its default, it would otherwise be 1 px high and never seen.
                if (f == -1 && w >= 0.0f && control_font_height > 0)
                    f = control_font_height;
                // Adds room around the text, so a font height of 12 gives a button 17 px high. The
                // value -1 is a marker, not a height, and must not be added to.
                if (f != -1)
                    f += M::button_text_extra;
                if (w >= 0.0f)
                    f = std::abs (f);

                auto item = juce::FlexItem (*button).withFlex (g).withMinHeight ((float) f).withMargin (
                    margin (3, 3, grid_button_margin, grid_button_margin + m));
                // The minimum height applies for either sign of the weight, the maximum just for
                // non-negative ones; a button with a negative weight can therefore grow with its
                // cell.
                if (w >= 0.0f)
                    item = item.withMaxHeight ((float) f);
                box.items.add (item);
            }
            else if (auto* labelled_slider = dynamic_cast<Labelled_Slider_Base*> (c))
            {
                if (!has_no_place (labelled_slider))
                    box.items.add (juce::FlexItem (*c).withFlex (g).withMargin (margin (side, side, 0, m)));
            }
            else if (auto* labelled_combo = dynamic_cast<LabelMultiCombo*> (c))
            {
                if (has_no_place (labelled_combo))
                    continue;

                const int fs = font_size_property (*labelled_combo);
                // Sets the caption's height from the control's own font size when it has one: a
                // size of 14 gives 18, no size gives 19.
                labelled_combo->label_size = fs == -1 ? M::caption_height : fs + M::font_size_extra;

                auto item =
                    juce::FlexItem (*c).withFlex (g).withMargin (margin (M::combo_margin, M::combo_margin, 0, 0));
                if (w >= 0.0f)
                {
                    const auto h = (float) selector_height (*labelled_combo);
                    item = item.withMinHeight (h).withMaxHeight (h);
                }
                box.items.add (item);
            }
        }

        // Rows without a weight count as 1, so an empty list gives rows of equal size.
        const float row_weight = (size_t) i < row_weights.size() ? row_weights[(size_t) i] : 1.0f;
        const bool gap = mode == 0 && i != row_count - 1;
        outer.items.add (
            juce::FlexItem (box).withFlex (row_weight).withMargin (margin (0, 0, 0, gap ? M::row_gap : 0)));
    }

    // The boxes are local and the outer items refer to them, so the whole nested layout has to be
    // carried out before this method returns.
    outer.performLayout (r);
    return r;
}

// Needs the title's full-width bounds and the buttons' final positions, so it runs as the last
// placing step of layout_header.
void UIComponent_Section::centre_title_between_buttons (const juce::FlexBox& right)
{
    auto bounds = title_label.getBounds();
    int free_left = bounds.getX(), free_right = bounds.getRight();

    // The custom buttons and the header combo stand on the left when the buttons are on the left;
    // otherwise they are among the right-hand items.
    if (buttons_left)
    {
        for (auto* b : custom_buttons)
            if (b->isVisible() && b->getParentComponent() == this)
                free_left = juce::jmax (free_left, b->getRight() + Header_Metrics::title_gap);
        if (header_combo.isVisible())
            free_left = juce::jmax (free_left, header_combo.getRight() + Header_Metrics::title_gap);
    }

    // When the buttons are not on the left, these items include the custom buttons and the combo
    // as well, so every visible one pushes the limit leftwards.
    for (auto& item : right.items)
        if (auto* c = item.associatedComponent; c != nullptr && c->isVisible())
            free_right = juce::jmin (free_right, c->getX() - Header_Metrics::title_gap);

    const int text = (int) std::ceil (title_label.getFont().getStringWidthFloat (title_label.getText()));
    const int start = bounds.getCentreX() - text / 2;

    // A title that fits stays centred on the whole header. For example, a 60 px text centred at
    // 100 starts at 70; with a button ending at 75 the free room starts at 85, so the title has to
    // move.
    if (start >= free_left && start + text <= free_right)
        return;

    // Keeps the right edge from passing the left one; with no room between the buttons the title
    // gets width 0.
    title_label.setBounds (bounds.withLeft (free_left).withRight (juce::jmax (free_left, free_right)));
}

// The result is the inner label size plus 25, or plus the font size and 4 when the control has a
// "font_size" property. A label size of 19 gives 44 without the property and 37 with a font size
// of 14.
int UIComponent_Section::selector_height (juce::Component& control)
{
    using M = Header_Metrics;
    int label = -1;

    if (auto* combo = dynamic_cast<MyCombo*> (&control))
        label = combo->get_label_size();
    else if (auto* labelled = dynamic_cast<LabelMultiCombo*> (&control))
        label = labelled->get_combo().get_label_size();
    else
        return -1;

    const int fs = font_size_property (control);
    return fs == -1 ? label + M::combo_label_extra : fs + M::font_size_extra + label;
}

// The map is compact: for names a, x, b where x has no control, it holds two entries, so b moves
// up into the second cell instead of leaving a gap.
Cell_Map UIComponent_Section::cell_map_for_paths (const juce::StringArray& names)
{
    Cell_Map map;
    auto* set = get_parameters();

    for (const auto& n : names)
    {
        const auto path = prefix + "/" + n;
        // The set also finds a parameter by its section prefix and key ("/env1" + "/bpmsync" for
        // "/envs-env1/bpm_sync"), as the edition's sections name them.
        const auto* named = set != nullptr ? set->find_param (path) : nullptr;
        int place = 0;

        for (auto* c : controls)
        {
            auto* control = dynamic_cast<UIControl*> (c);
            auto* p = control != nullptr ? control->parameter : nullptr;

            // Controls without a parameter do not advance the place. layout_grid uses the place as
            // an index into controls, so the two agree as long as such controls come after those
            // with a parameter.
            if (p == nullptr)
                continue;

            if (p->path == path || (named != nullptr && p == named))
            {
                map.push_back (place);
                // Stops at the first match, so each name adds at most one entry; a name given
                // twice puts the same control in two cells.
                break;
            }
            ++place;
        }
    }

    return map;
}

juce::Rectangle<int> UIComponent_Section::layout_grid_by_paths (std::vector<std::vector<float>> rows,
                                                                juce::StringArray names, std::vector<float> row_weights,
                                                                std::vector<int> bottom_margins,
                                                                juce::Rectangle<int> override_area)
{
    // Mode 2 lays the rows out as columns. If none of the names is found the map is empty, and
    // layout_grid then falls back to the controls' list order.
    return layout_grid (2, std::move (rows), std::move (row_weights), cell_map_for_paths (names),
                        std::move (bottom_margins), override_area);
}

//============================================================================== header buttons
MyTextButton& UIComponent_Section::add_header_button (const juce::String& name, bool shown)
{
    // custom_buttons owns the button and deletes it when the list is cleared, so a returned
    // reference must not be kept past the next set_header_buttons.
    auto* b = custom_buttons.add (new MyTextButton (name));
    b->setButtonText (name);
    b->setColour (juce::TextButton::buttonColourId, juce::Colour (header_button_colour));
    b->own_font_height = get_header_font_height();
    legible_text::mark (*b);
    b->addListener (this);
    b->setWantsKeyboardFocus (false);
    if (touch_layout())
        b->own_h_indent = b->own_v_indent = 1;

    if (shown)
        addAndMakeVisible (b);
    else
        b->setVisible (false);
    // A button that is not shown has no parent component, which is how layout_header tells it from
    // one that was merely hidden later.
    return *b;
}

void UIComponent_Section::set_header_buttons (const juce::StringArray& names, bool relayout, std::vector<float> weights,
                                              bool keep_in_header, bool radio, int selected)
{
    // Replaces the whole set, including any buttons added by set_header_buttons_right, so that
    // method has to be called after this one.
    custom_buttons.clear();
    custom_button_weights = std::move (weights);
    // Has to be set before the relayout below, because header_band and layout_header read it to
    // decide on the doubled band.
    header_buttons_in_header = keep_in_header;

    // A vertical header creates no buttons; the names become entries of the section menu, and the
    // relayout, radio and selected arguments have no effect.
    if (vertical_header)
    {
        menu_button_names = names;
        build_section_menu();
        return;
    }

    for (const auto& n : names)
        add_header_button (n, true);

    if (relayout)
        layout_header();

    if (radio)
    {
        for (auto* b : custom_buttons)
        {
            b->setClickingTogglesState (true);
            b->setRadioGroupId (1);
        }

        // The synchronous notification reaches this panel's buttonClicked before the method
        // returns, so the starting choice is handled like a click. With -1 no button starts out
        // selected.
        if (juce::isPositiveAndBelow (selected, custom_buttons.size()))
            custom_buttons[selected]->setToggleState (true, juce::sendNotificationSync);
    }
}

void UIComponent_Section::set_header_buttons_right (const juce::StringArray& names, bool relayout,
                                                    std::vector<float> weights)
{
    // Weights are matched by index over the joined list. If the first call made three buttons with
    // one weight, the weights added here start at the second button, not the fourth, so the
    // earlier list should be complete.
    custom_button_weights.insert (custom_button_weights.end(), weights.begin(), weights.end());

    if (vertical_header)
    {
        menu_button_names.addArray (names);
        build_section_menu();
    }
    else
    {
        // An empty name keeps a place in the list without a button on show.
        for (const auto& n : names)
            add_header_button (n, n.isNotEmpty());
    }

    if (relayout)
        layout_header();
}

void UIComponent_Section::set_combo_items (const juce::StringArray& items, int columns, int rows, bool relayout,
                                           int width)
{
    // Stored even when there are no items; -1 makes layout_header derive the width from the header
    // button width.
    combo_width = width;

    if (!items.isEmpty())
    {
        header_combo.set_owner (this, nullptr);
        SelectionComponent::Options o;
        o.auto_width = false;  // flag 3
        o.spare_flag_b = true; // flag 10
        header_combo.set_items (columns, rows, items, o);
    }

    // Done before the relayout, which gives a hidden combo no room. An empty list hides the combo
    // but leaves its former items in place.
    header_combo.setVisible (!items.isEmpty());

    if (relayout)
        layout_header();
}

//============================================================================== paint
void UIComponent_Section::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (black));

    // Uses the painted height, so on a doubled header the title colour also lies behind the second
    // line.
    const int band = header_band (true);
    int left = 0, top = 0;

    if (has_header)
    {
        if (!vertical_header)
        {
            g.setColour (title_label.findColour (juce::Label::backgroundColourId));
            g.fillRect (margin_h + 2, margin_v, getWidth() - 2 * margin_h - 4, band - 2 * margin_v);
        }

        if (vertical_header)
            left = band;
        else
            top = band;
    }

    auto* processor = get_midi_processor();
    const bool flat = processor != nullptr && processor->skin == flat_skin;
    // The flat skin runs from top to bottom, the others from the right edge to the left; both span
    // the whole panel, not just the content.
    const auto gradient =
        flat
            ? juce::ColourGradient (juce::Colour (skin_gradient_top), (float) getWidth() / 2.0f, 0.0f,
                                    juce::Colour (gradient_dark), (float) getWidth() / 2.0f, (float) getHeight(), false)
            : juce::ColourGradient (juce::Colour (gradient_right), (float) getWidth(), (float) getHeight() / 2.0f,
                                    juce::Colour (gradient_dark), 0.0f, (float) getHeight() / 2.0f, false);

    if (top < getHeight())
    {
        g.setGradientFill (gradient);
        g.fillRect (left + inset_h, top + inset_v, getWidth() - 2 * inset_h - left, getHeight() - 2 * inset_v - top);
    }

    // The colour comes from the settings' table, so there is no outline without settings or before
    // a header colour index is set.
    if (part_outline && header_colour_index != -1 && get_settings() != nullptr)
    {
        auto outline = touch_layout() ? juce::Colour (touch_outline) : colour_table_entry (header_colour_index);
        if (!touch_layout())
        {
            // Dividing by 1 + outline_dim darkens each channel and leaves alpha alone: a dim of
            // 0.5 turns 180 into 120, and 0 changes nothing. The dim must not be negative, or a
            // channel could exceed 255.
            const float d = 1.0f + outline_dim;
            outline = juce::Colour ((juce::uint8) (int) ((float) outline.getRed() / d),
                                    (juce::uint8) (int) ((float) outline.getGreen() / d),
                                    (juce::uint8) (int) ((float) outline.getBlue() / d), outline.getAlpha());
        }

        g.setColour (outline);
        if (vertical_header)
            g.drawRect (left + 2, 0, getWidth() - left - 2, getHeight(), 1);
        else
            g.drawRect (0, top, getWidth(), getHeight() - top, 1);
    }
}
} // namespace qdk_gui
