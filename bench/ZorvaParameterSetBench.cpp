#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "midi/MIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameter.h"

#include <benchmark/benchmark.h>

// The edition's whole parameter set (with "os_2.0") against the patch image: building the table,
// decoding one image into the set and encoding the set into an image. Each should stay well under
// a millisecond, since a fetch, a patch load and an upload each do one of them.

namespace
{
using Z = qdk_vx::Zorva::Parameters;

struct Set_Rig
{
    Set_Rig()
        : engine_link (engine)
    {
        engine.sysex_processor = &sysex;
        sysex.set_midi_processor (&engine);
        sysex.set_engine (&engine_link);
        engine.current_part = Z::patch_block_key;
        engine.current_patch_type = Z::patch_block_sub;
    }

    ~Set_Rig() { engine.sysex_processor = nullptr; }

    /** A set with its table declared, the patch image registered and the codec's buffers loaded. */
    std::unique_ptr<Z> build()
    {
        auto set = std::make_unique<Z> (&settings);
        set->set_midi_processor (&engine);
        engine.parameters = set.get();
        set->create_parameters();
        sysex.load_buffers (*set);
        return set;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    qdk_vx::Zorva::AppState settings{nullptr};
    qdk_midi::Sysex_Processor sysex;
    qdk_midi::MIDIProcessor engine;
    qdk_midi::MIDIProcessor_Sysex_Engine engine_link;
};

/** Every parameter to a random value of its range, so the codec touches every field. */
void randomise_values (Z& set)
{
    juce::Random random (11);
    for (int i = 0; i < set.size(); ++i)
        if (auto* p = set.get_param (i))
            if (p->midi.max > p->midi.min)
                p->set_val (p->midi.min + random.nextInt (p->midi.max - p->midi.min + 1));
}
} // namespace

static void BM_ZorvaCreateParameters (benchmark::State& state)
{
    Set_Rig rig;
    for (auto _ : state)
    {
        auto set = std::make_unique<Z> (&rig.settings);
        set->set_midi_processor (&rig.engine);
        set->create_parameters();
        benchmark::DoNotOptimize (set->size());
        state.counters["parameters"] = set->size();

        // Taking the set down is not part of building it.
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ZorvaCreateParameters)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_ZorvaDecodeImage (benchmark::State& state)
{
    Set_Rig rig;
    auto set = rig.build();
    randomise_values (*set);
    std::vector<juce::uint8> image ((size_t) Z::patch_image_length, 0);
    rig.sysex.store_sysex (set.get(), Z::patch_block_key, image.data(), false, false);

    int fields = 0;
    for (auto _ : state)
    {
        fields = rig.sysex.apply_sysex_to_parameters (set.get(), Z::patch_block_key, image.data(), false, false, true);
        benchmark::DoNotOptimize (fields);
    }
    state.counters["fields"] = fields;
}
BENCHMARK (BM_ZorvaDecodeImage)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);

static void BM_ZorvaEncodeImage (benchmark::State& state)
{
    Set_Rig rig;
    auto set = rig.build();
    randomise_values (*set);
    std::vector<juce::uint8> image ((size_t) Z::patch_image_length, 0);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (rig.sysex.store_sysex (set.get(), Z::patch_block_key, image.data(), false, false));
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_ZorvaEncodeImage)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
