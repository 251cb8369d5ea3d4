#include "editions/zorva/panels/Mixer.h"

#include "editions/zorva/panels/KeyedControl.h"
#include "app/ProcessFlags.h"

namespace qdk_vx::Zorva
{
namespace
{
/** The numbers of the mixer's layout. */
struct Mixer_Layout
{
    static constexpr float level_grow = 1.0f;
    static constexpr float pan_grow = 1.5f;
    static constexpr float route_grow = 0.75f;
    static constexpr float pan_bottom_margin = 20.0f;
    /** A touch layout's shorter mixer row gives the pan knob the room between it and its routing. */
    static constexpr float pan_bottom_margin_touch = 4.0f;
    /** Column shares of a source: a fader needs little width, the pan and routing captions
        ("Osc 1 Flt Rt") more. On a touch layout the captions would otherwise shrink to a size
        nobody reads at arm's length.
    */
    static constexpr float level_share = 1.0f, pan_share = 1.0f;
    static constexpr float level_share_touch = 0.7f, pan_share_touch = 1.3f;
};

const juce::StringArray& header_names()
{
    static const juce::StringArray names{"Arp", "Voice", "Ribbon/System", "Macro/Mod"};
    return names;
}

qdk_gui::SectionOptions mixer_options()
{
    return qdk_gui::auto_section_options_init();
}
} // namespace

const juce::StringArray& Mixer::source_keys()
{
    static const juce::StringArray keys{"osc1", "osc2", "osc3", "ring", "noise"};
    return keys;
}

Mixer::Mixer (qdk_gui::SynthMain_Interface& owner)
    : UIComponent_Section (owner, "/mixer", "Mixer", section, mixer_options())
{
    add_controls_here (expected_controls);
    set_header_buttons (header_names(), false, {1.0f, 1.5f, 3.0f, 2.5f}, Edition_Header::buttons_stay_in_header(), false, -1);

    // On the phone the edition's sections take a vertical header; the mixer keeps its band at the
    // top, where its four buttons have room.
    if (qdk_app::layout_phone.load())
    {
        has_header = title.isNotEmpty();
        vertical_header = false;
        title_label.setVisible (title.isNotEmpty());
    }
}

void Mixer::resized()
{
    using L = Mixer_Layout;
    const auto area = layout_header();

    if (area.isEmpty())
        return;

    // Items keep references to the columns: all columns are made before the row takes them.
    std::vector<juce::FlexBox> columns (2 * (size_t) source_keys().size());
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;

    const bool touch = qdk_app::is_phone_or_tablet();
    const float level_share = touch ? L::level_share_touch : L::level_share;
    const float pan_share = touch ? L::pan_share_touch : L::pan_share;
    const float pan_bottom = touch ? L::pan_bottom_margin_touch : L::pan_bottom_margin;

    auto item = [] (juce::Component* c, float grow)
    { return c != nullptr ? juce::FlexItem (*c).withFlex (grow) : juce::FlexItem().withFlex (grow); };

    for (int k = 0; k < source_keys().size(); ++k)
    {
        const auto s = "/" + source_keys()[k];
        auto& level = columns[2 * (size_t) k];
        auto& pan = columns[2 * (size_t) k + 1];
        level.flexDirection = pan.flexDirection = juce::FlexBox::Direction::column;

        level.items.add (item (keyed_control (*this, s), L::level_grow));
        pan.items.add (
            item (keyed_control (*this, s + "pan"), L::pan_grow).withMargin ({0, 0, pan_bottom, 0}));
        pan.items.add (item (keyed_control (*this, s + "fltroute"), L::route_grow));

        row.items.add (juce::FlexItem (level).withFlex (level_share));
        row.items.add (juce::FlexItem (pan).withFlex (pan_share));
    }

    row.performLayout (area);
}

void Mixer::custom_button_pressed (int index, bool state)
{
    ask_owner_to_show ("/mixer", index, state);
}
} // namespace qdk_vx::Zorva
