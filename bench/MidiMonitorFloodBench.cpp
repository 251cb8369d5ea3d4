#include <benchmark/benchmark.h>

#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/panels/MIDI_Monitor.h"
#include "midi/MIDI_Monitor_Buffer.h"

// The MIDI monitor under a flood: 10,000 lines a second for 10 s, the window refreshing every
// 50 ms (500 new lines a tick) and, with paint, repainting the rows in view. Figure: the time of
// one tick, the buffer full and dropping its oldest lines. Goal: well under the 50 ms between
// ticks, so the window stays responsive. Baseline: the same tick with the whole index rebuilt.

namespace
{
constexpr int lines_per_second = 10000, seconds = 10, ticks_per_second = 20;
constexpr int lines_per_tick = lines_per_second / ticks_per_second;

void flood (benchmark::State& state)
{
    const bool rebuild_every_tick = state.range (0) != 0;
    const bool with_paint = state.range (1) != 0;
    juce::ScopedJuceInitialiser_GUI gui;
    qdk_gui::VoxarelleLookAndFeel laf;
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);

    {
        qdk_midi::MIDI_Monitor_Buffer buffer;
        qdk_gui::MIDI_Monitor monitor;
        monitor.set_buffer (&buffer);
        monitor.setBounds (0, 0, 1600, 500);
        juce::Image image (juce::Image::ARGB, 1600, 500, true);

        const uint8_t note[] = {0x90, 0x3c, 0x64};
        int added = 0, tick = 0;
        juce::int64 ticks = 0;

        auto add_tick = [&]
        {
            for (int i = 0; i < lines_per_tick; ++i, ++added)
                buffer.add (qdk_midi::MIDI_Monitor_Line::make_midi (added % 2 == 0, note, 3, "Note On",
                                                                    "C3 " + juce::String (added)),
                            true);
        };

        // The first second fills the buffer.
        for (; tick < ticks_per_second; ++tick)
        {
            add_tick();
            monitor.refresh();
            ++ticks;
        }

        for (auto _ : state)
        {
            state.PauseTiming();
            add_tick();
            if (rebuild_every_tick)
                monitor.lines.seen_clear_count = -1;
            state.ResumeTiming();

            monitor.refresh();
            if (with_paint)
            {
                juce::Graphics g (image);
                monitor.paintEntireComponent (g, false);
            }

            ++ticks;
            if (++tick == seconds * ticks_per_second)
            {
                state.PauseTiming();
                tick = ticks_per_second;
                state.ResumeTiming();
            }
        }

        state.counters["rows"] = monitor.lines.getNumRows();
        state.counters["lines_indexed_per_tick"] =
            (double) monitor.lines.lines_indexed / (double) juce::jmax<juce::int64> (1, ticks);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (flood)->ArgNames ({"rebuild", "paint"})->ArgsProduct ({{0, 1}, {0, 1}})->Unit (benchmark::kMillisecond);
