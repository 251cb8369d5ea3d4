#pragma once

#include "platform/MidiDeviceSeam.h"

#include <functional>
#include <memory>
#include <vector>

namespace qdk_platform
{
/** MIDI devices that live in memory: named inputs and outputs that the system lists and opens
    through the MIDI seam like real ones. Whatever is sent to an output is recorded and handed to the
    output's receiver (the emulated instrument, or a test); messages injected into an input are
    delivered on a delivery thread of their own, as a real MIDI input thread would, to every started
    connection of that input.

    Every method may be called on any thread. Connections stay safe to use and destroy after this
    object is gone: they then neither receive nor deliver anything.
*/
class InMemoryMidiDevices : public qdk_midi::MidiDeviceSeam
{
public:
    InMemoryMidiDevices();
    ~InMemoryMidiDevices() override;

    struct Pair
    {
        juce::MidiDeviceInfo input, output;
    };

    juce::MidiDeviceInfo add_input (const juce::String& name);
    juce::MidiDeviceInfo add_output (const juce::String& name);
    /** An input and an output of the same name, as an instrument's port pair appears. */
    Pair add_pair (const juce::String& name);

    /** Takes a device out of the lists; its open connections go quiet (nothing is delivered to
        them, and what they send is dropped). Answers whether the device existed.
    */
    bool remove_device (const juce::String& identifier);

    /** The identifier of the first listed input (output) of this name, or empty. */
    juce::String find_input (const juce::String& name) const;
    juce::String find_output (const juce::String& name) const;

    /** Makes later opens of this device fail (or succeed again). */
    void set_fail_to_open (const juce::String& identifier, bool fail);

    bool is_input_open (const juce::String& identifier) const;
    bool is_output_open (const juce::String& identifier) const;

    /** Queues a message for delivery to the input's started connections after delayMs.
        Messages with the same due time arrive in the order they were injected.
        Answers false for an unknown input.
    */
    bool inject (const juce::String& input_identifier, const juce::MidiMessage& message, int delayMs = 0);

    /** Waits until nothing is queued for delivery and no delivery is running. */
    bool wait_until_idle (int timeoutMs) const;

    using Receiver = std::function<void (const juce::MidiMessage&)>;

    /** Installs the function that gets every message sent to this output, on the sender's thread.
        An empty function removes it; removal waits for a call that is still running on another
        thread.
    */
    void set_output_receiver (const juce::String& output_identifier, Receiver receiver);

    /** Every message sent to this output since it was added or last cleared, in order. */
    std::vector<juce::MidiMessage> get_sent (const juce::String& output_identifier) const;
    /** The raw bytes of get_sent, concatenated. */
    std::vector<uint8_t> get_sent_bytes (const juce::String& output_identifier) const;
    void clear_sent (const juce::String& output_identifier);

    /** Waits until at least count messages were sent to this output. */
    bool wait_for_sent (const juce::String& output_identifier, size_t count, int timeoutMs) const;

    // MidiDeviceSeam
    juce::Array<juce::MidiDeviceInfo> get_available_inputs() override;
    juce::Array<juce::MidiDeviceInfo> get_available_outputs() override;
    std::unique_ptr<qdk_midi::MidiInputConnection>
    open_input (const juce::String& identifier, qdk_midi::MidiInputConnectionCallback& callback) override;
    std::unique_ptr<qdk_midi::MidiOutputConnection> open_output (const juce::String& identifier) override;

    struct Core;

private:
    std::shared_ptr<Core> core;

    JUCE_DECLARE_NON_COPYABLE (InMemoryMidiDevices)
};
} // namespace qdk_platform
