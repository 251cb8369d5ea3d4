/*
 * Takes the bootloader client through uploads, downloads and reconnects and checks what it sends,
 * shows and saves. Its messages leave on the boot output, where a receiver hands them to the
 * current script; the script answers by injecting into the boot input, and the processor passes
 * the answer to the client, whose next step may be another send. Results come back through
 * callbacks, which run() waits for while the message loop turns. The script sits behind a lock and
 * the processor's pointer to the client is atomic, because sending, answering and the test body
 * may be on different threads.
 */
#include "library/FileIO.h"
#include "midi/Quendry_Bootloader.h"
#include "support/MidiEngineFixture.h"

#include <gtest/gtest.h>

#include <optional>

// The bootloader client against a scripted instrument on in-memory MIDI devices, through the
// shipped MIDI processor and its ports.

namespace
{
using Bytes = std::vector<juce::uint8>;
using qdk_midi::FileIO;
using qdk_midi::Quendry_Bootloader;
namespace Sysex = qdk_midi::Bootloader_Sysex;

constexpr int boot_port = 1;
constexpr int normal_port = 0;

/** The edition's part, which this system leaves open: SysEx from the bootloader port goes to the
    client.
*/
class Bootloader_Processor : public qdk_midi::MIDIProcessor
{
public:
    using MIDIProcessor::MIDIProcessor;

    void handle_incoming_message (int port, const juce::MidiMessage& message) override
    {
        // Loads the pointer once, so the null check and the call use the same value even if the
        // test clears it in between.
        if (auto* b = bootloader.load(); b != nullptr && port == boot_port)
        {
            // Counted first: the client's answer may already send the next block.
            ++handled;
            // JUCE leaves out F0 and the closing F7 here, so positions in the client's messages
            // count from the byte after F0.
            b->handle_sysex (message.getSysExData(), message.getSysExDataSize());
            return;
        }

        MIDIProcessor::handle_incoming_message (port, message);
    }

    std::atomic<Quendry_Bootloader*> bootloader{nullptr};
    std::atomic<int> handled{0};
};

/** Records the save dialog's request and answers it when the test says so. */
struct SaveDialogs final : FileIO::Dialogs
{
    void open_file (const FileIO::ChooserRequest&, std::function<void (const juce::URL&)>) override {}
    void save_file (const FileIO::ChooserRequest& r, std::function<void (const juce::File&)> answer) override
    {
        requests.push_back (r);
        // Kept unanswered, so that a test can examine the client while the dialog is open and
        // choose the file later.
        pending_save = std::move (answer);
    }
    void choose_folder (const FileIO::ChooserRequest&, std::function<void (const juce::File&)>) override {}
    void show_alert (const juce::MessageBoxOptions& o, std::function<void()>) override { alerts.push_back (o); }

    std::vector<FileIO::ChooserRequest> requests;
    std::function<void (const juce::File&)> pending_save;
    std::vector<juce::MessageBoxOptions> alerts;
};

/** An answer whose byte 4 after F0 is no session kind: an acknowledgement of the address. */
Bytes corvalt_ack (int address)
{
    // The low three bits of the address go into the upper half of d[6] and the rest into d[7],
    // counted after F0: address 10 gives 0x20 and 0x01. Up to address 1023 both stay below 0x80,
    // as SysEx data must.
    return {0xF0, 0x00, 0x20, 0x29, 0x00, 0x10, 0x00, (juce::uint8) ((address % 8) * 16), (juce::uint8) (address / 8),
            0xF7};
}

Bytes qtr_ack (int address)
{
    Bytes m{0xF0, 0x00, 0x20, 0x29, 0x00, 0x10, 0x00, 0x00};
    // Writes the address as four nibbles, highest first, into d[7] to d[10]: 0x1234 becomes 1, 2,
    // 3, 4. An answer that stops before d[10] therefore lacks the lowest nibble.
    for (int shift = 12; shift >= 0; shift -= 4)
        m.push_back ((juce::uint8) ((address >> shift) & 15));
    m.push_back (0xF7);
    return m;
}

Bytes session_message (juce::uint8 kind, std::initializer_list<juce::uint8> body)
{
    Bytes m{0xF0, 0x00, 0x20, 0x29, 0x00, kind};
    m.insert (m.end(), body);
    m.push_back (0xF7);
    return m;
}

class BootloaderTest : public vx_test::MidiEngineFixture
{
protected:
    void SetUp() override
    {
        MidiEngineFixture::SetUp();
        normal = devices.add_pair ("CORVALT");
        boot = devices.add_pair ("CORVALT BOOT");

        // Opens just the normal port. The boot port stays closed, since opening it is the client's
        // work and part of what the tests check.
        auto& e = make<Bootloader_Processor>();
        e.output_enabled = true;
        EXPECT_TRUE (e.open_ports (normal_port, "CORVALT", false));
        EXPECT_TRUE (e.open_output_by_name (normal_port, "CORVALT", false));

        FileIO::set_dialogs (dialogs);
        client = std::make_unique<Quendry_Bootloader> (e, boot_port, normal_port, "CORVALT", "CORVALT BOOT");
        // Turns each message box into a "title|message" string, so tests can compare the boxes and
        // no window waits for a click.
        client->show_box = [this] (const juce::MessageBoxOptions& o)
        { boxes.add (o.getTitle() + "|" + o.getMessage()); };
        client->timing = {2000, 10, 100};
        e.bootloader = client.get();

        devices.set_output_receiver (boot.output.identifier,
                                     [this] (const juce::MidiMessage& m)
                                     {
                                         const Bytes bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
                                         // Held while the script runs, so set_script cannot
                                         // replace a script in the middle of a call.
                                         const juce::ScopedLock sl (script_lock);
                                         if (script)
                                             script (bytes);
                                     });
    }

