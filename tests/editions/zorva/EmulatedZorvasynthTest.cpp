/*
 * Exercises the emulated instrument over in-memory MIDI ports, from single controllers to whole
 * patch transfers and injected faults. A test sends through Wire, which packs a command body into
 * a SysEx message; whatever the instrument sends back is queued with its port name and arrival
 * time, and read in order. Besides the answers, the tests look at the instrument's own records,
 * such as slots, burns and counts. Since all ports feed one queue, a test has to take every
 * expected answer before it starts the next exchange. The last tests cover how the instrument is
 * offered among the default devices and how another set of devices replaces them.
 */
#include "editions/zorva/EmulatedZorvasynth.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "platform/DefaultMidiDevices.h"

#include "editions/zorva/SysexProtocol.h"
#include "midi/Base64Crc.h"

#include <gtest/gtest.h>

#include <atomic>

#include <condition_variable>
#include <mutex>
#include <random>

using qdk_platform::EmulatedZorvasynth;
using qdk_platform::InMemoryMidiDevices;
namespace P = qdk_vx::Zorva::Protocol;

namespace
{
using Bytes = P::Bytes;
using Clock = std::chrono::steady_clock;

// The system's side of the wire, reduced to raw messages: what it sends and what comes back.
class Wire : public qdk_midi::MidiInputConnectionCallback
{
public:
    // One received message with the name of the port it came in on, which is how a test that
    // listens to several ports tells them apart.
    struct Arrival
    {
        juce::String input;
        Bytes bytes;
        Clock::time_point when;
    };

    explicit Wire (InMemoryMidiDevices& d, EmulatedZorvasynth& s)
        : devices (d)
        , synth (s)
    {
        in = devices.open_input (synth.get_port().input.identifier, *this);
        out = devices.open_output (synth.get_port().output.identifier);
        // Started in the constructor body, when the mutex and the queue below already exist,
        // because messages may come in from here on.
        in->start();
    }

    void listen_to (const juce::String& identifier)
    {
        // The extra connection reports to the same callback, so its messages join the same queue
        // as the instrument's. It is kept in extra because the connection has to stay alive to go
        // on receiving.
        extra.push_back (devices.open_input (identifier, *this));
        extra.back()->start();
    }

    void handle_incoming_midi (qdk_midi::MidiInputConnection& source, const juce::MidiMessage& m) override
    {
        std::lock_guard lock (mutex);
        // The bytes are copied and the time is taken here, at arrival. A reader that wakes up late
        // therefore still sees when the message really came.
        arrivals.push_back (
            {source.get_device_info().name, {m.getRawData(), m.getRawData() + m.getRawDataSize()}, Clock::now()});
        arrived.notify_all();
    }

    void send (const Bytes& body)
    {
        // The body gets its framing and checksum here, so tests work with plain command bytes.
        // send_raw skips this step for channel messages, identity requests and deliberately
        // damaged frames.
        const auto m = P::pack (body);
        out->send_message_now (juce::MidiMessage (m.data(), (int) m.size()));
    }

    void send_raw (const juce::MidiMessage& m) { out->send_message_now (m); }

    /** Waits for the next arrival and returns it; nullopt on time-out. */
    std::optional<Arrival> next (int timeoutMs = 2000)
    {
        std::unique_lock lock (mutex);
        // The condition is tested before any waiting, so a message that is already queued returns
        // at once and a time-out of 0 just polls.
        if (!arrived.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return taken < arrivals.size(); }))
            return std::nullopt;
        // Arrivals stay in the vector and taken moves past them, so each message is handed out
        // once, as a copy made under the lock.
        return arrivals[taken++];
    }

    /** The body of the next arrival, empty when none came or it was damaged. */
    Bytes next_body (int timeoutMs = 2000)
    {
        const auto a = next (timeoutMs);
        if (!a.has_value() || a->bytes.size() < 2)
            return {};
        // Skips the leading SysEx status byte, as unpack_message expects what follows it. The size
        // test above makes sure that there is something left to unpack.
        return P::unpack_message (a->bytes.data() + 1, (int) a->bytes.size() - 1);
    }

    Bytes exchange (const Bytes& body)
    {
        // Takes the oldest unread arrival as the answer. If an earlier answer was left in the
        // queue, that one is returned instead and every later exchange is off by one.
        send (body);
        return next_body();
    }

    InMemoryMidiDevices& devices;
    EmulatedZorvasynth& synth;
    std::unique_ptr<qdk_midi::MidiInputConnection> in;
    std::unique_ptr<qdk_midi::MidiOutputConnection> out;
    std::vector<std::unique_ptr<qdk_midi::MidiInputConnection>> extra;

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Arrival> arrivals;
    size_t taken = 0;
};

