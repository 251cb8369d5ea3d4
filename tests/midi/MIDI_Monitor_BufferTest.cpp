/*
 * Checks how monitor lines turn bytes into hex and text rows, and which lines the buffer takes in,
 * keeps or drops. The line tests build lines with the make functions and need no buffer. The
 * buffer tests log lines and read them back, either as a copy or in place while holding the
 * buffer's lock. The last test does both from several threads at once.
 */
#include "midi/MIDI_Monitor_Buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

using qdk_midi::MIDI_Monitor_Buffer;
using qdk_midi::MIDI_Monitor_Line;

namespace
{
// The values wrap after 255, because iota counts up in a uint8_t: counting (300) has 00 again at
// index 256.
std::vector<uint8_t> counting (int n, int first = 0)
{
    std::vector<uint8_t> v ((size_t) n);
    std::iota (v.begin(), v.end(), (uint8_t) first);
    return v;
}

// Outgoing, so no F0 is put in front and the rows hold exactly the bytes given.
MIDI_Monitor_Line sysex (const std::vector<uint8_t>& bytes, int rows = -1)
{
    return MIDI_Monitor_Line::make_sysex (false, bytes.data(), (int) bytes.size(), "x", rows);
}

// Wraps like counting: hex_run (240, 20) runs from f0 to ff and then from 00 to 03. The padding
// turns 5 into "05", as the monitor writes it.
juce::String hex_run (int first, int count)
{
    juce::StringArray parts;
    for (int i = 0; i < count; ++i)
        parts.add (juce::String::toHexString ((first + i) & 0xFF).paddedLeft ('0', 2));
    return parts.joinIntoString (" ");
}
} // namespace

