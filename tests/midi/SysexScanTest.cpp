/*
 * Checks how received sysex messages are routed and what each route leaves behind. A message
 * enters scan without its F0; a tuning dump for device 0 goes into the engine's tuning table,
 * while other messages reach the edition's handler once a patch layout is loaded. The handler
 * keeps the message as the received image, which the diff compares with the one before. A fake
 * engine records sent bytes, monitor texts and GUI events, and the tests read most results from
 * those records. The buffers have to be loaded before a scan, or the handler is not called.
 */
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "library/TuningTable.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "platform/StandardFolders.h"
#include "support/SysexFakes.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Bytes = std::vector<juce::uint8>;
using qdk_midi::TuningData::TuningTable;

/** A received bulk tuning dump after F0 and without F7, as the MIDI processor hands it over. */
Bytes tuning_dump (juce::uint8 device, juce::uint8 program, const TuningTable& table)
{
    // The program byte is the table index plus one, so 0x05 addresses tuning 4. These five bytes,
    // 16 name bytes, 128 × 3 note bytes and the checksum make a message of 406 bytes.
    Bytes m{0x7E, device, 0x08, 0x01, program};
    auto body = table.make_tuning_dump();
    body.pop_back(); // F7
    m.insert (m.end(), body.begin(), body.end());
    return m;
}

// Notes 64 and 65 leave the default, in which a note targets itself with fine 0. Their fine values
// test the split into two 7-bit bytes: 220 × 64 = 14080 gives 110 and 0, while 255 × 64 = 16320
// gives 127 and 64.
TuningTable stretched (const juce::String& name)
{
    TuningTable t;
    t.set_name (name);
    t.set_entry (64, 63, 220);
    t.set_entry (65, 64, 255);
    return t;
}

/** The edition's handler in small: every message of at least 4 bytes completes a "fetch". */
struct Handling : qdk_midi::Sysex_Processor
{
    // The call is counted before the length is looked at, so handled shows that a message was
    // routed here even if it is too short to be processed.
    Handler_Result handle_sysex (int, const juce::uint8* message, int count, bool from_file) override
    {
        ++handled;
        last_from_file = from_file;
        Handler_Result r;
        r.show = true;
        r.processed = count >= 4;
        // Completion does not depend on the length: a 3-byte message is complete, but it is not
        // processed and leaves no image.
        r.complete = true;
        // The image is built as a copy, so it does not depend on the caller's buffer after the
        // scan.
        if (r.processed)
            set_received_image (Bytes (message, message + count));
        return r;
    }

    int handled = 0;
    bool last_from_file = false;
};

/** Counts the walks of the parameters that name differing bytes. */
struct Counting_Walks : Handling
{
    // Counts the call and returns the base result unchanged, so the names in the diff lines are
    // still the real ones.
    std::vector<juce::String> paths_by_offset() const override
    {
        ++walks;
        return Handling::paths_by_offset();
    }

    // Mutable because paths_by_offset is const.
    mutable int walks = 0;
};

// The layout holds the engine that sysex points to. Since sysex is declared after layout, it is
// destroyed first, while that engine still exists.
class SysexScanTest : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        layout = std::make_unique<vx_test::ImageLayout>();
        sysex.set_engine (&layout->engine);
        sysex.load_buffers (*layout->parameters);
        // Tunings 4 and 0 are the ones that exist here, reached by program bytes 5 and 1. The
        // crafted dumps rely on other numbers being absent.
        engine().tunings.emplace (4, TuningTable (nullptr, 4));
        engine().tunings.emplace (0, TuningTable (nullptr, 0));
    }

    // Dereferences layout, so it can be used from SetUp on and not before.
    vx_test::FakeSysexEngine& engine() { return layout->engine; }

    std::unique_ptr<vx_test::ImageLayout> layout;
    Handling sysex;
};