Bytes random_image (unsigned seed)
{
    // The same seed gives the same bytes again, so a failing transfer can be repeated. The callers
    // use the slot number as the seed.
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> dist (0, 127);
    Bytes image ((size_t) P::patch_image_size);
    for (auto& b : image)
        b = (uint8_t) dist (rng);
    return image;
}

class EmulatedZorvasynthTest : public ::testing::Test
{
protected:
    // Runs before the first body is packed or unpacked; constructing the members below only sets
    // up the ports.
    void SetUp() override { qdk_midi::make_crc_table(); }

    // The order of these three matters: the instrument needs the devices, and Wire opens the
    // instrument's ports in its constructor. Destruction runs the other way, so the connections
    // close first.
    InMemoryMidiDevices devices;
    EmulatedZorvasynth synth{devices};
    Wire wire{devices, synth};
};
} // namespace

TEST_F (EmulatedZorvasynthTest, IsAPortPairTheStartUpScanRecognises)
{
    EXPECT_EQ (synth.get_port().input.name, "ZORVASYNTH KB");
    EXPECT_EQ (synth.get_port().output.name, "ZORVASYNTH KB");
    EXPECT_EQ (devices.find_input ("ZORVASYNTH KB"), synth.get_port().input.identifier);

    // Slot numbers count 128 patches to a bank: 1023 = 7 * 128 + 127. The name counts from A and
    // from 1, so bank 7, patch 127 reads H128.
    const auto image = synth.get_slot (1023);
    ASSERT_EQ ((int) image.size(), P::patch_image_size);
    EXPECT_EQ (image[0], 0xC8);
    EXPECT_EQ (image[P::image_patch_offset], 127);
    EXPECT_EQ (image[P::image_bank_offset], 7);
    EXPECT_EQ (juce::String ((const char*) image.data() + P::image_name_offset, 4), "H128");
}

TEST_F (EmulatedZorvasynthTest, FetchOfSlot261YieldsThatSlotsBytes)
{
    const auto image = random_image (261);
    ASSERT_TRUE (synth.set_slot (261, image));

    EXPECT_EQ (wire.exchange (P::make_body (P::cmd_start_transfer_request)), P::make_body (P::cmd_start_transfer));

    Bytes collected;
    // The slot goes out as bank and patch: 2 * 128 + 5 = 261. The answer to the fetch is already
    // the first packet; each later one has to be asked for.
    auto packet = wire.exchange (P::make_body (P::cmd_fetch_patch, {2, 5}));

    for (int index = 0;; ++index)
    {
        ASSERT_GE (packet.size(), 4u) << "packet " << index;
        EXPECT_EQ (packet[0], P::cmd_transfer_packet);
        EXPECT_EQ (packet[2], index);
        EXPECT_EQ (packet[3], 22);
        // Four header bytes and up to 128 of data make 132. The last packet carries the remaining
        // 102, hence 106, and the whole comes to 21 * 128 + 102 = 2790 bytes.
        EXPECT_EQ (packet.size(), index < 21 ? 132u : 106u);
        collected.insert (collected.end(), packet.begin() + 4, packet.end());

        // Leaves before asking again, since packet 21 is the last of 22 and the transfer is then
        // closed by its own command.
        if (index == 21)
            break;
        packet = wire.exchange (P::make_body (P::cmd_send_next_packet, {(uint8_t) index, 22}));
    }

    // The collected data is not the bare image: four bytes come first, the last two of them
    // repeating the requested bank and patch.
    Bytes expected{0x06, 0x00, 0x02, 0x05};
    expected.insert (expected.end(), image.begin(), image.end());
    EXPECT_EQ (collected, expected);

    EXPECT_EQ (wire.exchange (P::make_body (P::cmd_transfer_end)), P::make_body (P::cmd_transfer_completed));
    // A short wait shows that the completion was the last message and that no packet was sent
    // twice.
    EXPECT_FALSE (wire.next (100).has_value());
}

