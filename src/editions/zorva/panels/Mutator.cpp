#include "editions/zorva/panels/Mutator.h"

#include "app/ProcessFlags.h"

namespace qdk_vx::Zorva
{
namespace
{
// The mode column is never wider than this share of the panel.
constexpr int mode_column_divisor = 5;
/** On a touch layout the mode names ("Harmonic") need a wider column: a larger share of the row,
    and a larger limit.
*/
constexpr int touch_mode_column_divisor = 4;
constexpr float touch_mode_column_grow = 1.5f;

juce::FlexItem grown (juce::Component* c)
{
    return c != nullptr ? juce::FlexItem (*c).withFlex (1.0f) : juce::FlexItem().withFlex (1.0f);
}

/** A selector keeps the height selectors have everywhere on the page instead of filling its cell. */
juce::FlexItem selector (juce::Component* c)
{
    const int h = c != nullptr ? qdk_gui::UIComponent_Section::selector_height (*c) : -1;
    if (h <= 0)
        return grown (c);
    return juce::FlexItem (*c).withFlex (0.0f).withHeight ((float) h);
}
} // namespace

Mutator::Mutator (qdk_gui::SynthMain_Interface& owner_in, int instance_index)
    : UIComponent_AutoSection (owner_in, "/mutant", instance_index, instance_total, "Mutant", first_section_id,
                               qdk_gui::auto_section_options_init())
{
    add_controls_here (expected_controls);

    // The four mutators share one list of section presets.
    preset_section_id = preset_group;
    // Beside the instance buttons of a tablet's cell the title reads without its number, which the
    // lit instance button shows.
    Edition_Header::set_short_title (*this, "Mutant");

    mode = get_parameter ("/mode");
    source1 = get_parameter ("/source1");
    source2 = get_parameter ("/source2");
    feedback = get_parameter ("/feedback");
    ratio = get_parameter ("/ratio");
    window = get_parameter ("/window");

    if (mode != nullptr)
        callbacks.add (
            *mode, [this] (int m) { return mode_changed (m); }, true);
}

Mutator::~Mutator() = default;

juce::Component* Mutator::control_of (qdk_midi::Parameter* p)
{
    const int index = p != nullptr ? parameters.indexOf (p) : -1;
    return index >= 0 && index < controls.size() ? controls[index] : nullptr;
}

juce::Component* Mutator::control_of (const juce::String& suffix)
{
    return control_of (get_parameter (suffix));
}

bool Mutator::mode_changed (int m)
{
    const auto show = [] (juce::Component* c, bool visible)
    {
        if (c != nullptr)
            c->setVisible (visible);
    };

    show (control_of (source1), m == fm_lin);
    show (control_of (source2), m == osc_sync);
    show (control_of (ratio), shows_ratio (m));
    show (control_of (feedback), m != wav_stack);
    show (control_of (window), m == osc_sync);

    // A warp without a parameter or a control is skipped.
    for (int w = 1; w <= warp_count; ++w)
        show (control_of ("/warp" + juce::String (w)), m == pw_kld);

    resized();
    return true;
}

void Mutator::resized()
{
    const int m = mode != nullptr ? mode->get_value() : fm_lin;
    const bool touch = qdk_app::is_phone_or_tablet();

    juce::FlexBox mode_column;
    mode_column.flexDirection = juce::FlexBox::Direction::column;
    mode_column.items.add (selector (control_of (mode)));

    if (m == fm_lin || m == osc_sync)
        mode_column.items.add (selector (control_of (source1)));

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.items.add (
        juce::FlexItem (mode_column)
            .withFlex (touch ? touch_mode_column_grow : 1.0f)
            .withMaxWidth ((float) (getWidth() / (touch ? touch_mode_column_divisor : mode_column_divisor))));

    if (shows_ratio (m))
        row.items.add (grown (control_of (ratio)));

    row.items.add (grown (control_of ("/depth")));

    if (m != wav_stack)
        row.items.add (grown (control_of (feedback)));

    if (m == osc_sync)
        row.items.add (grown (control_of (window)));

    row.items.add (grown (control_of ("/drywet")));

    juce::FlexBox warps;
    warps.flexDirection = juce::FlexBox::Direction::row;

    for (int w = 1; w <= warp_count; ++w)
        warps.items.add (grown (control_of ("/warp" + juce::String (w))));

    juce::FlexBox outer;
    outer.flexDirection = juce::FlexBox::Direction::column;
    outer.items.add (juce::FlexItem (row).withFlex (1.0f));

    if (m == pw_kld)
        outer.items.add (juce::FlexItem (warps).withFlex (1.0f));

    const auto content = layout_header();
    outer.performLayout (content);

    // Mode 2's source takes the cell of mode 0's.
    if (auto* first = control_of (source1))
        if (auto* second = control_of (source2))
            second->setBounds (first->getBounds());
}
} // namespace qdk_vx::Zorva
