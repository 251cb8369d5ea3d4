/*
 * Turns MIDI monitor lines into numbered plain text, one text row for an ordinary line and a block
 * of rows for one with the sysex layout, and joins the results in list order.
 */
#include "gui/main/MonitorDump.h"

namespace qdk_gui
{
namespace
{
// One space plus the three characters of the direction, so later rows start their bytes under the
// first row's.
constexpr int continuation_indent = 4;

juce::String direction_of (const qdk_midi::MIDI_Monitor_Line& line)
{
    // Three blanks, as wide as "in " and "out", keep the columns aligned.
    if (!line.has_message)
        return "   ";
    return line.incoming ? "in " : "out";
}

/** The line's own text, with the label in front of it when it has one. */
juce::String text_of (const qdk_midi::MIDI_Monitor_Line& line)
{
    if (line.label.isEmpty())
        return line.text;
    return line.text.isEmpty() ? line.label : line.label + "  " + line.text;
}
} // namespace

juce::String MonitorDump::format_line (const qdk_midi::MIDI_Monitor_Line& line, int number, int bytes_per_row)
{
    const auto number_text = juce::String (number);
    juce::String out;

    if (!line.sysex_layout)
    {
        out << number_text << ' ' << direction_of (line) << "  ";
        if (!line.bytes.empty())
            out << line.get_line (bytes_per_row, 0, false) << "  ";
        out << text_of (line) << '\n';
        return out;
    }

    // Such a line yields no text at all; the check on the row width also keeps the division below
    // from dividing by zero.
    if (!line.flag_d || line.bytes.empty() || bytes_per_row <= 0)
        return {};

    // A row count of -1 means it is worked out here: 20 bytes at 16 per row give 20 / 16 + 1 = 2
    // rows.
    const int row_count = line.rows != -1 ? line.rows : (int) (line.bytes.size() / (size_t) bytes_per_row) + 1;

    for (int row = 0; row < row_count; ++row)
    {
        if (row == 0)
            out << number_text << ' ' << direction_of (line);
        else
            out << juce::String::repeatedString (" ", number_text.length() + continuation_indent);

        out << "  " << line.get_line (bytes_per_row, row, true) << "  " << line.get_ascii (bytes_per_row, row, true)
            << "  ";
        if (row == 0)
            out << text_of (line);
        out << '\n';
    }

    return out;
}

juce::String MonitorDump::format (const std::vector<qdk_midi::MIDI_Monitor_Line>& lines, int bytes_per_row)
{
    juce::String out;
    int number = 0;
    // The number advances even when a line yields nothing, so numbers match list positions: with
    // the second of three lines empty, the output shows 1 and 3.
    for (const auto& line : lines)
        out << format_line (line, ++number, bytes_per_row);
    return out;
}
} // namespace qdk_gui
