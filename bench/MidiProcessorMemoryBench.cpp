#include "midi/MIDIProcessor.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"

#include <benchmark/benchmark.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps its own count; glibc's does not see its blocks.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace
{
size_t heap_in_use()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The lookup tables as first laid out: four pointer tables and one int table of 16 x S entries per
// port, plus the channel-independent pointer tables, for each of the seven ports.
double dense_tables_megabytes (int max_nrpn_msb)
{
    const double s = 16512.0 * (max_nrpn_msb + 1) + 128;
    return 7.0 * s * 336.0 / (1024.0 * 1024.0);
}
} // namespace

// Heap held by one MIDI processor with the instrument's ports open and a control surface's
// worth of learned mappings and remembered values, against the dense tables it replaces.
static void BM_MidiProcessorMemory (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    qdk_platform::InMemoryMidiDevices devices;
    devices.add_pair ("ZORVASYNTH KB");
    devices.add_pair ("Pivot Deck XL");
    qdk_platform::ScopedMidiDevices use_devices (devices);
    const int max_msb = (int) state.range (0);

    size_t held = 0;
    for (auto _ : state)
    {
        const auto before = heap_in_use();
        auto engine = std::make_unique<qdk_midi::MIDIProcessor> (nullptr, nullptr, nullptr, nullptr, max_msb);
        engine->open_ports (0, "ZORVASYNTH KB", false);
        engine->open_output_by_name (0, "ZORVASYNTH KB", false);
        engine->open_ports (2, "Pivot Deck XL", false);

        for (int port = 0; port < qdk_midi::MIDIProcessor::num_ports; ++port)
        {
            auto& p = *engine->get_port (port);
            for (int ch = 1; ch <= 16; ++ch)
                for (int cc = 0; cc < 128; ++cc)
                    p.set_last_value (p.get_mapping_index (ch, cc, -1, -1), cc);
        }

        held = heap_in_use() - before;
        benchmark::DoNotOptimize (engine.get());
    }

    state.counters["processor_MB"] = (double) held / (1024.0 * 1024.0);
    state.counters["dense_tables_MB"] = dense_tables_megabytes (max_msb);
}
BENCHMARK (BM_MidiProcessorMemory)->Arg (76)->Arg (113)->Iterations (3)->Unit (benchmark::kMillisecond);
