/*
 * Drives MIDI devices that exist only in memory, in both directions. What is sent to an output is
 * recorded and handed to an optional receiver; what is injected into an input reaches the callback
 * of its open and started connection on another thread. Tests that read arrivals therefore call
 * wait_until_idle first, and RecordingCallback guards its list with a mutex. The last two tests
 * cover a seam that combines several device sources and the one backed by JUCE.
 */
#include "platform/InMemoryMidiDevices.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using qdk_platform::InMemoryMidiDevices;

namespace
{
// Records what arrives, with the source's identifier and the thread it arrived on.
struct RecordingCallback : qdk_midi::MidiInputConnectionCallback
{
    // The bytes are copied because the message is only lent for the call. The connection pointer
    // serves for comparison and is not followed.
    struct Arrival
    {
        juce::String source;
        const qdk_midi::MidiInputConnection* connection;
        std::vector<uint8_t> bytes;
        std::thread::id thread;
    };

    // Runs on the delivering thread, so the list is changed under the lock.
    void handle_incoming_midi (qdk_midi::MidiInputConnection& source, const juce::MidiMessage& m) override
    {
        std::lock_guard lock (mutex);
        arrivals.push_back ({source.get_device_info().identifier,
                             &source,
                             {m.getRawData(), m.getRawData() + m.getRawDataSize()},
                             std::this_thread::get_id()});
    }

    // Returns a copy made under the lock, so a test can walk through it while further messages
    // arrive.
    std::vector<Arrival> get()
    {
        std::lock_guard lock (mutex);
        return arrivals;
    }

    std::mutex mutex;
    std::vector<Arrival> arrivals;
};

std::vector<uint8_t> bytes_of (const juce::MidiMessage& m)
{
    return {m.getRawData(), m.getRawData() + m.getRawDataSize()};
}
} // namespace

TEST (InMemoryMidiDevicesTest, ListsAndOpensNamedDevices)
{
    InMemoryMidiDevices devices;
    const auto pair = devices.add_pair ("ZORVASYNTH KB");
    const auto other = devices.add_input ("Keystation");

    // The pair counts once in each direction and the single input once, hence two inputs and one
    // output.
    const auto inputs = devices.get_available_inputs();
    const auto outputs = devices.get_available_outputs();
    ASSERT_EQ (inputs.size(), 2);
    ASSERT_EQ (outputs.size(), 1);
    EXPECT_EQ (inputs[0].name, "ZORVASYNTH KB");
    EXPECT_EQ (inputs[1], other);
    EXPECT_EQ (outputs[0], pair.output);
    // Both halves of a pair carry the same name, so only the identifier tells input from output;
    // opening the output's identifier as an input relies on that.
    EXPECT_NE (pair.input.identifier, pair.output.identifier);
    EXPECT_EQ (devices.find_output ("ZORVASYNTH KB"), pair.output.identifier);

    RecordingCallback callback;
    EXPECT_EQ (devices.open_input (pair.output.identifier, callback), nullptr); // an output is no input
    EXPECT_EQ (devices.open_output ("no such device"), nullptr);

    // The failure lasts only while it is switched on: the same output opens normally further down.
    devices.set_fail_to_open (pair.output.identifier, true);
    EXPECT_EQ (devices.open_output (pair.output.identifier), nullptr);
    devices.set_fail_to_open (pair.output.identifier, false);

    auto in = devices.open_input (pair.input.identifier, callback);
    auto out = devices.open_output (pair.output.identifier);
    ASSERT_NE (in, nullptr);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (in->get_device_info(), pair.input);
    EXPECT_TRUE (devices.is_input_open (pair.input.identifier));
    EXPECT_TRUE (devices.is_output_open (pair.output.identifier));

    // Destroying the connection is what closes the device; there is no separate call for it.
    in.reset();
    out.reset();
    EXPECT_FALSE (devices.is_input_open (pair.input.identifier));
    EXPECT_FALSE (devices.is_output_open (pair.output.identifier));
}

