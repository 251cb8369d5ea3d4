#include "midi/Bulk_Transfer_Job.h"
#include "support/ZorvaTestLink.h"

#include <benchmark/benchmark.h>

#include <future>

// One patch fetched from and uploaded to the emulated instrument, which answers at once. The wall
// time splits into the protocol's own pauses (10 ms after each acknowledged packet, 150 ms around the
// scratch-slot reselect) and the system's own work (framing, the reader, thread hand-offs). The work
// is set against the time the same bytes take on a 31250 baud MIDI cable (10 bits per byte).

namespace
{
namespace P = qdk_vx::Zorva::Protocol;
using qdk_vx::Zorva::Sysex_Processor;

constexpr double baud = 31250.0;
constexpr double bits_per_byte = 10.0;

struct Bench_Rig
{
    Bench_Rig()
        : link (devices, synth)
        , processor (link)
    {
        link.attach (&processor);
        link.set_flag ("os_2.0", true);
    }

    ~Bench_Rig() { link.close(); }

    /** The bytes both sides put on the wire since the last clear. */
    double wire_ms() const
    {
        size_t bytes = 0;
        for (auto& m : link.get_sent())
            bytes += m.size();
        for (auto& m : synth.get_sent_answers())
            bytes += m.size();
        for (auto& m : synth.get_channel_messages())
            bytes += (size_t) m.getRawDataSize();
        return (double) bytes * bits_per_byte / baud * 1000.0;
    }

