#include "editions/zorva/panels/Osc.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "params/Parameter.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr int osc_count = 3;
constexpr int osc_section_id = 0;
constexpr int controls_full = 22, controls_small = 4; // one more each with OS 2.0

// Bits of resolution of the "/bitredux" values, "Off" first.
constexpr int bit_depths[] = {-1, 16, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2};

// Layout of the panel: the main picture's margins in its column, the slot band's share and floor.
constexpr float picture_side_margin = 75.0f, picture_top_margin = 5.0f;
constexpr float slot_picture_max_height = 20.0f, slot_picture_side_margin = 5.0f;
constexpr float slot_solo_max_height = 20.0f;
constexpr float slot_band_grow = 0.5f, slot_band_min_height = 40.0f, slot_band_top_margin = 5.0f;
constexpr float type_column_grow = 1.0f, knob_column_grow = 3.0f;
// The wave picker's natural height: its caption, its value box and a fader a hand can hold.
constexpr float picker_height = 64.0f;

/** Adds a selector or the wave picker at its natural height. Stretched, a selector turns into a
    tall box and the picker's fader into a thin strip in an empty band; in a short panel they give
    up height alike.
*/
void add_natural (juce::Component* c, juce::FlexBox& box)
{
    if (c == nullptr)
        return;
    const int h = qdk_gui::UIComponent_Section::selector_height (*c);
    box.items.add (juce::FlexItem (*c).withFlex (0.0f, 1.0f).withHeight (h > 0 ? (float) h : picker_height));
}

juce::String wave_suffix (int k)
{
    return "/wave" + juce::String (k);
}

} // namespace

Osc::Osc (qdk_gui::SynthMain_Interface& owner, int instance_index)
    : UIComponent_AutoSection (owner, "/osc", instance_index, osc_count, "Osc", osc_section_id,
                               qdk_gui::auto_section_options_init())
{
    for (auto& d : slot_displays)
        d = std::make_unique<WaveDisplay>();

    const bool has_slots = instance_index < osc_count - 1;
    add_controls_here ((has_slots ? controls_full : controls_small) + (os2 ? 1 : 0));

    // The three oscillators share one list of section presets.
    preset_section_id = osc_section_id;

    // The pictures are children before the callbacks run, so that the mode decides what shows.
    // Oscillator 3's slots are never placed and stay hidden.
    for (auto& d : slot_displays)
        addChildComponent (*d);
    addAndMakeVisible (main_display);

    if (has_slots)
    {
        mode_parameter = get_parameter ("/mode");
        if (mode_parameter != nullptr)
            bind ("/mode", [this] (int v) { mode_changed (v); });
    }

    bind ("/type", [this] (int v) { type_changed (v); });
    if (has_parameter ("/bitredux"))
        bind ("/bitredux", [this] (int v) { bit_redux_changed (v); });

    if (has_slots)
        for (int k = 1; k <= slot_count; ++k)
            bind (wave_suffix (k), [this, k] (int v) { wave_changed (k, v); });
}

Osc::~Osc() = default;

void Osc::bind (const juce::String& suffix, std::function<void (int)> apply)
{
    if (auto* p = get_parameter (suffix))
        bindings.add (*p, *this, std::move (apply));
}

void Osc::show (const juce::String& suffix, bool visible)
{
    if (auto* c = control_of (*this, suffix))
        c->setVisible (visible);
}

int Osc::bit_depth_of (int bit_redux)
{
    constexpr int entries = (int) std::size (bit_depths);
    return bit_redux >= 0 && bit_redux < entries ? bit_depths[bit_redux] : -1;
}

bool Osc::mode_changed (int v)
{
    const bool scan = v == wavescan_mode;
    show ("/type", !scan);
    show ("/wavescan", scan);

    for (int k = 1; k <= slot_count; ++k)
    {
        show (wave_suffix (k) + "solo", scan);
        show (wave_suffix (k), scan);
        slot_displays[(size_t) k - 1]->setVisible (scan);
    }

    resized();
    return true;
}

bool Osc::type_changed (int v)
{
    main_display.load_wave (v);
    // Whether the picture takes its place depends on the wave.
    resized();
    return true;
}

bool Osc::wave_changed (int k, int v)
{
    if (k < 1 || k > slot_count)
        return true;

    auto& display = *slot_displays[(size_t) k - 1];

    // Slot 1 lists the waves as "/type" does. The other slots list "Off" and "Silence" first, so
    // their value names the wave two below it: they show that wave's file, a level line for
    // silence and nothing while off.
    if (k == 1)
        display.load_wave (v);
    else if (v == slot_off)
        display.set_samples ({});
    else if (v == slot_silence)
        display.set_samples ({0.0f, 0.0f});
    else
        display.load_wave (v - slot_first_wave);

    return true;
}

bool Osc::bit_redux_changed (int v)
{
    const int depth = bit_depth_of (v);

    main_display.bit_depth = depth;
    main_display.repaint();

    for (auto& d : slot_displays)
    {
        d->bit_depth = depth;
        d->repaint();
    }

    return true;
}

void Osc::lookAndFeelChanged()
{
    UIComponent_AutoSection::lookAndFeelChanged();

    auto colour = juce::Colour (0xffffffff);
    if (auto* settings = get_settings(); settings != nullptr && !settings->colours.isEmpty())
        colour = juce::Colour ((juce::uint32) settings->colours[0]);

    main_display.colour = colour;
    main_display.repaint();

    for (auto& d : slot_displays)
    {
        d->colour = colour;
        d->repaint();
    }
}

