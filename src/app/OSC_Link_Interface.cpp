/*
 * Keeps a process-wide lookup from a MIDI processor to its OSC link, and turns a parameter's name
 * and integer value into an address, a message without arguments and a 0..1 number.
 */
#include "app/OSC_Link_Interface.h"

#include "app/Pointer_Registry.h"

namespace qdk_app
{
namespace
{
using Registry = Pointer_Registry<MIDIProcessor_Interface, OSC_Link_Interface>;
} // namespace

void OSC_Link_Interface::attach (MIDIProcessor_Interface* processor, OSC_Link_Interface* link)
{
    Registry::shared().set (processor, link);
}

OSC_Link_Interface* OSC_Link_Interface::find (MIDIProcessor_Interface* processor)
{
    return Registry::shared().find (processor);
}

float OSC_Link_Interface::normalised_value (bool has_value, int value, int min, int max) noexcept
{
    if (!has_value || value == min || max <= min)
        return 0.0f;

    // Widening to double before subtracting keeps extreme int ranges from overflowing; value 0 in
    // -64..63 gives 64 / 127, about 0.504.
    const double x = ((double) value - (double) min) / ((double) max - (double) min);
    return x >= 0.0 && x <= 1.0 ? (float) x : 0.0f;
}

juce::String OSC_Link_Interface::make_address (const juce::String& prefix, const juce::String& name, int max_chars)
{
    return (prefix + name).substring (0, max_chars);
}

std::optional<juce::OSCMessage> OSC_Link_Interface::make_message (const juce::String& address)
{
    try
    {
        // The pattern's constructor throws on malformed text, which the handler turns into an
        // empty optional.
        return juce::OSCMessage (juce::OSCAddressPattern (address));
    }
    catch (const juce::OSCFormatError&)
    {
        return std::nullopt;
    }
}
} // namespace qdk_app