TEST_F (SysexScanTest, ATuningDumpForDeviceZeroUpdatesItsTable)
{
    // -1 is no table index, so the wait below cannot end before the listener has been told.
    int told = -1;
    struct TuningListener : qdk_midi::Sysex_Processor::Listener
    {
        int* out;
        void tuning_received (int index) override { *out = index; }
    } listener;
    listener.out = &told;
    sysex.add_listener (&listener);

    const auto dump = tuning_dump (0x00, 0x05, stretched ("Stretch"));
    // The scan runs on a thread of its own, as MIDI input may. The join comes before the first
    // assertion, so the table is read after the writes to it are finished.
    std::thread input ([&] { EXPECT_TRUE (sysex.scan (0, dump.data(), (int) dump.size(), false).processed); });
    input.join();

    auto& table = engine().tunings.at (4);
    EXPECT_EQ (table.get_name(), "Stretch");
    EXPECT_EQ (table.get_entry (64).target, 63);
    EXPECT_EQ (table.get_entry (64).fine, 220);
    EXPECT_EQ (table.get_entry (65).fine, 255);
    // Note 10 was not stretched, so it has to keep targeting itself.
    EXPECT_EQ (table.get_entry (10).target, 10);
    EXPECT_TRUE (table.changed);
    EXPECT_EQ (engine().tuning_names[4], "Stretch");
    // The dump was consumed ahead of the edition's handler, which would have counted it.
    EXPECT_EQ (sysex.handled, 0);

    // The listener's call is polled for instead of being expected right after the join, as it may
    // arrive later.
    ASSERT_TRUE (runUntil ([&] { return told == 4; }));
    // The listener is a local, while sysex belongs to the fixture and lives longer, so it must be
    // removed before the test returns.
    sysex.remove_listener (&listener);

    // Another device number is not a tuning dump: the edition's handler gets it.
    const auto other = tuning_dump (0x01, 0x05, stretched ("Other"));
    sysex.scan (0, other.data(), (int) other.size(), false);
    EXPECT_EQ (sysex.handled, 1);
    EXPECT_EQ (table.get_name(), "Stretch");
}

TEST_F (SysexScanTest, ShortOrCraftedTuningDumpsChangeNothing)
{
    const auto full = tuning_dump (0x00, 0x05, stretched ("Stretch"));

    // The handler would report each of these lengths as processed, since none is below 4. A false
    // result therefore shows that a cut dump is dropped and not passed on. The last entry is one
    // byte short of minimum_count.
    for (int count : {4, 5, 20, 100, (int) full.size() - 20, qdk_midi::TuningData::Dump::minimum_count - 1})
    {
        const Bytes truncated (full.begin(), full.begin() + count);
        const auto result = sysex.scan (0, truncated.data(), (int) truncated.size(), false);
        EXPECT_FALSE (result.processed) << count;
    }

    // The length is valid here, so the program byte alone must make the scan refuse the dump.
    for (juce::uint8 program : {0x00, 0x7F, 0x03})
    {
        auto crafted = full;
        crafted[4] = program; // tuning -1, 126 and 2 do not exist
        EXPECT_FALSE (sysex.scan (0, crafted.data(), (int) crafted.size(), false).processed) << (int) program;
    }

    EXPECT_EQ (engine().tunings.at (4).get_name(), "");
    EXPECT_EQ (engine().tunings.at (4).get_entry (64).target, 64);
    EXPECT_FALSE (engine().tunings.at (4).changed);
    EXPECT_EQ (sysex.handled, 0);
}

