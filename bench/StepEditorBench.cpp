/*
 * Feeds synthetic mouse drags straight into the editor's panel and times each handler call. A
 * recorder installed as the panel's cached image collects the repaint requests, which are sorted
 * into single columns, full repaints and others once the timed loop ends. Timings build up over
 * all iterations, while the areas and touched columns describe the last stroke alone.
 */
#include "gui/sequence/MultiSlider.h"
#include "gui/sequence/RepaintAreas.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int steps = 128;
constexpr int column_pixels = 10;
constexpr int editor_height = 200;
constexpr int events_per_column = 3;

juce::MouseEvent drag_event (juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    // The mouse-down position and time equal the current ones, so an event carries no drag
    // distance.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {x, y},
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, {x, y}, now, 1, false);
}
} // namespace

// A stroke across a 128-step editor (labels off, as for more than 16 steps): three drag events per
// column, each at a new height. Reports the 99th percentile of the editor's own work per event,
// the repaint areas asked for and how many of them were not one touched column.
static void BM_StepEditor_StrokeOver128Steps (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    qdk_gui::MultiSlider editor;
    editor.set_range (-512, 512);
    editor.create_value_labels (steps);
    editor.setSize (steps * column_pixels, editor_height);
    editor.set_values (std::vector<int> (steps, 0), false);
    auto& panel = editor.panel;
    // JUCE drops repaint requests of an invisible component before they reach the cached image.
    panel.setVisible (true);

    // The panel takes ownership, so the pointer is valid only until the cached image is replaced.
    auto* counter = new vx_test::Repaint_Areas();
    panel.setCachedComponentImage (counter);

    std::vector<double> per_event_us;
    int touched = 0;

    for (auto _ : state)
    {
        counter->areas.clear();
        touched = 0;
        int y = 1;
        for (int i = 0; i < steps; ++i)
        {
            ++touched;
            for (int k = 0; k < events_per_column; ++k)
            {
                // Stays within 1 to 198 and never repeats the previous height: from 1 it gives 49,
                // 43, 19.
                y = (y * 37 + 11) % (editor_height - 2) + 1;
                const auto e = drag_event (panel, (float) (panel.column_left[(size_t) i] + 1 + k), (float) y);
                // The clock starts after the event is built, so only the handler is timed.
                const double start = juce::Time::getMillisecondCounterHiRes();
                panel.mouseDrag (e);
                per_event_us.push_back ((juce::Time::getMillisecondCounterHiRes() - start) * 1000.0);
            }
        }
        panel.mouseUp (drag_event (panel, 0, 0));
    }

    int outside_columns = 0, full_repaints = 0;
    for (const auto& area : counter->areas)
    {
        if (area.isEmpty())
        {
            // An empty area stands for the whole panel and skips the column test, so it isn't
            // counted twice.
            ++full_repaints;
            continue;
        }
        const int i = panel.step_at (area.getX());
        const bool one_column =
            i >= 0 && area == juce::Rectangle<int> (panel.column_left[(size_t) i], 0,
                                                    panel.column_right[(size_t) i] - panel.column_left[(size_t) i],
                                                    panel.getHeight());
        outside_columns += one_column ? 0 : 1;
    }

    auto p99 = per_event_us;
    // With 20 strokes of 384 events, this is index 7602 of 7680 samples.
    const auto at = p99.begin() + (std::ptrdiff_t) ((double) (p99.size() - 1) * 0.99);
    std::nth_element (p99.begin(), at, p99.end());

    state.counters["p99_event_us"] = p99.empty() ? 0.0 : *at;
    state.counters["columns_touched"] = touched;
    state.counters["repaint_areas"] = (double) counter->areas.size();
    state.counters["areas_not_one_column"] = outside_columns;
    state.counters["full_repaints"] = full_repaints;
    // Deletes the recorder, so its areas must be read before this.
    panel.setCachedComponentImage (nullptr);
}
BENCHMARK (BM_StepEditor_StrokeOver128Steps)->Unit (benchmark::kMillisecond)->Iterations (20);
