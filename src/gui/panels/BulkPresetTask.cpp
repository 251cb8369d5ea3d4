/*
 * Runs a bulk transfer job on a worker thread behind a progress window and supplies it with
 * patches, saves and instrument traffic from a presets bar. The constructors fill a setup and pass
 * it to build(), which makes the services and then the job. start() launches the worker, run()
 * executes the job on it, and threadComplete() reports the outcome and deletes the task. A task
 * must therefore be created with new and left alone once it has completed. Services called by the
 * job hand work on patches over to the message thread and wait for it.
 */
#include "gui/panels/BulkPresetTask.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"


namespace qdk_gui
{
namespace
{
using Job = qdk_midi::Bulk_Transfer_Job;

constexpr int program_channel = 16;
constexpr int progress_pump_ms = 50;
} // namespace

//==============================================================================
class BulkPresetTask::Bar_Services : public Job::Services
{
public:
    // The pointers are read from the bar once, so later calls do not go through the bar. Without a
    // bar they are all null, and each service checks the one it needs.
    Bar_Services (Presets_UI* bar, int part_in, std::function<bool()> should_exit_in)
        : presets (bar != nullptr ? bar->presets : nullptr)
        , app (bar != nullptr ? bar->get_app() : nullptr)
        , processor (bar != nullptr ? bar->get_midi_processor() : nullptr)
        , part (part_in)
        , should_exit (std::move (should_exit_in))
    {
        if (presets != nullptr)
            init_name = "Init " + presets->get_item_tag();
    }

    bool init_patch (int index, bool save) override
    {
        // Reset and save go over in one call, so no other message can run between them. The save
        // does not depend on the patch having been found.
        return on_message_thread (
            [this, index, save]
            {
                if (auto* patch = presets != nullptr ? presets->get (index, false, true, true) : nullptr)
                    patch->reset_to_defaults (init_name, false, false, false, -1, -1);
                if (save && app != nullptr)
                    app->auto_save (index, false, true, false);
                return true;
            });
    }

    bool save_patch (int index) override
    {
        return on_message_thread (
            [this, index]
            {
                if (app != nullptr)
                    app->auto_save (index, false, true, false);
                return true;
            });
    }

    void start_fetch (int slot, juce::WaitableEvent& waiter) override
    {
        if (auto* sysex = get_sysex())
            sysex->start_fetch (part, 0, true, slot, &waiter, {});
    }

    qdk_midi::Fetch_Outcome end_fetch_wait (juce::WaitableEvent& waiter) override
    {
        auto* sysex = get_sysex();
        // Without a SysEx processor start_fetch() has started nothing, and not_started tells the
        // job so.
        return sysex != nullptr ? sysex->end_fetch_wait (&waiter) : qdk_midi::Fetch_Outcome::not_started;
    }

    bool upload (int index, int slot, bool burn, const std::vector<juce::uint8>& given,
                 const std::function<bool()>& should_stop) override
    {
        if (processor == nullptr)
            return false;

        // The patch writes its image on the message thread, where the library lives.
        std::vector<juce::uint8> image = given;
        // Bytes given by the caller are sent as they are; only when there are none does the patch
        // at index write its own image.
        if (image.empty() && !on_message_thread ([this, index, &image] { return image_of (index, image); }))
            return false;
        if (image.empty())
            return false;

        // The send blocks for the instrument's answers, up to a burn's wait; it runs on a thread the
        // processor keeps, so that this run can stop waiting for it at once when asked to. A send left
        // behind finishes by itself: the instrument's slot ends old or new, and the upload lock is
        // released. The processor waits for it before it goes away.
        auto send = processor->start_background_send (
            [processor = processor, slot, image, burn] { return processor->send_patch_to_slot (slot, image, false, burn); });

        // Wakes every stop_check_ms to ask whether to stop. The send holds its own copies of the
        // image and the other values, so it needs nothing from this call after an early return.
        // That false means the run gave up waiting, not that the slot is unchanged.
        while (!send->done.wait (Job::stop_check_ms))
            if (should_stop())
                return false;
        // Read only after done was signalled, when the result is settled.
        return send->ok.load();
    }

    void send_program (int program) override
    {
        if (processor != nullptr)
            processor->send_program_change (0, program, program_channel, true);
    }

    void send_edit_patch (int index) override
    {
        std::vector<juce::uint8> image;
        // Only building the image takes place on the message thread; the send itself stays on the
        // calling thread.
        if (processor != nullptr && on_message_thread ([this, index, &image] { return image_of (index, image); }))
            processor->send_edit_patch (image);
    }

    void send_raw (const juce::uint8* bytes, int count) override
    {
        if (auto* sysex = get_sysex())
            sysex->send_raw_sysex (bytes, count);
    }

    void request_tuning (int index, juce::WaitableEvent& waiter) override
    {
        if (auto* sysex = get_sysex())
            sysex->request_tuning (index, &waiter);
    }

    void send_tuning (int index) override
    {
        if (auto* sysex = get_sysex())
            sysex->send_tuning (index, -1);
    }

private:
    qdk_midi::Sysex_Processor* get_sysex() const
    {
        return processor != nullptr ? processor->get_sysex_processor() : nullptr;
    }

    /** The patch's image as it would go to the instrument. Message thread. */
    bool image_of (int index, std::vector<juce::uint8>& image)
    {
        auto* patch = presets != nullptr ? presets->get (index, false, true, false) : nullptr;
        if (patch == nullptr)
            return false;
        // The image is written anew before it is copied, so it carries the patch's present values
        // and not those of an earlier write.
        patch->write_to_sysex_buffer (false, false);
        image = patch->image.data;
        return true;
    }