TEST (MIDI_Monitor_LineTest, FormattingTable)
{
    const auto b100 = counting (100);
    const auto b40 = counting (40);
    const auto b300 = counting (300);
    const uint8_t cc[]{0xB0, 0x4A, 0x7F};
    const auto midi = MIDI_Monitor_Line::make_midi (true, cc, 3, "CC 74", "in");
    const auto text = MIDI_Monitor_Line::make_text ("Retrying");

    struct Case
    {
        const char* what;
        MIDI_Monitor_Line line;
        int per_row, row;
        bool pad;
        juce::String expected;
    };

    // 100 bytes in rows of 40 give rows 0 to 2, the last starting at byte 80. Row numbers appear
    // once a row is full, unless the line is limited to one row. The padded width is two digits
    // per byte and the spaces between: 40 * 2 + 39 = 119, or 23 for 8 bytes. The prefix counts
    // towards it and does not widen it.
    const Case cases[]{
        {"sysex 100 row 0", sysex (b100), 40, 0, false, "00: " + hex_run (0, 40)},
        {"sysex 100 row 2 holds the last 20", sysex (b100), 40, 2, false, "02: " + hex_run (80, 20)},
        {"sysex 100 row 3", sysex (b100), 40, 3, false, ""},
        {"sysex 100 row -1", sysex (b100), 40, -1, false, ""},
        {"exactly one full row still numbered", sysex (b40), 40, 0, false, "00: " + hex_run (0, 40)},
        {"exactly one full row, row 1", sysex (b40), 40, 1, false, ""},
        {"rows 1: first row only, unnumbered", sysex (b100, 1), 40, 0, false, hex_run (0, 40)},
        {"rows 1: second row cut off", sysex (b100, 1), 40, 1, false, ""},
        {"rows 2: last shown row", sysex (b100, 2), 40, 1, false, "01: " + hex_run (40, 40)},
        {"row numbers from 10 have no leading zero", sysex (b300), 20, 12, false, "12: " + hex_run (240, 20)},
        {"padding counts the prefix", sysex (b100), 40, 2, true, ("02: " + hex_run (80, 20)).paddedRight (' ', 119)},
        {"short message: pairs without prefix", midi, 40, 0, false, "b0 4a 7f"},
        {"short message padded", midi, 8, 0, true, juce::String ("b0 4a 7f").paddedRight (' ', 23)},
        {"text line has no bytes", text, 40, 0, false, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.line.get_line (c.per_row, c.row, c.pad), c.expected) << c.what;
}

TEST (MIDI_Monitor_LineTest, AsciiColumn)
{
    // Space, A, z and 0 are shown as they are. 7B is a printable brace but already becomes a dot,
    // as do 7F, 80, FF and 1F.
    std::vector<uint8_t> bytes{0x20, 'A', 'z', 0x7B, 0x7F, 0x80, 0xFF, 0x1F, '0'};
    const auto line = sysex (bytes);
    EXPECT_EQ (line.get_ascii (40, 0, false), " Az.....0");
    EXPECT_EQ (line.get_ascii (40, 0, true), juce::String (" Az.....0").paddedRight (' ', 40));
    // In rows of four the second row holds 7F 80 FF 1F, all dots, and the ninth byte is alone in
    // the third.
    EXPECT_EQ (line.get_ascii (4, 1, false), "....");
    EXPECT_EQ (line.get_ascii (4, 2, false), "0");
    EXPECT_EQ (line.get_ascii (4, 3, false), "");

    // 41 and 42 would read "AB", but short messages have no text column, not even a padded one.
    const uint8_t cc[]{0xB0, 0x41, 0x42};
    EXPECT_EQ (MIDI_Monitor_Line::make_midi (false, cc, 3, {}, {}).get_ascii (40, 0, true), "");

    // No fixed-size buffer: a row wider than 127 bytes shows every byte and pads fully.
    const auto wide = sysex (std::vector<uint8_t> (200, 'q'));
    EXPECT_EQ (wide.get_ascii (200, 0, false), juce::String::repeatedString ("q", 200));
    EXPECT_EQ (wide.get_ascii (300, 0, true).length(), 300);
}

TEST (MIDI_Monitor_LineTest, ProducerLinesCarryTheirFlags)
{
    const uint8_t data[]{0x00, 0x20, 0x2B, 0x00, 0x6F, 0x41};
    const auto in = MIDI_Monitor_Line::make_sysex (true, data, 6, "Raw", -1);
    EXPECT_EQ (in.bytes.size(), 7u);
    EXPECT_EQ (in.bytes.front(), 0xF0);
    EXPECT_EQ (in.bytes.back(), 0x41); // no F7 added
    EXPECT_TRUE (in.sysex_layout && in.has_message && in.incoming);
    // The name passed to make_sysex does not go into the label; make_midi fills the label from its
    // fourth argument.
    EXPECT_TRUE (in.label.isEmpty());

    const auto out = MIDI_Monitor_Line::make_sysex (false, data, 6, "Sent", 2);
    // An outgoing message is stored as given, so six bytes stay six; the incoming one above gained
    // F0.
    EXPECT_EQ (out.bytes.size(), 6u);
    EXPECT_EQ (out.rows, 2);

    const auto midi = MIDI_Monitor_Line::make_midi (true, data, 3, "NRPN 1:2", "t");
    EXPECT_TRUE (midi.has_message && !midi.sysex_layout && midi.incoming);
    EXPECT_EQ (midi.rows, -1);
    EXPECT_EQ (midi.label, "NRPN 1:2");

    const auto text = MIDI_Monitor_Line::make_text ("Handshake succeeded");
    EXPECT_FALSE (text.has_message || text.sysex_layout || text.incoming);
    EXPECT_TRUE (text.bytes.empty());
    EXPECT_TRUE (text.flag_d);
}

TEST (MIDI_Monitor_BufferTest, MonitoringPausingAndForcing)
{
    MIDI_Monitor_Buffer buffer (20);
    EXPECT_EQ (buffer.get_bytes_per_row(), 20);

    // The last two arguments are force and monitoring. Either lets a line in, but during a pause
    // only force does.
    buffer.log ("not monitoring", false, false);
    EXPECT_EQ (buffer.get_added_count(), 0);
    buffer.log ("forced", true, false);
    buffer.log ("monitoring", false, true);
    EXPECT_EQ (buffer.get_added_count(), 2);

    buffer.set_paused (true);
    buffer.log ("paused", false, true);
    const uint8_t cc[]{0xB0, 1, 2};
    buffer.log_midi (false, cc, 3, "", "paused", false, true);
    buffer.log_sysex (true, cc, 3, "paused", -1, false, true);
    EXPECT_EQ (buffer.get_added_count(), 2);
    buffer.log ("Handshake failed", true, false);
    buffer.set_paused (false);
    buffer.log_sysex (true, cc, 3, "Raw", -1, false, true);

    const auto lines = buffer.get_lines_copy();
    ASSERT_EQ (lines.size(), 4u);
    EXPECT_EQ (lines[0].text, "forced");
    EXPECT_EQ (lines[2].text, "Handshake failed");
    // Three bytes and the F0 put in front of an incoming message.
    EXPECT_EQ (lines[3].bytes.size(), 4u);

    buffer.clear();
    EXPECT_TRUE (buffer.get_lines_copy().empty());
    EXPECT_EQ (buffer.get_clear_count(), 1);
    // Four lines were added; clear raises the count once more, so a reader that only compares this
    // count still notices the change.
    EXPECT_EQ (buffer.get_added_count(), 5);
}

TEST (MIDI_Monitor_BufferTest, ReadsTheSettingOnceAndPreReleaseAlwaysMonitors)
{
    MIDI_Monitor_Buffer buffer;
    int reads = 0;
    bool setting = false;
    const auto read = [&]
    {
        ++reads;
        return setting;
    };

    EXPECT_FALSE (buffer.is_monitoring (0, read));
    setting = true;
    // The first answer, false, is kept, so read is not called again. With 2 the result is true
    // whatever was kept, and reads stays at 1.
    EXPECT_FALSE (buffer.is_monitoring (0, read)); // later changes do not reach a running processor
    EXPECT_TRUE (buffer.is_monitoring (2, read));
    EXPECT_EQ (reads, 1);
}

TEST (MIDI_Monitor_BufferTest, KeepsABoundedHistoryOfTheNewestLines)
{
    MIDI_Monitor_Buffer buffer;
    // 250 lines over the limit: the texts 0 to 249 are dropped and 250 becomes the oldest. The
    // added count includes the dropped lines.
    const auto total = (int) MIDI_Monitor_Buffer::max_lines + 250;
    for (int i = 0; i < total; ++i)
        buffer.log (juce::String (i), false, true);

    {
        // get_lines gives access to the buffer's own list, so the lock is held for as long as it
        // is read. get_lines_copy needs no lock from the caller.
        const juce::ScopedLock sl (buffer.get_lock());
        ASSERT_EQ (buffer.get_lines().size(), MIDI_Monitor_Buffer::max_lines);
        EXPECT_EQ (buffer.get_lines().front().text, "250");
        EXPECT_EQ (buffer.get_lines().back().text, juce::String (total - 1));
    }
    EXPECT_EQ (buffer.get_dropped_count(), 250);
    EXPECT_EQ (buffer.get_added_count(), total);

    // Large SysEx lines are bounded by their bytes too; the newest always stays.
    const std::vector<uint8_t> big (MIDI_Monitor_Buffer::max_bytes / 3, 0x42);
    for (int i = 0; i < 5; ++i)
        buffer.log_sysex (false, big.data(), (int) big.size(), "dump", -1, false, true);
    const auto lines = buffer.get_lines_copy();
    size_t bytes = 0;
    for (const auto& l : lines)
        bytes += l.bytes.size();
    EXPECT_LE (bytes, MIDI_Monitor_Buffer::max_bytes);
    EXPECT_EQ (lines.back().text, "dump");

    // Over the limit all by itself: every older line is dropped, yet this one is kept.
    const std::vector<uint8_t> huge (MIDI_Monitor_Buffer::max_bytes + 10, 0x42);
    buffer.log_sysex (false, huge.data(), (int) huge.size(), "huge", -1, false, true);
    ASSERT_EQ (buffer.get_lines_copy().size(), 1u);
}

TEST (MIDI_Monitor_BufferTest, ThreadsAddWhileTheReaderReads)
{
    MIDI_Monitor_Buffer buffer;
    std::atomic<bool> stop{false};
    std::thread reader (
        [&]
        {
            while (!stop)
            {
                {
                    const juce::ScopedLock sl (buffer.get_lock());
                    // The reader may start before the first line is there, and back() must not be
                    // called on an empty list.
                    if (!buffer.get_lines().empty())
                        (void) buffer.get_lines().back().get_line (40, 1, true);
                }
                // Outside the inner block, so the lock is free while the reader gives way to the
                // producers.
                std::this_thread::yield();
            }
        });

    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back (
            [&buffer, t]
            {
                const auto bytes = counting (50, t);
                for (int i = 0; i < 3000; ++i)
                    buffer.log_sysex (true, bytes.data(), 50, "t", -1, false, true);
            });
    for (auto& p : producers)
        p.join();
    // Set only after the producers are done, so the reader runs beside them to the end. Without it
    // the join below would wait forever.
    stop = true;
    reader.join();

    // 4 threads with 3000 lines each; a smaller count would mean that an addition was lost.
    EXPECT_EQ (buffer.get_added_count(), 12000);
    // Each line has 51 bytes with its F0. The check relies on max_lines of them fitting into
    // max_bytes, so that the line limit is the one that applies.
    EXPECT_EQ (buffer.get_lines_copy().size(), MIDI_Monitor_Buffer::max_lines);
}
