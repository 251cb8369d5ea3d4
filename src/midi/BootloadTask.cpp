#include "midi/BootloadTask.h"

namespace qdk_midi
{
BootloadTask::BootloadTask (const juce::String& title, Cmd command)
    : juce::ThreadWithProgressWindow (title, true, true)
    , cmd (command)
{
    addListener (this);
}

BootloadTask::~BootloadTask()
{
    // Wakes a wait at once, so that the base class's stop does not run into its time-out.
    signalThreadShouldExit();
    stopThread (-1);
    removeListener (this);
}

bool BootloadTask::launch()
{
    if (running)
        return false;

    running = true;
    ok = cmd == Cmd::send_blocks || cmd == Cmd::download;
    done = false;
    event.reset();
    launchThread();
    return true;
}

void BootloadTask::run()
{
    switch (cmd)
    {
        case Cmd::send_blocks:
            send_blocks();
            break;
        case Cmd::download:
            wait_for_download();
            break;
        case Cmd::reconnect_port:
        case Cmd::reopen_port:
            retry_port_command();
            break;
    }
}

void BootloadTask::send_blocks()
{
    const auto count = blocks.size();

    for (size_t i = 0; i < count && ok && !threadShouldExit(); ++i)
    {
        setProgress ((double) i / (double) count);
        // A stale answer to an earlier block must not count for this one.
        event.reset();
        ok = sender && sender (blocks[i]) && event.wait (timing.reply_timeout_ms) && !threadShouldExit();
    }
}

void BootloadTask::wait_for_download()
{
    while (ok && !threadShouldExit())
    {
        setProgress (expected > 0 ? juce::jmax (0, received.load()) / (double) expected : 0.0);

        if (!event.wait (timing.reply_timeout_ms))
            ok = false;
    }
}

void BootloadTask::retry_port_command()
{
    for (int i = 0; i < timing.port_attempts && !done && !threadShouldExit(); ++i)
    {
        setProgress ((double) i / (double) timing.port_attempts);

        if (port_command)
            port_command();

        event.wait (timing.port_wait_ms);
    }
}

void BootloadTask::threadComplete (bool user_pressed_cancel)
{
    running = false;

    // The completion may delete this task: nothing here touches it after the call.
    const auto completion = on_complete;
    const bool success = ok && !user_pressed_cancel;

    if (completion)
        completion (success, cmd);
}
} // namespace qdk_midi