TEST_F (EmulatedZorvasynthTest, UploadOf22PacketsToSlot1023StoresAndBurnsTheImage)
{
    auto image = random_image (1023);
    // The random bytes at these two places are replaced so that the image names the same slot as
    // the transfer header below, bank 7 and patch 127.
    image[P::image_patch_offset] = 127;
    image[P::image_bank_offset] = 7;
    Bytes data{0x06, 0x00, 0x07, 0x7F};
    data.insert (data.end(), image.begin(), image.end());

    EXPECT_EQ (wire.exchange (P::make_body (P::cmd_start_transfer_request)), P::make_body (P::cmd_start_transfer));

    for (int i = 0; i < 22; ++i)
    {
        auto body = P::make_body (P::cmd_transfer_packet, {(uint8_t) i, 22});
        const auto from = data.begin() + i * 128;
        // The end is capped at the data's size: packet 21 starts at 21 * 128 = 2688 and would run
        // to 2816, but the data ends at 2790.
        body.insert (body.end(), from, data.begin() + std::min<int> ((int) data.size(), (i + 1) * 128));
        // Each packet is acknowledged with its own index, the last one included, before the next
        // is sent. ASSERT stops at the first failure, as the rest of the upload would only fail
        // after it.
        ASSERT_EQ (wire.exchange (body), P::make_body (P::cmd_send_next_packet, {(uint8_t) i, 22})) << i;
    }

    EXPECT_EQ (synth.get_slot (1023), image);
    EXPECT_EQ (synth.get_last_uploaded_slot(), 1023);
    // Storing and burning are separate: after the last packet the slot holds the image, but
    // nothing counts as burned until the burn request below.
    EXPECT_FALSE (synth.get_burned (1023).has_value());

    EXPECT_EQ (wire.exchange (P::make_body (P::cmd_burn_request)), P::make_body (P::cmd_burn_completed));
    EXPECT_EQ (synth.get_burned (1023), image);
    EXPECT_EQ (synth.get_burn_count(), 1);

    EXPECT_EQ (wire.exchange (P::make_body (P::cmd_transfer_end)), P::make_body (P::cmd_transfer_completed));
}

TEST_F (EmulatedZorvasynthTest, BrokenUploadsStoreNothing)
{
    const auto before = synth.get_slot (5);
    wire.exchange (P::make_body (P::cmd_start_transfer_request));

    // A packet out of order gets no answer, and a short transfer is not stored.
    const auto skipped = P::make_body (P::cmd_transfer_packet, {1, 22});
    // Index 1 comes first although the transfer has to begin with 0. The start request's answer
    // was taken above, so silence here belongs to this packet alone.
    wire.send (skipped);
    EXPECT_TRUE (wire.next_body (150).empty());

    const auto single = []
    {
        // A transfer of one packet that names slot 5 but brings only two image bytes.
        auto b = P::make_body (P::cmd_transfer_packet, {0, 1});
        b.insert (b.end(), {0x06, 0, 0, 5, 1, 2});
        return b;
    }();
    // The packet is in order and so it is acknowledged; only the length of the whole keeps it from
    // being stored. Slot 5 stays as it was and -1 says that no upload was completed.
    EXPECT_EQ (wire.exchange (single), P::make_body (P::cmd_send_next_packet, {0, 1}));
    EXPECT_EQ (synth.get_slot (5), before);
    EXPECT_EQ (synth.get_last_uploaded_slot(), -1);
}

