#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

namespace qdk_midi
{
/** One line of the MIDI monitor: a text, a short MIDI message with a label, or a SysEx message shown
    in numbered rows with an ASCII column. Owns its strings and bytes.
*/
struct MIDI_Monitor_Line
{
    bool incoming = false; ///< from a device (true) or to one (false)
    bool flag_b = false;
    bool sysex_layout = false; ///< rows with row numbers and an ASCII column
    bool flag_d = true;
    bool has_message = false; ///< carries a MIDI message; false for plain text lines
    bool flag_f = false;
    int rows = -1; ///< rows of bytes to show, -1 for all
    juce::String label;
    juce::String text;
    std::vector<uint8_t> bytes;

    static MIDI_Monitor_Line make_text (const juce::String& text);
    static MIDI_Monitor_Line make_midi (bool incoming, const uint8_t* data, int size, const juce::String& label,
                                        const juce::String& text);
    /** Incoming SysEx arrives without its F0, so one is put in front; no F7 is added. */
    static MIDI_Monitor_Line make_sysex (bool incoming, const uint8_t* data, int size, const juce::String& text,
                                         int rows);

    /** The hex text of one row: two lower-case digits per byte, separated by spaces, behind a row
        number ("07: ") when a SysEx line has more than one row. With pad, filled with spaces to
        bytes_per_row * 3 - 1 characters. Empty for a row outside the bytes.
    */
    juce::String get_line (int bytes_per_row, int row, bool pad) const;

    /** The printable text of one row of a SysEx line: bytes 20..7A hex as themselves, others as ".".
        With pad, filled with spaces to bytes_per_row characters. Empty for other lines and for a
        row outside the bytes.
    */
    juce::String get_ascii (int bytes_per_row, int row, bool pad) const;

    size_t memory_size() const noexcept { return bytes.size() + sizeof (MIDI_Monitor_Line); }
};

/** The monitor's line queue. Producers on any thread add lines; the reader (the monitor panel, the
    monitor dump) reads them under get_lock(). Only the newest lines are kept (max_lines, and at most
    max_bytes of message bytes), so a monitor left running costs bounded memory; a reader that keeps
    an index of rows notices lines dropped from the front by get_dropped_count().
*/
class MIDI_Monitor_Buffer
{
public:
    static constexpr size_t max_lines = 10000;
    static constexpr size_t max_bytes = 8 * 1024 * 1024;

    explicit MIDI_Monitor_Buffer (int bytes_per_row = 40);

    /** Appends a copy unless paused and not forced. Any thread. */
    void add (const MIDI_Monitor_Line& line, bool force);

    /** Adds a text line when monitoring or forced. Any thread. */
    void log (const juce::String& text, bool force, bool monitoring);

    /** Adds a message line when monitoring or forced. Any thread. */
    void log_midi (bool incoming, const uint8_t* data, int size, const juce::String& label, const juce::String& text,
                   bool force, bool monitoring);

    /** Adds a SysEx line when monitoring or forced (F0 put in front when incoming). Any thread. */
    void log_sysex (bool incoming, const uint8_t* data, int size, const juce::String& text, int rows, bool force,
                    bool monitoring);

    /** Whether lines are recorded: a pre-release build always records, otherwise the setting
        "show_midi_monitor" decides. The setting is read once, through read_show_setting, and cached.
        Any thread.
    */
    bool is_monitoring (int pre_release_number, const std::function<bool()>& read_show_setting);

    /** The reader's clear: removes all lines and counts the clear. Any thread. */
    void clear();

    /** The lock that guards get_lines(); recursive, so a reader may add a line while holding it. */
    const juce::CriticalSection& get_lock() const noexcept { return lock; }

    /** The lines, oldest first; read only while holding get_lock(). */
    const std::deque<MIDI_Monitor_Line>& get_lines() const noexcept { return lines; }

    /** A copy of the lines, taken under the lock. Any thread. */
    std::vector<MIDI_Monitor_Line> get_lines_copy() const;

    int get_bytes_per_row() const noexcept { return bytes_per_row; }

    void set_paused (bool should_pause) noexcept { paused = should_pause; }
    bool is_paused() const noexcept { return paused; }

    int get_added_count() const noexcept { return added_count; }
    int get_clear_count() const noexcept { return clear_count; }
    /** Lines dropped from the front to keep the history bounded, since construction. */
    int get_dropped_count() const noexcept { return dropped_count; }

private:
    juce::CriticalSection lock;
    std::deque<MIDI_Monitor_Line> lines;
    size_t stored_bytes = 0;
    const int bytes_per_row;
    std::atomic<bool> paused{false};
    std::atomic<int> added_count{0}, clear_count{0}, dropped_count{0};
    std::atomic<int> monitor_setting{-1};

    JUCE_DECLARE_NON_COPYABLE (MIDI_Monitor_Buffer)
};
} // namespace qdk_midi
