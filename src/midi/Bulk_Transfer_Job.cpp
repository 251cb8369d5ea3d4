/*
 * Carries out one bulk job, such as fetching, uploading or saving a series of patches, by driving
 * the Services interface one item at a time. run resets the state and calls run_item until an item
 * fails or a stop is requested; a bank fetch is instead started once and polled until its callback
 * reports the last index. Items that need an answer reset an event, send the request and wait in
 * short slices, so that a stop takes effect quickly. run_on_message_thread_and_wait lets a worker
 * thread have a step done on the message thread and get its result.
 */
#include "midi/Bulk_Transfer_Job.h"

#include <memory>

namespace qdk_midi
{
namespace
{
constexpr juce::uint8 end_of_exclusive = 0xF7;
}

Bulk_Transfer_Job::Bulk_Transfer_Job (Setup setup_in, Services& services_in)
    : setup (std::move (setup_in))
    , services (services_in)
{
    // An index list overrides the given count, and a dump is counted from its own bytes. A
    // negative count becomes 0, which makes the loop in run do nothing and leave ok true.
    if (!setup.indices.empty())
        setup.count = (int) setup.indices.size();
    if (setup.cmd == Cmd::sysex_dump)
        setup.count = count_messages (setup.data, setup.data_length);
    setup.count = juce::jmax (0, setup.count);
}

Bulk_Transfer_Job::~Bulk_Transfer_Job()
{
    // No processor may hold the events once the job is gone.
    services.end_fetch_wait (reply_event);
}

int Bulk_Transfer_Job::count_messages (const juce::uint8* data, int length)
{
    if (data == nullptr)
        return 0;
    int n = 0;
    // Each end byte closes one message, so bytes after the last one are not counted and never
    // sent.
    for (int i = 0; i < length; ++i)
        n += data[i] == end_of_exclusive ? 1 : 0;
    return n;
}

bool Bulk_Transfer_Job::is_fetch (Cmd cmd)
{
    // A tuning fetch is not included, so run does not call end_bulk_fetch for it.
    return cmd == Cmd::fetch || cmd == Cmd::fetch_to_index || cmd == Cmd::fetch_bank;
}

bool Bulk_Transfer_Job::reloads_current (Cmd cmd)
{
    return cmd == Cmd::init || is_fetch (cmd);
}

int Bulk_Transfer_Job::index_of (int item) const
{
    if (!setup.indices.empty())
        return item >= 0 && item < (int) setup.indices.size() ? setup.indices[(size_t) item] : -1;
    // Without a list, count doubles as the bank size: bank 2 with 16 items puts item 3 at index
    // 35.
    const int base = setup.first_bank == -1 ? 0 : setup.first_bank * setup.count;
    return base + item;
}

int Bulk_Transfer_Job::slot_offset() const
{
    if (setup.second_bank == -1)
        return 0;
    // From bank 1 to bank 3 with 16 items the offset is 32, so upload gets index 21 together with
    // 53.
    return (setup.second_bank - juce::jmax (0, setup.first_bank)) * setup.count;
}

void Bulk_Transfer_Job::run (const std::function<bool()>& should_exit)
{
    ok = true;
    current = 0;
    progress = 0.0;
    // run_item moves this forward with each message, so a new run has to start at the first byte
    // again.
    dump_position = 0;

    if (setup.cmd == Cmd::fetch_bank)
    {
        run_bank_fetch (should_exit);
    }
    else
    {
        for (int i = 0; i < setup.count; ++i)
        {
            // A stop seen here leaves ok true, so ok alone does not tell a stopped run from a
            // complete one.
            if (!ok.load() || should_exit())
                break;

            current = i;
            // The share of items already finished: 0.25 when item 5 of 20 begins. The loop itself
            // never sets 1.0.
            progress = (double) i / (double) setup.count;
            if (!run_item (i, i == setup.count - 1, should_exit))
                ok = false;
        }
    }

    // Reached after success, failure and stop alike, so the fetch is closed in each case.
    if (is_fetch (setup.cmd))
        services.end_bulk_fetch();
}

void Bulk_Transfer_Job::run_bank_fetch (const std::function<bool()>& should_exit)
{
    // Starts out false because here ok doubles as the finished flag: only the report of the last
    // index sets it, and a poll that runs out leaves the job failed.
    ok = false;
    // The callback captures this job, so it must not be called after the job is destroyed.
    services.start_bank_fetch (
        [this] (int index)
        {
            progress = setup.count > 0 ? (double) index / (double) setup.count : 0.0;
            current = index;
            ok = index == setup.count - 1;
        });

    for (int poll = 0; poll < bank_polls && !ok.load(); ++poll)
    {
        services.pause (bank_poll_ms);
        if (should_exit())
            break;
    }
}

bool Bulk_Transfer_Job::wait_for (juce::WaitableEvent& event, const std::function<bool()>& should_exit) const
{
    // Cancel stops the wait at once: the answer may need the message thread, which Cancel holds
    // until this thread has ended.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + setup.answer_timeout_ms;
    for (;;)
    {
        // Can drop below zero once the deadline has passed; the clamp matters because a negative
        // time-out makes a JUCE event wait without limit.
        const auto left = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
        if (event.wait (juce::jlimit (0, stop_check_ms, left)))
            return true;
        // left was taken before the wait, so a value within one slice means that wait used up the
        // rest. With 250 ms and slices of, say, 100 ms, the waits are 100, 100 and 50.
        if (left <= stop_check_ms || should_exit())
            return false;
    }
}

bool Bulk_Transfer_Job::wait_for_fetch (int slot, const std::function<bool()>& should_exit)
{
    // Has to come before the request: a reset after it could wipe out an answer that is already
    // in.
    reply_event.reset();
    services.start_fetch (slot, reply_event);
    wait_for (reply_event, should_exit);
    // Whether signalled or not, the processor lets go of the event here; only a loaded patch counts.
    return services.end_fetch_wait (reply_event) == Fetch_Outcome::loaded;
}

bool Bulk_Transfer_Job::run_item (int item, bool last, const std::function<bool()>& should_exit)
{
    // Is -1 for an item outside the index list. Some commands below use the plain item number
    // instead.
    const int index = index_of (item);

    switch (setup.cmd)
    {
        case Cmd::init:
            // Without save_each only the last item passes true.
            return services.init_patch (index, setup.save_each || last);

        case Cmd::fetch:
        case Cmd::fetch_to_index:
        {
            // A plain fetch ignores banks and the index list: with bank 1 and 16 items, item 3
            // asks for slot 3, while fetch_to_index asks for 19.
            const bool fetched = wait_for_fetch (setup.cmd == Cmd::fetch ? item : index, should_exit);
            // Spaces out successive requests; a failed item skips the pause, as the run ends
            // there.
            if (fetched && setup.fetch_ms > 0)
                services.pause (setup.fetch_ms);
            return fetched;
        }

        case Cmd::upload:
        case Cmd::upload_burn:
        {
            // Only the last item asks for the burn: the instrument burns its whole memory at once.
            const bool sent = services.upload (index, index + slot_offset(), last && setup.cmd == Cmd::upload_burn,
                                               setup.image, should_exit);
            if (sent && setup.upload_ms > 0)
                services.pause (setup.upload_ms);
            return sent;
        }

        case Cmd::request:
        {
            upload_event.reset();
            services.request_patch (item, upload_event);
            // Any signal in time counts as success, since no outcome is asked for as in a patch
            // fetch.
            const bool answered = wait_for (upload_event, should_exit);
            if (answered && setup.upload_ms > 0)
                services.pause (setup.upload_ms);
            return answered;
        }

        case Cmd::program_send:
            // No answer is awaited, so this item cannot fail; the pause keeps the two messages
            // apart.
            services.send_program (item);
            services.pause (message_pause_ms);
            services.send_edit_patch (item);
            return true;

        case Cmd::sysex_dump:
        {
            // Sends one message per item, end byte included. For F0 01 F7 F0 02 F7 the first item
            // sends bytes 0 to 2 and moves dump_position to 3, where the second begins.
            int end = dump_position;
            while (end < setup.data_length && setup.data[end] != end_of_exclusive)
                ++end;
            if (end >= setup.data_length)
                return false; // counted from the same bytes: cannot happen
            services.send_raw (setup.data + dump_position, end + 1 - dump_position);
            dump_position = end + 1;
            services.pause (message_pause_ms);
            return true;
        }

        case Cmd::fetch_tuning:
        {
            reply_event.reset();
            services.request_tuning (index, reply_event);
            const bool answered = wait_for (reply_event, should_exit);
            // Called only to release the event; unlike in a patch fetch, the wait itself decides
            // the result.
            services.end_fetch_wait (reply_event);
            return answered;
        }

        case Cmd::send_tuning:
            services.send_tuning (index);
            services.pause (message_pause_ms);
            return true;

        case Cmd::save:
            return services.save_patch (index);

        // run handles this command as a whole, so it never gets here as an item.
        case Cmd::fetch_bank:
            break;
    }
    return false;
}

//==============================================================================
bool run_on_message_thread_and_wait (std::function<bool()> fn, const std::function<bool()>& should_exit)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return false;
    // Posting and then waiting would block the very thread that has to run the step.
    if (mm->isThisTheMessageThread())
        return fn();

    // A step leaves waiting only once, for running or for abandoned. Both sides try it by
    // compare-exchange, so exactly one wins and an abandoned step never calls fn.
    enum State
    {
        waiting,
        running,
        abandoned
    };
    struct Step
    {
        juce::WaitableEvent done;
        std::atomic<bool> result{false};
        std::atomic<int> state{waiting};
    };
    // Shared with the posted call, which may still come up after the caller has given up and
    // returned.
    auto step = std::make_shared<Step>();

    juce::MessageManager::callAsync (
        [step, fn = std::move (fn)]
        {
            // A run that stopped waiting has been reported as stopped: its step is not done after all.
            int expected = waiting;
            if (!step->state.compare_exchange_strong (expected, running))
                return;
            // Stored before the signal, so the waiting thread finds the result once it wakes.
            step->result = fn();
            step->done.signal();
        });

    while (!step->done.wait (Bulk_Transfer_Job::stop_check_ms))
    {
        int expected = waiting;
        if (should_exit() && step->state.compare_exchange_strong (expected, abandoned))
            return false;
        // Once it runs it is let finish: it may write to what the caller gave it.
    }
    return step->result.load();
}
} // namespace qdk_midi
