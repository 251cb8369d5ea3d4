/*
 * Follows log lines from formatting through the buffer to the file, its rollover and a failing
 * write. The tests work in a temporary home folder and mostly pass a fixed clock to Log, so that
 * whole lines can be compared. Since write() only buffers, a test calls Log::flush() before it
 * reads a file, or waits for the flush timer.
 */
#include "app/Log.h"
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"

#include <thread>

namespace
{
using qdk_app::Log;
using qdk_app::LogTime;

class LogTest : public vx_test::TempHome
{
};

TEST_F (LogTest, LineFormat)
{
    struct Case
    {
        LogTime time;
        const char* text;
        const char* line;
    };

    // Hours are not padded, minutes and seconds take two digits and milliseconds three, so {9, 5,
    // 7, 42} gives 9:05:07.042. An empty text still leaves the space after the time.
    const Case cases[] = {
        {{0, 0, 0, 0}, "", "0:00:00.000 \n"},
        {{13, 4, 5, 6}, "Version: 2.0.4", "13:04:05.006 Version: 2.0.4\n"},
        {{9, 5, 7, 42}, "x", "9:05:07.042 x\n"},
        {{23, 59, 59, 999},
         "load_plugin_state: Error sending MIDI",
         "23:59:59.999 load_plugin_state: Error sending MIDI\n"},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (qdk_app::format_log_line (c.time, c.text), c.line);

        const auto file = homeFolder().getChildFile ("line.txt");
        // Passing true empties the file first; without it, line.txt would still hold the lines of
        // earlier rounds.
        Log (file, [&] { return c.time; }).write (c.text, true);
        Log::flush();
        EXPECT_EQ (file.loadFileAsString(), c.line);
    }
}

TEST_F (LogTest, ClearFirstStartsANewFileAndCreatesTheMakersFolder)
{
    const auto file = Log::default_file();
    EXPECT_EQ (file, qdk_platform::StandardFolders::makerFolder().getChildFile ("voxarelle.txt"));
    // The folder has to be missing at this point, or the write below would not show that the log
    // creates it.
    ASSERT_FALSE (file.getParentDirectory().exists());

    const Log log (file, [] { return LogTime{1, 2, 3, 4}; });
    EXPECT_TRUE (log.write ("", true)) << "the first line of a first run is not lost";
    EXPECT_TRUE (log.write ("Version: 2.0.4", false));
    Log::flush();
    EXPECT_EQ (file.loadFileAsString(), "1:02:03.004 \n1:02:03.004 Version: 2.0.4\n");

    EXPECT_TRUE (log.write ("fresh", true));
    Log::flush();
    EXPECT_EQ (file.loadFileAsString(), "1:02:03.004 fresh\n");
}

TEST_F (LogTest, ConcurrentWritersLoseNoLine)
{
    const auto file = homeFolder().getChildFile ("threads.txt");
    const Log log (file, [] { return LogTime{0, 0, 0, 0}; });
    constexpr int thread_count = 8, lines_per_thread = 1000;

    std::vector<std::thread> threads;

    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back (
            [&log, t]
            {
                for (int i = 0; i < lines_per_thread; ++i)
                    log.write ("thread " + juce::String (t) + " line " + juce::String (i), false);
            });

    // The join comes before the flush, so that no line is written after it and missed below. The
    // threads also refer to the local log and must end before it does.
    for (auto& thread : threads)
        thread.join();

    Log::flush();
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings (false);
    ASSERT_EQ (lines.size(), thread_count * lines_per_thread);

    // A count alone would miss one line lost and another doubled. The texts differ by thread and
    // index, so 8000 distinct lines mean that none is missing.
    std::set<juce::String> seen;

    for (const auto& line : lines)
    {
        ASSERT_TRUE (line.startsWith ("0:00:00.000 thread ")) << line;
        seen.insert (line);
    }

    EXPECT_EQ (seen.size(), (size_t) thread_count * lines_per_thread) << "every line whole and once";
}

TEST_F (LogTest, LinesAreBufferedAndReachTheFileOnTheFlushTimer)
{
    // A line costs no file operation: it waits in the buffer until the background flush.
    const auto file = homeFolder().getChildFile ("buffered.txt");
    const Log log (file, [] { return LogTime{0, 0, 0, 0}; });
    ASSERT_TRUE (log.write ("first", true));
    Log::flush();
    ASSERT_TRUE (log.write ("second", false));
    EXPECT_EQ (file.loadFileAsString(), "0:00:00.000 first\n");

    // Nothing calls flush() here, so the second line can arrive only through the timer while the
    // message loop runs.
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return file.loadFileAsString().contains ("second"); }, 2000));

    // A file deleted while the log is open is made again by the next line.
    file.deleteFile();
    ASSERT_TRUE (log.write ("third", false));
    Log::flush();
    EXPECT_EQ (file.loadFileAsString(), "0:00:00.000 third\n");
}

TEST_F (LogTest, AFullLogIsMovedAsideAndTheNewOneKeepsTheFirstLines)
{
    const auto file = homeFolder().getChildFile ("rolled.txt");
    const Log log (file, [] { return LogTime{0, 0, 0, 0}; });
    ASSERT_TRUE (log.write ("", true));
    ASSERT_TRUE (log.write ("Version: 2.0.4", false));
    // Counting starts at 2 because two lines are already written, so each number equals the line's
    // index in the file. The loop goes two lines past the header, which gives the check below a
    // line that must not be repeated.
    for (int i = 2; i < Log::header_lines + 2; ++i)
        ASSERT_TRUE (log.write ("start " + juce::String (i), false));

    const juce::String filler (juce::String::repeatedString ("x", 1000));
    // Each filler line takes more than 1000 bytes, so this many are sure to exceed max_bytes.
    const int lines = (int) (Log::max_bytes / 1000) + 10;
    for (int i = 0; i < lines; ++i)
        ASSERT_TRUE (log.write (filler + juce::String (i), false));
    Log::flush();

    const auto previous = Log::previous_file (file);
    EXPECT_EQ (previous.getFileName(), "rolled-previous.txt");
    ASSERT_TRUE (previous.existsAsFile());
    EXPECT_LE (file.getSize(), Log::max_bytes);
    // The allowance of 2000 bytes has room for one filler line of a little over 1000.
    EXPECT_LE (previous.getSize(), Log::max_bytes + 2000);

    const auto rolled = juce::StringArray::fromLines (file.loadFileAsString());
    EXPECT_EQ (rolled[1], "0:00:00.000 Version: 2.0.4");
    EXPECT_EQ (rolled[Log::header_lines - 1], "0:00:00.000 start " + juce::String (Log::header_lines - 1));
    EXPECT_FALSE (rolled.contains ("0:00:00.000 start " + juce::String (Log::header_lines)))
        << "only the first lines are repeated";
    // The marker stands right after the repeated header, whose lines take the indexes 0 to
    // header_lines - 1.
    EXPECT_TRUE (rolled[Log::header_lines].contains ("Log continued"));
    EXPECT_TRUE (file.loadFileAsString().contains (filler + juce::String (lines - 1))) << "the newest line is kept";
}

TEST_F (LogTest, UnwritableLogReportsFailure)
{
    // A file where the maker's folder should be: no folder, no line, no crash.
    qdk_platform::StandardFolders::makerFolder().replaceWithText ("not a folder");
    // The failure is reported by write() itself, without waiting for a flush.
    EXPECT_FALSE (Log().write ("lost", false));
}
} // namespace
