// What the parameter set shows on its bound controls as a whole: the value display options and the
// reference markers.

#include "params/Parameters.h"

#include "app/MIDIProcessor_Interface.h"

#include <optional>

namespace qdk_midi
{
namespace
{
// Marker modes of the MIDI engine's "dc_mode".
constexpr int marker_at_bipolar_zero = 1;
constexpr int marker_at_default = 2;
constexpr int marker_at_value = 3;

constexpr auto morph_bar_name = "MorphBar";
constexpr int value_box_height = 12;
constexpr int default_value_box_width = 32;
constexpr int popup_hover_timeout_ms = 2000;

/** Where the marker goes; nothing hides it. A value of -1 is a place like any other (a signed
    range holds it), so it does not stand for "hidden".
*/
std::optional<int> marker_value (const Parameter& p, int mode)
{
    switch (mode)
    {
        case marker_at_bipolar_zero:
        {
            const int offset = p.midi.midi_offset;
            const bool inside = p.midi.min < offset && offset < p.midi.max;
            return p.midi.bipolar && offset != -1 && inside ? offset + p.midi.min : 0;
        }
        case marker_at_default:
            return p.get_default_raw();
        case marker_at_value:
            return p.get_value();
        default:
            return std::nullopt;
    }
}
} // namespace

void Parameters::set_morph_bar_options (bool show_vals_in, bool show_val_in, bool show_vals_above_in)
{
    show_vals = show_vals_in;
    show_val = show_val_in;
    show_vals_above = show_vals_above_in;

    for (auto* p : params)
        if (p != nullptr && p->control != nullptr && !p->midi.remote &&
            p->kind != Control_Kind::slider_refreshed_apart && p->kind != Control_Kind::list_kind6)
            update_value_display (p);
}

bool Parameters::update_value_display (Parameter* p)
{
    if (p == nullptr || p->control == nullptr)
        return false;

    auto* slider = dynamic_cast<juce::Slider*> (p->control);
    const bool bound_directly = slider != nullptr;

    if (slider == nullptr)
        if (auto* bound = dynamic_cast<Parameter::Control_Interface*> (p->control))
            slider = bound->get_slider();

    // The morph bar lays out its own text box.
    if (slider == nullptr || slider->getName() == morph_bar_name)
        return false;

    if (show_vals || p->value_box_always)
    {
        const int width = p->value_box_width == -1 ? default_value_box_width : p->value_box_width;
        const auto place = p->value_box_left ? juce::Slider::TextBoxLeft
                           : show_vals_above ? juce::Slider::TextBoxAbove
                                             : juce::Slider::TextBoxBelow;
        slider->setTextBoxStyle (place, false, width, value_box_height);

        if (bound_directly)
            slider->setColour (juce::Slider::textBoxHighlightColourId, juce::Colours::white);
    }
    else
    {
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    const bool popup = show_val && !show_vals && !p->value_box_always;
    slider->setPopupDisplayEnabled (popup, popup, nullptr, popup_hover_timeout_ms);
    slider->resized();
    return true;
}

void Parameters::update_control_markers()
{
    const int mode = midi_processor != nullptr ? midi_processor->get_marker_mode() : 0;

    for (auto* p : params)
    {
        if (p == nullptr || p->midi.remote)
            continue;

        if (auto* control = dynamic_cast<Parameter::Control_Interface*> (p->control))
        {
            const auto v = marker_value (*p, mode);
            control->show_marker (v.has_value(), (double) v.value_or (-1));
        }
    }
}
} // namespace qdk_midi
