#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "midi/MIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/Sysex_Processor.h"

#include <benchmark/benchmark.h>

// The MIDI monitor's SysEx diff on a received patch image, under the edition's whole table: the
// scan of one message that differs from the one before it at every byte, and at one byte. The
// comparison runs on the MIDI input thread inside the input lock, so it must stay short.

namespace
{
using Z = qdk_vx::Zorva::Parameters;

/** A handler that takes every message as a completed patch image. */
struct Image_Handler : qdk_midi::Sysex_Processor
{
    Handler_Result handle_sysex (int, const juce::uint8*, int, bool) override
    {
        Handler_Result r;
        r.processed = r.complete = true;
        return r;
    }
};

struct Diff_Rig
{
    Diff_Rig()
        : engine_link (engine)
    {
        engine.sysex_processor = &sysex;
        sysex.set_midi_processor (&engine);
        sysex.set_engine (&engine_link);
        set = std::make_unique<Z> (&settings);
        set->set_midi_processor (&engine);
        engine.parameters = set.get();
        set->create_parameters();
        sysex.load_buffers (*set);
        engine_link.sysex_diff = true;
    }

    ~Diff_Rig()
    {
        engine.parameters = nullptr;
        engine.sysex_processor = nullptr;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    qdk_vx::Zorva::AppState settings{nullptr};
    Image_Handler sysex;
    qdk_midi::MIDIProcessor engine;
    qdk_midi::MIDIProcessor_Sysex_Engine engine_link;
    std::unique_ptr<Z> set;
};

void run_diff (benchmark::State& state, int differing_bytes)
{
    Diff_Rig rig;
    const auto length = (size_t) Z::patch_image_length;
    std::vector<juce::uint8> a (length, 0x00), b (length, 0x00);

    for (int i = 0; i < differing_bytes; ++i)
        b[(size_t) i * length / (size_t) differing_bytes] = 0x01;

    rig.sysex.scan (0, a.data(), (int) length, false);
    bool flip = false;

    for (auto _ : state)
    {
        const auto& message = (flip = !flip) ? b : a;
        benchmark::DoNotOptimize (rig.sysex.scan (0, message.data(), (int) length, false));
    }

    state.counters["differences"] = (double) rig.sysex.get_differences().size() / 3;
}
} // namespace

static void BM_SysexDiffWholeImage (benchmark::State& state)
{
    run_diff (state, Z::patch_image_length);
}
BENCHMARK (BM_SysexDiffWholeImage)->Unit (benchmark::kMillisecond)->Repetitions (3)->ReportAggregatesOnly (true);

static void BM_SysexDiffOneByte (benchmark::State& state)
{
    run_diff (state, 1);
}
BENCHMARK (BM_SysexDiffOneByte)->Unit (benchmark::kMicrosecond)->Repetitions (3)->ReportAggregatesOnly (true);
