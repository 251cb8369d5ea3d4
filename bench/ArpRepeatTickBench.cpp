#include "app/ProcessFlags.h"
#include "midi/ArpRepeat.h"
#include "midi/MIDIProcessor.h"

#include <benchmark/benchmark.h>

// The engine's own cost of one 1 ms tick, with one part and slot playing (the baseline) and with
// all sixteen of each. No port is open, so the notes stop at the processor's output gate.
static void BM_ArpRepeat_Tick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Only the touch layouts compute step lengths.
    qdk_app::layout_tablet = true;
    {
        qdk_midi::MIDIProcessor engine;
        auto& arp = engine.get_arp_repeat();
        arp.set_manual_clock (true);
        arp.set_bpm (180);

        const auto playing = (int) state.range (0);
        for (int i = 0; i < playing; ++i)
        {
            arp.set_mode (i, qdk_midi::ArpRepeat::mode_random_once_each, true);
            arp.set_notes (i, {48 + i, 52 + i, 55 + i, 60 + i}, {}, true, 0);
            arp.start_repeat (i, 36 + i, 100, 0);
        }

        for (auto _ : state)
            arp.tick();

        state.counters["parts_playing"] = (double) playing;
    }
    qdk_app::layout_tablet = false;
}
BENCHMARK (BM_ArpRepeat_Tick)->Arg (1)->Arg (16);
