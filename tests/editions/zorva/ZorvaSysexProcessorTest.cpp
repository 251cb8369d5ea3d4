#include "editions/zorva/ZorvaSysexProcessor.h"
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"
#include "support/ZorvaTestLink.h"

#include <gtest/gtest.h>

#include <future>
#include <random>

using qdk_platform::EmulatedZorvasynth;
using qdk_platform::InMemoryMidiDevices;
using qdk_vx::Zorva::Sysex_Processor;
using vx_test::ZorvaTestLink;
namespace P = qdk_vx::Zorva::Protocol;
using Bytes = P::Bytes;

namespace
{
// A CRC-32 written from its definition (reflected, polynomial 0xEDB88320, start 0xFFFFFFFF, no final
// XOR), bit by bit, so the processor's table-driven one is checked against something else.
uint32_t reference_crc (const Bytes& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (auto b : bytes)
    {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

Bytes reference_message (const Bytes& body)
{
    const auto crc = reference_crc (body);
    Bytes packed{(uint8_t) crc, (uint8_t) (crc >> 8), (uint8_t) (crc >> 16), (uint8_t) (crc >> 24)};
    packed.insert (packed.end(), body.begin(), body.end());
    const auto text = juce::Base64::toBase64 (packed.data(), packed.size());

    Bytes message{0xF0, 0x00, 0x20, 0x2B, 0x00, 0x6F};
    for (auto c : text)
        message.push_back ((uint8_t) c);
    message.push_back (0xF7);
    return message;
}

Bytes random_image (unsigned seed)
{
    std::mt19937 random (seed);
    Bytes image ((size_t) P::patch_image_size);
    for (auto& b : image)
        b = (uint8_t) random();
    return image;
}

bool contains_body (const std::vector<Bytes>& bodies, const Bytes& body)
{
    return std::find (bodies.begin(), bodies.end(), body) != bodies.end();
}

int index_of (const std::vector<Bytes>& bodies, const Bytes& body)
{
    auto it = std::find (bodies.begin(), bodies.end(), body);
    return it == bodies.end() ? -1 : (int) (it - bodies.begin());
}

/** The processor against the emulated instrument. Uploads run on a worker thread, as they do in the
    program; the instrument's answers arrive on the devices' delivery thread.
*/
class ZorvaTransferTest : public ::testing::Test
{
protected:
    ZorvaTransferTest()
        : link (devices, synth)
        , processor (link)
    {
        link.attach (&processor);
        link.set_flag ("os_2.0", true);
    }

    ~ZorvaTransferTest() override { link.close(); }

    bool upload (int slot, const Bytes& image, bool burn = false)
    {
        return std::async (
                   std::launch::async, [&]
                   { return processor.send_preset (1, 0, false, slot, -1, image.data(), false, &done, true, burn); })
            .get();
    }

    bool upload_to_scratch_slot (const Bytes& image)
    {
        return std::async (std::launch::async, [&] { return processor.send_to_edit_slot (1, 0, image.data()); }).get();
    }

    bool fetch_into_edited (int slot)
    {
        const int before = link.get_edited_loads();
        processor.start_fetch (1, 0, false, slot, nullptr, {});
        return link.wait_for_edited_loads (before + 1);
    }

    bool log_has (const juce::String& line) const { return link.get_log().contains (line); }

    InMemoryMidiDevices devices;
    EmulatedZorvasynth synth{devices};
    ZorvaTestLink link;
    Sysex_Processor processor;
    juce::WaitableEvent done;
};
} // namespace

TEST (ZorvaSysexProcessor, PacksMessagesAsAnIndependentImplementation)
{
    ZorvaTestLink link;
    Sysex_Processor processor (link);

    processor.send_packet ({0x18, 0x00}, "Start fetch", true);
    const auto sent = link.get_sent();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0], reference_message ({0x18, 0x00}));
    EXPECT_EQ (sent[0].size(), 15u);