    void clear()
    {
        link.clear_records();
        synth.clear_received();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    qdk_platform::InMemoryMidiDevices devices;
    qdk_platform::EmulatedZorvasynth synth{devices};
    vx_test::ZorvaTestLink link;
    Sysex_Processor processor;
};

void report (benchmark::State& state, double wall_ms, double pause_ms, double wire_ms)
{
    const auto n = (double) state.iterations();
    const auto own = (wall_ms - pause_ms) / n;
    state.counters["wall_ms"] = wall_ms / n;
    state.counters["pause_ms"] = pause_ms / n;
    state.counters["own_ms"] = own;
    state.counters["wire_ms"] = wire_ms / n;
    state.counters["own_pct_of_wire"] = 100.0 * own / (wire_ms / n);
}

double now_ms()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** The pauses as this machine's scheduler delivers them: a sleep overshoots its nominal time, and
    that overshoot belongs to the pause, not to the system's work. The baseline of the same run.
*/
double measured_pause_ms (int short_pauses, int long_pauses)
{
    const auto start = now_ms();
    for (int i = 0; i < short_pauses; ++i)
        juce::Thread::sleep (Sysex_Processor::send_next_pause_ms);
    for (int i = 0; i < long_pauses; ++i)
        juce::Thread::sleep (Sysex_Processor::reselect_pause_ms);
    return now_ms() - start;
}
} // namespace

static void BM_ZorvaFetchPatch (benchmark::State& state)
{
    Bench_Rig rig;
    double wall = 0, wire = 0;
    int loads = 0;

    for (auto _ : state)
    {
        rig.clear();
        const auto start = now_ms();
        rig.processor.start_fetch (1, 0, false, 261, nullptr, {});
        if (!rig.link.wait_for_edited_loads (++loads, 5000))
            state.SkipWithError ("fetch did not complete");
        wall += now_ms() - start;
        wire += rig.wire_ms();
    }

    // A fetch into the edited patch has no pauses of its own.
    report (state, wall, 0.0, wire);
}
BENCHMARK (BM_ZorvaFetchPatch)->Iterations (20)->UseRealTime()->Unit (benchmark::kMillisecond);

static void BM_ZorvaUploadPatch (benchmark::State& state)
{
    Bench_Rig rig;
    const auto image = P::Bytes ((size_t) P::patch_image_size, 0x5A);
    double wall = 0, wire = 0;

    for (auto _ : state)
    {
        rig.clear();
        const auto start = now_ms();
        const bool ok = std::async (std::launch::async,
                                    [&] {
                                        return rig.processor.send_preset (1, 0, false, 1023, -1, image.data(), false,
                                                                          nullptr, true, false);
                                    })
                            .get();
        if (!ok)
            state.SkipWithError ("upload failed");
        wall += now_ms() - start;
        wire += rig.wire_ms();
    }

    const auto packets = P::packet_count (P::transfer_data_size);
    state.counters["nominal_pause_ms"] = packets * Sysex_Processor::send_next_pause_ms;
    report (state, wall, (double) state.iterations() * measured_pause_ms (packets, 0), wire);
}
BENCHMARK (BM_ZorvaUploadPatch)->Iterations (10)->UseRealTime()->Unit (benchmark::kMillisecond);

static void BM_ZorvaSendToScratchSlot (benchmark::State& state)
{
    Bench_Rig rig;
    const auto image = P::Bytes ((size_t) P::patch_image_size, 0x5A);
    double wall = 0, wire = 0;

    for (auto _ : state)
    {
        rig.clear();
        const auto start = now_ms();
        const bool ok =
            std::async (std::launch::async, [&] { return rig.processor.send_to_edit_slot (1, 0, image.data()); }).get();
        if (!ok)
            state.SkipWithError ("upload failed");
        wall += now_ms() - start;
        wire += rig.wire_ms();
    }

    const auto packets = P::packet_count (P::transfer_data_size);
    state.counters["nominal_pause_ms"] =
        packets * Sysex_Processor::send_next_pause_ms + 2 * Sysex_Processor::reselect_pause_ms;
    report (state, wall, (double) state.iterations() * measured_pause_ms (packets, 2), wire);
}
BENCHMARK (BM_ZorvaSendToScratchSlot)->Iterations (5)->UseRealTime()->Unit (benchmark::kMillisecond);

/** The bulk task's loop fetching every slot into the library, as Fetch All runs it. */
struct Processor_Fetch_Services : qdk_midi::Bulk_Transfer_Job::Services
{
    explicit Processor_Fetch_Services (Sysex_Processor& p)
        : processor (p)
    {
    }
    bool init_patch (int, bool) override { return true; }
    bool save_patch (int) override { return true; }
    void start_fetch (int slot, juce::WaitableEvent& waiter) override
    {
        processor.start_fetch (Sysex_Processor::patch_part, 0, true, slot, &waiter, {});
    }
    qdk_midi::Fetch_Outcome end_fetch_wait (juce::WaitableEvent& waiter) override
    {
        return processor.end_fetch_wait (&waiter);
    }
    bool upload (int, int, bool, const std::vector<juce::uint8>&, const std::function<bool()>&) override
    {
        return false;
    }

    Sysex_Processor& processor;
};

static void BM_ZorvaBulkFetchAll (benchmark::State& state)
{
    Bench_Rig rig;
    double wall = 0, wire = 0;
    constexpr int slots = P::slot_count;

    for (auto _ : state)
    {
        rig.clear();
        Processor_Fetch_Services services (rig.processor);
        qdk_midi::Bulk_Transfer_Job::Setup setup;
        setup.cmd = qdk_midi::Bulk_Transfer_Job::Cmd::fetch;
        setup.count = slots;
        qdk_midi::Bulk_Transfer_Job job (setup, services);

        const auto start = now_ms();
        std::async (std::launch::async, [&] { job.run ([] { return false; }); }).get();
        wall += now_ms() - start;
        wire += rig.wire_ms();
        if (!job.ok.load())
            state.SkipWithError ("bulk fetch did not complete");
    }

    // The processor's own pause after each library fetch is the protocol's, not the system's work.
    state.counters["nominal_pause_ms"] = slots * Sysex_Processor::library_fetch_pause_ms;
    report (state, wall, (double) state.iterations() * measured_pause_ms (slots, 0), wire);
}
BENCHMARK (BM_ZorvaBulkFetchAll)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);