TEST_F (SysexScanTest, SendTuningBytesAndTheAwaitedReply)
{
    engine().tunings.at (0) = stretched ("Stretch");
    // With -1 the dump carries the table's own number, so table 0 goes out as program 1. The later
    // call with 9 sends the same table as program 10.
    sysex.send_tuning (0, -1);

    ASSERT_EQ (engine().sent.size(), 1u);
    const auto& m = engine().sent[0];
    // F0, five header bytes, 16 name bytes, 384 note bytes, the checksum and F7 add up to 408.
    ASSERT_EQ (m.size(), 408u);
    EXPECT_EQ (Bytes (m.begin(), m.begin() + 6), (Bytes{0xF0, 0x7E, 0x00, 0x08, 0x01, 0x01}));
    EXPECT_EQ (juce::String ((const char*) m.data() + 6, 16), "Stretch         ");
    // 6 + 16 + 192 = 214: F0 with the header, the padded name, then three bytes for each of the 64
    // earlier notes.
    const int note64 = 6 + 16 + 64 * 3;
    EXPECT_EQ (Bytes (m.begin() + note64, m.begin() + note64 + 3), (Bytes{63, 110, 0})); // 220 x 64 = 14080
    EXPECT_EQ (Bytes (m.end() - 2, m.end()), (Bytes{0x00, 0xF7}));

    sysex.send_tuning (0, 9);
    EXPECT_EQ (engine().sent[1][5], 10);

    // Passed by address, so the event has to live until the reply has been scanned.
    juce::WaitableEvent waiter;
    sysex.request_tuning (4, &waiter);
    // A request has 00 where a dump has 01, and no body follows the program byte.
    EXPECT_EQ (engine().sent[2], (Bytes{0xF0, 0x7E, 0x00, 0x08, 0x00, 0x05, 0xF7}));
    EXPECT_TRUE (sysex.reply_awaited);

    const auto dump = tuning_dump (0x00, 0x05, stretched ("Reply"));
    sysex.scan (0, dump.data(), (int) dump.size(), false);
    // A wait of 0 does not block, so the scan must have signalled the event before it returned.
    EXPECT_TRUE (waiter.wait (0));
    EXPECT_FALSE (sysex.reply_awaited);
    EXPECT_FALSE (engine().tunings.at (4).changed); // an awaited reply is saved, not marked
}

TEST_F (SysexScanTest, ANameOutsideAsciiGoesOutAsSevenBitBytes)
{
    // "Céleste Ωmega Tuning": cut to 16 characters, each non-ASCII character one "?".
    auto t = stretched (juce::String (juce::CharPointer_UTF8 ("C\xc3\xa9leste \xce\xa9mega Tuning")));
    engine().tunings.at (0) = t;
    sysex.send_tuning (0, -1);
    ASSERT_EQ (engine().sent.size(), 1u);

    Bytes expected{0xF0, 0x7E, 0x00, 0x08, 0x01, 0x01};
    // The full name has 20 characters. The cut counts characters and not UTF-8 bytes, so the two
    // non-ASCII letters take one place each and 16 bytes remain.
    for (char c : std::string ("C?leste ?mega Tu"))
        expected.push_back ((juce::uint8) c);
    for (int note = 0; note < 128; ++note)
    {
        if (note == 64)
            expected.insert (expected.end(), {63, 0x6E, 0x00}); // fine 220: 110, then (220 << 6) & 0x7F
        else if (note == 65)
            expected.insert (expected.end(), {64, 0x7F, 0x40}); // fine 255: 127, then 0x40
        else
            expected.insert (expected.end(), {(juce::uint8) note, 0x00, 0x00});
    }
    expected.insert (expected.end(), {0x00, 0xF7}); // the checksum byte is always 0

    EXPECT_EQ (engine().sent[0], expected);

    // Received back, the name reads as it went out.
    Bytes received (engine().sent[0].begin() + 1, engine().sent[0].end() - 1);
    // Without F0 and F7, 406 of the 408 bytes are left. The replaced letters are lost for good, so
    // the question marks come back as part of the name.
    TuningTable back;
    ASSERT_TRUE (back.load_from_sysex (received.data(), (int) received.size()));
    EXPECT_EQ (back.get_name(), "C?leste ?mega Tu");
}

TEST_F (SysexScanTest, TuningTableTextAndDumpRoundTrip)
{
    auto t = stretched ("Stretch");
    // After the name, the text lists the notes that differ from the default, each as
    // note:target:fine.
    EXPECT_EQ (t.to_text (true), "Stretch;64:63:220;65:64:255;");
    EXPECT_EQ (t.to_text (false), "64:63:220;65:64:255;");

    TuningTable parsed;
    // Note 200 lies outside 0 to 127, so its entry is skipped, while the entry after it is still
    // read.
    parsed.parse_text ("Mine;64:63:220;200:1:1;65:64:255;", true);
    EXPECT_EQ (parsed.to_text (true), "Mine;64:63:220;65:64:255;");

    // The F7 stays on the body this time, which makes 407 bytes; load_from_sysex has to accept
    // that form too.
    Bytes m{0x7E, 0x00, 0x08, 0x01, 0x01};
    const auto body = t.make_tuning_dump();
    m.insert (m.end(), body.begin(), body.end());
    TuningTable back;
    ASSERT_TRUE (back.load_from_sysex (m.data(), (int) m.size()));
    EXPECT_EQ (back.to_text (true), t.to_text (true));
    // 100 bytes hold the header, the name and 26 whole notes with one byte over, so the load has
    // to fail.
    EXPECT_FALSE (back.load_from_sysex (m.data(), 100));
}

