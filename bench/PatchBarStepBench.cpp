#include <benchmark/benchmark.h>

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/ZorvaPreset.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

#include <algorithm>
#include <chrono>

// The patch bar's "+" through 128 patches of a bank of the edition's size: the bar's own work per
// step (name list, loading into the whole parameter set, the controls' refresh) without the wire,
// since the generic engine sends nothing. Goal: under 10 ms a step at p99.

namespace
{
constexpr int bank_size = 640, bank_count = 5, steps = 128;

void step_through_bank (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qdk_vx::Zorva::AppState settings (nullptr);
    qdk_vx::Zorva::Parameters set (&settings);
    qdk_midi::MIDIProcessor engine (nullptr, nullptr, &set, nullptr, 113);
    set.set_midi_processor (&engine);
    set.create_parameters();

    qdk_midi::Presets bank ("ZorvaPatches", "Patch", "Patches", bank_size, 1, bank_count);
    for (int i = 0; i < bank_size; ++i)
        bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (&engine, i, "Init", false), false);

    qdk_gui::Presets_UI bar (&bank);
    bar.set_interfaces (nullptr, &engine);
    bar.setSize (900, 30);
    bar.set_presets (nullptr, true, &bank, 0, {}, {}, false);
    bar.load_preset (0, false, false, true);

    std::vector<double> step_ms;
    step_ms.reserve (steps * 16);
    for (auto _ : state)
    {
        for (int i = 0; i < steps; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            bar.inc_preset (false);
            step_ms.push_back (
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        benchmark::DoNotOptimize (bar.current_index);
    }

    std::sort (step_ms.begin(), step_ms.end());
    state.counters["steps"] = (double) step_ms.size();
    state.counters["p50_ms"] = step_ms[step_ms.size() / 2];
    state.counters["p99_ms"] = step_ms[(size_t) ((double) step_ms.size() * 0.99)];
    state.counters["last_index"] = bar.current_index;
}
} // namespace

BENCHMARK (step_through_bank)->Unit (benchmark::kMillisecond)->Iterations (4);
