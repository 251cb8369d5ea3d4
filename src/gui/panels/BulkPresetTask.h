#pragma once

#include "midi/Bulk_Transfer_Job.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qdk_midi
{
class Presets;
class MIDIProcessor;
} // namespace qdk_midi

namespace qdk_app
{
class AudioApp_Interface;
}

namespace qdk_gui
{
class Presets_UI;

/** Moves a worker's progress into a progress window on the message thread, where it is read. */
struct Progress_Pump : juce::Timer
{
    std::function<void()> tick;
    void timerCallback() override
    {
        if (tick)
            tick();
    }
};

/** A transfer of several patches between the library and the instrument, behind a progress window
    with "Cancel": the bar's flows create it with new, give it a completion and start it; it runs the
    items on its own thread (Bulk_Transfer_Job), reports on the message thread and deletes itself.

    Every item that writes a library patch, the settings or a file does so on the message thread,
    which the window leaves free; an upload runs on a thread of its own, so that Cancel never has
    to wait for a burn longer than the window's time-out.
*/
class BulkPresetTask : public juce::ThreadWithProgressWindow
{
public:
    using Cmd = qdk_midi::Bulk_Transfer_Job::Cmd;
    using Completion = std::function<void (bool success, Cmd cmd)>;

    static constexpr int cancel_timeout_ms = 10000;

    /** A range of count items, from first_bank's first patch (-1: from patch 0); an upload goes to
        second_bank (-1: the same bank).
    */
    BulkPresetTask (Presets_UI* owner, Cmd cmd, int count, const juce::String& title, int part, int first_bank,
                    int second_bank);
    /** One item for each library patch of the list. */
    BulkPresetTask (Presets_UI* owner, Cmd cmd, const juce::String& title, int part, std::vector<int> indices);
    /** The messages of a SysEx dump, one item each; the caller keeps data alive until the task has ended. */
    BulkPresetTask (Presets_UI* owner, const juce::uint8* data, int length, const juce::String& title);
    ~BulkPresetTask() override;

    /** Keeps the completion, starts the worker and shows the window. */
    void start (Completion completion);

    void run() override;
    void threadComplete (bool user_pressed_cancel) override;

    int get_current() const noexcept { return job->current.load(); }
    int get_count() const noexcept { return job->get_count(); }
    Cmd get_cmd() const noexcept { return job->get_cmd(); }
    const juce::String& get_title() const noexcept { return title; }
    qdk_midi::Bulk_Transfer_Job& get_job() noexcept { return *job; }

    /** The pauses of a run as the settings give them now ("bulk_fetch_interval", "bulk_upload_interval"). */
    static void read_intervals (qdk_midi::Bulk_Transfer_Job::Setup& setup, qdk_app::AudioApp_Interface* app);

    /** The work of the items for a bar: the library, the application and the MIDI processor it
        is bound to. Exposed so that the real road can be run without a window.
    */
    class Bar_Services;
    static std::unique_ptr<qdk_midi::Bulk_Transfer_Job::Services> make_services (Presets_UI* owner, int part,
                                                                                 std::function<bool()> should_exit);

private:
    void build (Presets_UI* owner, qdk_midi::Bulk_Transfer_Job::Setup setup);

    juce::String title;
    juce::Component::SafePointer<Presets_UI> owner;
    std::unique_ptr<qdk_midi::Bulk_Transfer_Job::Services> services;
    std::unique_ptr<qdk_midi::Bulk_Transfer_Job> job; // after services: it lets go of its events through them
    Completion on_complete;

    Progress_Pump pump;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BulkPresetTask)
};
} // namespace qdk_gui