TEST_F (SysexScanTest, DiffReportsNoDifferencesThenEachDifferingByte)
{
    engine().diff_on = true;
    engine().monitoring = false;
    Bytes message (30, 0x10);

    sysex.scan (0, message.data(), (int) message.size(), false);
    EXPECT_EQ (engine().texts_containing ("No differences").size(), 1u);

    message[10] = 0x11; // image position 10 is /osc/shape (and /osc/sync)
    message[15] = 0x12; // position 15: the byte after /amp/level
    message[25] = 0x13;
    sysex.scan (0, message.data(), (int) message.size(), false);

    const auto lines = engine().texts_containing ("Differed at byte ");
    ASSERT_EQ (lines.size(), 3u);
    // The brackets hold the new and the old value in decimal: 0x11 is 17 and 0x10 is 16. Byte 15
    // borrows the name of the parameter before it, while byte 25 is listed without a name.
    EXPECT_EQ (lines[0], "Differed at byte 10 (/osc/sync) [17/16]");
    EXPECT_EQ (lines[1], "Differed at byte 15 (/amp/level) [18/16]");
    EXPECT_EQ (lines[2], "Differed at byte 25 [19/16]");
    // Three differing bytes leave nine entries, three for each byte.
    EXPECT_EQ (sysex.get_differences().size(), 9u);

    // The monitor shows the handled message with its verdict.
    EXPECT_EQ (engine().sysex_texts.back(), "Processed");
}

TEST_F (SysexScanTest, AWholeImageDiffUnderTheEditionTableNamesEveryByteAtOnce)
{
    // The edition's whole table over the patch image; every byte of the second image differs.
    qdk_vx::Zorva::AppState settings (nullptr);
    // Declared before table, which is given its address, so that it is destroyed after table.
    qdk_midi::MIDIProcessor processor;
    qdk_vx::Zorva::Parameters table (&settings);
    table.set_midi_processor (&processor);
    processor.parameters = &table;
    // The guard is declared after table and so runs before table is destroyed. Without it,
    // processor would briefly hold a pointer to a dead table.
    const juce::ScopeGuard forget_table{[&] { processor.parameters = nullptr; }};
    table.create_parameters();
    Counting_Walks edition;
    edition.set_engine (&engine());
    edition.load_buffers (table);
    // Asserted because the next line dereferences the buffer.
    ASSERT_NE (edition.get_buffer (1, 0), nullptr);
    const int length = edition.get_buffer (1, 0)->length;

    engine().diff_on = true;
    engine().monitoring = false;
    const Bytes first ((size_t) length, 0x00), second ((size_t) length, 0x01);
    edition.scan (0, first.data(), length, false);
    EXPECT_EQ (edition.walks, 0) << "nothing to compare the first image with";

    // Five messages, each differing from the one before it at every byte.
    constexpr int messages = 5;
    // Step 0 has to send second, because first has just been scanned and would show no difference.
    for (int m = 0; m < messages; ++m)
        edition.scan (0, (m % 2 == 0 ? second : first).data(), length, false);

    const auto lines = engine().texts_containing ("Differed at byte ");
    ASSERT_EQ ((int) lines.size(), length * messages);
    const auto* type = table.find_param ("/fx/post/type");
    ASSERT_NE (type, nullptr);
    const int at = type->midi.sysex_offset;
    // Each byte gives one line, in ascending order, so within the first message's lines the index
    // equals the byte offset.
    EXPECT_EQ (lines[(size_t) at], "Differed at byte " + juce::String (at) + " (" + type->path + ") [1/0]");
    EXPECT_EQ (lines[(size_t) at + 1], "Differed at byte " + juce::String (at + 1) + " (" + type->path + ") [1/0]")
        << "a byte without a parameter of its own is named after the one before it";

    // One walk of the table per message, then a lookup per byte: a walk per differing byte is what
    // made a whole-image diff take seconds (the time itself is measured in bench/).
    EXPECT_EQ (edition.walks, messages);
}