TEST (InMemoryMidiDevicesTest, RecordsEverySentByteAndHandsItToTheReceiver)
{
    InMemoryMidiDevices devices;
    const auto pair = devices.add_pair ("Synth");
    std::vector<std::vector<uint8_t>> received;
    // The count is read right after sending, without a wait, so the receiver must have run by the
    // time the send call returns.
    devices.set_output_receiver (pair.output.identifier,
                                 [&] (const juce::MidiMessage& m) { received.push_back (bytes_of (m)); });

    auto out = devices.open_output (pair.output.identifier);
    out->send_message_now (juce::MidiMessage::controllerEvent (2, 74, 100));

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::programChange (1, 5), 0);
    // Only the payload: JUCE adds the 0xF0 and 0xF7 around it.
    const uint8_t sysex[]{0x7E, 0x7F, 0x06, 0x01};
    block.addEvent (juce::MidiMessage::createSysExMessage (sysex, 4), 1);
    out->send_block_of_messages_now (block);

    // JUCE counts channels from 1 and the status byte from 0, so channel 2 gives 0xB1 and channel
    // 1 gives 0xC0. Together the messages make 3 + 2 + 6 = 11 bytes.
    const std::vector<uint8_t> expected{0xB1, 74, 100, 0xC0, 5, 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    EXPECT_EQ (devices.get_sent_bytes (pair.output.identifier), expected);
    // A block is recorded message by message: one sent alone and two from the block make three.
    EXPECT_EQ (devices.get_sent (pair.output.identifier).size(), 3u);
    EXPECT_EQ (received.size(), 3u);
    // With three messages already recorded, a timeout of 0 is enough.
    EXPECT_TRUE (devices.wait_for_sent (pair.output.identifier, 3, 0));

    // Recording does not depend on a receiver: the note below reaches the log while the received
    // count stays at three.
    devices.set_output_receiver (pair.output.identifier, nullptr);
    devices.clear_sent (pair.output.identifier);
    out->send_message_now (juce::MidiMessage::noteOn (1, 60, (uint8_t) 90));
    EXPECT_EQ (received.size(), 3u);
    EXPECT_EQ (devices.get_sent_bytes (pair.output.identifier), (std::vector<uint8_t>{0x90, 60, 90}));

    // A removed device swallows what is still sent to it.
    EXPECT_TRUE (devices.remove_device (pair.output.identifier));
    out->send_message_now (juce::MidiMessage::noteOff (1, 60));
    EXPECT_TRUE (devices.get_sent (pair.output.identifier).empty());
    EXPECT_TRUE (devices.get_available_outputs().isEmpty());
}

TEST (InMemoryMidiDevicesTest, DeliversInjectedMessagesInOrderOnItsOwnThreadNamingTheSource)
{
    InMemoryMidiDevices devices;
    const auto a = devices.add_input ("A");
    const auto b = devices.add_input ("B");
    RecordingCallback callback;

    auto inA = devices.open_input (a.identifier, callback);
    auto inB = devices.open_input (b.identifier, callback);

    // Not started yet: nothing arrives.
    devices.inject (a.identifier, juce::MidiMessage::controllerEvent (1, 1, 1));
    ASSERT_TRUE (devices.wait_until_idle (2000));
    EXPECT_TRUE (callback.get().empty());

    inA->start();
    inB->start();
    // Injected first but delayed, so it must arrive last: the controller values come in as 10, 20,
    // 30.
    devices.inject (a.identifier, juce::MidiMessage::controllerEvent (1, 7, 30), 60); // late
    devices.inject (a.identifier, juce::MidiMessage::controllerEvent (1, 7, 10));
    devices.inject (b.identifier, juce::MidiMessage::controllerEvent (1, 7, 20));
    // An unknown identifier is answered with false and delivers nothing.
    EXPECT_FALSE (devices.inject ("unknown", juce::MidiMessage::controllerEvent (1, 7, 20)));
    ASSERT_TRUE (devices.wait_until_idle (2000));

    const auto arrivals = callback.get();
    ASSERT_EQ (arrivals.size(), 3u);
    EXPECT_EQ (arrivals[0].bytes, (std::vector<uint8_t>{0xB0, 7, 10}));
    // The callback is given the very connection object that open_input returned, so a listener
    // with several inputs can tell them apart by address.
    EXPECT_EQ (arrivals[0].connection, inA.get());
    EXPECT_EQ (arrivals[0].source, a.identifier);
    EXPECT_EQ (arrivals[1].connection, inB.get());
    EXPECT_EQ (arrivals[2].bytes, (std::vector<uint8_t>{0xB0, 7, 30}));
    for (const auto& arrival : arrivals)
        EXPECT_NE (arrival.thread, std::this_thread::get_id());

    // After stop the connection is still open but delivers no more, so the count stays at three.
    inA->stop();
    devices.inject (a.identifier, juce::MidiMessage::controllerEvent (1, 7, 40));
    ASSERT_TRUE (devices.wait_until_idle (2000));
    EXPECT_EQ (callback.get().size(), 3u);
}

