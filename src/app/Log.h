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

    Every call opens the file, appends one line and closes it. Calls from several threads (the MIDI
    input and host threads log too) are serialised, so no line is lost or torn.
*/
class Log
{
public:
    using Clock = std::function<LogTime()>;

    /** The log file: "voxarelle.txt" in "Quillmere" under the documents folder. */
    static juce::File default_file();

    /** Reads the local wall clock once. */
    static LogTime local_time();

    explicit Log (juce::File file = default_file(), Clock clock = local_time);

    /** Appends one line; clear_first deletes the file first, so the line starts a new log. Creates
        the maker's folder when it is missing. Returns false when the line could not be written.
        Any thread.
    */
    bool write (const juce::String& text, bool clear_first) const;

    const juce::File& get_file() const noexcept { return file; }

private:
    juce::File file;
    Clock clock;
};
} // namespace qdk_app
