#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qdk_app
{
class Presets_Interface;
}

namespace qdk_midi
{
class Presets;

/** The thread "Load Presets": walks one bank from the first patch to the last, asking for each
    with loading on, so that every patch file is read once in the background after start-up, then
    runs the owner's job, unless it was asked to stop.

    For a bank of patch files, a few reader threads read and check the next files while this
    thread fills the patches in order.
*/
class PresetLoaderTask : public juce::Thread
{
public:
    /** Generous: a thread stopped by force takes its locks and stack with it, and a busy machine
        can take seconds to read a chunk of patch files.
    */
    static constexpr int stop_timeout_ms = 10000;
    static constexpr int exit_poll_ms = 20;

    /** The bank is not owned and must outlive the thread. */
    explicit PresetLoaderTask (qdk_app::Presets_Interface* presets);

    /** Asks the thread to stop and waits for it at most stop_timeout_ms. */
    ~PresetLoaderTask() override;

    /** Set by the owner before it starts the thread; runs once on the loader's thread after a
        complete walk.
    */
    std::function<void()> job;

    void run() override;

    /** Files read ahead of the patch being filled, how many one reader takes at a time, and the
        most threads that read them.
    */
    static constexpr int read_ahead = 32;
    static constexpr int read_chunk = 8;
    static constexpr int max_reading_threads = 4;

    /** The reader threads this machine gets: one core is left for the filling. */
    static int reading_threads();

private:
    void walk();
    void walk_reading_ahead (Presets& bank, int threads);

    qdk_app::Presets_Interface* presets = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoaderTask)
};
} // namespace qdk_midi