    void TearDown() override
    {
        // Takes things down against the flow of messages: first the receiver, so no script runs
        // any more, then the processor's pointer, then the client it pointed to. The client was
        // built on the processor and so has to go before the fixture ends that.
        devices.set_output_receiver (boot.output.identifier, {});
        engine().bootloader = nullptr;
        client.reset();
        FileIO::set_dialogs (nullptr);
        MidiEngineFixture::TearDown();
    }

    // The cast holds because SetUp makes the processor as a Bootloader_Processor; do not call this
    // before SetUp has run.
    Bootloader_Processor& engine() { return static_cast<Bootloader_Processor&> (*processor); }

    /** What the instrument does with each message it gets; runs on the sender's thread. */
    void set_script (std::function<void (const Bytes&)> fn)
    {
        const juce::ScopedLock sl (script_lock);
        script = std::move (fn);
    }

    void reply (const Bytes& bytes, int delay_ms = 0)
    {
        devices.inject (boot.input.identifier, juce::MidiMessage (bytes.data(), (int) bytes.size()), delay_ms);
    }

    std::vector<Bytes> sent_to_instrument()
    {
        std::vector<Bytes> sent;
        for (const auto& m : devices.get_sent (boot.output.identifier))
            sent.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        return sent;
    }

    /** Runs the call and the message loop until its callback has answered. */
    std::optional<bool> run (const std::function<bool (Quendry_Bootloader::Callback)>& call, int timeout_ms = 8000)
    {
        // Stays empty if no answer comes in time, which callers tell apart from an answer of
        // false. The callback writes to this local, so timeout_ms has to outlast the client's own
        // time-outs.
        std::optional<bool> result;
        EXPECT_TRUE (call ([&result] (bool ok) { result = ok; }));
        runUntil ([&] { return result.has_value(); }, timeout_ms);
        return result;
    }

    bool connect()
    {
        // A missing answer and an answer of false both count as not connected.
        return run ([this] (auto cb) { return client->connect_to_bootloader (cb); }) == std::optional<bool> (true);
    }

