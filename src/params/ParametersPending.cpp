// Operations of the parameter set that the randomise and morph work fill in, and the
// patch image's load and store through the MIDI engine.
#include "params/Parameters.h"

#include "app/MIDIProcessor_Interface.h"

namespace qdk_midi
{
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

} // namespace qdk_midi
