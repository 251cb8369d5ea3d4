/*
 * These tests build monitor lines with the line factories or with sysex_line, let MonitorDump turn
 * them into text, and compare the result row by row. lines_of splits that text so that each row
 * can be checked alone. Most expectations are exact strings, blanks included, so a change of one
 * column's width or of a separator shows up here.
 */
#include "gui/main/MonitorDump.h"

#include <gtest/gtest.h>

// The MIDI monitor's dump text: numbering, the direction field, and the rows of SysEx lines.

namespace
{
using qdk_gui::MonitorDump;
using qdk_midi::MIDI_Monitor_Line;

// Byte i is 0x41 + i % 26, so the letters start again after Z: byte 40 is 0x41 + 14 = 0x4f, the
// "O" alone in the second row below.
MIDI_Monitor_Line sysex_line (int size, int rows, bool dump_rows = true)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back ((uint8_t) (0x41 + i % 26)); // "ABC..."
    auto line = MIDI_Monitor_Line::make_sysex (false, bytes.data(), size, "Patch", rows);
    line.flag_d = dump_rows;
    return line;
}

juce::StringArray lines_of (const juce::String& text)
{
    // Text that ends in a line break splits into one extra empty string, which is dropped. A row
    // made only of blanks is not empty and stays, as the 40-byte case needs.
    auto lines = juce::StringArray::fromLines (text);
    if (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);
    return lines;
}

TEST (MonitorDump, TextAndShortMessageLines)
{
    const uint8_t cc[] = {0xB0, 0x07, 0x64};
    const std::vector<MIDI_Monitor_Line> lines{
        MIDI_Monitor_Line::make_text ("Sending handshake"),
        MIDI_Monitor_Line::make_midi (true, cc, 3, {}, "Volume"),
        MIDI_Monitor_Line::make_midi (false, cc, 3, "CC 1/7", "Volume"),
    };
    // A text line has blanks where the direction stands, so its text starts in the same column as
    // the hex. An empty description takes its separator with it.
    EXPECT_EQ (
        lines_of (MonitorDump::format (lines, 40)),
        juce::StringArray ({"1      Sending handshake", "2 in   b0 07 64  Volume", "3 out  b0 07 64  CC 1/7  Volume"}));
}

// 40 bytes on the desktop: two rows, the second empty; 41 bytes: the second row holds one byte,
// its label and hex filled to 119 characters; a row count of 1 with 60 bytes: one row, no label.
TEST (MonitorDump, SysexRows)
{
    const juce::String indent (juce::String::repeatedString (" ", 1 + 4));

    const auto forty = lines_of (MonitorDump::format_line (sysex_line (40, -1), 1, 40));
    ASSERT_EQ (forty.size(), 2);
    EXPECT_TRUE (forty[0].startsWith ("1 out  00: 41 42 43")) << forty[0];
    EXPECT_TRUE (forty[0].endsWith ("  ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN  Patch")) << forty[0];
    EXPECT_EQ (forty[1], indent + "      ");

    const auto forty_one = lines_of (MonitorDump::format_line (sysex_line (41, -1), 1, 40));
    ASSERT_EQ (forty_one.size(), 2);
    const auto second = forty_one[1];
    // 119 is 40 bytes of two digits with 39 blanks between them; the row label shares that width.
    const auto hex_field = second.substring (indent.length() + 2, indent.length() + 2 + 119);
    EXPECT_EQ (hex_field, juce::String ("01: 4f").paddedRight (' ', 119));
    EXPECT_EQ (second, indent + "  " + hex_field + "  " + juce::String ("O").paddedRight (' ', 40) + "  ");

    const auto sixty = lines_of (MonitorDump::format_line (sysex_line (60, 1), 1, 40));
    ASSERT_EQ (sixty.size(), 1);
    EXPECT_TRUE (sixty[0].startsWith ("1 out  41 42 43")) << sixty[0];
    // Bytes are one blank apart, so the first double blank ends the direction and the next one
    // ends the hex: 26 + 14 = 40 bytes, not 60.
    EXPECT_EQ (sixty[0].fromFirstOccurrenceOf ("  ", false, false).upToFirstOccurrenceOf ("  ", false, false),
               juce::String ("41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 55 56 57 58 59 5a 41 42 "
                             "43 44 45 46 47 48 49 4a 4b 4c 4d 4e"));
}

// Lines that print nothing still take their number.
TEST (MonitorDump, NumbersCountLinesThatPrintNothing)
{
    const std::vector<MIDI_Monitor_Line> lines{sysex_line (10, -1, false), sysex_line (10, -1, false),
                                               MIDI_Monitor_Line::make_text ("First shown")};
    EXPECT_EQ (lines_of (MonitorDump::format (lines, 40)), juce::StringArray ("3      First shown"));
}
} // namespace
