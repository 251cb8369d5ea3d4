#include "app/Log.h"
#include "platform/StandardFolders.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace qdk_app
{
namespace
{
constexpr int write_buffer_bytes = 16384;
constexpr auto flush_interval = std::chrono::milliseconds (100);
/** A file no line has gone to for this long is closed at the next flush. */
constexpr juce::uint32 idle_close_ms = 2000;

/** The log files this process writes, each kept open with a buffer. One lock for all of them:
    every instance writes the same file, from the message, MIDI input and host threads alike.
*/
class Open_Logs
{
public:
    ~Open_Logs()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }

        wake.notify_all();

        if (flusher.joinable())
            flusher.join();

        flush (true);
    }

    bool write (const juce::File& file, const juce::String& line, bool clear_first)
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto& log = files[file.getFullPathName()];

        if (clear_first)
        {
            log.out.reset();
            log.header = {};
            log.header_lines = 0;
            file.deleteFile();
        }

        // Deleted or moved away meanwhile (by the user, or a test's temporary home): start anew.
        if (log.out != nullptr && !file.existsAsFile())
            log.out.reset();

        if (log.out == nullptr && !open (file, log))
            return false;

        // Files still open when the framework shuts down are closed then, before its leak
        // counters are checked; a line written later opens its file again.
        if (!closer_registered)
        {
            new Closer (*this);
            closer_registered = true;
        }

        if (log.header_lines < Log::header_lines)
        {
            log.header << line;
            ++log.header_lines;
        }

        const auto utf8 = line.toUTF8();
        const auto bytes = utf8.sizeInBytes() - 1;

        if (!log.out->write (utf8.getAddress(), bytes))
        {
            log.out.reset();
            return false;
        }

        log.size += (juce::int64) bytes;
        log.dirty = true;
        log.last_write = juce::Time::getMillisecondCounter();

        if (log.size > Log::max_bytes)
            roll_over (file, log);

        start_flusher();
        return true;
    }

    void flush (bool close)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto now = juce::Time::getMillisecondCounter();

        for (auto& [path, log] : files)
        {
            if (log.out == nullptr)
                continue;

            if (log.dirty)
                log.out->flush();

            log.dirty = false;

            if (close || now - log.last_write > idle_close_ms)
                log.out.reset();
        }
    }

private:
    struct Closer : juce::DeletedAtShutdown
    {
        explicit Closer (Open_Logs& logs_in)
            : logs (logs_in)
        {
        }

        ~Closer() override
        {
            {
                const std::lock_guard<std::mutex> guard (logs.lock);
                logs.closer_registered = false;
            }
            logs.flush (true);
        }

        Open_Logs& logs;
    };

    struct File_State
    {
        std::unique_ptr<juce::FileOutputStream> out;
        juce::int64 size = 0;
        juce::String header;
        int header_lines = 0;
        bool dirty = false;
        juce::uint32 last_write = 0;
    };

    static bool open (const juce::File& file, File_State& log)
    {
        if (!file.getParentDirectory().createDirectory().wasOk())
            return false;

        auto out = std::make_unique<juce::FileOutputStream> (file, write_buffer_bytes);

        if (out->failedToOpen())
            return false;

        log.size = out->getPosition();
        log.out = std::move (out);
        return true;
    }

    /** Moves the full log aside (replacing the one moved aside before) and starts the file again
        with its first lines, which name the version and the host.
    */
    static void roll_over (const juce::File& file, File_State& log)
    {
        log.out->flush();
        log.out.reset();

        const auto previous = Log::previous_file (file);
        previous.deleteFile();
        file.moveFileTo (previous);

        if (!open (file, log))
            return;

        const auto text = log.header + format_log_line (Log::local_time(), "Log continued; the lines before are in " +
                                                                               previous.getFileName());
        const auto utf8 = text.toUTF8();
        log.out->write (utf8.getAddress(), utf8.sizeInBytes() - 1);
        log.size = (juce::int64) (utf8.sizeInBytes() - 1);
    }

    void start_flusher()
    {
        if (flusher.joinable() || stopping)
            return;

        flusher = std::thread (
            [this]
            {
                std::unique_lock<std::mutex> guard (lock);

                while (!stopping)
                {
                    wake.wait_for (guard, flush_interval);
                    guard.unlock();
                    flush (false);
                    guard.lock();
                }
            });
    }

    std::mutex lock;
    std::condition_variable wake;
    std::map<juce::String, File_State> files;
    std::thread flusher;
    bool stopping = false;
    bool closer_registered = false;
};

Open_Logs& open_logs()
{
    static Open_Logs logs;
    return logs;
}
} // namespace

juce::String format_log_line (const LogTime& time, const juce::String& text)
{
    return juce::String (time.hours) + ":" + juce::String (time.minutes).paddedLeft ('0', 2) + ":" +
           juce::String (time.seconds).paddedLeft ('0', 2) + "." + juce::String::formatted ("%03d", time.milliseconds) +
           " " + text + "\n";
}

juce::File Log::default_file()
{
    return qdk_platform::StandardFolders::makerFolder().getChildFile ("voxarelle.txt");
}

juce::File Log::previous_file (const juce::File& file)
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + "-previous" + file.getFileExtension());
}

LogTime Log::local_time()
{
    const auto now = juce::Time::getCurrentTime();
    return {now.getHours(), now.getMinutes(), now.getSeconds(), now.getMilliseconds()};
}

Log::Log (juce::File file_, Clock clock_)
    : file (std::move (file_))
    , clock (std::move (clock_))
{
}

bool Log::write (const juce::String& text, bool clear_first) const
{
    return open_logs().write (file, format_log_line (clock ? clock() : local_time(), text), clear_first);
}

void Log::flush()
{
    open_logs().flush (false);
}

//==============================================================================
namespace
{
// Never destroyed before the framework: a thread that has just read the current logger may
// still call it after it was cleared.
LogFileLogger& the_logger()
{
    static LogFileLogger logger;
    return logger;
}

std::mutex& logger_lock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

void LogFileLogger::install()
{
    const std::lock_guard<std::mutex> guard (logger_lock());

    if (juce::Logger::getCurrentLogger() == nullptr)
        juce::Logger::setCurrentLogger (&the_logger());
}

void LogFileLogger::remove()
{
    const std::lock_guard<std::mutex> guard (logger_lock());

    if (juce::Logger::getCurrentLogger() == &the_logger())
        juce::Logger::setCurrentLogger (nullptr);
}

void LogFileLogger::logMessage (const juce::String& message)
{
    Log().write (message, false);
}
} // namespace qdk_app
