/*
 * Message-loop waits and temporary surroundings for tests. The waits dispatch JUCE messages on the
 * calling thread, which must be the message thread, while they check a condition. The scoped
 * classes change the environment or the disk in their constructor and undo it in their destructor,
 * and the TempHome fixture ties one of them to each test's set-up and tear-down.
 */
#include "support/TestFixtures.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace vx_test
{
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (!condition())
    {
        const auto left = deadline - juce::Time::getMillisecondCounterHiRes();

        // One last check, as the condition may have come true during the final dispatch.
        if (left <= 0)
            return condition();

        // Slices of at most 10 ms keep the condition checked often. The + 1 rounds up, so 3.4 ms
        // left gives a slice of 4 and 0.4 ms gives 1, not 0.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmin (10, (int) left + 1));
    }

    return true;
}

void runMessageLoopFor (int milliseconds)
{
    // Whatever was posted before the call is dispatched before it returns, however long a busy
    // machine takes to get there: the time alone would leave that to the machine's speed.
    auto reached = std::make_shared<std::atomic<bool>> (false);
    // The callback shares ownership of the flag, so it can still run after the wait below has
    // given up.
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    runMessageLoopUntil ([reached] { return reached->load(); }, 60000);
}

void MessageLoop::SetUp()
{
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
}

static std::atomic<int> tempHomeCounter{0};

ScopedTempHome::ScopedTempHome()
{
    const auto root = juce::File (VX_TEST_BINARY_DIR).getChildFile ("temp_homes");
    // Shard, process id and counter keep homes apart between parallel processes and within one, as
    // in "home_0_4242_1".
    home = root.getChildFile ("home_" +
                              juce::String (juce::SystemStats::getEnvironmentVariable ("GTEST_SHARD_INDEX", "0")) +
                              "_" + juce::String ((juce::int64) getpid()) + "_" + juce::String (++tempHomeCounter));
    // A process id can come round again, so a folder left by an earlier run is cleared.
    home.deleteRecursively();
    home.getChildFile ("Documents").createDirectory();
    home.getChildFile (".config").createDirectory();

    previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // Unset and empty are different states; this lets the destructor leave the variable unset if
    // it was.
    hadConfigHome = std::getenv ("XDG_CONFIG_HOME") != nullptr;
    previousConfigHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // A set XDG_CONFIG_HOME would take precedence over .config in the new home.
    unsetenv ("XDG_CONFIG_HOME");
}

ScopedTempHome::~ScopedTempHome()
{
    setenv ("HOME", previousHome.toRawUTF8(), 1);

    if (hadConfigHome)
        setenv ("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);

    home.deleteRecursively();
}

void TempHome::SetUp()
{
    MessageLoop::SetUp();
    tempHome = std::make_unique<ScopedTempHome>();
}

void TempHome::TearDown()
{
    tempHome.reset();
}
ScopedRawFile::ScopedRawFile (const juce::File& folder, const std::string& name, const std::string& content)
    : full_path (folder.getFullPathName().toStdString() + "/" + name)
{
    // Plain POSIX calls pass the name's bytes on unchanged, without a juce::String in between.
    const int fd = ::open (full_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE (fd, 0) << full_path;

    if (fd >= 0)
    {
        EXPECT_EQ (::write (fd, content.data(), content.size()), (ssize_t) content.size());
        ::close (fd);
    }
}

ScopedRawFile::~ScopedRawFile()
{
    ::unlink (full_path.c_str());
}
} // namespace vx_test
