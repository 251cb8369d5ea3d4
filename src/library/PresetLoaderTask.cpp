#include "library/PresetLoaderTask.h"

#include "app/Presets_Interface.h"
#include "library/FileIO.h"
#include "library/Presets.h"

#include <deque>
#include <memory>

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
    const auto threads = reading_threads();

    if (auto* bank = dynamic_cast<Presets*> (presets); bank != nullptr && threads > 0)
        walk_reading_ahead (*bank, threads);
    else
        walk();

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
        Parsed_Preset_File parsed;
        juce::WaitableEvent done;
    };

    juce::ThreadPool readers (threads);
    std::deque<std::shared_ptr<Ahead>> queue;
    int next = 0;

    for (int i = 0; i < bank.get_count(); ++i)
    {
        if (threadShouldExit())
            break;

        for (const auto last = juce::jmin (bank.get_count(), i + read_ahead); next < last; ++next)
        {
            auto ahead = std::make_shared<Ahead>();
            readers.addJob (
                [ahead, file = bank.get_patch_file (next)]
                {
                    if (file != juce::File())
                        ahead->parsed = FileIO::parse_preset_file (file);

                    ahead->done.signal();
                });
            queue.push_back (std::move (ahead));
        }

        const auto ahead = queue.front();
        queue.pop_front();
        ahead->done.wait (-1);
        bank.load_parsed (i, ahead->parsed, true);
    }

    readers.removeAllJobs (true, stop_timeout_ms);
}
} // namespace qdk_midi
