#include "platform/CrashReport.h"
#include "support/ProcessorFixture.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
constexpr const char* child_variable = "VX_APP_CRASH_CHILD";

/** Runs this program again as a child that builds the processor as the standalone program
    ("standalone") or as the plug-in ("plugin") and then crashes.
*/
void run_crashing_child (const char* mode)
{
    char exe[4096] = {};
    const auto length = readlink ("/proc/self/exe", exe, sizeof (exe) - 1);
    ASSERT_GT (length, 0);

    std::string filter = "--gtest_filter=AppCrashChild.BuildsTheProcessorAndCrashes";
    char* argv[] = {exe, filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    setenv (child_variable, mode, 1);
    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, exe, &actions, nullptr, argv, environ);
    unsetenv (child_variable);
    posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (spawned, 0);

    int status = 0;
    waitpid (pid, &status, 0);
    EXPECT_FALSE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the child must crash";
}

class AppCrashHandlerTest : public vx_test::TempHome
{
};

// The application object installs the crash report only in the standalone program.
TEST_F (AppCrashHandlerTest, OnlyTheStandaloneProgramWritesACrashReport)
{
    const auto report = qdk_platform::CrashReport::report_file();

    run_crashing_child ("plugin");
    EXPECT_FALSE (report.existsAsFile());

    run_crashing_child ("standalone");
    ASSERT_TRUE (report.existsAsFile());
    EXPECT_TRUE (report.loadFileAsString().contains ("exception 0xb")) << report.loadFileAsString();
}

/** The child's side: does nothing unless started by the test above. */
TEST (AppCrashChild, BuildsTheProcessorAndCrashes)
{
    const char* mode = std::getenv (child_variable);

    if (mode == nullptr)
        GTEST_SKIP() << "runs only as the crashing child of AppCrashHandlerTest";

    // The framework's own test for a standalone program: an application-creation hook is set.
    if (std::string (mode) == "standalone")
        juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

    vx_test::patches_folder().createDirectory();
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    std::raise (SIGSEGV);
}
} // namespace