void Osc::resized()
{
    const auto area = layout_header();
    if (area.isEmpty())
        return;

    const bool scan = full() && mode_parameter->get_value() == wavescan_mode;
    main_display.setVisible (!scan);

    if (scan)
        layout_wavescan (area);
    else
        layout_single (area);
}

void Osc::layout_single (juce::Rectangle<int> area)
{
    using juce::FlexBox;
    using juce::FlexItem;

    auto item = [this] (const juce::String& suffix, juce::FlexBox& b)
    {
        if (auto* c = control_of (*this, suffix))
            b.items.add (FlexItem (*c).withFlex (1.0f));
    };

    auto natural = [this] (const juce::String& suffix, juce::FlexBox& b)
    { add_natural (control_of (*this, suffix), b); };

    // Oscillators 1 and 2 put the mode first and the wave type last; oscillator 3 has no mode. The
    // column's controls keep their natural heights, spread evenly down the column.
    auto type_column = flex_box (FlexBox::Direction::column);
    type_column.justifyContent = FlexBox::JustifyContent::spaceAround;
    if (full())
        natural ("/mode", type_column);
    else
        natural ("/type", type_column);
    if (os2)
        natural ("/bitredux", type_column);
    if (full())
        natural ("/type", type_column);

    auto knobs = flex_box (FlexBox::Direction::row);
    for (auto* suffix : {"/semi", "/cent", "/keytrack"})
        item (suffix, knobs);

    auto right = flex_box (FlexBox::Direction::column);
    right.items.add (FlexItem (knobs).withFlex (1.0f));
    right.items.add (FlexItem (main_display)
                         .withFlex (1.0f)
                         .withMargin ({picture_top_margin, picture_side_margin, 0.0f, picture_side_margin}));

    auto outer = flex_box (FlexBox::Direction::row);
    outer.items.add (FlexItem (type_column).withFlex (type_column_grow));
    outer.items.add (FlexItem (right).withFlex (knob_column_grow));
    outer.performLayout (area);

    // A wave without a picture (no wave file) leaves no empty band: the knobs take the whole
    // column, and the picture's place comes back with the next wave that has one.
    if (main_display.build_path().isEmpty())
    {
        const auto picture = main_display.getBounds();
        right.items.removeLast();
        outer.performLayout (area);
        // Kept in its place, out of sight, so that the next wave can tell whether it has a picture.
        main_display.setBounds (picture);
        main_display.setVisible (false);
    }

    // On a touch layout the wave picker's value box takes its column's width, as the selectors
    // above it do: the desktop's fixed width cut the wave names to "Interv...".
    if (qdk_app::is_phone_or_tablet())
        if (auto* picker = dynamic_cast<qdk_gui::LabelSlider*> (control_of (*this, "/type")))
            if (auto& slider = picker->get_slider_ref(); slider.choice_width != -1)
            {
                slider.choice_width = -1;
                slider.resized();
            }
}

void Osc::layout_wavescan (juce::Rectangle<int> area)
{
    using juce::FlexBox;
    using juce::FlexItem;

    auto item = [this] (const juce::String& suffix, juce::FlexBox& b, float max_height = FlexItem::notAssigned)
    {
        if (auto* c = control_of (*this, suffix))
            b.items.add (FlexItem (*c).withFlex (1.0f).withMaxHeight (max_height));
    };

    auto type_column = flex_box (FlexBox::Direction::column);
    type_column.justifyContent = FlexBox::JustifyContent::spaceAround;
    add_natural (control_of (*this, "/mode"), type_column);
    if (os2)
        add_natural (control_of (*this, "/bitredux"), type_column);

    auto knobs = flex_box (FlexBox::Direction::row);
    knobs.items.add (FlexItem (type_column).withFlex (1.0f));
    for (auto* suffix : {"/semi", "/cent", "/keytrack", "/wavescan"})
        item (suffix, knobs);

    std::array<FlexBox, slot_count> slots;
    auto band = flex_box (FlexBox::Direction::row);

    for (int k = 1; k <= slot_count; ++k)
    {
        auto& s = slots[(size_t) k - 1];
        s = flex_box (FlexBox::Direction::column);
        s.items.add (FlexItem (*slot_displays[(size_t) k - 1])
                         .withFlex (1.0f)
                         .withMaxHeight (slot_picture_max_height)
                         .withMargin ({0.0f, slot_picture_side_margin, 0.0f, slot_picture_side_margin}));
        item (wave_suffix (k) + "solo", s, slot_solo_max_height);
        item (wave_suffix (k), s);
        band.items.add (FlexItem (s).withFlex (1.0f));
    }

    // The band is half as tall as the knob row, but never below its floor. The framework's box
    // starts an item with a minimum at that minimum and shares out only the rest, which would make
    // the band taller than half: where the half share falls below the floor, the band is the floor.
    const float share = ((float) area.getHeight() - slot_band_top_margin) * slot_band_grow / (1.0f + slot_band_grow);
    auto band_item = FlexItem (band).withFlex (slot_band_grow).withMargin ({slot_band_top_margin, 0.0f, 0.0f, 0.0f});
    if (share < slot_band_min_height)
        band_item = band_item.withFlex (0.0f).withHeight (slot_band_min_height);

    auto outer = flex_box (FlexBox::Direction::column);
    outer.items.add (FlexItem (knobs).withFlex (1.0f));
    outer.items.add (band_item);
    outer.performLayout (area);
}
} // namespace qdk_vx::Zorva