    const auto monitor = link.get_monitor_texts();
    EXPECT_TRUE (monitor.contains ("Start fetch (2b)"));
    EXPECT_TRUE (monitor.contains ("Start fetch (packed) (15b)"));

    // Every body length of a transfer, and a full data packet of 191 bytes on the wire.
    std::mt19937 random (7);
    for (int size = 2; size <= 132; ++size)
    {
        Bytes body ((size_t) size);
        for (auto& b : body)
            b = (uint8_t) random();
        ASSERT_EQ (processor.pack (body), reference_message (body)) << size;

        const auto message = processor.pack (body);
        juce::String text;
        for (size_t i = 6; i + 1 < message.size(); ++i)
            text << (char) message[i];
        EXPECT_EQ (processor.unpack (text), body);
    }
    EXPECT_EQ (processor.pack (Bytes (132, 0x41)).size(), 191u);
    EXPECT_EQ (processor.get_header (true), (Bytes{0xF0, 0x00, 0x20, 0x2B, 0x00, 0x6F}));
    EXPECT_EQ (processor.get_header (false), (Bytes{0x00, 0x20, 0x2B, 0x00, 0x6F}));
}

TEST_F (ZorvaTransferTest, FetchesASlotIntoTheEditedPatchByteForByte)
{
    const auto image = random_image (261);
    ASSERT_TRUE (synth.set_slot (261, image));

    ASSERT_TRUE (fetch_into_edited (261));
    EXPECT_EQ (link.get_edited(), image);
    EXPECT_TRUE (contains_body (synth.get_received_bodies(), (Bytes{0x04, 0x00, 0x02, 0x05})));
    EXPECT_EQ (processor.get_busy(), 0);

    const auto texts = link.get_monitor_texts();
    EXPECT_TRUE (texts.contains ("Start fetch (2b)"));
    EXPECT_TRUE (texts.contains ("Fetch patch bank: 2, patch: 5 (4b)"));
    EXPECT_TRUE (texts.contains ("Received 2790"));
    EXPECT_TRUE (texts.contains ("End transfer (2b)"));

    // The acknowledgements of a fetch: "Send next" 1/22 to 21/22, then the end.
    const auto bodies = link.get_sent_bodies();
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE (contains_body (bodies, (Bytes{0x17, 0x00, (uint8_t) i, 22})));
    EXPECT_FALSE (contains_body (bodies, (Bytes{0x17, 0x00, 21, 22})));
    EXPECT_EQ (bodies.back(), (Bytes{0x1A, 0x00}));

    // Slot -1 asks for the last slot again.
    link.clear_records();
    ASSERT_TRUE (fetch_into_edited (-1));
    EXPECT_TRUE (contains_body (link.get_sent_bodies(), (Bytes{0x04, 0x00, 0x02, 0x05})));
}

TEST_F (ZorvaTransferTest, FetchesIntoALibrarySlotAndWakesTheWaiter)
{
    const auto image = random_image (1023);
    ASSERT_TRUE (synth.set_slot (1023, image));

    juce::WaitableEvent waiter;
    processor.start_fetch (1, 0, true, 1023, &waiter, {});
    ASSERT_TRUE (waiter.wait (3000));
    EXPECT_EQ (link.get_library (1023), image);
    EXPECT_EQ (link.get_edited_loads(), 0);
    EXPECT_TRUE (contains_body (link.get_sent_bodies(), (Bytes{0x04, 0x00, 0x07, 0x7F})));
    // The caller of a library fetch lowers the busy counter itself.
    EXPECT_EQ (processor.get_busy(), 1);
}

