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
    // Only finds the slider for now; its text box and value pop-up are laid out by the value
    // display, which follows show_vals, show_val and show_vals_above.
    if (p == nullptr || p->control == nullptr)
        return false;

    if (dynamic_cast<juce::Slider*> (p->control) != nullptr)
        return true;

    auto* bound = dynamic_cast<Parameter::Control_Interface*> (p->control);
    return bound != nullptr && bound->get_slider() != nullptr;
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
