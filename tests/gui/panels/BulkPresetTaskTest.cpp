// The loop of a transfer of several patches, run without a window against recording services:
// which patch each item works on and where it goes, answers that do not come, Cancel, pauses, and
// work handed to the message thread.

#include "midi/Bulk_Transfer_Job.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <mutex>
#include <thread>

namespace
{
using Job = qdk_midi::Bulk_Transfer_Job;
using Cmd = Job::Cmd;

struct Upload
{
    // The index is where the patch comes from in the list, the slot is where it goes on the
    // instrument; they differ when a bank moves to another one.
    int index, slot;
    bool burn;
};

/** Services that answer at once, except where a test says otherwise, and record every call. */
struct Recording_Services : Job::Services
{
    // A save asked for by the flag goes into the same list as a call of save_patch, so a test sees
    // what was saved and not by which way.
    bool init_patch (int index, bool save) override
    {
        std::lock_guard l (lock);
        inits.push_back (index);
        if (save)
            saves.push_back (index);
        return true;
    }
    bool save_patch (int index) override
    {
        std::lock_guard l (lock);
        saves.push_back (index);
        return true;
    }
    // The event is signalled before the job starts to wait, which works because a signal stays
    // until a wait takes it. A silent slot leaves the event alone and the outcome pending, so the
    // job's wait has to end by its timeout or by a stop.
    void start_fetch (int slot, juce::WaitableEvent& waiter) override
    {
        std::lock_guard l (lock);
        fetches.push_back (slot);
        registered = &waiter;
        if (silent_slots.count (slot) == 0)
        {
            outcome = qdk_midi::Fetch_Outcome::loaded;
            waiter.signal();
        }
        else
            outcome = qdk_midi::Fetch_Outcome::pending;
    }
    // Forgets the event only if it is the one registered last, and hands the outcome out once: a
    // second call without a new fetch gets not_started.
    qdk_midi::Fetch_Outcome end_fetch_wait (juce::WaitableEvent& waiter) override
    {
        std::lock_guard l (lock);
        ++ends;
        if (registered == &waiter)
            registered = nullptr;
        return std::exchange (outcome, qdk_midi::Fetch_Outcome::not_started);
    }
    bool upload (int index, int slot, bool burn, const std::vector<juce::uint8>& image,
                 const std::function<bool()>& should_stop) override
    {
        {
            // The lock covers only the recording. It is released before on_upload runs, because a
            // test's callback may block there for a while.
            std::lock_guard l (lock);
            uploads.push_back ({index, slot, burn});
            given_image = image;
        }
        // The callback gets the number of this upload counted from 0, and its result becomes the
        // upload's result.
        if (on_upload)
            return on_upload ((int) uploads.size() - 1, should_stop);
        return true;
    }
    void send_raw (const juce::uint8* bytes, int count) override { sent.emplace_back (bytes, bytes + count); }
    void pause (int ms) override { pauses.push_back (ms); }

    std::mutex lock;
    std::vector<int> inits, saves, fetches, pauses;
    std::vector<Upload> uploads;
    std::vector<std::vector<juce::uint8>> sent;
    std::vector<juce::uint8> given_image;
    std::set<int> silent_slots;
    // The event of the fetch in progress; null again once end_fetch_wait was called for it.
    juce::WaitableEvent* registered = nullptr;
    qdk_midi::Fetch_Outcome outcome = qdk_midi::Fetch_Outcome::not_started;
    int ends = 0;
    // Left empty, every upload succeeds.
    std::function<bool (int, const std::function<bool()>&)> on_upload;
};

// A bank of -1 means none is given. The short timeout keeps the tests with a silent slot quick.
Job::Setup setup_of (Cmd cmd, int count, int first_bank = -1, int second_bank = -1)
{
    Job::Setup s;
    s.cmd = cmd;
    s.count = count;
    s.first_bank = first_bank;
    s.second_bank = second_bank;
    s.answer_timeout_ms = 100;
    return s;
}

const auto never = [] { return false; };
} // namespace

TEST (BulkTransferJob, ItemsWorkOnTheIndexRuleAndUploadsMoveByWholeBanks)
{
    struct Case
    {
        int first_bank, second_bank, count;
        std::vector<int> indices;
        int item, index, slot;
    };
    // A bank holds 128 patches. Item 5 of bank 2 is index 2 * 128 + 5 = 261; from bank 0 to bank 2
    // the slot offset is 256, so item 127 goes to slot 383. With a list, the item picks its entry
    // and count may stay 0.
    const Case cases[] = {
        {-1, -1, 640, {}, 300, 300, 300},                                        // the whole set
        {2, -1, 128, {}, 5, 261, 261},                                           // bank C onto itself
        {0, 2, 128, {}, 0, 0, 256},                                              // bank A to bank C
        {0, 2, 128, {}, 127, 127, 383},   {-1, -1, 0, {7, 130, 2}, 1, 130, 130}, // a list: each to its own slot
    };
    Recording_Services services;
    for (const auto& c : cases)
    {
        auto s = setup_of (Cmd::upload, c.count, c.first_bank, c.second_bank);
        s.indices = c.indices;
        Job job (s, services);
        EXPECT_EQ (job.index_of (c.item), c.index) << c.first_bank << "/" << c.item;
        EXPECT_EQ (job.index_of (c.item) + job.slot_offset(), c.slot) << c.first_bank << "/" << c.item;
    }
}

