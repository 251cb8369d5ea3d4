#pragma once

#include "library/BrowserDB_ScanJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qdk_gui
{
/** The browser database's scan behind a progress window with a Cancel button. The folders are read
    on the window's thread into a copy of the database; once the scan has completed the copy is
    swapped in on the message thread. Cancel stops the scan after the file being read and leaves the
    database, its file and the application's patches as they were.

    Made and launched (launchThread) on the message thread; the owner deletes it once `done` has
    been told the outcome, never from inside that call.
*/
class ScanProgressWindow : public juce::ThreadWithProgressWindow
{
public:
    static constexpr auto title = "Scan";
    static constexpr auto message = "Scanning the patch folders...";

    /** Long enough for the file being read to finish: the scan stops between files. */
    static constexpr int cancel_timeout_ms = 30000;

    /** done (completed) runs on the message thread when the scan is over: true once the result has
        been swapped into the database, false when it was cancelled.
    */
    ScanProgressWindow (qdk_audio_app::BrowserDB& database, juce::Component* centre_around,
                        std::function<void (bool)> done);
    ~ScanProgressWindow() override;

    void run() override;
    void threadComplete (bool cancelled) override;

private:
    qdk_audio_app::BrowserDB_Scan_Job job;
    std::function<void (bool)> done;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanProgressWindow)
};
} // namespace qdk_gui
