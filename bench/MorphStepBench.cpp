#include "ZorvaSetRig.h"

#include "library/Preset.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// One morph step of the morph panel between two patches that differ in every morphable parameter:
// the blend of the whole set and the value changes it makes, without the pacing wait between
// sent values (the engine's interval is 0 here). The goal is below 5 ms at the 99th percentile.

namespace
{
using vx_bench::Z;
using Set_Rig = vx_bench::Zorva_Set_Rig;

std::unique_ptr<qdk_midi::Preset> patch_of (Set_Rig& rig, Z& set, int seed)
{
    Set_Rig::randomise_values (set, seed);
    auto patch = std::make_unique<qdk_midi::Preset> (nullptr, seed, "Morph", "Patch");
    patch->image.patch_type = Z::patch_block_key;
    patch->image.data.assign ((size_t) Z::patch_image_length, 0);
    rig.sysex.store_sysex (&set, Z::patch_block_key, patch->image.data.data(), false, false);
    return patch;
}
} // namespace

static void BM_MorphStep (benchmark::State& state)
{
    Set_Rig rig;
    auto set = rig.build();
    auto first = patch_of (rig, *set, 11);
    auto second = patch_of (rig, *set, 12);

    // Parameters whose two values differ: the step's whole work.
    int differing = 0;
    for (int i = 0; i < set->size(); ++i)
        if (auto* p = set->get_param (i);
            p != nullptr && p->midi.sysex_offset >= 0 && p->midi.sysex_offset < (int) first->image.data.size() &&
            first->image.data[(size_t) p->midi.sysex_offset] != second->image.data[(size_t) p->midi.sysex_offset])
            ++differing;

    std::vector<double> step_ms;
    bool far_end = false;
    for (auto _ : state)
    {
        // Alternate between two positions far apart so that every step changes the values.
        far_end = !far_end;
        const auto start = std::chrono::steady_clock::now();
        set->morph (first.get(), second.get(), far_end ? 110.0f : 15.0f, 0, 0, true);
        step_ms.push_back (
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (step_ms.begin(), step_ms.end());
    if (!step_ms.empty())
        state.counters["p99_ms"] = step_ms[(size_t) ((double) (step_ms.size() - 1) * 0.99)];
    state.counters["differing"] = differing;
}
BENCHMARK (BM_MorphStep)->Unit (benchmark::kMillisecond)->MinTime (1.0);