TEST (BulkTransferJob, UploadAndBurnOfABankBurnsOnlyWithTheLastAndPausesAsSet)
{
    for (const int interval : {0, 100})
    {
        Recording_Services services;
        auto s = setup_of (Cmd::upload_burn, 128, 0, 2);
        s.upload_ms = interval;
        Job job (s, services);
        job.run (never);

        EXPECT_TRUE (job.ok.load());
        ASSERT_EQ (services.uploads.size(), 128u);
        EXPECT_EQ (services.uploads.front().slot, 256);
        EXPECT_EQ (services.uploads.back().slot, 383);
        int burns = 0;
        for (auto& u : services.uploads)
            burns += u.burn ? 1 : 0;
        EXPECT_EQ (burns, 1);
        EXPECT_TRUE (services.uploads.back().burn);
        // An interval of 0 makes no call of pause at all, not a call with 0. Otherwise a pause
        // follows the last upload too, which gives 128 of them.
        EXPECT_EQ (services.pauses, interval == 0 ? std::vector<int>{} : std::vector<int> (128, interval));
        // Progress stops at the last item's share: it never shows 1.
        EXPECT_DOUBLE_EQ (job.progress.load(), 127.0 / 128.0);
    }
}

TEST (BulkTransferJob, AFailedUploadStopsTheRunInsteadOfCountingAsDone)
{
    Recording_Services services;
    // Upload 3 is the fourth one, so four calls are recorded and current stays on the item that
    // failed.
    services.on_upload = [] (int n, const std::function<bool()>&) { return n != 3; };
    Job job (setup_of (Cmd::upload, 10), services);
    job.run (never);
    EXPECT_FALSE (job.ok.load());
    EXPECT_EQ (job.current.load(), 3);
    EXPECT_EQ (services.uploads.size(), 4u);
}

TEST (BulkTransferJob, AMissingAnswerEndsTheFetchAtThatPatchAndLetsGoOfTheEvent)
{
    Recording_Services services;
    services.silent_slots = {4};
    Job job (setup_of (Cmd::fetch, 10), services);
    job.run (never);

    EXPECT_FALSE (job.ok.load());
    EXPECT_EQ (job.current.load(), 4);
    EXPECT_EQ (services.fetches, (std::vector<int>{0, 1, 2, 3, 4}));
    // Every registration ended with the wait that made it; nothing can signal the event later.
    EXPECT_EQ (services.ends, 5);
    EXPECT_EQ (services.registered, nullptr);
    EXPECT_TRUE (services.pauses.empty()); // "bulk_fetch_interval" 0: no pause between fetches
}

TEST (BulkTransferJob, AFetchThatWasNotLoadedFailsEvenWhenItsEventCame)
{
    // The processor signals a waiter whose fetch it gave up too: only a loaded patch counts.
    struct Given_Up : Recording_Services
    {
        // The base call still clears the registration; only its outcome, loaded, is replaced. The
        // event was signalled, so this failure can come from the outcome alone. The run then stops
        // at the first patch of bank 2, slot 256.
        qdk_midi::Fetch_Outcome end_fetch_wait (juce::WaitableEvent& w) override
        {
            Recording_Services::end_fetch_wait (w);
            return qdk_midi::Fetch_Outcome::given_up;
        }
    } services;
    Job job (setup_of (Cmd::fetch_to_index, 128, 2), services);
    job.run (never);
    EXPECT_FALSE (job.ok.load());
    EXPECT_EQ (services.fetches, (std::vector<int>{256}));
}

TEST (BulkTransferJob, InitSavesEachPatchOnlyWithOneFilePerPatch)
{
    for (const bool each : {false, true})
    {
        Recording_Services services;
        auto s = setup_of (Cmd::init, 128, 1);
        s.save_each = each;
        Job job (s, services);
        job.run (never);
        EXPECT_TRUE (job.ok.load());
        EXPECT_EQ (services.inits.size(), 128u);
        EXPECT_EQ (services.inits.front(), 128);
        // Bank 1 covers the indices 128 to 255. With one file per patch each index is saved in the
        // order of the inits; otherwise there is a single save, at the last index, 255.
        EXPECT_EQ (services.saves, each ? services.inits : std::vector<int>{255});
    }
}