TEST_F (ZorvaTransferTest, UploadsAPatchToASlotInTwentyTwoPackets)
{
    const auto image = random_image (5);
    const auto caller_copy = image;

    EXPECT_TRUE (upload (1023, image));
    EXPECT_TRUE (done.wait (0));
    EXPECT_FALSE (processor.is_sending());
    EXPECT_EQ (image, caller_copy);

    const auto bodies = synth.get_received_bodies();
    ASSERT_EQ (bodies.size(), 24u);
    EXPECT_EQ (bodies.front(), (Bytes{0x18, 0x00}));
    for (int i = 0; i < 22; ++i)
    {
        const auto& b = bodies[(size_t) (i + 1)];
        ASSERT_GE (b.size(), 4u);
        EXPECT_EQ (Bytes (b.begin(), b.begin() + 4), (Bytes{0x16, 0x00, (uint8_t) i, 0x16}));
        EXPECT_EQ (b.size(), i < 21 ? 132u : 106u);
    }
    EXPECT_EQ (Bytes (bodies[1].begin() + 4, bodies[1].begin() + 8), (Bytes{0x06, 0x00, 0x07, 0x7F}));
    EXPECT_EQ (bodies.back(), (Bytes{0x1A, 0x00}));

    auto expected = image;
    expected[2] = 0x7F;
    expected[3] = 0x07;
    EXPECT_EQ (synth.get_slot (1023), expected);
    EXPECT_TRUE (link.get_monitor_texts().contains ("Upload 2790"));
}

TEST_F (ZorvaTransferTest, BurnComesBetweenTheLastPacketAndTheEnd)
{
    const auto image = random_image (9);
    EXPECT_TRUE (upload (300, image, true));

    const auto bodies = synth.get_received_bodies();
    const int burn = index_of (bodies, {0x14, 0x00});
    ASSERT_EQ (burn, 23);
    EXPECT_EQ (index_of (bodies, {0x1A, 0x00}), 24);
    ASSERT_TRUE (synth.get_burned (300).has_value());
    EXPECT_EQ (synth.get_burned (300), synth.get_slot (300));

    const auto texts = link.get_monitor_texts();
    EXPECT_TRUE (texts.contains ("Send burn"));
    EXPECT_TRUE (texts.contains ("Burn complete"));
}

