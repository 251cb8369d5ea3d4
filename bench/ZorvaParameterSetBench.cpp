#include "ZorvaSetRig.h"

#include <benchmark/benchmark.h>

// The edition's whole parameter set (with "os_2.0") against the patch image: building the table,
// decoding one image into the set and encoding the set into an image. Each should stay well under
// a millisecond, since a fetch, a patch load and an upload each do one of them.

namespace
{
using vx_bench::Z;
using Set_Rig = vx_bench::Zorva_Set_Rig;

void randomise_values (Z& set)
{
    Set_Rig::randomise_values (set, 11);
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

// A rebuild of a set that already holds the whole table, as a change of the edition's settings
// runs it. Each rebuild keeps the replaced parameters until the set goes, so every iteration
// starts from a set of its own.
static void BM_ZorvaRebuildParametersSlim (benchmark::State& state)
{
    Set_Rig rig;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto set = rig.build();
        state.ResumeTiming();

        set->recreate_parameters (true);
        benchmark::DoNotOptimize (set->size());
        state.counters["parameters"] = set->size();

        state.PauseTiming();
        rig.engine.parameters = nullptr;
        set.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ZorvaRebuildParametersSlim)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);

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

// The whole set declared again as the data initialisation does it: the rebuild replaces every
// parameter, moves the MIDI engine's tables to the new ones and deletes the old ones.
static void BM_ZorvaRebuildParameters (benchmark::State& state)
{
    Set_Rig rig;
    auto set = rig.build();

    for (auto _ : state)
    {
        set->recreate_parameters (true);
        benchmark::DoNotOptimize (set->size());
    }
    state.counters["parameters"] = set->size();
}
BENCHMARK (BM_ZorvaRebuildParameters)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);
