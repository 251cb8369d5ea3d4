// Operations of the parameter set that the randomise, morph and mapping work fill in, and the
// patch image's load and store through the MIDI engine.
#include "params/Parameters.h"

#include "app/MIDIProcessor_Interface.h"

namespace qdk_midi
{
namespace
{
// Hands the patch image's load and store to the MIDI engine, and builds the names and paths of the
// macro and modulation slots. Without an engine, load and store do nothing and return 0. Slots
// count from zero in the calls and from one in the text. The chooser menu finds its rows by the
// middle piece of these paths, so their form must match the parameters' own names.
constexpr juce::uint32 opaque_white = 0xffffffff;
}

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
    // A dest of -1 means the macro's own row: macro 0 gives "/m1/name", and with dest 1
    // "/m1d2/depth".
    if (dest == -1)
        return "/m" + juce::String (macro + 1) + "/" + field;

    return "/m" + juce::String (macro + 1) + "d" + juce::String (dest + 1) + "/" + field;
}

} // namespace qdk_midi
