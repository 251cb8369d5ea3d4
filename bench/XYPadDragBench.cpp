#include "LatencyFigures.h"
#include "gui/panels/PanelRoad.h"
#include "gui/perform/XYPanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr int moves_per_drag = 1000;
constexpr int ninety_ninth = 99, median = 50;

using vx_bench::now_us;
using vx_bench::percentile;

juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now,
                             1, false);
}

/** Pad 1 of an XY panel driving two of the edition's 14-bit NRPN knobs, with every byte that
    reaches the in-memory device timed against the moment the drag event was handed to the pad.
*/
struct XY_Bench_Road
{
    XY_Bench_Road()
    {
        const auto nrpn_knob = [] (const qdk_midi::Parameter& p)
        {
            return p.midi.nrpn_msb >= 0 && p.midi.fourteen_bit && p.midi.nrpn_index < 0 && p.midi.min == 0 &&
                   p.midi.max > 1000 && p.midi.part == 0;
        };
        x_parameter = road.find (nrpn_knob);
        y_parameter = road.find ([&] (const qdk_midi::Parameter& p) { return nrpn_knob (p) && &p != x_parameter; });
        if (x_parameter == nullptr || y_parameter == nullptr)
            return;

        panel.app = &road.app;
        for (int p = 0; p < qdk_gui::XYPanel::pad_count; ++p)
        {
            panel.get_frame (p).app = &road.app;
            panel.get_frame (p).get_pad().app = &road.app;
        }
        panel.set_names ({x_parameter->get_name(), y_parameter->get_name()});
        panel.set_interfaces (nullptr, &road.engine);
        pad().resize_square (qdk_gui::XYPad::default_size);
        ready = panel.assign_index (0, qdk_gui::XYPad::axis_x, 0, true) &&
                panel.assign_index (0, qdk_gui::XYPad::axis_y, 1, true);

        road.devices.set_output_receiver (road.pair.output.identifier,
                                          [this] (const juce::MidiMessage&)
                                          {
                                              last_arrival = now_us();
                                              ++arrivals;
                                          });
    }

    qdk_gui::XYPad& pad() { return panel.get_frame (0).get_pad(); }

    vx_test::Panel_Road road;
    qdk_gui::XYPanel panel;
    qdk_midi::Parameter* x_parameter = nullptr;
    qdk_midi::Parameter* y_parameter = nullptr;
    bool ready = false;
    double last_arrival = 0.0;
    size_t arrivals = 0;
};
} // namespace

// A drag of 1000 moves over pad 1, each to a new pixel on both axes; the time runs from each drag
// event handed to the pad to the arrival of the last byte it caused (both parameters' NRPNs) at the
// device. Goal: under 1 ms at the 99th percentile.
static void BM_XYPad_DragToDevice (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    XY_Bench_Road bench;
    if (!bench.road.opened || !bench.ready)
    {
        state.SkipWithError ("the port did not open or the pad could not be assigned");
        return;
    }

    auto& pad = bench.pad();
    const int m = pad.get_max_position();
    std::vector<double> latencies;
    size_t moves = 0, silent = 0;

    for (auto _ : state)
    {
        pad.mouseDown (mouse (pad, {0.0f, (float) m}));
        latencies.reserve (latencies.size() + moves_per_drag);
        for (int i = 1; i <= moves_per_drag; ++i)
        {
            // Across and up, wrapping at the edges: every move lands on a new pixel of both axes.
            const auto at = juce::Point<float> ((float) (i % (m + 1)), (float) (m - (i * 3) % (m + 1)));
            const size_t before = bench.arrivals;
            const double handed = now_us();
            pad.mouseDrag (mouse (pad, at));
            if (bench.arrivals > before)
                latencies.push_back (bench.last_arrival - handed);
            else
                ++silent;
            ++moves;
        }
        pad.mouseUp (mouse (pad, {0.0f, (float) m}));
    }

    state.counters["p50_us"] = percentile (latencies, median);
    state.counters["p99_us"] = percentile (latencies, ninety_ninth);
    state.counters["silent_moves"] = (double) silent;
    state.counters["moves"] = (double) moves;
}
BENCHMARK (BM_XYPad_DragToDevice)->Unit (benchmark::kMicrosecond)->Iterations (20);
