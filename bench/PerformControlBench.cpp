#include "LatencyFigures.h"
#include "gui/controls/SliderRoad.h"
#include "gui/perform/PerformControls.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr int moves = 1000;
constexpr int messages_per_move = 4; // NRPN number high and low, data high and low
constexpr int ninety_ninth = 99;

using vx_bench::now_us;
using vx_bench::percentile;
} // namespace

// 1000 moves of the first "Perform" control whose source is a 14-bit NRPN slider of the edition's
// set, each to a value of its own: the time from the control's move to the last byte of the
// source's NRPN at the device, through "/custom/1" and its forwarding. The baseline is the same
// move of the source slider itself.
static void BM_PerformControl_MoveToBytes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vx_test::Slider_Road road;
    if (road.set.find_param ("/custom/1") == nullptr)
        road.set.create_remote_parameters (false, 0);
    auto* p = road.wide_nrpn();
    if (!road.opened || p == nullptr || road.set.find_param ("/custom/1") == nullptr)
    {
        state.SkipWithError ("no NRPN parameter, no custom controls or the port did not open");
        return;
    }

    qdk_gui::MySlider source ("source");
    road.bind (source, *p);
    p->control = &source;

    qdk_gui::PerformControls perform (qdk_gui::PerformControls::perform_name);
    perform.init (nullptr, &road.engine, 16, true, false, {});
    if (!perform.assign_control (0, &source))
    {
        state.SkipWithError ("the source could not be assigned");
        return;
    }
    auto& control = *perform.get_slider (0);
    const bool baseline = state.range (0) == 1;
    auto& moved = baseline ? (juce::Slider&) source : control;

    std::vector<double> latencies;
    double changed_at = 0.0;
    int messages = 0;
    road.devices.set_output_receiver (road.pair.output.identifier,
                                      [&] (const juce::MidiMessage&)
                                      {
                                          if (++messages % messages_per_move == 0)
                                              latencies.push_back (now_us() - changed_at);
                                      });

    int value = (int) control.getMinimum();
    for (auto _ : state)
    {
        for (int m = 0; m < moves; ++m)
        {
            value = value + 1 > (int) control.getMaximum() ? (int) control.getMinimum() : value + 1;
            changed_at = now_us();
            moved.setValue (value, juce::sendNotificationSync);
        }
    }

    state.counters["p99_us"] = percentile (latencies, ninety_ninth);
    state.counters["median_us"] = percentile (latencies, 50);
    state.counters["messages_per_move"] =
        benchmark::Counter ((double) messages / (double) (moves * (double) state.iterations()));
    road.devices.set_output_receiver (road.pair.output.identifier, {});
}
BENCHMARK (BM_PerformControl_MoveToBytes)
    ->Arg (0)
    ->Arg (1)
    ->ArgNames ({"source_baseline"})
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
