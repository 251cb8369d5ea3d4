/*
 * Scans into a copy and hands the result over in finish, which succeeds at most once and only
 * after run has returned true; the weak reference lets the constructor's mark be skipped when the
 * database is gone.
 */
#include "library/BrowserDB_ScanJob.h"

namespace qdk_audio_app
{
BrowserDB_Scan_Job::BrowserDB_Scan_Job (BrowserDB& db)
    : database (&db)
    , scanned (db.make_scan_copy())
{
    db.set_scanning (true);
}

BrowserDB_Scan_Job::~BrowserDB_Scan_Job()
{
    if (auto* db = database.get(); db != nullptr && !finished)
        db->set_scanning (false);
}

bool BrowserDB_Scan_Job::run (const std::function<bool()>& should_stop, const std::function<void (double)>& progress)
{
    complete = scanned->scan_entries (should_stop, progress);
    return complete;
}

bool BrowserDB_Scan_Job::finish()
{
    auto* db = database.get();

    if (finished || !complete || db == nullptr)
        return false;

    // Set before the hand-over, so the destructor leaves the scanning mark alone.
    finished = true;
    db->adopt_scan (*scanned);
    db->set_scanning (false);
    return true;
}
} // namespace qdk_audio_app
