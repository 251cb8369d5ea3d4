#include "platform/CrashReport.h"
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"

#include <csignal>
#include <ctime>
#include <string>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using qdk_platform::CrashReport;

constexpr const char* child_variable = "VX_CRASH_REPORT_CHILD";
constexpr const char* zone_variable = "VX_CRASH_REPORT_ZONE";

/** Runs this test program again as a child that installs the handler and crashes; returns the
    child's wait status. With a zone, the child installs under that TZ and moves TZ to UTC before
    it crashes.
*/
int run_crashing_child (const char* zone = nullptr)
{
    char exe[4096] = {};
    const auto length = readlink ("/proc/self/exe", exe, sizeof (exe) - 1);

    if (length <= 0)
        return -1;

    std::string filter = "--gtest_filter=CrashReportChild.InstallsTheHandlerAndCrashes";
    char* argv[] = {exe, filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    setenv (child_variable, "1", 1);
    if (zone != nullptr)
        setenv (zone_variable, zone, 1);
    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, exe, &actions, nullptr, argv, environ);
    unsetenv (child_variable);
    unsetenv (zone_variable);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return -1;

    int status = 0;
    waitpid (pid, &status, 0);
    return status;
}

class CrashReportTest : public vx_test::TempHome
{
};

TEST_F (CrashReportTest, ACrashingProcessLeavesAReportAndEarlierReportsStay)
{
    const auto report = CrashReport::report_file();
    EXPECT_EQ (report, qdk_platform::StandardFolders::makerFolder().getChildFile ("voxarelle_crash.txt"));

    for (int run = 0; run < 2; ++run)
    {
        const auto status = run_crashing_child();
        ASSERT_TRUE (WIFSIGNALED (status)) << "status " << status;
        EXPECT_EQ (WTERMSIG (status), SIGSEGV);
    }

    ASSERT_TRUE (report.existsAsFile());
    const auto text = report.loadFileAsString().toStdString();

    // Two reports, each: header, exception line, frames ending "\r\n", then an empty line.
    const std::regex header (R"(^\d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}\n)");
    const std::regex one_report (R"(\d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}\n)"
                                 R"(exception 0xb at [^\n]* \+ 0x[0-9a-f]+\n)"
                                 R"((\d+: [^\r\n]* \+ 0x[0-9a-f]+\r\n)+)"
                                 R"(\n)");
    EXPECT_TRUE (std::regex_search (text, header)) << text;

    const auto begin = std::sregex_iterator (text.begin(), text.end(), one_report);
    EXPECT_EQ (std::distance (begin, std::sregex_iterator()), 2) << text;

    EXPECT_TRUE (text.find ("vx_tests: ") != std::string::npos) << "frames name their module";
    EXPECT_FALSE (report.getSiblingFile (".voxarelle_crash.txt.tmp").exists());
}

/** "5 Mar 2024 9:" for the time t seconds after 1970 in a zone offset_seconds east of UTC. */
std::string header_up_to_hour (time_t t, long offset_seconds)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    t += offset_seconds;
    struct tm utc
    {
    };
    gmtime_r (&t, &utc);
    return std::to_string (utc.tm_mday) + " " + months[utc.tm_mon] + " " + std::to_string (utc.tm_year + 1900) + " " +
           std::to_string (utc.tm_hour) + ":";
}

TEST_F (CrashReportTest, TheTimeZoneIsReadWhenTheHandlerIsInstalled)
{
    // The handler must not load the zone itself (that allocates): the zone in force at installation
    // stamps the report, not one set later. 13:30 east of UTC never shares the hour with UTC.
    const long east = 13 * 3600 + 30 * 60;
    const auto before = header_up_to_hour (::time (nullptr), east);
    const auto status = run_crashing_child ("VXT-13:30");
    const auto after = header_up_to_hour (::time (nullptr), east);
    ASSERT_TRUE (WIFSIGNALED (status)) << "status " << status;

    const auto text = CrashReport::report_file().loadFileAsString().toStdString();
    EXPECT_TRUE (text.rfind (before, 0) == 0 || text.rfind (after, 0) == 0) << text << "expected " << before;
}

/** The child's side: does nothing unless started by the tests above. */
TEST (CrashReportChild, InstallsTheHandlerAndCrashes)
{
    if (std::getenv (child_variable) == nullptr)
        GTEST_SKIP() << "runs only as the crashing child of CrashReportTest";

    const char* zone = std::getenv (zone_variable);

    if (zone != nullptr)
        setenv ("TZ", zone, 1);

    CrashReport::install ({});

    if (zone != nullptr)
        setenv ("TZ", "UTC0", 1);

    std::raise (SIGSEGV);
}
} // namespace