TEST_F (SysexScanTest, DiffWithoutAnImageAndSavedImages)
{
    engine().diff_on = true;
    sysex.save_received_images = true;
    const Bytes tiny{0x01, 0x02, 0x03, 0x04};
    // The count passed is 1 and not the size of tiny, so the handler gets less than its 4 bytes.
    sysex.scan (0, tiny.data(), 1, false); // too short to leave an image or be processed
    EXPECT_TRUE (engine().texts_containing ("Sysex diff not enabled").empty());

    const Bytes message{0x01, 0x02, 0x03, 0x04, 0x05};
    sysex.scan (0, message.data(), (int) message.size(), false);
    // The file holds the message as it was scanned, with no F0 or F7 added.
    const auto saved = qdk_platform::StandardFolders::documents().getChildFile ("patch_fetch.syx");
    juce::MemoryBlock block;
    ASSERT_TRUE (saved.loadFileAsData (block));
    EXPECT_EQ (Bytes ((const juce::uint8*) block.getData(), (const juce::uint8*) block.getData() + block.getSize()),
               message);
}

TEST_F (SysexScanTest, MessagesWithoutAPatchLayoutAreLeftAlone)
{
    // This one has an engine but no loaded buffers. Five bytes would be enough for the handler, so
    // the missing buffers are what keeps it from being called.
    Handling bare;
    bare.set_engine (&engine());
    const Bytes message{0x01, 0x02, 0x03, 0x04, 0x05};
    const auto r = bare.scan (0, message.data(), (int) message.size(), false);
    EXPECT_FALSE (r.processed);
    EXPECT_TRUE (r.complete);
    EXPECT_EQ (bare.handled, 0);
}

TEST_F (SysexScanTest, FileTests)
{
    const auto file = homeFolder().getChildFile ("in.syx");
    const Bytes content{0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7};
    ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));

    sysex.scan_file (file);
    EXPECT_EQ (sysex.handled, 1);
    EXPECT_TRUE (sysex.last_from_file);

    sysex.scan_file (homeFolder().getChildFile ("missing.syx"));
    // Still 1, because a file that does not exist never reaches the handler.
    EXPECT_EQ (sysex.handled, 1);

    // Loading a fetch file fills the fetch patch's image (zero-padded) and finishes the fetch.
    vx_test::MapPreset fetch (sysex);
    engine().fetch_preset = &fetch;
    // Ten bytes longer than the image, so the load has to cope with a surplus. Position 14 belongs
    // to /amp/level, and no F0 stands in front to shift it.
    Bytes image (vx_test::ImageLayout::image_length + 10, 0);
    image[14] = 42;
    const auto long_file = homeFolder().getChildFile ("long.syx");
    ASSERT_TRUE (long_file.replaceWithData (image.data(), image.size()));
    sysex.load_fetch_file (long_file);
    EXPECT_EQ (fetch.values["/amp/level"], 42);
    EXPECT_EQ (engine().gui_events.back(), "post fetch");
}

