#include "library/PresetLoaderTask.h"

#include "app/Presets_Interface.h"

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
    // The count is read again after every patch: the bank may grow while it is walked.
    for (int i = 0; presets != nullptr && i < presets->get_count(); ++i)
    {
        if (threadShouldExit())
            return;

        presets->get (i, false, true, true);
    }

    if (threadShouldExit())
        return;

    if (job)
        job();
}
} // namespace qdk_midi