TEST (InMemoryMidiDevicesTest, ClosingWhileMessagesFlowAndOutlivingTheDevicesIsSafe)
{
    // Held by pointer so that the devices can be destroyed while connections to them still exist.
    auto devices = std::make_unique<InMemoryMidiDevices>();
    const auto pair = devices->add_pair ("Loop");
    RecordingCallback callback;

    // Many short rounds, to give closing a chance to meet a delivery at different moments. The
    // callback outlives them all, and each round opens the same input again.
    for (int round = 0; round < 20; ++round)
    {
        auto in = devices->open_input (pair.input.identifier, callback);
        in->start();
        for (int i = 0; i < 20; ++i)
            devices->inject (pair.input.identifier, juce::MidiMessage::controllerEvent (1, 1, i));
        in.reset(); // closes while deliveries are under way
    }
    ASSERT_TRUE (devices->wait_until_idle (2000));

    auto in = devices->open_input (pair.input.identifier, callback);
    auto out = devices->open_output (pair.output.identifier);
    in->start();
    // From here on both connections have to manage without the devices, in sending as well as in
    // their own destruction.
    devices.reset();

    out->send_message_now (juce::MidiMessage::controllerEvent (1, 1, 1)); // goes nowhere, no crash
    in.reset();
    out.reset();
}

TEST (InMemoryMidiDevicesTest, CombinedSeamListsBothAndOpensInTheOwner)
{
    InMemoryMidiDevices first, second;
    const auto a = first.add_pair ("A");
    const auto b = second.add_pair ("B");
    // Holds pointers to the two sources, which are declared first and so outlive it. The list
    // follows the order given here.
    qdk_midi::CombinedMidiDeviceSeam combined ({&first, &second});

    const auto outputs = combined.get_available_outputs();
    ASSERT_EQ (outputs.size(), 2);
    EXPECT_EQ (outputs[0], a.output);
    EXPECT_EQ (outputs[1], b.output);

    // The identifier alone decides which source opens the device, so identifiers from separate
    // sources must not coincide.
    auto out = combined.open_output (b.output.identifier);
    ASSERT_NE (out, nullptr);
    out->send_message_now (juce::MidiMessage::programChange (1, 3));
    EXPECT_TRUE (first.get_sent (a.output.identifier).empty());
    EXPECT_EQ (second.get_sent (b.output.identifier).size(), 1u);
    EXPECT_EQ (combined.open_output ("missing"), nullptr);
}

TEST (JuceMidiDeviceSeamTest, UnknownDevicesDoNotOpen)
{
    qdk_midi::JuceMidiDeviceSeam seam;
    RecordingCallback callback;
    for (const auto& d : seam.get_available_inputs()) // empty on machines without ALSA sequencer
        EXPECT_FALSE (d.identifier.isEmpty());
    // An empty identifier gives null too; it does not mean a default device.
    EXPECT_EQ (seam.open_input ("", callback), nullptr);
    EXPECT_EQ (seam.open_output ("vx-no-such-device"), nullptr);
}
