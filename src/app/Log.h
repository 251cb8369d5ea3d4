#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qdk_app
{
/** The local time of one log line. */
struct LogTime
{
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
};

/** "H:MM:SS.mmm text\n": hours without a leading zero, then the caller's text. */
juce::String format_log_line (const LogTime& time, const juce::String& text);

/** The plain-text log "voxarelle.txt" in the maker's folder.

    The file stays open and lines go through a buffer, which a background thread flushes every
    100 ms and the process flushes at exit, so a busy caller (the emulated instrument reports every
    controller it receives) pays for a copy, not for a file operation. Past max_bytes the file is
    moved aside (see previous_file) and starts again with its first lines, which name the version.
    Calls from several threads (the MIDI input and host threads log too) are serialised, so no line
    is lost or torn.
*/
class Log
{
public:
    using Clock = std::function<LogTime()>;

    /** The log file: "voxarelle.txt" in "Quillmere" under the documents folder. */
    static juce::File default_file();

    /** Where a full log is moved: "voxarelle-previous.txt" beside "voxarelle.txt". */
    static juce::File previous_file (const juce::File& file);

    /** Writes what the buffers hold to the files. Any thread. */
    static void flush();

    /** The size past which the log is moved aside, and the first lines a new file repeats. */
    static constexpr juce::int64 max_bytes = 4 * 1024 * 1024;
    static constexpr int header_lines = 8;

    /** Reads the local wall clock once. */
    static LogTime local_time();

    explicit Log (juce::File file = default_file(), Clock clock = local_time);

    /** Appends one line; clear_first deletes the file first, so the line starts a new log. Creates
        the maker's folder when it is missing. Returns false when the file could not be opened or
        the line not buffered. Any thread.
    */
    bool write (const juce::String& text, bool clear_first) const;

    const juce::File& get_file() const noexcept { return file; }

private:
    juce::File file;
    Clock clock;
};

/** The framework's logger while an instance exists: framework and asset messages go to the log
    file, not to a console, which in a plug-in is the host's.
*/
class LogFileLogger final : public juce::Logger
{
public:
    /** Makes the one logger of the process current, unless another one is. Any thread. */
    static void install();
    /** Clears the current logger when it is this one. Any thread. */
    static void remove();

    void logMessage (const juce::String& message) override;
};
} // namespace qdk_app
