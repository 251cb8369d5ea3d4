#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace qdk_app
{
/** Downloads the installer behind a progress window with a "Cancel" button.

    The bytes are streamed into a temporary file beside the target, which replaces the target only
    once every announced byte has arrived, so a failed or cancelled download leaves nothing under the
    target's name. A reply that announces no length, 1 MiB or less (an error page rather than an
    installer) or more than max_size is not read. A stream that delivers nothing for stall_timeout_ms
    is given up, and so is one that ends before its announced length.

    Launched on the message thread; the download runs on the task's own thread; the task deletes
    itself after calling on_complete on the message thread.
*/
class DownloaderTask : public juce::ThreadWithProgressWindow, private juce::Thread::Listener
{
public:
    /** Reads are large: the framework's stream moves all the data it holds after every read, so
        small reads from a fast server cost time that grows with the square of the buffer.
    */
    static constexpr int default_chunk_size = 65536;
    static constexpr juce::int64 min_size = 1048576;
    static constexpr juce::int64 default_max_size = juce::int64 (1) << 30;
    static constexpr int cancel_timeout_ms = 10000;
    static constexpr int write_buffer_size = 16384;

    explicit DownloaderTask (const juce::String& title);
    ~DownloaderTask() override;

    /** Starts the thread and shows the window. Message thread. */
    void launch();

    /** Tasks alive in the process (launched and not yet deleted). Any thread. */
    static int live_count() noexcept { return live_tasks.load(); }

    //============================================================================== set before launch
    juce::URL download_url;
    juce::File target_file;
    /** Sent as "app". */
    juce::String app_code;
    /** Sent as a parameter of that name with the value "1". */
    juce::String platform_name;
    int chunk_size = default_chunk_size;
    int stall_timeout_ms = 30000;
    juce::int64 max_size = default_max_size;
    /** success (every byte written under the target's name), cancelled by the user, HTTP status. */
    std::function<void (bool success, bool cancelled, int status)> on_complete;

    //============================================================================== results
    std::atomic<bool> downloaded{false};
    std::atomic<int> status_code{0};
    /** Why a redirect was not followed (written by the task's thread before it ends). */
    juce::String refused;

private:
    void run() override;
    void threadComplete (bool user_pressed_cancel) override;
    void exitSignalSent() override;

    void read_into_temporary (juce::WebInputStream& stream, juce::int64 total);

    // Touched by the task's thread until it ends, then by threadComplete.
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::atomic<bool> write_failed{false};

    std::mutex stream_lock;
    juce::WebInputStream* current_stream = nullptr;

    static inline std::atomic<int> live_tasks{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloaderTask)
};
} // namespace qdk_app
