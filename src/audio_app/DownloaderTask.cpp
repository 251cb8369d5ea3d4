/*
 * Fetches one installer over HTTP and puts it in place only when complete. launch() starts run()
 * on the task's thread, which opens the stream and passes an acceptable reply to
 * read_into_temporary(). Once that thread has ended, threadComplete() swaps the file in, reports
 * and deletes the task, so a task must be created with new. stream_lock guards the stream pointer
 * that a stop request uses to cancel a blocked read.
 */
#include "audio_app/DownloaderTask.h"

#include "audio_app/UpdateDialogs.h"
#include "audio_app/UpdateReplies.h"

namespace qdk_app
{
DownloaderTask::DownloaderTask (const juce::String& title)
    : juce::ThreadWithProgressWindow (title, true, true, cancel_timeout_ms, "Cancel")
{
    ++live_tasks;
    addListener (this);
}

DownloaderTask::~DownloaderTask()
{
    // The base class stops the thread; the stream must not outlive it either way.
    stopThread (cancel_timeout_ms);
    // Comes after stopThread, whose exit signal reaches exitSignalSent through this registration.
    removeListener (this);
    --live_tasks;
}

void DownloaderTask::launch()
{
    launchThread();
}

void DownloaderTask::exitSignalSent()
{
    // A read waits for data until the stall time-out; a stop request should not.
    const std::lock_guard<std::mutex> guard (stream_lock);

    if (current_stream != nullptr)
        current_stream->cancel();
}

void DownloaderTask::run()
{
    const auto url = download_url.withParameter ("app", app_code).withParameter (platform_name, "1");

    // Publishes the stream before testing the exit flag: a stop request raised earlier is seen
    // here, and a later one finds the pointer and cancels it.
    const auto track = [this] (juce::WebInputStream* stream)
    {
        const std::lock_guard<std::mutex> guard (stream_lock);
        current_stream = stream;
        return stream == nullptr || !threadShouldExit();
    };

    // The framework's connection time-out also ends a transfer that stalls for as long.
    const auto stream = qdk_audio_app::UpdateService::open (
        url, [this] (juce::WebInputStream& s) { s.withConnectionTimeout (stall_timeout_ms); }, track, refused);

    if (stream == nullptr)
        return;

    status_code = stream->getStatusCode();
    const auto total = stream->getTotalLength();

    // An unknown length is reported as -1 and so fails the minimum too.
    if (status_code == 200 && total > min_size && total <= max_size)
        read_into_temporary (*stream, total);

    // Cleared before the stream is destroyed on return, or a late stop request would cancel a
    // dangling pointer.
    track (nullptr);
}

void DownloaderTask::read_into_temporary (juce::WebInputStream& stream, juce::int64 total)
{
    target_file.getParentDirectory().createDirectory();
    temporary = std::make_unique<juce::TemporaryFile> (target_file);

    juce::FileOutputStream out (temporary->getFile(), write_buffer_size);

    if (out.failedToOpen())
    {
        write_failed = true;
        return;
    }

    juce::HeapBlock<char> buffer ((size_t) juce::jmax (1, chunk_size));
    juce::int64 done = 0;

    while (done < total && !threadShouldExit())
    {
        // With 2,500,000 bytes and full 65,536-byte reads, the 39th asks for the remaining 9,632.
        const int wanted = (int) juce::jmin ((juce::int64) juce::jmax (1, chunk_size), total - done);
        const int got = stream.read (buffer.get(), wanted);

        // Ended, stalled or cancelled before the announced length.
        if (got <= 0)
            break;

        if (!out.write (buffer.get(), (size_t) got))
        {
            write_failed = true;
            break;
        }

        done += got;
        setProgress ((double) done / (double) total);
    }

    // Buffered bytes may reach the disk only here, so the status is checked afterwards.
    out.flush();

    if (out.getStatus().failed())
        write_failed = true;

    downloaded = done == total && !write_failed && !threadShouldExit();
}

void DownloaderTask::threadComplete (bool user_pressed_cancel)
{
    using qdk_audio_app::UpdateDialogs;

    // A cancel wins even if every byte had already arrived.
    if (user_pressed_cancel)
        downloaded = false;

    bool replaced = true;

    if (downloaded && !temporary->overwriteTargetFileWithTemporary())
    {
        replaced = false;
        downloaded = false;
    }

    if (!user_pressed_cancel && (write_failed || !replaced))
        UpdateDialogs::get().show (UpdateDialogs::cannot_write_box (target_file), {});

    // Whatever did not become the target goes with the temporary file.
    temporary.reset();

    if (on_complete)
        on_complete (downloaded, user_pressed_cancel, status_code);

    delete this;
}
} // namespace qdk_app