TEST_F (EmulatedZorvasynthTest, AnswersTheIdentityRequest)
{
    synth.set_device_id (0x10);
    // 0x7F in the third byte addresses every device, so the instrument answers although its own ID
    // is 0x10. The reply carries that ID in the same place.
    const uint8_t request[]{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    wire.send_raw (juce::MidiMessage (request, sizeof (request)));

    const auto reply = wire.next();
    ASSERT_TRUE (reply.has_value());
    const Bytes expected{0xF0, 0x7E, 0x10, 0x06, 0x02, 0x00, 0x20, 0x2B, 0x6F,
                         0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xF7};
    EXPECT_EQ (reply->bytes, expected);
    EXPECT_EQ (synth.get_identity_requests(), 1);

    // A request for another device ID goes unanswered.
    const uint8_t other[]{0xF0, 0x7E, 0x05, 0x06, 0x01, 0xF7};
    wire.send_raw (juce::MidiMessage (other, sizeof (other)));
    EXPECT_FALSE (wire.next (150).has_value());
}

TEST_F (EmulatedZorvasynthTest, RecordsControllersNrpnsAndProgramChanges)
{
    wire.send_raw (juce::MidiMessage::controllerEvent (1, 74, 100));
    // 14-bit NRPN 113:5 = 1000 on channel 2, then a 7-bit one.
    for (auto [cc, v] : {std::pair{99, 113}, {98, 5}, {6, 7}, {38, 104}, {99, 2}, {98, 0}, {6, 64}})
        wire.send_raw (juce::MidiMessage::controllerEvent (2, cc, v));
    wire.send_raw (juce::MidiMessage::controllerEvent (1, 32, 7));
    wire.send_raw (juce::MidiMessage::programChange (1, 127));

    const auto nrpns = synth.get_nrpns();
    // Seven controllers make two entries: CC 99 and 98 select the parameter, CC 6 sets the value,
    // and CC 38 refines that entry instead of adding one.
    ASSERT_EQ (nrpns.size(), 2u);
    EXPECT_EQ (nrpns[0].channel, 2);
    EXPECT_EQ (nrpns[0].parameter, 113 * 128 + 5);
    // With both data bytes the value is 7 * 128 + 104 = 1000. The second NRPN has no CC 38, so its
    // value is the plain 64 and fine is false.
    EXPECT_EQ (nrpns[0].value, 7 * 128 + 104);
    EXPECT_TRUE (nrpns[0].fine);
    EXPECT_EQ (nrpns[1].parameter, 256);
    EXPECT_EQ (nrpns[1].value, 64);
    EXPECT_FALSE (nrpns[1].fine);
    // CC 32 gives the bank and the program change the patch: 7 * 128 + 127 = 1023.
    EXPECT_EQ (synth.get_selected_slot(), 1023);

    Bytes bytes;
    for (const auto& m : synth.get_channel_messages())
        bytes.insert (bytes.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
    // The raw record keeps every message as sent and in order, including those already combined
    // into NRPNs. The low half of a status byte is the channel less one, so 0xB1 is channel 2.
    const Bytes expected{0xB0, 74, 100, 0xB1, 99, 113, 0xB1, 98, 5,  0xB1, 6,  7, 0xB1, 38, 104,
                         0xB1, 99, 2,   0xB1, 98, 0,   0xB1, 6,  64, 0xB0, 32, 7, 0xC0, 127};
    EXPECT_EQ (bytes, expected);
}

// Soft thru sends back every channel message in order while it is on, and never SysEx.
TEST_F (EmulatedZorvasynthTest, SoftThruEchoesChannelMessagesWhileOn)
{
    std::atomic<bool> on{true};
    // The instrument asks this function again as messages come in, so clearing the flag later is
    // enough to stop the echo. It refers to a local variable, so nothing may be sent after the
    // test body ends.
    synth.set_soft_thru ([&on] { return on.load(); });

    const std::vector<juce::MidiMessage> played{
        juce::MidiMessage::controllerEvent (1, 99, 63), juce::MidiMessage::controllerEvent (1, 6, 5),
        juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), juce::MidiMessage::programChange (16, 9)};
    for (const auto& m : played)
        wire.send_raw (m);
    const uint8_t identity[]{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    wire.send_raw (juce::MidiMessage (identity, sizeof (identity)));

    for (const auto& m : played)
    {
        const auto echo = wire.next();
        ASSERT_TRUE (echo.has_value());
        EXPECT_EQ (echo->bytes, Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize()));
    }
    const auto reply = wire.next(); // the identity reply itself, not an echo of the request
    ASSERT_TRUE (reply.has_value());
    // Byte 4 tells the two apart: 0x01 in a request, 0x02 in a reply. An echoed request would have
    // arrived here first.
    EXPECT_EQ (reply->bytes[4], 0x02);

    on = false;
    wire.send_raw (juce::MidiMessage::controllerEvent (1, 7, 1));
    EXPECT_FALSE (wire.next (150).has_value());
}

TEST_F (EmulatedZorvasynthTest, TellsEachControllerAndEachCompleteNrpnWithItsBytes)
{
    juce::StringArray lines; // told on the sender's thread: this one
    synth.set_activity_log ([&lines] (const juce::String& line) { lines.add (line); });

    wire.send_raw (juce::MidiMessage::controllerEvent (1, 74, 100));
    // A 14-bit NRPN, then a 7-bit one that is told only when its channel moves on; a program
    // change and a bank select on another channel do not complete it.
    for (auto [cc, v] : {std::pair{99, 113}, {98, 5}, {6, 7}, {38, 104}, {99, 2}, {98, 0}, {6, 64}})
        wire.send_raw (juce::MidiMessage::controllerEvent (2, cc, v));
    wire.send_raw (juce::MidiMessage::controllerEvent (1, 32, 7));
    wire.send_raw (juce::MidiMessage::programChange (1, 5));
    wire.send_raw (juce::MidiMessage::controllerEvent (2, 7, 90));
    // The same NRPN again without selecting it: only its data bytes came.
    for (auto [cc, v] : {std::pair{99, 63}, {98, 57}, {6, 0}, {38, 127}, {6, 0}, {38, 1}})
        wire.send_raw (juce::MidiMessage::controllerEvent (16, cc, v));

    // The order shows when each line is told: NRPN 2/0 follows CC 32, although its bytes were sent
    // earlier, because only CC 7 on channel 2 shows that no CC 38 will follow. The program change
    // has no line.
    EXPECT_EQ (lines, juce::StringArray ({
                          "Emulated instrument: CC 74 ch 1 = 100: B0 4A 64",
                          "Emulated instrument: NRPN 113/5 ch 2 = 1000: B1 63 71 B1 62 05 B1 06 07 B1 26 68",
                          "Emulated instrument: CC 32 ch 1 = 7: B0 20 07",
                          "Emulated instrument: NRPN 2/0 ch 2 = 64: B1 63 02 B1 62 00 B1 06 40",
                          "Emulated instrument: CC 7 ch 2 = 90: B1 07 5A",
                          "Emulated instrument: NRPN 63/57 ch 16 = 127: BF 63 3F BF 62 39 BF 06 00 BF 26 7F",
                          "Emulated instrument: NRPN 63/57 ch 16 = 1: BF 06 00 BF 26 01",
                      }))
        << lines.joinIntoString ("\n");
}

TEST_F (EmulatedZorvasynthTest, IgnoresDamagedFrames)
{
    auto message = P::pack (P::make_body (P::cmd_start_transfer_request));
    // Whatever the character was, it now differs: A becomes B and anything else becomes A. The
    // length and both ends of the message stay intact, so the contents are what fails.
    message[6] = message[6] == 'A' ? 'B' : 'A';
    wire.send_raw (juce::MidiMessage (message.data(), (int) message.size()));
    EXPECT_FALSE (wire.next (150).has_value());
    // A damaged frame is counted but neither answered nor listed among the received bodies.
    EXPECT_EQ (synth.get_rejected_count(), 1);
    EXPECT_TRUE (synth.get_received_bodies().empty());
}

TEST_F (EmulatedZorvasynthTest, FaultModes)
{
    const auto start = P::make_body (P::cmd_start_transfer_request);
    const auto started = P::make_body (P::cmd_start_transfer);

    // Dropped: one answer goes missing, the next comes as usual.
    synth.add_fault (EmulatedZorvasynth::Fault::drop_answer, P::cmd_start_transfer);
    wire.send (start);
    EXPECT_FALSE (wire.next (200).has_value());
    EXPECT_EQ (wire.exchange (start), started);

    // Late: not there before the delay, there after it. The arrival's own time tells, not how long
    // this thread waited: a busy machine may pause it past the delay.
    synth.set_late_delay_ms (400);
    synth.add_fault (EmulatedZorvasynth::Fault::late_answer);
    // Taken before sending, so the measured time covers the whole delay and can't come out shorter
    // than it.
    const auto sent_at = Clock::now();
    wire.send (start);
    const auto late = wire.next (3000);
    ASSERT_TRUE (late.has_value());
    EXPECT_GE (late->when - sent_at, std::chrono::milliseconds (400));

    // Corrupted: a framed message whose CRC fails.
    synth.add_fault (EmulatedZorvasynth::Fault::corrupt_checksum, P::cmd_transfer_completed);
    wire.send (P::make_body (P::cmd_transfer_end));
    const auto corrupted = wire.next();
    ASSERT_TRUE (corrupted.has_value());
    // The header is still recognised while unpacking gives nothing, which places the damage in the
    // checksum and not in the framing.
    EXPECT_TRUE (P::has_header (corrupted->bytes.data() + 1, (int) corrupted->bytes.size() - 1));
    EXPECT_TRUE (P::unpack_message (corrupted->bytes.data() + 1, (int) corrupted->bytes.size() - 1).empty());

    // On the routing port: the answer arrives on "voxarelleroutein", not on the instrument's port.
    synth.add_fault (EmulatedZorvasynth::Fault::answer_on_routing_port, EmulatedZorvasynth::any_answer, 1);
    const auto routing = devices.find_input (EmulatedZorvasynth::routing_port_name);
    ASSERT_FALSE (routing.isEmpty());
    // Has to be listening before the request goes out, or the answer on this port would be missed.
    wire.listen_to (routing);
    wire.send (start);
    const auto routed = wire.next();
    ASSERT_TRUE (routed.has_value());
    EXPECT_EQ (routed->input, "voxarelleroutein");
    EXPECT_EQ (P::unpack_message (routed->bytes.data() + 1, (int) routed->bytes.size() - 1), started);

    // Every fault was used up: the instrument answers normally again.
    const auto normal = wire.next (0);
    EXPECT_FALSE (normal.has_value());
    wire.send (start);
    const auto again = wire.next();
    ASSERT_TRUE (again.has_value());
    EXPECT_EQ (again->input, "ZORVASYNTH KB");
}

// The faults of a transfer: a packet twice, a transfer that stops halfway, a completion repeated late.
TEST_F (EmulatedZorvasynthTest, TransferFaultModes)
{
    const auto start = P::make_body (P::cmd_start_transfer_request);
    const auto fetch = P::make_body (P::cmd_fetch_patch, {0, 5});
    const auto next = [] (int index) { return P::make_body (P::cmd_send_next_packet, {(uint8_t) index, 22}); };
    // A missing or short answer gives -1, which equals no packet index, so a time-out fails the
    // comparison instead of reading past the end.
    const auto index_of = [] (const Bytes& packet) { return packet.size() >= 4 ? (int) packet[2] : -1; };

    // Duplicated, after passing over two packets: the third comes twice in a row, then all is as usual.
    synth.add_fault (EmulatedZorvasynth::Fault::duplicate_answer, P::cmd_transfer_packet, 1, 2);
    // The answer isn't checked but must be taken, or the next exchange would mistake it for the
    // first packet.
    wire.exchange (start);
    EXPECT_EQ (index_of (wire.exchange (fetch)), 0);
    EXPECT_EQ (index_of (wire.exchange (next (0))), 1);
    EXPECT_EQ (index_of (wire.exchange (next (1))), 2);
    // Nothing was sent for this one; it is the second copy of packet 2. Unless it is read here,
    // the next exchange would return it instead of packet 3.
    EXPECT_EQ (index_of (wire.next_body()), 2);
    EXPECT_EQ (index_of (wire.exchange (next (2))), 3);
    EXPECT_FALSE (wire.next (100).has_value());

    // Stalled on the second packet: nothing more, not even the end, until the next start request.
    synth.add_fault (EmulatedZorvasynth::Fault::stall_transfer, P::cmd_transfer_packet, 1, 1);
    wire.exchange (start);
    EXPECT_EQ (index_of (wire.exchange (fetch)), 0);
    // Packet 0 was let through, so this request meets the stall. The repeated request and the end
    // command show that the instrument stays silent whatever follows.
    wire.send (next (0));
    wire.send (next (0));
    wire.send (P::make_body (P::cmd_transfer_end));
    EXPECT_FALSE (wire.next (150).has_value());
    EXPECT_EQ (wire.exchange (start), P::make_body (P::cmd_start_transfer));

    // Repeated late: the completion comes at once and again after the delay.
    synth.set_late_delay_ms (300);
    synth.add_fault (EmulatedZorvasynth::Fault::late_repeat, P::cmd_transfer_completed);
    const auto sent_at = Clock::now();
    // The first completion comes without the delay and is read here, so the next arrival is the
    // repeat.
    EXPECT_EQ (wire.exchange (P::make_body (P::cmd_transfer_end)), P::make_body (P::cmd_transfer_completed));
    const auto repeat = wire.next (3000);
    ASSERT_TRUE (repeat.has_value());
    EXPECT_GE (repeat->when - sent_at, std::chrono::milliseconds (300));
    EXPECT_EQ (P::unpack_message (repeat->bytes.data() + 1, (int) repeat->bytes.size() - 1),
               P::make_body (P::cmd_transfer_completed));
}

TEST_F (EmulatedZorvasynthTest, PersistentFaultsAndTheIdentityTarget)
{
    // A count of -1 never runs out: all three replies are dropped, yet each request is still
    // counted. Only clear_faults ends it.
    synth.add_fault (EmulatedZorvasynth::Fault::drop_answer, EmulatedZorvasynth::identity_answer, -1);
    const uint8_t request[]{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    for (int i = 0; i < 3; ++i)
        wire.send_raw (juce::MidiMessage (request, sizeof (request)));
    EXPECT_FALSE (wire.next (150).has_value());
    EXPECT_EQ (synth.get_identity_requests(), 3);

    // Device answers are not affected by a fault aimed at the identity reply.
    EXPECT_EQ (wire.exchange (P::make_body (P::cmd_start_transfer_request)), P::make_body (P::cmd_start_transfer));

    synth.clear_faults();
    wire.send_raw (juce::MidiMessage (request, sizeof (request)));
    EXPECT_TRUE (wire.next().has_value());
}

TEST (DefaultMidiDevicesTest, OffersTheEmulatedInstrumentOnlyWhenAsked)
{
    // One object is given the emulated devices and owns them, the other has none. The synth
    // reference taken below is therefore valid only while the first one lives.
    qdk_platform::DefaultMidiDevices with (std::make_unique<qdk_platform::EmulatedSynthDevices>()), without;

    const auto names = [] (const juce::Array<juce::MidiDeviceInfo>& list)
    {
        juce::StringArray s;
        for (const auto& d : list)
            s.add (d.name);
        return s;
    };

    EXPECT_TRUE (names (with.seam().get_available_inputs()).contains ("ZORVASYNTH KB"));
    EXPECT_TRUE (names (with.seam().get_available_outputs()).contains ("ZORVASYNTH KB"));
    EXPECT_FALSE (names (without.seam().get_available_inputs()).contains ("ZORVASYNTH KB"));
    auto* offered = dynamic_cast<qdk_platform::EmulatedSynthDevices*> (with.get_offered());
    ASSERT_NE (offered, nullptr);
    EXPECT_EQ (without.get_offered(), nullptr);
    auto& synth = offered->get_synth();

    // The instrument answers through the default seam like any device.
    qdk_midi::make_crc_table();
    auto out = with.seam().open_output (synth.get_port().output.identifier);
    ASSERT_NE (out, nullptr);
    const auto m = P::pack (P::make_body (P::cmd_start_transfer_request));
    out->send_message_now (juce::MidiMessage (m.data(), (int) m.size()));
    // Read straight after sending, with no wait, so the instrument has to take in a message before
    // send_message_now returns.
    EXPECT_EQ (synth.get_received_bodies().size(), 1u);

    // The edition makes the devices only when the environment asks for them.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("VOXARELLE_EMULATED_SYNTH", {});
    setenv ("VOXARELLE_EMULATED_SYNTH", "1", 1);
    EXPECT_TRUE (qdk_platform::emulated_synth_requested());
    EXPECT_NE (qdk_platform::make_offered_devices(), nullptr);
    // The variable is still set here; its value is what counts, and 0 means not asked for.
    setenv ("VOXARELLE_EMULATED_SYNTH", "0", 1);
    EXPECT_FALSE (qdk_platform::emulated_synth_requested());
    EXPECT_EQ (qdk_platform::make_offered_devices(), nullptr);
    setenv ("VOXARELLE_EMULATED_SYNTH", previous.toRawUTF8(), 1);
}

TEST (DefaultMidiDevicesTest, AnInstalledSeamReplacesTheDefault)
{
    InMemoryMidiDevices devices;
    devices.add_input ("Test input");
    {
        // The inner block ends the replacement: when scoped is destroyed, midi_devices() no longer
        // returns these devices. They are declared outside it so that they outlive their use.
        qdk_platform::ScopedMidiDevices scoped (devices);
        // Exactly one input shows that the installed devices stand in for the default list and are
        // not added to it.
        ASSERT_EQ (qdk_platform::midi_devices().get_available_inputs().size(), 1);
        EXPECT_EQ (&qdk_platform::midi_devices(), &devices);
    }
    EXPECT_NE (&qdk_platform::midi_devices(), &devices);
}
