#include "LatencyFigures.h"
#include "gui/panels/PanelRoad.h"
#include "gui/main/MainGUI_Base.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr int presses_per_round = 200;
constexpr int moves_per_drag = 1000;
constexpr int percent = 100;
constexpr int ninety_ninth = 99, median = 50;
constexpr int iso_view = 1;
constexpr int first_pad = 56, pads_in_row = 8;

using vx_bench::now_us;
using vx_bench::percentile;

juce::MouseEvent mouse (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, at, now, 1, false);
}

/** The keyboard in its Iso grid on the main window's side of the road, with every message that
    reaches the in-memory device timed against the moment the mouse event was handed over.
*/
struct Keyboard_Bench_Road
{
    Keyboard_Bench_Road()
    {
        keyboard.set_keyboard_config ({});
        keyboard.setSize (1000, 400);
        keyboard.view_mode_combo.setSelectedItemIndex (iso_view, juce::sendNotificationSync);
        road.devices.set_output_receiver (road.pair.output.identifier,
                                          [this] (const juce::MidiMessage&)
                                          {
                                              if (waiting)
                                                  latencies.push_back (now_us() - handed_at);
                                              waiting = false;
                                          });
    }

    void start_timing()
    {
        handed_at = now_us();
        waiting = true;
    }

    vx_test::Panel_Road road;
    /** The main window passes the keyboard's notes to the instrument's port. */
    qdk_gui::MainGUI_Base window{
        &road.app, nullptr, std::make_unique<qdk_gui::Selector_Base> (juce::Colours::black), nullptr, {}, 0, 0, {}};
    qdk_gui::Keyboard& keyboard = *dynamic_cast<qdk_gui::Keyboard*> (window.keyboard.get());
    std::vector<double> latencies;
    double handed_at = 0.0;
    bool waiting = false;
};

void report (benchmark::State& state, const std::vector<double>& latencies, size_t expected)
{
    state.counters["p50_us"] = percentile (latencies, median);
    state.counters["p99_us"] = percentile (latencies, ninety_ninth);
    state.counters["lost"] = (double) (expected - std::min (expected, latencies.size()));
}
} // namespace

// Pad presses and releases with the mouse, one after another across a row of the Iso grid; the time
// runs from the press handed to the pad to the note-on's arrival at the device.
static void BM_Keyboard_PadPressToDevice (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Keyboard_Bench_Road bench;
    if (!bench.road.opened)
    {
        state.SkipWithError ("the port did not open");
        return;
    }

    size_t presses = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < presses_per_round; ++i)
        {
            auto& pad = *bench.keyboard.get_pad (first_pad + i % pads_in_row);
            const juce::Point<float> at (4.0f, 4.0f);
            bench.start_timing();
            pad.mouseDown (mouse (pad, at, juce::ModifierKeys::leftButtonModifier));
            pad.mouseUp (mouse (pad, at, {}));
            // The next press comes after the 10 ms window in which presses share a velocity.
            bench.keyboard.timerCallback();
            ++presses;
        }
    }
    report (state, bench.latencies, presses);
}
BENCHMARK (BM_Keyboard_PadPressToDevice)->Unit (benchmark::kMicrosecond)->Iterations (20);

// A pad held under "After Touch" and dragged through 1000 heights; the time runs from each drag
// event handed to the pad to its polyphonic pressure's arrival at the device.
static void BM_Keyboard_PressureDragToDevice (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Keyboard_Bench_Road bench;
    if (!bench.road.opened)
    {
        state.SkipWithError ("the port did not open");
        return;
    }

    auto& pad = *bench.keyboard.get_pad (first_pad);
    const float height = (float) pad.getHeight();
    size_t moves = 0;
    for (auto _ : state)
    {
        pad.mouseDown (mouse (pad, {4.0f, 4.0f}, juce::ModifierKeys::leftButtonModifier));
        bench.keyboard.after_touch_pressed (true);
        bench.latencies.reserve (bench.latencies.size() + moves_per_drag);
        for (int i = 0; i < moves_per_drag; ++i)
        {
            const float y = height * (float) (i % percent) / (float) percent;
            bench.start_timing();
            pad.mouseDrag (mouse (pad, {4.0f, y}, juce::ModifierKeys::leftButtonModifier));
            ++moves;
        }
        bench.keyboard.after_touch_pressed (false);
        pad.mouseUp (mouse (pad, {4.0f, 4.0f}, {}));
        bench.keyboard.timerCallback();
    }
    report (state, bench.latencies, moves);
}
BENCHMARK (BM_Keyboard_PressureDragToDevice)->Unit (benchmark::kMicrosecond)->Iterations (20);
