#include "editions/zorva/panels/Filter.h"

#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "params/Parameter.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr int filter_count = 2;
constexpr int filter_section_id = 3;
constexpr int controls_filter_1 = 12, controls_filter_2 = 8;

// Filter 1: the drive knob and the right-hand block take 2.25 shares against one of their
// neighbours.
constexpr float wide_grow = 2.25f;
/** The type column's share on a touch layout, where the type names need the larger font's width. */
constexpr float touch_type_grow = 1.6f;
/** Filter 2's type column on a touch layout: wide enough for "LP-BP-HP" at the larger font. */
constexpr float touch_type_grow_filter_2 = 1.5f;

/** A touch layout's low cell (the second row of a tablet's page): under captions of the usual
    20 px, two rows of knobs in less height than this would be smaller than a finger's 30 px.
*/
constexpr int usual_caption_band = 20, finger_knob = 30;
constexpr int low_cell_height = 2 * (usual_caption_band + finger_knob);
/** In a low cell: the caption band over the type selector (the one the page's grids give a
    selector), and a lower band over the knobs that stand two in a column.
*/
constexpr int low_selector_caption = 19, low_stacked_caption = 15;

/** The knobs that stand two in a column: filter 1's drive and right-hand block, filter 2's second
    and last two columns.
*/
const char* const stacked_knobs[] = {"/drive",   "/keytrack", "/velenv", "/env1amt",
                                     "/lfo1amt", "/control",  "/vowels", "/morph"};

} // namespace

Filter::Filter (qdk_gui::SynthMain_Interface& owner, int instance_index)
    : UIComponent_AutoSection (owner, "/filter", instance_index, filter_count, "Filter", filter_section_id,
                               qdk_gui::auto_section_options_init())
{
    const bool first = instance_index == 0;
    add_controls_here (first ? controls_filter_1 : controls_filter_2);

    if (first)
    {
        type_parameter = get_parameter ("/type");
        if (type_parameter != nullptr)
            bindings.add (*type_parameter, *this, [this] (int v) { type_changed (v); });
    }
}

Filter::~Filter() = default;

bool Filter::vowel_selected() const
{
    return type_parameter != nullptr && type_parameter->get_value() == vowel_type();
}

bool Filter::type_changed (int v)
{
    const bool vowel = v == vowel_type();

    for (auto* suffix : {"/control", "/vowels"})
        if (auto* c = control_of (*this, suffix))
            c->setVisible (vowel);

    resized();
    return true;
}

void Filter::resized()
{
    if (type_parameter == nullptr)
    {
        // Filter 2: columns of (type, morph), (cutoff), (res), (keytrack, env1amt), (velenv, lfo1amt).
        if (qdk_app::is_phone_or_tablet())
        {
            const bool low = layout_header().getHeight() < low_cell_height;
            for (auto* suffix : stacked_knobs)
                Edition_Header::set_caption_band (control_of (*this, suffix), low ? low_stacked_caption : -1);
            layout_grid (2, {{1, 1}, {1}, {1}, {1, 1}, {1, 1}}, {touch_type_grow_filter_2, 1, 1, 1, 1});
        }
        else
            layout_grid (2, {{1, 1}, {1}, {1}, {1, 1}, {1, 1}});
        return;
    }

    const auto area = layout_header();
    if (!area.isEmpty())
        layout_filter_1 (area);
}

void Filter::layout_filter_1 (juce::Rectangle<int> area)
{
    using juce::FlexBox;
    using juce::FlexItem;

    auto add = [this] (FlexBox& b, const juce::String& suffix, float grow)
    {
        if (auto* c = control_of (*this, suffix))
            b.items.add (FlexItem (*c).withFlex (grow));
    };

    const bool touch = qdk_app::is_phone_or_tablet();
    // A low touch cell has no room for the drive knob under the type and the routing buttons.
    const bool low = touch && area.getHeight() < low_cell_height;
    auto routing = flex_box (low ? FlexBox::Direction::column : FlexBox::Direction::row);
    add (routing, "/routing", 1.0f);
    add (routing, "/driveroute", 1.0f);

    auto left = flex_box (FlexBox::Direction::column);
    auto drive = flex_box (FlexBox::Direction::row);
    auto* type = control_of (*this, "/type");
    if (touch)
    {
        Edition_Header::set_caption_band (type, low ? low_selector_caption : -1);
        for (auto* suffix : stacked_knobs)
            Edition_Header::set_caption_band (control_of (*this, suffix), low ? low_stacked_caption : -1);
    }
    if (low)
    {
        // The type selector at its full height, with the page's selector caption; under it the
        // two routing buttons stand one over the other beside the drive knob.
        if (type != nullptr)
            left.items.add (FlexItem (*type).withFlex (0.0f).withHeight ((float) selector_height (*type)));
        drive.items.add (FlexItem (routing).withFlex (1.0f));
        add (drive, "/drive", 1.0f);
        left.items.add (FlexItem (drive).withFlex (1.0f));
    }
    else
    {
        // On a touch layout the type selector is as high as every other selector, also in the
        // tall cells of the tablet's three-row pages.
        if (type != nullptr)
        {
            const int h = touch ? selector_height (*type) : -1;
            left.items.add (FlexItem (*type).withFlex (1.0f).withMaxHeight (h > 0 ? (float) h : FlexItem::notAssigned));
        }
        left.items.add (FlexItem (routing).withFlex (1.0f));
        add (left, "/drive", wide_grow);
    }

    // The vowel controls join the upper row, and the velocity amount moves to the end of the lower.
    const bool vowel = vowel_selected();
    auto upper = flex_box (FlexBox::Direction::row);
    auto lower = flex_box (FlexBox::Direction::row);
    add (upper, "/keytrack", 1.0f);

    if (vowel)
    {
        add (upper, "/control", 1.0f);
        add (upper, "/vowels", 1.0f);
        add (lower, "/env1amt", 1.0f);
        add (lower, "/lfo1amt", 1.0f);
        add (lower, "/velenv", 1.0f);
    }
    else
    {
        add (upper, "/velenv", 1.0f);
        add (lower, "/env1amt", 1.0f);
        add (lower, "/lfo1amt", 1.0f);
    }

    auto right = flex_box (FlexBox::Direction::column);
    right.items.add (FlexItem (upper).withFlex (1.0f));
    right.items.add (FlexItem (lower).withFlex (1.0f));

    auto outer = flex_box (FlexBox::Direction::row);
    outer.items.add (FlexItem (left).withFlex (touch ? touch_type_grow : 1.0f));
    add (outer, "/cutoff", 1.0f);
    add (outer, "/res", 1.0f);
    outer.items.add (FlexItem (right).withFlex (wide_grow));
    outer.performLayout (area);
}
} // namespace qdk_vx::Zorva
