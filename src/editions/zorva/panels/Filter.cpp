#include "editions/zorva/panels/Filter.h"

#include "app/ProcessFlags.h"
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

    auto routing = flex_box (FlexBox::Direction::row);
    add (routing, "/routing", 1.0f);
    add (routing, "/driveroute", 1.0f);

    auto left = flex_box (FlexBox::Direction::column);
    // On a touch layout the type selector is as high as every other selector, also in the tall
    // cells of the tablet's three-row pages.
    if (auto* type = control_of (*this, "/type"))
    {
        const int h = qdk_app::is_phone_or_tablet() ? selector_height (*type) : -1;
        left.items.add (FlexItem (*type).withFlex (1.0f).withMaxHeight (h > 0 ? (float) h : FlexItem::notAssigned));
    }
    left.items.add (FlexItem (routing).withFlex (1.0f));
    add (left, "/drive", wide_grow);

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
    outer.items.add (FlexItem (left).withFlex (qdk_app::is_phone_or_tablet() ? touch_type_grow : 1.0f));
    add (outer, "/cutoff", 1.0f);
    add (outer, "/res", 1.0f);
    outer.items.add (FlexItem (right).withFlex (wide_grow));
    outer.performLayout (area);
}
} // namespace qdk_vx::Zorva
