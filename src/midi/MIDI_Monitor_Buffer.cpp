/*
 * Builds monitor lines, formats their bytes as hex and ASCII rows, and keeps the lines in a
 * bounded queue. The log functions make a line and hand it to add, which appends it under the lock
 * and drops old ones from the front. Bytes are stored raw and formatted only when a row is asked
 * for; get_line and get_ascii share row_span, so both columns cover the same bytes. The counters
 * are atomic and can be read without the lock.
 */
#include "midi/MIDI_Monitor_Buffer.h"

namespace qdk_midi
{
namespace
{
constexpr uint8_t sysex_start = 0xF0;
constexpr uint8_t first_printable = 0x20; // space
constexpr uint8_t last_printable = 0x7A;  // 'z'

// A slice of the line's bytes; pos and count may be used only when valid is true.
struct RowSpan
{
    int64_t pos = 0;
    int64_t count = 0;
    bool valid = false;
};

// The bytes one row shows: at most bytes_per_row, and no further than rows allow.
RowSpan row_span (const MIDI_Monitor_Line& line, int bytes_per_row, int row)
{
    RowSpan span;
    const auto n = (int64_t) line.bytes.size();
    // Multiplied in 64 bits, so a large row number cannot overflow int.
    span.pos = (int64_t) bytes_per_row * row;

    // Refusing a zero bytes_per_row here also protects the division in get_line, which returns on
    // an invalid span first.
    if (bytes_per_row <= 0 || span.pos < 0 || span.pos >= n)
        return span;

    const int64_t limit = line.rows == -1 ? n : (int64_t) bytes_per_row * line.rows;
    // With 100 bytes at 40 per row, row 2 starts at 80 and gets 20 bytes, while row 3 would start
    // at 120 and is refused above. A row past the rows limit but inside the bytes gets a count of
    // zero or less, so the callers' loops add nothing.
    span.count = juce::jmin (juce::jmin (n, limit) - span.pos, (int64_t) bytes_per_row);
    span.valid = true;
    return span;
}
} // namespace

MIDI_Monitor_Line MIDI_Monitor_Line::make_text (const juce::String& text)
{
    MIDI_Monitor_Line line;
    line.text = text;
    return line;
}

MIDI_Monitor_Line MIDI_Monitor_Line::make_midi (bool incoming, const uint8_t* data, int size, const juce::String& label,
                                                const juce::String& text)
{
    MIDI_Monitor_Line line;
    line.incoming = incoming;
    line.has_message = true;
    line.label = label;
    line.text = text;
    if (data != nullptr && size > 0)
        line.bytes.assign (data, data + size);
    return line;
}

MIDI_Monitor_Line MIDI_Monitor_Line::make_sysex (bool incoming, const uint8_t* data, int size, const juce::String& text,
                                                 int rows)
{
    MIDI_Monitor_Line line;
    line.incoming = incoming;
    line.sysex_layout = true;
    line.has_message = true;
    line.rows = rows;
    line.text = text;
    // The F0 goes in even when data is null or empty, so such an incoming line holds that one
    // byte.
    if (incoming)
        line.bytes.push_back (sysex_start);
    if (data != nullptr && size > 0)
        line.bytes.insert (line.bytes.end(), data, data + size);
    return line;
}

juce::String MIDI_Monitor_Line::get_line (int bytes_per_row, int row, bool pad) const
{
    const auto span = row_span (*this, bytes_per_row, row);
    if (!span.valid)
        return {};

    juce::String text;

    if (sysex_layout && !bytes.empty())
    {
        // At 40 bytes per row, 100 bytes give 100 / 40 + 1 = 3 and the rows are numbered; 30 bytes
        // give 1 and get no number.
        const auto row_limit = rows != -1 ? (int64_t) rows : (int64_t) bytes.size() / bytes_per_row + 1;
        if (row_limit > 1)
            text << (row < 10 ? "0" : "") << row << ": ";
    }

    for (int64_t i = 0; i < span.count; ++i)
    {
        if (i > 0)
            text << ' ';
        text << juce::String::toHexString ((int) bytes[(size_t) (span.pos + i)]).paddedLeft ('0', 2);
    }

    // 40 bytes take 80 digits and 39 spaces, 119 characters. Padding never shortens, so a full row
    // behind a row number stays longer.
    if (pad)
        text = text.paddedRight (' ', bytes_per_row * 3 - 1);

    return text;
}

juce::String MIDI_Monitor_Line::get_ascii (int bytes_per_row, int row, bool pad) const
{
    if (!sysex_layout)
        return {};

    const auto span = row_span (*this, bytes_per_row, row);
    if (!span.valid)
        return {};

    juce::String text;
    text.preallocateBytes ((size_t) juce::jmax (bytes_per_row, 0) + 1);

    for (int64_t i = 0; i < span.count; ++i)
    {
        const auto b = bytes[(size_t) (span.pos + i)];
        // 48 69 00 becomes "Hi.".
        text << (b >= first_printable && b <= last_printable ? (char) b : '.');
    }

    if (pad)
        text = text.paddedRight (' ', bytes_per_row);

    return text;
}

MIDI_Monitor_Buffer::MIDI_Monitor_Buffer (int row_bytes)
    : bytes_per_row (row_bytes)
{
}

void MIDI_Monitor_Buffer::add (const MIDI_Monitor_Line& line, bool force)
{
    // A line refused here is not counted in added_count either.
    if (paused && !force)
        return;

    {
        const juce::ScopedLock sl (lock);
        lines.push_back (line);
        // memory_size depends on the number of bytes, not on vector capacity, so the amount added
        // here is exactly what is subtracted when the line is dropped. It leaves out the
        // characters of label and text.
        stored_bytes += line.memory_size();

        // Keep the newest lines; the one just added always stays.
        while (lines.size() > 1 && (lines.size() > max_lines || stored_bytes > max_bytes))
        {
            // The size must be taken off before pop_front destroys the line.
            stored_bytes -= lines.front().memory_size();
            lines.pop_front();
            ++dropped_count;
        }
    }

    // Raised after the line is stored, so a reader that sees the new count does not look too
    // early.
    ++added_count;
}

void MIDI_Monitor_Buffer::log (const juce::String& text, bool force, bool monitoring)
{
    // A forced line passes both gates, this one and the pause test in add; monitoring alone does
    // not get past a pause.
    if (monitoring || force)
        add (MIDI_Monitor_Line::make_text (text), force);
}

void MIDI_Monitor_Buffer::log_midi (bool incoming, const uint8_t* data, int size, const juce::String& label,
                                    const juce::String& text, bool force, bool monitoring)
{
    if (monitoring || force)
        add (MIDI_Monitor_Line::make_midi (incoming, data, size, label, text), force);
}

void MIDI_Monitor_Buffer::log_sysex (bool incoming, const uint8_t* data, int size, const juce::String& text, int rows,
                                     bool force, bool monitoring)
{
    if (monitoring || force)
        add (MIDI_Monitor_Line::make_sysex (incoming, data, size, text, rows), force);
}

bool MIDI_Monitor_Buffer::is_monitoring (int pre_release_number, const std::function<bool()>& read_show_setting)
{
    // Below zero means not read yet. A null function caches 0, and later calls then no longer ask.
    // Two threads arriving together may both read the setting.
    if (monitor_setting < 0)
        monitor_setting = (read_show_setting != nullptr && read_show_setting()) ? 1 : 0;

    return pre_release_number != 0 || monitor_setting == 1;
}

void MIDI_Monitor_Buffer::clear()
{
    {
        const juce::ScopedLock sl (lock);
        lines.clear();
        stored_bytes = 0;
    }
    // Raising added_count as well lets a reader that watches only that count notice the clear.
    // dropped_count stays, as cleared lines are not counted as dropped.
    ++clear_count;
    ++added_count;
}

std::vector<MIDI_Monitor_Line> MIDI_Monitor_Buffer::get_lines_copy() const
{
    const juce::ScopedLock sl (lock);
    return {lines.begin(), lines.end()};
}
} // namespace qdk_midi