    qdk_platform::InMemoryMidiDevices::Pair normal, boot;
    std::shared_ptr<SaveDialogs> dialogs = std::make_shared<SaveDialogs>();
    std::unique_ptr<Quendry_Bootloader> client;
    juce::StringArray boxes;
    juce::CriticalSection script_lock;
    std::function<void (const Bytes&)> script;
};

TEST_F (BootloaderTest, AnUploadSendsEachMessageOnlyAfterTheLastWasAcknowledged)
{
    const Bytes m1{0xF0, 0x00, 0x20, 0x29, 0x01, 0x02, 0xF7};
    const Bytes m2{0xF0, 0x00, 0x20, 0x29, 0x03, 0xF7};
    const Bytes m3{0xF0, 0x7E, 0xF7};

    // Bytes outside a message, here 0x11, 0x22 and the 0x33 after each message, must be dropped,
    // as must the unfinished message at the end. What reaches the instrument is exactly m1, m2 and
    // m3.
    Bytes file{0x11, 0x22};
    for (const auto* m : {&m1, &m2, &m3})
    {
        file.insert (file.end(), m->begin(), m->end());
        file.push_back (0x33);
    }
    file.insert (file.end(), {0xF0, 0x01, 0x02}); // a last message without its end

    // The instrument answers each block late; the next one must wait for the answer.
    std::vector<int> answers_before;
    int block = 0;
    set_script (
        [&] (const Bytes&)
        {
            // Notes how many answers the client had been given when this block arrived. A client
            // that did not wait would send the second block within the 30 ms delay and record 0
            // again in place of 1.
            answers_before.push_back (engine().handled);
            reply (corvalt_ack (block++), 30);
        });

    const auto result = run ([&] (auto cb) { return client->send_file (file, false, cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (*result);
    EXPECT_EQ (sent_to_instrument(), (std::vector<Bytes>{m1, m2, m3}));
    {
        const juce::ScopedLock sl (script_lock);
        EXPECT_EQ (answers_before, (std::vector<int>{0, 1, 2}));
    }
    EXPECT_TRUE (boxes.isEmpty());
    // send_file was called without connect(), so the open ports show that it brings up the boot
    // port itself.
    EXPECT_TRUE (devices.is_input_open (boot.input.identifier));
    EXPECT_TRUE (devices.is_output_open (boot.output.identifier));
    EXPECT_EQ (client->get_task(), nullptr) << "a finished upload deletes itself";
}

TEST_F (BootloaderTest, OnlyAWholeAcknowledgementWithANewAddressCounts)
{
    // send_to_bootloader is called directly below, so the connection has to exist first.
    ASSERT_TRUE (connect());
    // Limits the wait in the cases that get no valid answer, which can end just by timing out.
    client->timing.reply_timeout_ms = 1000;

    const Bytes block{0xF0, 0x01, 0xF7};
    // d counts the bytes after F0.
    const Bytes corvalt_short{0xF0, 0x00, 0x20, 0x29, 0x00, 0x10, 0x00, 0x20, 0xF7};               // no d[7]
    const Bytes qtr_short{0xF0, 0x00, 0x20, 0x29, 0x00, 0x10, 0x00, 0x00, 0x01, 0x02, 0x03, 0xF7}; // no d[10]
    const Bytes tiny{0xF0, 0x00, 0x20, 0x29, 0x00, 0xF7};                                          // no d[4]

    struct Case
    {
        const char* what;
        bool qtr;
        std::vector<Bytes> replies;
        bool acknowledged;
    };
    // The order matters for the second address 0: the case before it was acknowledged with 0 as
    // well, so the client has to forget the last address when a new upload starts. For the
    // Corvalt-sized answer, d ends at d[7] while the QTR form needs d[10].
    const Case cases[] = {
        {"Corvalt, short", false, {corvalt_short}, false},
        {"Corvalt, four bytes", false, {tiny}, false},
        {"Corvalt, short then whole", false, {corvalt_short, corvalt_ack (0)}, true},
        {"Corvalt, a new upload hears address 0 again", false, {corvalt_ack (0)}, true},
        {"QTR, short", true, {qtr_short}, false},
        {"QTR, a Corvalt-sized answer", true, {corvalt_ack (5)}, false},
        {"QTR, whole", true, {qtr_ack (0x1234)}, true},
    };

    for (const auto& c : cases)
    {
        boxes.clear();
        set_script (
            [&] (const Bytes&)
            {
                for (const auto& r : c.replies)
                    reply (r);
            });

        // A return of 0 means the upload was started; the comparison turns it into the true that
        // run() expects.
        const auto result = run ([&] (auto cb) { return client->send_to_bootloader (block, c.qtr, cb) == 0; });
        ASSERT_TRUE (result.has_value()) << c.what;
        EXPECT_EQ (*result, c.acknowledged) << c.what;
        EXPECT_EQ (boxes, c.acknowledged
                              ? juce::StringArray()
                              : juce::StringArray ("Send to CORVALT|Failed to upload file contents to CORVALT"))
            << c.what;
    }

    // Two blocks answered with the same address: the second one is not acknowledged.
    set_script ([&] (const Bytes&) { reply (qtr_ack (7)); });
    const Bytes two_blocks{0xF0, 0x01, 0xF7, 0xF0, 0x02, 0xF7};
    const auto result = run ([&] (auto cb) { return client->send_to_bootloader (two_blocks, true, cb) == 0; });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (*result);
}

TEST_F (BootloaderTest, ADownloadCollectsTheSessionsAndOffersToSaveThem)
{
    struct Case
    {
        bool qtr;
        const Bytes& request;
        int buffer_bytes;
        int blocks;
    };
    const Case cases[] = {{false, Sysex::corvalt_download_request, 2223974, 27456},
                          {true, Sysex::qtr_download_request, 3484838, 11615}};

    for (const auto& c : cases)
    {
        dialogs->requests.clear();
        devices.clear_sent (boot.output.identifier);

        // A first block, 250 blocks and the last one.
        std::vector<Bytes> sessions{session_message (Sysex::first_session_block, {0x01, 0x02})};
        // With the first and the last block this makes 252 messages. The mask keeps the counter
        // below 0x80, as a SysEx data byte has to be: 128 becomes 0.
        for (int i = 0; i < 250; ++i)
            sessions.push_back (session_message (Sysex::session_block, {(juce::uint8) (i & 0x7F), 0x05}));
        sessions.push_back (session_message (Sysex::last_session_block, {0x09}));

        int capacity_when_asked = -1;
        set_script (
            [&] (const Bytes& request)
            {
                if (request != c.request)
                    return;
                // Read at the moment the request arrives, which shows that the buffer is allocated
                // before the instrument is asked and can start to answer.
                capacity_when_asked = client->get_download_capacity();
                for (const auto& s : sessions)
                    reply (s);
            });

        std::optional<bool> result;
        ASSERT_TRUE (client->download (c.qtr, [&] (bool ok) { result = ok; }));
        // Waits for the dialog, not for the result: the callback comes after the dialog is
        // answered, so run() would sit here until its time-out.
        ASSERT_TRUE (runUntil ([&] { return dialogs->pending_save != nullptr; }, 8000)) << boxes.joinIntoString (";");

        EXPECT_EQ (sent_to_instrument(), std::vector<Bytes> (1, c.request));
        EXPECT_EQ (capacity_when_asked, c.buffer_bytes);
        ASSERT_NE (client->get_task(), nullptr);
        // The expected count, 27456 or 11615, is far above the 252 messages sent. It serves as a
        // scale for progress; the block of the last kind is what ends the download.
        EXPECT_EQ (client->get_task()->expected, c.blocks);
        // Progress moves in steps of 100, so the blocks after the 200th do not show in it.
        EXPECT_EQ (client->get_task()->received.load(), 200) << "progress after the 100th and the 200th block";

        ASSERT_EQ (dialogs->requests.size(), 1u);
        EXPECT_EQ (dialogs->requests[0].title, "Save Sessions");
        EXPECT_EQ (dialogs->requests[0].patterns, "*.syx");
        EXPECT_EQ (dialogs->requests[0].initial.getFileName(), "CORVALT sessions");
        EXPECT_EQ (client->get_download_capacity(), 0) << "the buffer is freed once the sessions are handed over";

        const auto target = homeFolder().getChildFile ("sessions.syx");
        // The old content shows that saving replaces the file and does not append to it.
        ASSERT_TRUE (target.replaceWithText ("old"));
        // Empties pending_save before calling the answer, so that the next pass waits for its own
        // dialog and not for this one. The file is written and the callback made within the call,
        // as the checks right after it need.
        std::exchange (dialogs->pending_save, nullptr) (target);
        ASSERT_TRUE (result.has_value());
        EXPECT_TRUE (*result);

        juce::MemoryBlock written;
        ASSERT_TRUE (target.loadFileAsData (written));
        // The file must be the messages end to end, each with its F0 and F7, so that it can be
        // read as SysEx again.
        Bytes expected;
        for (const auto& s : sessions)
            expected.insert (expected.end(), s.begin(), s.end());
        EXPECT_EQ (
            Bytes ((const juce::uint8*) written.getData(), (const juce::uint8*) written.getData() + written.getSize()),
            expected);
        EXPECT_TRUE (boxes.isEmpty());
    }
}

TEST_F (BootloaderTest, SessionsBeyondTheBufferFailTheDownload)
{
    // One first block that alone does not fit: its body is as long as the whole buffer.
    Bytes huge (2 + (size_t) Sysex::corvalt_session_bytes, 0);
    huge.front() = 0xF0;
    huge.back() = 0xF7;
    // kind_position counts from the byte after F0, hence the 1 added for an index into the whole
    // message.
    huge[1 + Sysex::kind_position] = Sysex::first_session_block;

    set_script (
        [&] (const Bytes& request)
        {
            if (request == Sysex::corvalt_download_request)
            {
                reply (huge);
                // Closes the session properly, so the failure comes from the size and not from
                // waiting for an end.
                reply (session_message (Sysex::last_session_block, {}));
            }
        });

    const auto result = run ([&] (auto cb) { return client->download (false, cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (*result);
    EXPECT_EQ (boxes, juce::StringArray ("Fetch from CORVALT|Failed to download from CORVALT"));
    EXPECT_TRUE (dialogs->requests.empty());
    EXPECT_EQ (client->get_download_capacity(), 0);
}

TEST_F (BootloaderTest, TimeOutsEndInFailure)
{
    // Shorter times, since most calls in this test are meant to run into a time-out.
    client->timing = {300, 5, 100};
    const juce::String cannot_connect = "Cannot connect to bootloader|If problem persists try entering bootloader "
                                        "manually by powering on CORVALT whilst holding Scales, Note & Velocity";

    // The bootloader port never comes up, or only its input does.
    for (const auto* failing : {&boot.input.identifier, &boot.output.identifier})
    {
        boxes.clear();
        // In the second pass the input can open while the output cannot. The client then has to
        // close the input again, or a half-open port would be left behind.
        devices.set_fail_to_open (*failing, true);

        const auto sent = run ([&] (auto cb) { return client->send_file ({0xF0, 0x01, 0xF7}, false, cb); });
        ASSERT_TRUE (sent.has_value());
        EXPECT_FALSE (*sent);
        const auto fetched = run ([&] (auto cb) { return client->download (false, cb); });
        ASSERT_TRUE (fetched.has_value());
        EXPECT_FALSE (*fetched);

        // One box for the upload and one for the download: a failed connection shows its own
        // message and no second one about the transfer.
        EXPECT_EQ (boxes, juce::StringArray (cannot_connect, cannot_connect));
        EXPECT_FALSE (devices.is_input_open (boot.input.identifier)) << "no half-open bootloader port";
        EXPECT_TRUE (sent_to_instrument().empty());
        // Lets the port open again for the next pass and for the part after the loop, which needs
        // a connection.
        devices.set_fail_to_open (*failing, false);
    }

    // Connected, but the instrument never sends its sessions.
    boxes.clear();
    // No script is set in this test, so the request goes out and gets no answer. The earlier
    // attempts sent nothing, which is why exactly one request is expected below.
    const auto fetched = run ([&] (auto cb) { return client->download (false, cb); });
    ASSERT_TRUE (fetched.has_value());
    EXPECT_FALSE (*fetched);
    EXPECT_EQ (boxes, juce::StringArray ("Fetch from CORVALT|Failed to download from CORVALT"));
    EXPECT_EQ (sent_to_instrument(), std::vector<Bytes> (1, Sysex::corvalt_download_request));
}

TEST_F (BootloaderTest, ReconnectingReopensTheSecondPort)
{
    vx_test::PortReports reports;
    engine().get_port (normal_port)->add_listener (&reports);

    // SetUp has already opened this port, so a reconnect must show as a close followed by an open;
    // finding it open at the end would not prove that anything happened.
    const auto result = run ([&] (auto cb) { return client->reconnect_io (cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (*result);
    const auto texts = reports.get();
    EXPECT_TRUE (texts.contains ("closed CORVALT|CORVALT in")) << texts.joinIntoString (";");
    EXPECT_TRUE (texts.contains ("opened CORVALT|CORVALT out")) << texts.joinIntoString (";");
    EXPECT_TRUE (devices.is_input_open (normal.input.identifier));
    EXPECT_TRUE (devices.is_output_open (normal.output.identifier));

    // The output does not come back: the input is closed again.
    client->timing = {300, 5, 100};
    // Just the output is made to fail, so the input is the half that could wrongly stay open.
    devices.set_fail_to_open (normal.output.identifier, true);
    const auto failed = run ([&] (auto cb) { return client->reconnect_io (cb); });
    ASSERT_TRUE (failed.has_value());
    EXPECT_FALSE (*failed);
    EXPECT_FALSE (devices.is_input_open (normal.input.identifier));
    engine().get_port (normal_port)->remove_listener (&reports);
}
} // namespace
