#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vx_test
{
/** Makes a named pipe at the path; false when it cannot. */
inline bool make_named_pipe (const juce::File& path)
{
    return ::mkfifo (path.getFullPathName().toRawUTF8(), 0644) == 0;
}

/** Runs call on this thread and says whether it returned by itself. A call still running after a
    few seconds is taken to wait on the pipe for a writer: the pipe is then opened for writing and
    closed again, so that the reader sees an empty file and the test goes on (and fails).
*/
inline bool returns_without_a_writer (const juce::File& pipe, const std::function<void()>& call)
{
    std::atomic<bool> done{false}, rescued{false};
    std::thread watchdog (
        [&]
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (!done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            // Opening without waiting succeeds only while a reader has the pipe open.
            while (!done)
            {
                if (const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                {
                    rescued = true;
                    ::close (fd);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    call();
    done = true;
    watchdog.join();
    return !rescued;
}
} // namespace vx_test
