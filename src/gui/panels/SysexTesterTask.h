#pragma once

#include "gui/panels/BulkPresetTask.h"
#include "midi/Sysex_Test_Job.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qdk_midi
{
class MIDIProcessor;
}

namespace qdk_gui
{
/** The SysEx test behind a progress window: created with new by the main window's "Sysex" button,
    started with launchThread; it captures the instrument's answers for its run and deletes itself.
*/
class SysexTesterTask : public juce::ThreadWithProgressWindow
{
public:
    static constexpr int cancel_timeout_ms = 10000;

    explicit SysexTesterTask (qdk_midi::MIDIProcessor* processor);
    ~SysexTesterTask() override;

    /** Starts the worker and shows the window. */
    void start();

    void run() override;
    void threadComplete (bool user_pressed_cancel) override;

    qdk_midi::Sysex_Test_Job& get_job() noexcept { return job; }

    /** The test's work on a MIDI processor: its capture, port 0 and channel 1. */
    static std::unique_ptr<qdk_midi::Sysex_Test_Job::Services> make_services (qdk_midi::MIDIProcessor* processor);

private:
    qdk_midi::MIDIProcessor* processor;
    std::unique_ptr<qdk_midi::Sysex_Test_Job::Services> services;
    qdk_midi::Sysex_Test_Job job;

    Progress_Pump pump;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SysexTesterTask)
};
} // namespace qdk_gui
