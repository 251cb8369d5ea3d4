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
        Log (file, [&] { return c.time; }).write (c.text, true);
        EXPECT_EQ (file.loadFileAsString(), c.line);
    }
}

TEST_F (LogTest, ClearFirstStartsANewFileAndCreatesTheMakersFolder)
{
    const auto file = Log::default_file();
    EXPECT_EQ (file, qdk_platform::StandardFolders::makerFolder().getChildFile ("voxarelle.txt"));
    ASSERT_FALSE (file.getParentDirectory().exists());

    const Log log (file, [] { return LogTime{1, 2, 3, 4}; });
    EXPECT_TRUE (log.write ("", true)) << "the first line of a first run is not lost";
    EXPECT_TRUE (log.write ("Version: 2.0.4", false));
    EXPECT_EQ (file.loadFileAsString(), "1:02:03.004 \n1:02:03.004 Version: 2.0.4\n");

    EXPECT_TRUE (log.write ("fresh", true));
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

    for (auto& thread : threads)
        thread.join();

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings (false);
    ASSERT_EQ (lines.size(), thread_count * lines_per_thread);

    std::set<juce::String> seen;

    for (const auto& line : lines)
    {
        ASSERT_TRUE (line.startsWith ("0:00:00.000 thread ")) << line;
        seen.insert (line);
    }

    EXPECT_EQ (seen.size(), (size_t) thread_count * lines_per_thread) << "every line whole and once";
}

TEST_F (LogTest, UnwritableLogReportsFailure)
{
    // A file where the maker's folder should be: no folder, no line, no crash.
    qdk_platform::StandardFolders::makerFolder().replaceWithText ("not a folder");
    EXPECT_FALSE (Log().write ("lost", false));
}
} // namespace
