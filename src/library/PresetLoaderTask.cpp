#include "library/PresetLoaderTask.h"

#include "app/Presets_Interface.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "library/Preset_Defaults_Scope.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <thread>

namespace qdk_midi
{
PresetLoaderTask::PresetLoaderTask (qdk_app::Presets_Interface* bank)
    : juce::Thread ("Load Presets")
    , presets (bank)
{
}

PresetLoaderTask::~PresetLoaderTask()
{
    stopThread (stop_timeout_ms);
}

void PresetLoaderTask::run()
{
    {
        // The set does not change while its bank loads: its defaults are gathered once.
        const Preset_Defaults_Scope shared_defaults;
        const auto threads = reading_threads();

        if (auto* bank = dynamic_cast<Presets*> (presets); bank != nullptr && threads > 0)
            walk_reading_ahead (*bank, threads);
        else
            walk();
    }

    if (threadShouldExit())
        return;

    if (job)
        job();
}

int PresetLoaderTask::reading_threads()
{
    return juce::jlimit (0, max_reading_threads, juce::SystemStats::getNumCpus() - 1);
}

void PresetLoaderTask::walk()
{
    // The count is read again after every patch: the bank may grow while it is walked.
    for (int i = 0; presets != nullptr && i < presets->get_count(); ++i)
    {
        if (threadShouldExit())
            return;

        presets->get (i, false, true, true);
    }
}

void PresetLoaderTask::walk_reading_ahead (Presets& bank, int threads)
{
    // Filling a patch happens under the bank's lock, one patch after the other; reading and
    // checking its file touches no patch, so other threads do that for the next few files
    // meanwhile. A patch is still filled in order and only from its own file.
    struct Ahead
    {
        int first = 0; // the index of parsed[0]
        std::vector<Parsed_Preset_File> parsed;
        juce::WaitableEvent done{true}; // stays signalled: it is waited on once per file of the run
        std::thread::id reader;         // the thread whose heap holds the documents
    };

    // A run's documents are freed by the reader that made them, once it has read its next run.
    // Freed by the filling thread, their memory went back to a reader's heap, which returned its
    // free pages to the system there and then (a third of the filling thread's time), held that
    // heap's lock against its reader meanwhile, and left the reader to fault the pages in again.
    struct Spent_Runs
    {
        juce::CriticalSection lock;
        std::vector<std::shared_ptr<Ahead>> runs;

        /** Frees the runs the calling thread read; called after it has read a new one, so that
            their space is reused by its next run instead of given back.
        */
        void free_own()
        {
            std::vector<std::shared_ptr<Ahead>> own;
            const juce::ScopedLock sl (lock);
            const auto me = std::this_thread::get_id();
            const auto mine =
                std::stable_partition (runs.begin(), runs.end(), [me] (const auto& a) { return a->reader != me; });
            std::move (mine, runs.end(), std::back_inserter (own));
            runs.erase (mine, runs.end());
            const juce::ScopedUnlock unlocked (lock); // freed outside the lock
            own.clear();
        }
    };

    // Shared with the jobs: a reader that outlives a stop's wait must not reach into this frame.
    const auto spent = std::make_shared<Spent_Runs>();

    juce::ThreadPool readers (threads);
    std::deque<std::shared_ptr<Ahead>> queue; // one entry per run of read_chunk files, in order
    int next = 0;

    for (int i = 0; i < bank.get_count(); ++i)
    {
        if (threadShouldExit())
            break;

        // Files go to the readers in runs: handing each over on its own costs a wake-up apiece.
        while (next < juce::jmin (bank.get_count(), i + read_ahead))
        {
            std::vector<juce::File> files;

            for (const auto last = juce::jmin (bank.get_count(), next + read_chunk); next < last; ++next)
                files.push_back (bank.get_patch_file (next));

            auto ahead = std::make_shared<Ahead>();
            ahead->first = next - (int) files.size();
            ahead->parsed.resize (files.size());
            readers.addJob (
                [ahead, spent, files = std::move (files)]
                {
                    ahead->reader = std::this_thread::get_id();

                    for (size_t k = 0; k < files.size(); ++k)
                        if (files[k] != juce::File())
                            ahead->parsed[k] = FileIO::parse_preset_file (files[k]);

                    ahead->done.signal();

                    spent->free_own();
                });
            queue.push_back (std::move (ahead));
        }

        // Not a copy of the pointer: the last one to let go of a run frees its documents.
        auto& ahead = *queue.front();
        const auto k = (size_t) (i - ahead.first);

        // Waited for in slices, so that a stop request is heard while the readers are busy.
        while (!ahead.done.wait (exit_poll_ms))
            if (threadShouldExit())
                break;

        if (threadShouldExit())
            break;

        bank.load_parsed (i, ahead.parsed[k], true);

        if (k + 1 == ahead.parsed.size())
        {
            const juce::ScopedLock sl (spent->lock);
            spent->runs.push_back (std::move (queue.front()));
            queue.pop_front();
        }
    }

    readers.removeAllJobs (true, stop_timeout_ms);
}
} // namespace qdk_midi
