#pragma once

#include "midi/MIDI_Monitor_Buffer.h"

#include <vector>

namespace qdk_gui
{
/** The text of the MIDI monitor's dump file: one numbered line per monitor line (numbers count
    every monitor line, also those that print nothing), SysEx lines as rows of hex and printable
    characters.
*/
struct MonitorDump
{
    static constexpr const char* file_name = "midi_mon.txt";

    static juce::String format (const std::vector<qdk_midi::MIDI_Monitor_Line>& lines, int bytes_per_row);

    /** The text of one line numbered number; empty for a line that prints nothing. */
    static juce::String format_line (const qdk_midi::MIDI_Monitor_Line& line, int number, int bytes_per_row);
};
} // namespace qdk_gui
