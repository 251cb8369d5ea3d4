#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace qdk_midi
{
class MidiInputConnection;

/** Receives the messages of an opened input. It is called on the input's MIDI thread, never on the
    message thread; source is the connection the message came from, so one callback can serve
    several inputs and tell them apart (as a juce::MidiInputCallback does by its MidiInput pointer).
*/
class MidiInputConnectionCallback
{
public:
    virtual ~MidiInputConnectionCallback() = default;

    /** Called on the input's MIDI thread. */
    virtual void handle_incoming_midi (MidiInputConnection& source, const juce::MidiMessage& message) = 0;
};

/** One opened MIDI input. Messages reach the callback only between start() and stop().
    Destroying the connection stops it and waits for a callback that is still running, unless the
    destruction happens inside that callback.
*/
class MidiInputConnection
{
public:
    virtual ~MidiInputConnection() = default;

    virtual juce::MidiDeviceInfo get_device_info() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** One opened MIDI output. Sending may happen on any thread. */
class MidiOutputConnection
{
public:
    virtual ~MidiOutputConnection() = default;

    virtual juce::MidiDeviceInfo get_device_info() const = 0;

    /** Sends at once, on the caller's thread. */
    virtual void send_message_now (const juce::MidiMessage& message) = 0;

    /** Sends every message of the block at once, in order, on the caller's thread. */
    virtual void send_block_of_messages_now (const juce::MidiBuffer& messages) = 0;
};

/** The one way the system lists and opens MIDI devices, so that tests and the emulated instrument
    can stand in for real hardware. Listing and opening run on the message thread.
*/
class MidiDeviceSeam
{
public:
    virtual ~MidiDeviceSeam() = default;

    virtual juce::Array<juce::MidiDeviceInfo> get_available_inputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> get_available_outputs() = 0;

    /** Opens the input with this identifier, not yet started; null when it cannot be opened. */
    virtual std::unique_ptr<MidiInputConnection> open_input (const juce::String& identifier,
                                                             MidiInputConnectionCallback& callback) = 0;

    /** Opens the output with this identifier; null when it cannot be opened. */
    virtual std::unique_ptr<MidiOutputConnection> open_output (const juce::String& identifier) = 0;
};

/** The operating system's MIDI devices, through juce::MidiInput and juce::MidiOutput. */
class JuceMidiDeviceSeam : public MidiDeviceSeam
{
public:
    juce::Array<juce::MidiDeviceInfo> get_available_inputs() override;
    juce::Array<juce::MidiDeviceInfo> get_available_outputs() override;
    std::unique_ptr<MidiInputConnection> open_input (const juce::String& identifier,
                                                     MidiInputConnectionCallback& callback) override;
    std::unique_ptr<MidiOutputConnection> open_output (const juce::String& identifier) override;
};

/** Several seams shown as one: lists are joined in order, and a device opens in the first seam
    that knows its identifier. The seams must outlive this object and use distinct identifiers.
*/
class CombinedMidiDeviceSeam : public MidiDeviceSeam
{
public:
    explicit CombinedMidiDeviceSeam (std::vector<MidiDeviceSeam*> seams);

    juce::Array<juce::MidiDeviceInfo> get_available_inputs() override;
    juce::Array<juce::MidiDeviceInfo> get_available_outputs() override;
    std::unique_ptr<MidiInputConnection> open_input (const juce::String& identifier,
                                                     MidiInputConnectionCallback& callback) override;
    std::unique_ptr<MidiOutputConnection> open_output (const juce::String& identifier) override;

private:
    std::vector<MidiDeviceSeam*> parts;
};
} // namespace qdk_midi