TEST_F (SysexScanTest, DebugDumpCoverageUnpackAndSweep)
{
    const Bytes bytes{1, 2, 3};
    ASSERT_TRUE (qdk_midi::write_debug_sysex ("dump", bytes.data(), 3));
    ASSERT_TRUE (qdk_midi::write_debug_sysex ("dump", bytes.data(), 2)); // replaces the old file
    EXPECT_EQ (qdk_platform::StandardFolders::documents().getChildFile ("dump.syx").getSize(), 2);
    // The call reports success, yet the path part of the name must not place a file in the home
    // folder.
    ASSERT_TRUE (qdk_midi::write_debug_sysex ("../escape", bytes.data(), 3));
    EXPECT_FALSE (homeFolder().getChildFile ("escape.syx").exists());

    // Covered: the name (0..7), byte 10, 12..13, 14 and the text 20..31; a fixed chunk at 40..41.
    sysex.chunks.push_back ({qdk_midi::Byte_Chunk::fixed, 40, 0, {1, 2}});
    // Splitting at both comma and space leaves empty tokens between the numbers. They do not
    // matter, because contains compares whole tokens: 8 is not found in 18.
    const auto gaps = juce::StringArray::fromTokens (sysex.check_coverage(), ", ", "");
    EXPECT_TRUE (gaps.contains ("8"));
    EXPECT_TRUE (gaps.contains ("11"));
    EXPECT_FALSE (gaps.contains ("10"));
    EXPECT_FALSE (gaps.contains ("13"));
    EXPECT_FALSE (gaps.contains ("31"));
    EXPECT_FALSE (gaps.contains ("41"));
    EXPECT_TRUE (gaps.contains ("63"));

    // After six leading bytes, 0x03 holds the top bits of the bytes behind it. Bits 0 and 1 are
    // set, so 0x10 becomes 0x90 and 0x20 becomes 0xA0, while 0x30 and 0x7F stay. With false the
    // top bits are not applied, but the 0x03 is dropped all the same, so both results have 11
    // bytes.
    const Bytes packed{0xF0, 1, 2, 3, 4, 5, 0x03, 0x10, 0x20, 0x30, 0x7F, 0xF7};
    EXPECT_EQ (qdk_midi::unpack_sysex_data (true, packed.data(), (int) packed.size(), 10, 12),
               (Bytes{0xF0, 1, 2, 3, 4, 5, 0x90, 0xA0, 0x30, 0x7F, 0xF7}));
    EXPECT_EQ (qdk_midi::unpack_sysex_data (false, packed.data(), (int) packed.size(), 10, 12),
               (Bytes{0xF0, 1, 2, 3, 4, 5, 0x10, 0x20, 0x30, 0x7F, 0xF7}));
    // Positions far past the end must not change the length of the result.
    EXPECT_EQ (qdk_midi::unpack_sysex_data (true, packed.data(), (int) packed.size(), 500, 900).size(), 11u);
    EXPECT_TRUE (qdk_midi::unpack_sysex_data (true, packed.data(), 0, 0, 0).empty());

    // An unknown path starts no sweep: no path is kept and no controller is sent.
    sysex.sweep_parameter ("/no/such");
    EXPECT_TRUE (sysex.get_sweep_path().isEmpty());
    EXPECT_TRUE (engine().controllers.empty());
}

TEST_F (SysexScanTest, SweepSendsEveryControllerValueOneFetchApart)
{
    // The sweep runs on the layout's own sysex object, so the engine is attached to that one as
    // well as to the fixture's.
    layout->sysex.set_engine (&engine());
    auto& level = layout->get ("/amp/level");
    level.set_val (5);
    layout->sysex.sweep_parameter ("/amp/level");
    EXPECT_EQ (layout->sysex.get_sweep_step(), 0);

    // Each completed fetch records the value and moves to the next step.
    vx_test::MapPreset fetch (layout->sysex);
    engine().fetch_preset = &fetch;

    // The test completes each fetch itself in place of an instrument. 128 steps cover the values 0
    // to 127, and the last completion clears the sweep path.
    for (int step = 0; step < 128; ++step)
        layout->sysex.fetch_complete (nullptr, {});

    EXPECT_TRUE (layout->sysex.get_sweep_path().isEmpty());
    ASSERT_EQ (engine().controllers.size(), 128u);
    EXPECT_EQ (engine().controllers.front().second, 0);
    EXPECT_EQ (engine().controllers.back().second, 127);
    EXPECT_TRUE (engine().gui_events.empty()); // a sweep shows nothing

    juce::MemoryBlock block;
    ASSERT_TRUE (qdk_platform::StandardFolders::documents().getChildFile ("amp_level.txt").loadFileAsData (block));
    // Guards the three indexed reads below.
    ASSERT_GT (block.getSize(), 3u);
    EXPECT_EQ (block[0], '5'); // the value and the comma, each as a zero-terminated string
    EXPECT_EQ (block[1], 0);
    EXPECT_EQ (block[2], ',');
    int commas = 0;
    // Counted byte by byte, since the zero terminators would end a string search after the first
    // value.
    for (size_t i = 0; i < block.getSize(); ++i)
        commas += block[i] == ',' ? 1 : 0;
    EXPECT_EQ (commas, 128);

    // The requested fetches may not all have run yet, so the test polls until they have.
    ASSERT_TRUE (runUntil ([&] { return engine().fetches >= 128; }, 5000));
}
} // namespace
