#pragma once

#include "library/BrowserDB.h"

#include <atomic>
#include <functional>
#include <memory>

namespace qdk_audio_app
{
/** One scan of the browser database that does not hold the message thread. It is made on the
    message thread, which takes a copy of the database to scan into (BrowserDB::make_scan_copy);
    run reads the folders into that copy on any thread; finish, on the message thread, swaps the
    result into the database. Until then the database, its file and the application's patches stay
    exactly as they were, so a run that is stopped, or a job dropped unfinished, changes nothing.
*/
class BrowserDB_Scan_Job
{
public:
    /** Message thread. The database is marked as scanning until the job finishes or is dropped. */
    explicit BrowserDB_Scan_Job (BrowserDB& database);

    /** Message thread. */
    ~BrowserDB_Scan_Job();

    /** The scan, on the calling thread (any thread, once). should_stop is asked before every file;
        progress gets the share of files read (0 to 1). False when it was stopped.
    */
    bool run (const std::function<bool()>& should_stop, const std::function<void (double)>& progress);

    /** Message thread: swaps a completed run's result into the database. False, changing nothing,
        when the run did not complete or the database is gone.
    */
    bool finish();

    bool is_complete() const noexcept { return complete; }

private:
    juce::WeakReference<BrowserDB> database;
    std::unique_ptr<BrowserDB> scanned;
    std::atomic<bool> complete{false};
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserDB_Scan_Job)
};
} // namespace qdk_audio_app
