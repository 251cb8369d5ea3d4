/*
 * Carries quit signals out of the signal handler and into ordinary code. The handler writes the
 * signal number into a pipe, and the watcher thread, blocked in a read, passes it to the installed
 * function. Install and remove share the pipe, the watcher and the saved actions under one lock,
 * and both first tear down what was there.
 */
#include "platform/QuitSignals.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <unistd.h>

namespace qdk_platform
{
namespace
{
constexpr int handled_signals[] = {SIGTERM, SIGINT, SIGHUP};
// No signal has the number 0, so this byte cannot be mistaken for one.
constexpr int stop_byte = 0;
volatile int write_end = -1;

extern "C" void note_quit_signal (int signal_number)
{
    // The write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const auto byte = (unsigned char) signal_number;
    if (write_end >= 0)
    {
        [[maybe_unused]] const auto written = ::write (write_end, &byte, 1);
    }
    errno = saved;
}

/** Reads the pipe and calls the function for each signal byte; a zero byte ends it. */
class Watcher : public juce::Thread
{
public:
    Watcher (int read_fd, std::function<void (int)> f)
        : juce::Thread ("Quit Signals")
        , read_end (read_fd)
        , on_signal (std::move (f))
    {
    }

    void run() override
    {
        for (;;)
        {
            unsigned char byte = 0;
            const auto got = ::read (read_end, &byte, 1);

            if (got < 0 && errno == EINTR)
                continue;
            // Zero bytes read means the write end is closed; a negative result here is a real
            // error.
            if (got <= 0 || byte == stop_byte)
                return;

            on_signal ((int) byte);
        }
    }

    const int read_end;

private:
    std::function<void (int)> on_signal;
};

std::mutex install_lock;
std::unique_ptr<Watcher> watcher;
int pipe_ends[2] = {-1, -1};
struct sigaction previous_actions[std::size (handled_signals)];

void stop_watcher()
{
    if (watcher == nullptr)
        return;

    // The old actions come back first, so that new signals no longer head for a pipe about to be
    // closed.
    for (size_t i = 0; i < std::size (handled_signals); ++i)
        sigaction (handled_signals[i], &previous_actions[i], nullptr);

    const unsigned char stop = stop_byte;
    // The thread sits in a blocking read and would not notice stopThread's exit request; this byte
    // wakes it.
    [[maybe_unused]] const auto written = ::write (pipe_ends[1], &stop, 1);
    watcher->stopThread (2000);
    watcher.reset();
    write_end = -1;
    ::close (pipe_ends[0]);
    ::close (pipe_ends[1]);
    pipe_ends[0] = pipe_ends[1] = -1;
}
} // namespace

void QuitSignals::install (std::function<void (int)> on_signal)
{
    const std::lock_guard<std::mutex> lock (install_lock);
    stop_watcher();

    if (::pipe (pipe_ends) != 0)
        return;

    for (auto fd : pipe_ends)
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);

    watcher = std::make_unique<Watcher> (pipe_ends[0], std::move (on_signal));
    watcher->startThread();
    // Set before the handlers are installed, since the handler drops signals while this is
    // negative.
    write_end = pipe_ends[1];

    struct sigaction action = {};
    action.sa_handler = note_quit_signal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (handled_signals); ++i)
        sigaction (handled_signals[i], &action, &previous_actions[i]);
}

void QuitSignals::remove()
{
    const std::lock_guard<std::mutex> lock (install_lock);
    stop_watcher();
}
} // namespace qdk_platform
