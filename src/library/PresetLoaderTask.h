#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qdk_app
{
class Presets_Interface;
}

namespace qdk_midi
{
/** The thread "Load Presets": walks one bank from the first patch to the last, asking for each
    with loading on, so that every patch file is read once in the background after start-up, then
    runs the owner's job, unless it was asked to stop.
*/
class PresetLoaderTask : public juce::Thread
{
public:
    static constexpr int stop_timeout_ms = 1000;

    /** The bank is not owned and must outlive the thread. */
    explicit PresetLoaderTask (qdk_app::Presets_Interface* presets);

    /** Asks the thread to stop and waits for it at most stop_timeout_ms. */
    ~PresetLoaderTask() override;

    /** Set by the owner before it starts the thread; runs once on the loader's thread after a
        complete walk.
    */
    std::function<void()> job;

    void run() override;

private:
    qdk_app::Presets_Interface* presets = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoaderTask)
};
} // namespace qdk_midi
