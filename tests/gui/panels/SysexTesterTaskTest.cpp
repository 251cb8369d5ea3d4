// The SysEx test's loop without a window: which message each index sends, where it stops, what
// Cancel interrupts, and that the capture is on for exactly the run.

#include "midi/Sysex_Test_Job.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Job = qdk_midi::Sysex_Test_Job;

// For a plain controller msb is -1 and number is the controller; for an NRPN, msb and number are
// the two halves of its address.
struct Sent
{
    bool nrpn;
    int msb, number, value;
    bool operator== (const Sent& o) const
    {
        return nrpn == o.nrpn && msb == o.msb && number == o.number && value == o.value;
    }
};

/** Answers every message at once, except after the indices it is told to stay silent for. */
struct Fake_Instrument : Job::Services
{
    void set_capture (bool on) override { capture_changes.push_back (on); }
    void reset_answer() override { answered = false; }
    // The first wait comes before anything is sent, so silent_at_start makes it fail and the empty
    // list lets it pass. Later waits fail only when the last message sent has an index in silent.
    bool wait_answer (int) override
    {
        ++waits;
        if (silent_at_start && waits == 1)
            return false;
        return answered || (sent.empty() || silent.count (last_index) == 0);
    }
    void send_cc (int number, int value) override
    {
        sent.push_back ({false, -1, number, value});
        last_index = number;
    }
    void send_nrpn (int msb, int lsb, int value) override
    {
        sent.push_back ({true, msb, lsb, value});
        // Turns the address back into the test's index, so silent can hold indices: msb 1 and lsb
        // 44 give 2 * 128 + 44 = 300.
        last_index = (msb + 1) * 128 + lsb;
    }
    void pause (int) override {}

    std::vector<Sent> sent;
    std::vector<bool> capture_changes;
    std::set<int> silent;
    bool silent_at_start = false, answered = false;
    int last_index = -1, waits = 0;
};
} // namespace

TEST (SysexTestJob, EachIndexSendsItsControllerOrNrpn)
{
    struct Case
    {
        int index;
        Sent expected;
    };
    // The borders 127/128 and 255/256 are tried, and the last index: 2175 is 16 * 128 + 127, hence
    // msb 15 and lsb 127.
    const Case cases[] = {
        {127, {false, -1, 127, 1}}, {128, {true, 0, 0, 1}},     {255, {true, 0, 127, 1}},
        {256, {true, 1, 0, 1}},     {2175, {true, 15, 127, 1}},
    };
    for (const auto& c : cases)
    {
        Fake_Instrument instrument;
        Job::send_index (instrument, c.index, 1);
        ASSERT_EQ (instrument.sent.size(), 1u);
        EXPECT_TRUE (instrument.sent[0] == c.expected) << c.index;
    }
}

TEST (SysexTestJob, AFullRunSetsEverythingToZeroThenTestsEachIndexUpToTheLast)
{
    Fake_Instrument instrument;
    Job job (instrument);
    job.run ([] { return false; });
    EXPECT_TRUE (job.ok.load());
    // Two passes of index_end messages, the first with value 0 and the second with value 1, so
    // entry index_end opens the second pass.
    EXPECT_EQ (instrument.sent.size(), 2u * Job::index_end);
    EXPECT_EQ (instrument.sent[0].value, 0);
    EXPECT_EQ (instrument.sent[Job::index_end].value, 1);
    EXPECT_EQ (job.current.load(), 2175);
    EXPECT_DOUBLE_EQ (job.progress.load(), 2175.0 / 2176.0);
    EXPECT_EQ (instrument.capture_changes, (std::vector<bool>{true, false}));
}

TEST (SysexTestJob, SilenceStopsTheTestWhereItHappened)
{
    // No SysEx at all after the start: nothing is sent.
    {
        Fake_Instrument instrument;
        instrument.silent_at_start = true;
        Job job (instrument);
        job.run ([] { return false; });
        EXPECT_FALSE (job.ok.load());
        EXPECT_TRUE (instrument.sent.empty());
        EXPECT_EQ (job.current.load(), -1);
        EXPECT_EQ (instrument.capture_changes.back(), false);
    }
    // No answer after index 300: the test stops there.
    {
        Fake_Instrument instrument;
        instrument.silent = {300};
        Job job (instrument);
        job.run ([] { return false; });
        EXPECT_FALSE (job.ok.load());
        EXPECT_EQ (job.current.load(), 300);
        // The reset pass sends index 300 too and goes on despite the silence. The list therefore
        // holds that whole pass plus indices 0 to 300 of the test pass, 301 messages.
        EXPECT_EQ (instrument.sent.size(), (size_t) Job::index_end + 301);
    }
}

TEST (SysexTestJob, CancelStopsTheTestPassButNotTheResetPass)
{
    Fake_Instrument instrument;
    Job job (instrument);
    // Becomes true once five test messages, indices 0 to 4, are out. current then reads 5 although
    // index 5 was not sent.
    job.run ([&] { return instrument.sent.size() >= (size_t) Job::index_end + 5; });
    EXPECT_EQ (instrument.sent.size(), (size_t) Job::index_end + 5);
    EXPECT_EQ (job.current.load(), 5);
    EXPECT_EQ (instrument.capture_changes.back(), false);
}
