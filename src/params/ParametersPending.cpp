// Operations of the parameter set that the dirty-state, randomise, morph and mapping work fill
// in. Until then they keep the neutral results below.
#include "params/Parameters.h"

#include "app/MIDIProcessor_Interface.h"

namespace qdk_midi
{
namespace
{
constexpr juce::uint32 opaque_white = 0xffffffff;
}

bool Parameters::update_dirty_state (bool, Parameter*)
{
    return pending_changes;
}

void Parameters::show_dirty_states() {}

void Parameters::apply_preset_values (Preset*, int, int, bool) {}

bool Parameters::update_ui (Parameter*, int)
{
    return false;
}

void Parameters::refresh_controls (bool) {}

int Parameters::set_defaults (bool, bool, int, int, const juce::String&)
{
    return 0;
}

int Parameters::reset (bool, bool, int, int, const juce::String&)
{
    return 0;
}

int Parameters::copy (int, const juce::String&, std::map<juce::String, int>*)
{
    return 0;
}

int Parameters::get_num_dirty (int, const juce::String&, bool)
{
    return 0;
}

int Parameters::paste (bool, bool, int, int, const juce::String&, std::map<juce::String, int>*)
{
    return 0;
}

void Parameters::send_all (bool) {}

void Parameters::send_group (int, bool) {}

int Parameters::for_each_param (const juce::String&, const Visit_Function&, bool, bool, bool, int, int,
                                const juce::String&)
{
    return 0;
}

void Parameters::morph (Preset*, Preset*, float, int, int, bool) {}

void Parameters::randomise (int, int, int, int, int, bool, int, const juce::String*, bool, bool, bool) {}

int Parameters::load_from_image (const juce::uint8* data, int flags)
{
    return midi_processor != nullptr ? midi_processor->load_parameters_from_image (*this, data, flags) : 0;
}

int Parameters::store_to_image (juce::uint8* data, int flags)
{
    return midi_processor != nullptr ? midi_processor->store_parameters_to_image (*this, data, flags) : 0;
}

int Parameters::clear_dirty (bool)
{
    return 0;
}

int Parameters::load_from_image_ex (const juce::uint8* data, int flags, int, int)
{
    return load_from_image (data, flags);
}

int Parameters::store_to_image_ex (juce::uint8* data, int flags, int)
{
    return store_to_image (data, flags);
}

void Parameters::set_exclusion_mode (qdk_app::Mapping_Interface*, bool, int) {}

juce::uint32 Parameters::get_colour (int)
{
    return opaque_white;
}

juce::String Parameters::get_mod_name (int, int slot)
{
    return "Mod " + juce::String (slot + 1);
}

juce::String Parameters::get_macro_dest_name (int macro, int dest)
{
    return "Macro " + juce::String (macro + 1) + "-Dest: " + juce::String (dest + 1);
}

juce::String Parameters::get_mod_path (int, int slot, const juce::String& field)
{
    return "/mod" + juce::String (slot + 1) + "/" + field;
}

juce::String Parameters::get_macro_path (int macro, int dest, const juce::String& field)
{
    if (dest == -1)
        return "/m" + juce::String (macro + 1) + "/" + field;

    return "/m" + juce::String (macro + 1) + "d" + juce::String (dest + 1) + "/" + field;
}

bool Parameters::matches_filter (Parameter* p, const std::vector<bool>&, int section, const juce::String*)
{
    return p != nullptr && section < 0;
}
} // namespace qdk_midi
