// The parameter set's load from and store to a patch image, through the MIDI engine that knows
// the image's layout.
#include "params/Parameters.h"

#include "app/MIDIProcessor_Interface.h"

namespace qdk_midi
{

int Parameters::load_from_image (const juce::uint8* data, int flags)
{
    return midi_processor != nullptr ? midi_processor->load_parameters_from_image (*this, data, flags) : 0;
}

int Parameters::store_to_image (juce::uint8* data, int flags)
{
    return midi_processor != nullptr ? midi_processor->store_parameters_to_image (*this, data, flags) : 0;
}

int Parameters::load_from_image_ex (const juce::uint8* data, int flags, int, int)
{
    return load_from_image (data, flags);
}

int Parameters::store_to_image_ex (juce::uint8* data, int flags, int)
{
    return store_to_image (data, flags);
}
} // namespace qdk_midi
