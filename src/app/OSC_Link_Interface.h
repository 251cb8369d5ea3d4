#pragma once

#include <juce_osc/juce_osc.h>

#include <optional>

namespace qdk_app
{
class MIDIProcessor_Interface;

/** The OSC link as the parameter set and the patch list reach it: they sit below the MIDI folder
    that holds the link. A MIDI processor has at most one link; the link registers itself for its
    processor while it exists. Message thread unless an operation says otherwise.
*/
class OSC_Link_Interface
{
public:
    virtual ~OSC_Link_Interface() = default;

    /** OSC output switched on by the user. */
    virtual bool is_enabled() const = 0;

    /** Put in front of every outgoing parameter address. */
    virtual juce::String get_prefix() const = 0;

    /** Tells the listener, then sends to the peer while connected; false when nothing went out. */
    virtual bool send_bundle (const juce::OSCBundle& bundle) = 0;

    //============================================================================== registry
    /** Makes link the one of processor (null removes it); not owned. Any thread. */
    static void attach (MIDIProcessor_Interface* processor, OSC_Link_Interface* link);

    /** The link registered for processor, or null. Any thread. */
    static OSC_Link_Interface* find (MIDIProcessor_Interface* processor);

    //============================================================================== helpers
    /** The longest address of a single value; longer ones are cut. */
    static constexpr int max_single_address = 63;
    /** The longest address in a full refresh. */
    static constexpr int max_refresh_address = 127;

    /** A parameter's value as sent: (value - min) / (max - min), 0 for no value, for the minimum
        and for anything outside 0..1.
    */
    static float normalised_value (bool has_value, int value, int min, int max) noexcept;

    /** prefix + name, cut to max_chars characters. */
    static juce::String make_address (const juce::String& prefix, const juce::String& name, int max_chars);

    /** A message for the address, or none when the address is not a valid OSC address (a prefix or
        name from the settings may hold anything).
    */
    static std::optional<juce::OSCMessage> make_message (const juce::String& address);
};
} // namespace qdk_app
