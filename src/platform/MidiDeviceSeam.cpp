/*
 * Implements the MIDI device seams: one over JUCE's real devices and one that joins several seams.
 * Opening an input wraps a juce::MidiInput in a connection that registers itself as the JUCE
 * callback, so each message travels from JUCE through the connection to the caller's callback.
 * Opening returns null on failure, so a connection that reaches a caller has a device behind it.
 * The combined seam holds no devices itself and picks a seam by listing identifiers afresh on each
 * open.
 */
#include "platform/MidiDeviceSeam.h"

namespace qdk_midi
{
namespace
{
bool has_identifier (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    for (const auto& d : devices)
        if (d.identifier == identifier)
            return true;
    return false;
}

// Adapts juce::MidiInput, whose callback names the source by a MidiInput pointer, to the seam's
// callback, which names it by the connection.
class JuceInputConnection final : public MidiInputConnection, private juce::MidiInputCallback
{
public:
    JuceInputConnection (const juce::String& identifier, MidiInputConnectionCallback& cb)
        : callback (cb)
    {
        // Opened but not started, so no message arrives until start(). The result is null when the
        // device cannot be opened.
        input = juce::MidiInput::openDevice (identifier, this);
    }

    ~JuceInputConnection() override
    {
        // The input is null when opening failed, and open_input destroys such an object through
        // this destructor.
        if (input != nullptr)
            input->stop();
    }

    // Must be checked before any other method, because they dereference input without a test.
    bool is_open() const noexcept { return input != nullptr; }

    juce::MidiDeviceInfo get_device_info() const override { return input->getDeviceInfo(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        callback.handle_incoming_midi (*this, message);
    }

    // A reference only: the callback object must outlive this connection.
    MidiInputConnectionCallback& callback;
    std::unique_ptr<juce::MidiInput> input;
};

class JuceOutputConnection final : public MidiOutputConnection
{
public:
    // Takes over an opened output, which must not be null because the methods below do not check
    // it.
    explicit JuceOutputConnection (std::unique_ptr<juce::MidiOutput> out)
        : output (std::move (out))
    {
    }

    juce::MidiDeviceInfo get_device_info() const override { return output->getDeviceInfo(); }
    void send_message_now (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    void send_block_of_messages_now (const juce::MidiBuffer& messages) override
    {
        output->sendBlockOfMessagesNow (messages);
    }

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceSeam::get_available_inputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDeviceSeam::get_available_outputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiInputConnection> JuceMidiDeviceSeam::open_input (const juce::String& identifier,
                                                                     MidiInputConnectionCallback& callback)
{
    if (identifier.isEmpty())
        return {};

    // The connection is built before the outcome is known, because openDevice needs its address as
    // the callback.
    auto connection = std::make_unique<JuceInputConnection> (identifier, callback);
    if (!connection->is_open())
        return {};
    return connection;
}

std::unique_ptr<MidiOutputConnection> JuceMidiDeviceSeam::open_output (const juce::String& identifier)
{
    if (identifier.isEmpty())
        return {};

    if (auto out = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceOutputConnection> (std::move (out));
    return {};
}

CombinedMidiDeviceSeam::CombinedMidiDeviceSeam (std::vector<MidiDeviceSeam*> seams)
    : parts (std::move (seams))
{
}

juce::Array<juce::MidiDeviceInfo> CombinedMidiDeviceSeam::get_available_inputs()
{
    juce::Array<juce::MidiDeviceInfo> all;
    // Duplicates are not removed, and the order of parts decides the order of the list.
    for (auto* p : parts)
        all.addArray (p->get_available_inputs());
    return all;
}

juce::Array<juce::MidiDeviceInfo> CombinedMidiDeviceSeam::get_available_outputs()
{
    juce::Array<juce::MidiDeviceInfo> all;
    for (auto* p : parts)
        all.addArray (p->get_available_outputs());
    return all;
}

std::unique_ptr<MidiInputConnection> CombinedMidiDeviceSeam::open_input (const juce::String& identifier,
                                                                         MidiInputConnectionCallback& callback)
{
    // The first seam that lists the identifier decides the result. If its open_input returns null,
    // that null is returned and later seams are not tried.
    for (auto* p : parts)
        if (has_identifier (p->get_available_inputs(), identifier))
            return p->open_input (identifier, callback);
    return {};
}

std::unique_ptr<MidiOutputConnection> CombinedMidiDeviceSeam::open_output (const juce::String& identifier)
{
    // Looks in the output lists only, so an identifier known just as an input gives null.
    for (auto* p : parts)
        if (has_identifier (p->get_available_outputs(), identifier))
            return p->open_output (identifier);
    return {};
}
} // namespace qdk_midi
