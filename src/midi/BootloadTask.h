#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <vector>

namespace qdk_midi
{
/** One job of the firmware bootloader client behind a progress window: sending SysEx blocks,
    waiting for a session download, or retrying a port command until it succeeds.

    The job runs on the task's own thread; the instrument's answers reach it only through `event`,
    `received`, `ok` and the thread's stop request. Launching and completion are on the message
    thread.
*/
class BootloadTask : public juce::ThreadWithProgressWindow, private juce::Thread::Listener
{
public:
    enum class Cmd
    {
        send_blocks = 2,
        download = 3,
        reconnect_port = 4,
        reopen_port = 5
    };

    /** Time limits; the defaults are the instruments'. */
    struct Timing
    {
        /** Per acknowledged block, and between progress signals of a download. */
        int reply_timeout_ms = 30000;
        int port_attempts = 20;
        int port_wait_ms = 500;
    };

    BootloadTask (const juce::String& title, Cmd command);
    ~BootloadTask() override;

    /** Starts the thread and its window unless it is already running; false then. Message thread. */
    bool launch();
    bool is_running() const noexcept { return running; }

    //============================================================================== set before launch
    Cmd cmd;
    Timing timing;
    /** send_blocks: the SysEx messages, each from F0 to F7. */
    std::vector<std::vector<juce::uint8>> blocks;
    /** send_blocks: sends one block to the instrument; false when it could not go out. Task thread. */
    std::function<bool (const std::vector<juce::uint8>&)> sender;
    /** Port commands: asks the message thread to run the command once. Task thread. */
    std::function<void()> port_command;
    /** download: blocks the download should bring. */
    int expected = 0;
    /** Called on the message thread when the thread has finished (the task may delete itself here). */
    std::function<void (bool success, Cmd)> on_complete;

    //============================================================================== shared with the answers
    /** The transfer is still good (port commands: the command succeeded). */
    std::atomic<bool> ok{false};
    /** A port command has finished. */
    std::atomic<bool> done{false};
    /** Blocks a download has received so far; -1 before the first. */
    std::atomic<int> received{-1};
    /** Signalled by the instrument's answers (and by the stop request). */
    juce::WaitableEvent event;

private:
    void run() override;
    void threadComplete (bool user_pressed_cancel) override;
    void exitSignalSent() override { event.signal(); }

    void send_blocks();
    void wait_for_download();
    void retry_port_command();

    std::atomic<bool> running{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BootloadTask)
};
} // namespace qdk_midi
