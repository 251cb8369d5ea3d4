#include "gui/browser/ScanProgressWindow.h"

namespace qdk_gui
{
ScanProgressWindow::ScanProgressWindow (qdk_audio_app::BrowserDB& database, juce::Component* centre_around,
                                        std::function<void (bool)> done_in)
    : juce::ThreadWithProgressWindow (title, true, true, cancel_timeout_ms, {}, centre_around)
    , job (database)
    , done (std::move (done_in))
{
    setStatusMessage (message);
}

ScanProgressWindow::~ScanProgressWindow()
{
    // The job is destroyed before the base class stops the thread: stop it here, while the job
    // the thread works on still exists.
    stopThread (cancel_timeout_ms);
}

void ScanProgressWindow::run()
{
    job.run ([this] { return threadShouldExit(); }, [this] (double share) { setProgress (share); });
}

void ScanProgressWindow::threadComplete (bool cancelled)
{
    const bool completed = !cancelled && job.finish();
    if (done)
        done (completed);
}
} // namespace qdk_gui