    bool on_message_thread (std::function<bool()> fn)
    {
        // The message thread cannot run fn while it sits in stopThread() waiting for this worker;
        // should_exit is what tells the waiting side of the stop.
        return qdk_midi::run_on_message_thread_and_wait (std::move (fn), should_exit);
    }

    // Borrowed from the bar; none of these three is deleted here.
    qdk_midi::Presets* presets;
    qdk_app::AudioApp_Interface* app;
    qdk_midi::MIDIProcessor* processor;
    int part;
    std::function<bool()> should_exit;
    juce::String init_name;
};

std::unique_ptr<Job::Services> BulkPresetTask::make_services (Presets_UI* owner, int part,
                                                              std::function<bool()> should_exit)
{
    return std::make_unique<Bar_Services> (owner, part, std::move (should_exit));
}

//==============================================================================
BulkPresetTask::BulkPresetTask (Presets_UI* owner_in, Cmd cmd, int count, const juce::String& title_in, int part,
                                int first_bank, int second_bank)
    : juce::ThreadWithProgressWindow (title_in, true, true, cancel_timeout_ms, "Cancel", nullptr)
    , title (title_in)
{
    Job::Setup setup;
    setup.cmd = cmd;
    setup.count = count;
    setup.part = part;
    setup.first_bank = first_bank;
    setup.second_bank = second_bank;
    build (owner_in, std::move (setup));
}

BulkPresetTask::BulkPresetTask (Presets_UI* owner_in, Cmd cmd, const juce::String& title_in, int part,
                                std::vector<int> indices)
    : juce::ThreadWithProgressWindow (title_in, true, true, cancel_timeout_ms, "Cancel", nullptr)
    , title (title_in)
{
    Job::Setup setup;
    setup.cmd = cmd;
    setup.part = part;
    // This form names its patches one by one, so count and banks keep the defaults of the setup.
    setup.indices = std::move (indices);
    build (owner_in, std::move (setup));
}

BulkPresetTask::BulkPresetTask (Presets_UI* owner_in, const juce::uint8* data, int length, const juce::String& title_in)
    : juce::ThreadWithProgressWindow (title_in, true, true, cancel_timeout_ms, "Cancel", nullptr)
    , title (title_in)
{
    Job::Setup setup;
    setup.cmd = Cmd::sysex_dump;
    // The bytes are not copied here; the setup only receives their address and length.
    setup.data = data;
    setup.data_length = length;
    build (owner_in, std::move (setup));
}

BulkPresetTask::~BulkPresetTask()
{
    // The timer's tick reads the job, so it is stopped before the job can go.
    pump.stopTimer();
    // The worker is stopped before the job it runs goes.
    stopThread (cancel_timeout_ms);
}

void BulkPresetTask::read_intervals (Job::Setup& setup, qdk_app::AudioApp_Interface* app)
{
    auto* state = app != nullptr ? app->get_app_state() : nullptr;
    // Without an application state the setup keeps its own defaults.
    if (state == nullptr)
        return;
    const auto fetch = state->get_setting ("bulk_fetch_interval");
    const auto upload = state->get_setting ("bulk_upload_interval");
    setup.fetch_ms = fetch.isVoid() || fetch.toString().isEmpty() ? 0 : juce::jmax (0, (int) fetch);
    // A missing or empty setting is tested for first because it would convert to 0 and lose the
    // default of 100. A stored 250 stays 250, and -5 becomes 0.
    setup.upload_ms = upload.isVoid() || upload.toString().isEmpty() ? 100 : juce::jmax (0, (int) upload);
    setup.save_each = state->get_flag ("new_auto_save");
}

void BulkPresetTask::build (Presets_UI* owner_in, Job::Setup setup)
{
    owner = owner_in;
    // Settings are read here, on the message thread, once for the whole run.
    read_intervals (setup, owner_in != nullptr ? owner_in->get_app() : nullptr);
    // The services come first because the job takes a reference to them, and setup.part is read
    // before the setup is moved away.
    services = make_services (owner_in, setup.part, [this] { return threadShouldExit(); });
    job = std::make_unique<Job> (std::move (setup), *services);
    // The worker only updates the job's progress value; the timer carries it to the window.
    pump.tick = [this] { setProgress (job->progress.load()); };
}

void BulkPresetTask::start (Completion completion)
{
    // Set before the launch, since a short job could finish at once. launchThread() returns
    // without waiting, and threadComplete() follows on the message thread.
    on_complete = std::move (completion);
    pump.startTimer (progress_pump_ms);
    launchThread();
}

void BulkPresetTask::run()
{
    // Comes back when the job has ended, whether finished or told to stop through
    // threadShouldExit().
    job->run ([this] { return threadShouldExit(); });

    // The bar shows its current patch afresh once patches may have changed under it.
    if (Job::reloads_current (job->get_cmd()) && owner != nullptr)
        juce::MessageManager::callAsync (
            [bar = owner]
            {
                // The call holds a copy of owner and not the task, which threadComplete() may have
                // deleted before this message runs.
                if (bar != nullptr)
                    bar->handleCommandMessage (Presets_UI::command_reload);
            });
}

void BulkPresetTask::threadComplete (bool user_pressed_cancel)
{
    pump.stopTimer();
    // A cancelled run counts as failed even if the job had already reported success.
    const bool success = job->ok.load() && !user_pressed_cancel;
    // The completion runs while the task still exists; the deletion comes last, because no member
    // may be used after it.
    if (on_complete)
        on_complete (success, job->get_cmd());
    // The job lets go of its events as it goes, so no processor signals them afterwards.
    delete this;
}
} // namespace qdk_gui