TEST (BulkTransferJob, ADumpSendsEachMessageWithItsF7AndPausesAfterEach)
{
    const std::vector<juce::uint8> dump{0xF0, 1, 0xF7, 0xF0, 2, 3, 0xF7, 0xF0, 0xF7, 0xF0, 9};
    Recording_Services services;
    Job::Setup s;
    s.cmd = Cmd::sysex_dump;
    // The setup holds a pointer into dump, so dump has to outlive the job. No count is set: the
    // job finds it from the messages in the data.
    s.data = dump.data();
    s.data_length = (int) dump.size();
    Job job (s, services);
    EXPECT_EQ (job.get_count(), 3); // the unfinished tail is no message
    job.run (never);
    EXPECT_TRUE (job.ok.load());
    EXPECT_EQ (services.sent,
               (std::vector<std::vector<juce::uint8>>{{0xF0, 1, 0xF7}, {0xF0, 2, 3, 0xF7}, {0xF0, 0xF7}}));
    EXPECT_EQ (services.pauses, std::vector<int> (3, Job::message_pause_ms));
}

TEST (BulkTransferJob, AnEmptyRangeSucceedsWithoutWork)
{
    Recording_Services services;
    Job job (setup_of (Cmd::fetch, 0), services);
    job.run (never);
    EXPECT_TRUE (job.ok.load());
    EXPECT_TRUE (services.fetches.empty());
}

TEST (BulkTransferJob, CancelDuringItemTenStopsBeforeTheNextAndAnUploadIsNotWaitedFor)
{
    std::atomic<bool> cancel{false};
    const auto cancelled = [&] { return cancel.load(); };

    // A fetch: the item waiting for its answer stops waiting, and no other item starts.
    {
        Recording_Services services;
        services.silent_slots = {10};
        Job job (setup_of (Cmd::fetch, 128), services);
        std::thread worker ([&] { job.run (cancelled); });
        // Slot 10 is the eleventh fetch, so eleven entries mean that the job has reached the item
        // that gets no answer.
        while (services.fetches.size() < 11)
            std::this_thread::yield();
        cancel = true;
        worker.join();
        EXPECT_EQ (job.current.load(), 10);
        EXPECT_EQ (services.fetches.size(), 11u);
        EXPECT_EQ (services.registered, nullptr);
    }

    // An upload blocked by the instrument (a burn waits up to 20 s): the run stops waiting at once.
    {
        // The fetch part left the flag set; without this reset the upload run would be told to
        // stop from its start.
        cancel = false;
        Recording_Services services;
        std::atomic<bool> stopped_waiting{false};
        // This job runs on the test's own thread, so the callback itself cancels during item 10.
        // It leaves its loop only when should_stop reports the cancel, which shows that the job
        // passes its stop condition on to the upload.
        services.on_upload = [&] (int n, const std::function<bool()>& should_stop)
        {
            if (n == 10)
            {
                cancel = true;
                while (!should_stop())
                    std::this_thread::yield();
                stopped_waiting = true;
                return false;
            }
            return true;
        };
        Job job (setup_of (Cmd::upload, 128), services);
        job.run (cancelled);
        EXPECT_TRUE (stopped_waiting.load());
        EXPECT_EQ (job.current.load(), 10);
        EXPECT_EQ (services.uploads.size(), 11u);
    }
}

//==============================================================================
class MessageThreadStep : public vx_test::MessageLoop
{
};

TEST_F (MessageThreadStep, WorkIsDoneOnTheMessageThreadAndNotAfterTheRunGaveUp)
{
    // With the message loop running the step runs there and the worker gets its answer.
    std::atomic<bool> on_message_thread{false}, answered{false};
    // The call blocks until the step is done, so it is made on a worker while this thread runs the
    // message loop below. The step's own result, true, comes back as the answer.
    std::thread worker (
        [&]
        {
            answered = qdk_midi::run_on_message_thread_and_wait (
                [&]
                {
                    on_message_thread = juce::MessageManager::existsAndIsCurrentThread();
                    return true;
                },
                never);
        });
    ASSERT_TRUE (runUntil ([&] { return answered.load(); }, 2000));
    worker.join();
    EXPECT_TRUE (on_message_thread.load());

    // A run told to stop while the message thread is busy gives up; the step then never runs.
    std::atomic<bool> ran{false};
    bool result = true;
    // The stop condition is true from the start, and the join keeps this thread, the message
    // thread, from running the step meanwhile. The call must return false without it.
    std::thread stopping (
        [&] { result = qdk_midi::run_on_message_thread_and_wait ([&] { return ran = true; }, [] { return true; }); });
    stopping.join();
    EXPECT_FALSE (result);
    // The condition is never met, so the loop runs for the full 100 ms and a step still waiting in
    // the queue would get its turn and set ran.
    runUntil ([] { return false; }, 100);
    EXPECT_FALSE (ran.load());
}