TEST_F (ZorvaTransferTest, ScratchSlotUploadReselectsTheSlot)
{
    struct Case
    {
        bool os2;
        juce::var edit_patch;
        int slot;
    };
    const Case cases[]{{true, {}, 1023}, {false, {}, 639}, {true, 261, 261}, {true, 5000, 1023}};

    for (const auto& c : cases)
    {
        link.set_flag ("os_2.0", c.os2);
        link.set_setting ("edit_patch", c.edit_patch);
        synth.clear_received();

        const auto image = random_image ((unsigned) c.slot);
        ASSERT_TRUE (upload_to_scratch_slot (image)) << c.slot;
        EXPECT_FALSE (processor.is_sending());

        Bytes program_changes;
        for (auto& m : synth.get_channel_messages())
            program_changes.insert (program_changes.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
        const Bytes expected{0xB0, 0x20,
                             0x00, 0xC0,
                             0x01, 0xB0,
                             0x20, (uint8_t) P::bank_of (c.slot),
                             0xC0, (uint8_t) P::patch_of (c.slot)};
        EXPECT_EQ (program_changes, expected) << c.slot;
        EXPECT_EQ (synth.get_selected_slot(), c.slot);
        EXPECT_EQ (synth.get_last_uploaded_slot(), c.slot);
    }

    link.set_setting ("edit_patch", {});
    processor.log_edit_slot();
    EXPECT_TRUE (log_has ("Edit patch: 1023"));
}

TEST_F (ZorvaTransferTest, EveryTimeOutEndsCleanlyAndTheNextTransferWorks)
{
    struct Case
    {
        EmulatedZorvasynth::Fault fault;
        int code;
        bool burn;
        const char* line;
        bool end_sent;
    };
    using F = EmulatedZorvasynth::Fault;
    const Case cases[]{
        {F::drop_answer, P::cmd_start_transfer, false, "Start send fail", false},
        {F::corrupt_checksum, P::cmd_send_next_packet, false, "Send patch packet 1/22 fail", true},
        {F::late_answer, P::cmd_send_next_packet, false, "Send patch packet 1/22 fail", true},
        {F::answer_on_routing_port, P::cmd_transfer_completed, false, "End transfer fail", true},
        {F::drop_answer, P::cmd_burn_completed, true, "Burn fail", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        synth.clear_received();
        link.clear_records();
        synth.add_fault (c.fault, c.code, 1);

        const auto image = random_image (11);
        done.reset();
        EXPECT_FALSE (upload (700, image, c.burn));
        EXPECT_TRUE (done.wait (0));
        EXPECT_FALSE (processor.is_sending());
        EXPECT_TRUE (log_has (c.line));

        const auto bodies = synth.get_received_bodies();
        EXPECT_EQ (contains_body (bodies, {0x1A, 0x00}), c.end_sent);
        if (!c.end_sent)
        {
            EXPECT_EQ (bodies.size(), 1u); // nothing after the unanswered start
        }

        // A late answer arrives after its wait gave up; it must not confuse what follows.
        synth.set_late_delay_ms (1500);
        juce::Thread::sleep (c.fault == F::late_answer ? 600 : 0);

        const auto next = random_image (12);
        ASSERT_TRUE (upload (701, next));
        auto expected = next;
        expected[2] = (uint8_t) P::patch_of (701);
        expected[3] = (uint8_t) P::bank_of (701);
        EXPECT_EQ (synth.get_slot (701), expected);
        ASSERT_TRUE (fetch_into_edited (701));
        EXPECT_EQ (link.get_edited(), expected);
    }
}

TEST_F (ZorvaTransferTest, AnUnansweredFetchLoadsNothingAndTheNextUploadProceeds)
{
    synth.add_fault (EmulatedZorvasynth::Fault::drop_answer, P::cmd_start_transfer, 1);
    processor.start_fetch (1, 0, false, 40, nullptr, {});
    EXPECT_FALSE (link.wait_for_edited_loads (1, 300));
    EXPECT_EQ (processor.get_busy(), 1);

    EXPECT_TRUE (upload (41, random_image (41)));
    ASSERT_TRUE (fetch_into_edited (40));
    EXPECT_EQ (link.get_edited(), synth.get_slot (40));
}

TEST_F (ZorvaTransferTest, FetchAndUploadDoNotConfuseEachOther)
{
    const auto fetched = random_image (100);
    ASSERT_TRUE (synth.set_slot (100, fetched));
    const auto uploaded = random_image (200);

    // A fetch asked for during an upload starts when the upload has ended.
    synth.set_late_delay_ms (200);
    synth.add_fault (EmulatedZorvasynth::Fault::late_answer, P::cmd_start_transfer, 1);
    const auto bodies_before = synth.get_received_bodies().size();
    auto running = std::async (
        std::launch::async,
        [&] { return processor.send_preset (1, 0, false, 200, -1, uploaded.data(), false, nullptr, false, false); });
    // The upload holds the instrument once its start request is out, however long that takes.
    for (int tries = 0; tries < 1000 && synth.get_received_bodies().size() == bodies_before; ++tries)
        juce::Thread::sleep (5);
    ASSERT_GT (synth.get_received_bodies().size(), bodies_before);
    processor.start_fetch (1, 0, false, 100, nullptr, {});
    EXPECT_TRUE (running.get());
    ASSERT_TRUE (link.wait_for_edited_loads (1));
    EXPECT_EQ (link.get_edited(), fetched);
    EXPECT_EQ (synth.get_last_uploaded_slot(), 200);

    // An upload asked for during a fetch waits for the fetch to end.
    synth.add_fault (EmulatedZorvasynth::Fault::late_answer, P::cmd_start_transfer, 1);
    processor.start_fetch (1, 0, false, 100, nullptr, {});
    EXPECT_TRUE (upload (201, uploaded));
    ASSERT_TRUE (link.wait_for_edited_loads (2));
    EXPECT_EQ (link.get_edited(), fetched);
    EXPECT_EQ (synth.get_last_uploaded_slot(), 201);
    EXPECT_FALSE (processor.is_sending());
}

// Of the fetches asked for during an upload only the last starts; the others are answered at once
// rather than left to wait out their callers' time-outs.
TEST_F (ZorvaTransferTest, FetchesAskedForDuringAnUploadAreStartedOrAnsweredAtOnce)
{
    const auto wanted = random_image (101);
    ASSERT_TRUE (synth.set_slot (101, wanted));
    synth.set_late_delay_ms (400);
    synth.add_fault (EmulatedZorvasynth::Fault::late_answer, P::cmd_start_transfer, 1);
    auto running = std::async (std::launch::async,
                               [&] {
                                   return processor.send_preset (1, 0, false, 200, -1, random_image (200).data(), false,
                                                                 nullptr, false, false);
                               });
    // The upload holds the instrument once its start request is out.
    for (int tries = 0; tries < 1000 && synth.get_received_bodies().empty(); ++tries)
        juce::Thread::sleep (5);
    ASSERT_EQ (synth.get_received_bodies().size(), 1u);

    juce::WaitableEvent first, second;
    processor.start_fetch (1, 0, true, 100, &first, {});
    processor.start_fetch (1, 0, true, 101, &second, {});
    EXPECT_TRUE (first.wait (0)) << "answered by the second request itself";
    EXPECT_EQ (processor.end_fetch_wait (&first), qdk_midi::Fetch_Outcome::not_started);
    EXPECT_TRUE (log_has ("Fetch patch bank: 0, patch: 100 not started"));

    EXPECT_TRUE (running.get());
    ASSERT_TRUE (second.wait (3000));
    EXPECT_EQ (processor.end_fetch_wait (&second), qdk_midi::Fetch_Outcome::loaded);
    EXPECT_EQ (link.get_library (101), wanted);
    EXPECT_TRUE (link.get_library (100).empty());
    EXPECT_FALSE (contains_body (synth.get_received_bodies(), {0x04, 0x00, 0x00, 100}));
    EXPECT_EQ (processor.get_busy(), 1); // the library caller's, as for any fetch into the library
}

// A bulk fetch asks for one slot after another, each caller waiting for its own: a request made
// while another caller's fetch is under way waits its turn instead of taking that caller's reply.
TEST_F (ZorvaTransferTest, ALibraryFetchUnderWayKeepsItsWaiterAndTheNextWaitsItsTurn)
{
    const auto a = random_image (100), b = random_image (101);
    ASSERT_TRUE (synth.set_slot (100, a));
    ASSERT_TRUE (synth.set_slot (101, b));

    juce::WaitableEvent first, second;
    processor.start_fetch (1, 0, true, 100, &first, {});
    processor.start_fetch (1, 0, true, 101, &second, {});

    ASSERT_TRUE (first.wait (3000));
    EXPECT_EQ (processor.end_fetch_wait (&first), qdk_midi::Fetch_Outcome::loaded);
    ASSERT_TRUE (second.wait (3000));
    EXPECT_EQ (processor.end_fetch_wait (&second), qdk_midi::Fetch_Outcome::loaded);
    EXPECT_EQ (link.get_library (100), a);
    EXPECT_EQ (link.get_library (101), b);
}

// A fetch the instrument stops answering ends as given up, whether an upload or the next request
// finds it; a caller that stopped waiting is never signalled again and holds nothing back.
TEST_F (ZorvaTransferTest, AnUnansweredLibraryFetchIsGivenUpAndAnAbandonedWaitIsForgotten)
{
    const auto wanted = random_image (7);
    ASSERT_TRUE (synth.set_slot (7, wanted));

    struct Case
    {
        const char* name;
        bool by_upload;
    };
    for (const auto& c : {Case{"the next request", false}, Case{"an upload", true}})
    {
        SCOPED_TRACE (c.name);
        synth.add_fault (EmulatedZorvasynth::Fault::stall_transfer, P::cmd_start_transfer, 1);
        juce::WaitableEvent stalled, next;
        processor.start_fetch (1, 0, true, 5, &stalled, {});
        EXPECT_FALSE (stalled.wait (1200)); // past an acknowledgement time without a packet

        if (c.by_upload)
        {
            EXPECT_TRUE (upload (9, random_image (9)));
        }
        processor.start_fetch (1, 0, true, 7, &next, {});

        ASSERT_TRUE (stalled.wait (0));
        EXPECT_EQ (processor.end_fetch_wait (&stalled), qdk_midi::Fetch_Outcome::given_up);
        ASSERT_TRUE (next.wait (3000));
        EXPECT_EQ (processor.end_fetch_wait (&next), qdk_midi::Fetch_Outcome::loaded);
        EXPECT_EQ (link.get_library (7), wanted);
    }

    // A caller that gives up waiting ends its wait; the fetch it left goes on without it and the
    // next request is not held back by it.
    synth.add_fault (EmulatedZorvasynth::Fault::stall_transfer, P::cmd_start_transfer, 1);
    auto left = std::make_unique<juce::WaitableEvent>();
    processor.start_fetch (1, 0, true, 5, left.get(), {});
    EXPECT_EQ (processor.end_fetch_wait (left.get()), qdk_midi::Fetch_Outcome::pending);
    left.reset(); // under the sanitizers, a later signal of it would end the test

    juce::WaitableEvent after;
    processor.start_fetch (1, 0, true, 7, &after, {});
    ASSERT_TRUE (after.wait (3000));
    EXPECT_EQ (processor.end_fetch_wait (&after), qdk_midi::Fetch_Outcome::loaded);
}

TEST_F (ZorvaTransferTest, AStrayAcknowledgementDoesNotSatisfyAWait)
{
    // The start is never answered, but a "Transfer completed" turns up meanwhile.
    synth.add_fault (EmulatedZorvasynth::Fault::drop_answer, P::cmd_start_transfer, 1);
    auto running = std::async (
        std::launch::async, [&]
        { return processor.send_preset (1, 0, false, 3, -1, random_image (3).data(), false, nullptr, false, false); });
    juce::Thread::sleep (100);
    const auto stray = P::pack ({0x1B, 0x00});
    devices.inject (synth.get_port().input.identifier, juce::MidiMessage (stray.data(), (int) stray.size()));

    EXPECT_FALSE (running.get());
    EXPECT_TRUE (log_has ("Start send fail"));
    EXPECT_EQ (synth.get_received_bodies().size(), 1u);
}

//==============================================================================
namespace
{
/** The reader alone: messages are handed to it as the MIDI input thread would. */
class ZorvaReaderTest : public ::testing::Test
{
protected:
    ZorvaReaderTest() { link.set_flag ("os_2.0", true); }

    Sysex_Processor::Handler_Result receive (const Bytes& body, int port = 0)
    {
        const auto message = P::pack (body);
        return processor.handle_sysex (port, message.data() + 1, (int) message.size() - 2, false);
    }

    ZorvaTestLink link;
    Sysex_Processor processor{link};
};
} // namespace

TEST_F (ZorvaReaderTest, MessagesWithNoTransferRunningAreFailed)
{
    const auto r = receive ({0x01, 0x00});
    EXPECT_TRUE (r.show);
    EXPECT_FALSE (r.processed);
    const auto monitor = link.get_monitor();
    ASSERT_EQ (monitor.size(), 1u);
    EXPECT_EQ (monitor[0].text, "Failed");
    EXPECT_TRUE (monitor[0].incoming);
    EXPECT_EQ (monitor[0].bytes.front(), 0xF0);
    EXPECT_EQ (monitor[0].bytes.back(), 0xF7);
    EXPECT_TRUE (link.get_sent().empty());

    // During a transfer the same message is shown raw and unpacked.
    processor.start_fetch (1, 0, false, 0, nullptr, {});
    link.clear_records();
    receive ({0x01, 0x00});
    EXPECT_EQ (link.get_monitor_texts(), juce::StringArray ("Raw: Banks (1)", "Unpacked: Banks (1)"));
    receive ({0x33, 0x00});
    EXPECT_TRUE (link.get_monitor_texts().contains ("Raw: *** Unknown: 51 (51)"));
}

TEST_F (ZorvaReaderTest, IgnoresOtherPortsShortAndDamagedMessages)
{
    processor.start_fetch (1, 0, false, 0, nullptr, {});
    link.clear_records();

    const auto message = P::pack ({0x19, 0x00});
    for (int port : {1, 2, 3, 4, 6})
    {
        const auto r = processor.handle_sysex (port, message.data() + 1, (int) message.size() - 2, false);
        EXPECT_FALSE (r.show);
        EXPECT_FALSE (r.processed);
    }
    EXPECT_FALSE (processor.handle_sysex (0, message.data() + 1, 5, false).show);

    // Four decoded bytes: no body.
    const uint8_t four[]{1, 2, 3, 4};
    const auto text = juce::Base64::toBase64 (four, 4);
    Bytes short_frame{0x00, 0x20, 0x2B, 0x00, 0x6F};
    for (auto c : text)
        short_frame.push_back ((uint8_t) c);
    const auto r = processor.handle_sysex (0, short_frame.data(), (int) short_frame.size(), false);
    EXPECT_TRUE (r.show);
    EXPECT_FALSE (r.processed);
    EXPECT_TRUE (link.get_sent().empty());
    EXPECT_TRUE (link.get_monitor().empty());
}

TEST_F (ZorvaReaderTest, RoutingCases)
{
    link.set_setting ("enable_midi_routing", true);
    processor.start_fetch (1, 0, false, 1023, nullptr, {});
    link.clear_records();

    // From the synthesizer port with routing on: shown, not acted on.
    auto r = receive ({0x17, 0x00, 3, 22});
    EXPECT_FALSE (r.processed);
    EXPECT_EQ (link.get_monitor_texts(), juce::StringArray ("Route part: 3/22"));

    link.clear_records();
    Bytes packet{0x16, 0x00, 0, 22};
    packet.resize (132, 0x11);
    receive (packet);
    EXPECT_EQ (link.get_monitor_texts(), juce::StringArray ("Route type: 22"));
    EXPECT_TRUE (link.get_sent().empty());
    EXPECT_TRUE (processor.get_packet_buffer().empty());

    // The same packet from the routing port is collected and acknowledged.
    link.clear_records();
    r = receive (packet, 5);
    EXPECT_TRUE (r.processed);
    EXPECT_EQ (processor.get_packet_buffer().size(), 128u);
    EXPECT_EQ (link.get_sent_bodies(), std::vector<Bytes> ({{0x17, 0x00, 0, 22}}));

    // Routing off: the start answer from port 0 asks for the fetch's slot.
    link.set_setting ("enable_midi_routing", false);
    link.clear_records();
    r = receive ({0x19, 0x00});
    EXPECT_TRUE (r.processed);
    EXPECT_EQ (link.get_sent_bodies(), std::vector<Bytes> ({{0x04, 0x00, 0x07, 0x7F}}));
    EXPECT_TRUE (link.get_monitor_texts().contains ("Raw: Start transfer (25)"));
}

TEST_F (ZorvaReaderTest, CollectsPacketsWithinTheTransferSize)
{
    processor.start_fetch (1, 0, false, 0, nullptr, {});

    // 22 packets of count 22: "Send next" 1/22 .. 21/22, then the end; a packet of index 0 restarts.
    Bytes packet{0x16, 0x00, 0, 22};
    packet.resize (132, 0xAA);
    receive (packet);
    receive (packet);
    EXPECT_EQ (processor.get_packet_buffer().size(), 128u);

    // An over-long transfer: 30 full packets announced as 30. The data stops at one transfer.
    link.clear_records();
    for (int i = 0; i < 30; ++i)
    {
        Bytes p{0x16, 0x00, (uint8_t) i, 30};
        p.resize (132, (uint8_t) i);
        receive (p);
    }
    EXPECT_EQ ((int) processor.get_packet_buffer().size(), P::transfer_data_size);
    EXPECT_TRUE (contains_body (link.get_sent_bodies(), (Bytes{0x17, 0x00, 28, 30})));
    EXPECT_TRUE (link.get_monitor_texts().contains ("Received 2790"));
    receive ({0x1B, 0x00});
    ASSERT_TRUE (link.wait_for_edited_loads (1, 0));
    EXPECT_EQ ((int) link.get_edited().size(), P::patch_image_size);
    EXPECT_EQ (link.get_edited().back(), 21); // the last byte of the 22nd packet
    EXPECT_TRUE (processor.get_packet_buffer().empty());

    // A short transfer after it: the rest of the image is zeros, not the earlier bytes.
    processor.start_fetch (1, 0, false, 0, nullptr, {});
    Bytes short_packet{0x16, 0x00, 0, 1, 0x06, 0x00, 0x00, 0x00, 0x42, 0x43};
    receive (short_packet);
    receive ({0x1B, 0x00});
    ASSERT_TRUE (link.wait_for_edited_loads (2, 0));
    auto expected = Bytes ((size_t) P::patch_image_size, 0);
    expected[0] = 0x42;
    expected[1] = 0x43;
    EXPECT_EQ (link.get_edited(), expected);

    // A packet without index and count is no packet.
    processor.start_fetch (1, 0, false, 0, nullptr, {});
    link.clear_records();
    EXPECT_FALSE (receive ({0x16, 0x00, 0}).processed);
    EXPECT_TRUE (link.get_sent().empty());

    // A completion with nothing collected loads nothing but reports a complete image.
    const auto r = receive ({0x1B, 0x00});
    EXPECT_TRUE (r.complete);
    EXPECT_EQ (link.get_edited_loads(), 2);
}

TEST_F (ZorvaTransferTest, AnswersOnTheRoutingPortAreActedOn)
{
    vx_test::ScopedTempHome home;
    link.set_setting ("enable_midi_routing", true);
    synth.add_fault (EmulatedZorvasynth::Fault::answer_on_routing_port, EmulatedZorvasynth::any_answer, -1);
    link.listen_to_routing_port();

    const auto image = random_image (77);
    ASSERT_TRUE (upload (77, image));
    ASSERT_TRUE (fetch_into_edited (77));
    EXPECT_EQ (link.get_edited(), synth.get_slot (77));

    // The routed transfer is also written as a dump for the developer.
    const auto dump = qdk_platform::StandardFolders::documents().getChildFile ("patch_send.syx");
    EXPECT_EQ ((int) dump.getSize(), P::transfer_data_size);
}

TEST_F (ZorvaTransferTest, UploadsWithoutAnImageTakeThePatchOrTheBuffer)
{
    const auto library_image = random_image (21);
    link.set_library_image (21, library_image);
    const bool sent =
        std::async (std::launch::async,
                    [&] { return processor.send_preset (1, 0, true, 21, 500, nullptr, false, &done, true, false); })
            .get();
    EXPECT_TRUE (sent);
    EXPECT_EQ (synth.get_last_uploaded_slot(), 500);
    const auto slot_500 = synth.get_slot (500);
    EXPECT_EQ (Bytes (slot_500.begin() + 4, slot_500.end()), Bytes (library_image.begin() + 4, library_image.end()));

    const auto buffer_image = random_image (22);
    link.set_buffer_image (buffer_image);
    EXPECT_TRUE (std::async (std::launch::async, [&] { return processor.send_to_edit_slot (-2, 0, nullptr); }).get());
    const auto slot_1023 = synth.get_slot (1023);
    EXPECT_EQ (Bytes (slot_1023.begin() + 4, slot_1023.end()), Bytes (buffer_image.begin() + 4, buffer_image.end()));

    // No patch to send: nothing goes out, the upload is over and the caller is told.
    synth.clear_received();
    done.reset();
    EXPECT_FALSE (
        std::async (std::launch::async,
                    [&] { return processor.send_preset (1, 0, true, 99, -1, nullptr, false, &done, true, false); })
            .get());
    EXPECT_TRUE (done.wait (0));
    EXPECT_FALSE (processor.is_sending());
    EXPECT_TRUE (synth.get_received_bodies().empty());
}
