#include "gui/controls/SliderRoad.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr int moves_per_drag = 1000;
constexpr int incoming_per_second = 1000;
constexpr int messages_per_move = 4; // NRPN number high and low, data high and low
constexpr int bytes_per_move = 3 * messages_per_move;
constexpr int modulation_controller = 1;
constexpr int fader_width = 4000;
constexpr float pixels_per_move = 3.0f;
constexpr int percent = 100;
constexpr int move_interval_ms = 1;
constexpr int ninety_ninth = 99;

double now_us()
{
    return juce::Time::getMillisecondCounterHiRes() * 1000.0;
}

/** Sends the instrument's controller stream to the processor's input at a steady rate until stopped. */
class Incoming_Stream
{
public:
    Incoming_Stream (qdk_platform::InMemoryMidiDevices& devices, const juce::String& input)
        : thread (
              [this, &devices, input]
              {
                  using clock = std::chrono::steady_clock;
                  auto next = clock::now();
                  for (int i = 0; !stop; ++i)
                  {
                      devices.inject (input, juce::MidiMessage::controllerEvent (1, modulation_controller, i & 0x7F));
                      sent.fetch_add (1);
                      next += std::chrono::microseconds (1000000 / incoming_per_second);
                      std::this_thread::sleep_until (next);
                  }
              })
    {
    }

    ~Incoming_Stream()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> sent{0};

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

double percentile (std::vector<double> v, int p)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const auto i = std::min (v.size() - 1, (size_t) ((double) (v.size() - 1) * p / percent + 0.5));
    return v[i];
}
} // namespace

// A drag of 1000 moves a millisecond apart, each to a value of its own, on a 14-bit NRPN slider bound to the edition's
// parameter, while the instrument sends 1000 controller messages a second to the input. The time
// runs from the slider's value change to the last byte of the move at the device.
static void BM_SliderDrag_NrpnWhileControllersArrive (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    vx_test::Slider_Road road;
    // The widest 14-bit NRPN of the set (the arpeggiator's tempo), so every move has a value of its own.
    auto* p = road.find (
        [] (const qdk_midi::Parameter& q)
        {
            return q.midi.nrpn_msb >= 0 && q.midi.fourteen_bit && q.midi.nrpn_index < 0 &&
                   q.midi.max - q.midi.min >= 2 * moves_per_drag;
        });
    if (!road.opened || p == nullptr)
    {
        state.SkipWithError ("no NRPN parameter or the port did not open");
        return;
    }

    qdk_gui::MySlider slider ("bench");
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setSize (fader_width, 30);
    road.bind (slider, *p);

    std::vector<double> latencies;
    std::vector<int> values;
    double changed_at = 0.0;
    int messages = 0;
    road.on_value_change = [&]
    {
        changed_at = now_us();
        values.push_back ((int) slider.getValue());
    };
    road.devices.set_output_receiver (road.pair.output.identifier,
                                      [&] (const juce::MidiMessage&)
                                      {
                                          if (++messages % messages_per_move == 0)
                                              latencies.push_back (now_us() - changed_at);
                                      });

    size_t lost = 0, interleaved = 0, moves = 0;
    int incoming = 0;
    for (auto _ : state)
    {
        Incoming_Stream stream (road.devices, road.pair.input.identifier);
        const juce::Point<float> start (10.0f, 15.0f);
        slider.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), start,
                                            juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &slider, &slider, juce::Time::getCurrentTime(), start,
                                            juce::Time::getCurrentTime(), 1, false));
        road.devices.clear_sent (road.pair.output.identifier);
        values.clear();
        messages = 0;

        for (int i = 1; i <= moves_per_drag; ++i)
        {
            const juce::Point<float> at (start.x + pixels_per_move * (float) i, start.y);
            slider.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                                juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                &slider, &slider, juce::Time::getCurrentTime(), start,
                                                juce::Time::getCurrentTime(), 1, false));
            // A hand drags at most one move a millisecond; the message thread meanwhile shows
            // what the instrument sends.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (move_interval_ms);
        }
        slider.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), start, {}, 1.0f, 0.0f,
                                          0.0f, 0.0f, 0.0f, &slider, &slider, juce::Time::getCurrentTime(), start,
                                          juce::Time::getCurrentTime(), 1, false));

        state.PauseTiming();
        incoming += stream.sent.load();
        moves += values.size();

        // Every move's twelve bytes, in order and whole: anything else on the wire is a fault.
        const auto sent = road.sent();
        size_t at = 0;
        for (int v : values)
        {
            const int number = p->value_to_midi (v, false, false);
            const uint8_t expected[bytes_per_move] = {
                0xB0, 0x63, (uint8_t) p->midi.nrpn_msb,       0xB0, 0x62, (uint8_t) p->midi.nrpn_lsb,
                0xB0, 0x06, (uint8_t) ((number >> 7) & 0x7F), 0xB0, 0x26, (uint8_t) (number & 0x7F)};
            if (at + bytes_per_move > sent.size())
            {
                ++lost;
                continue;
            }
            if (!std::equal (expected, expected + bytes_per_move, sent.begin() + (long) at))
                ++interleaved;
            at += bytes_per_move;
        }
        if (at != sent.size())
            ++interleaved;
        slider.setValue (0, juce::dontSendNotification);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        state.ResumeTiming();
    }
    road.devices.set_output_receiver (road.pair.output.identifier, nullptr);

    if (lost != 0 || interleaved != 0)
        state.SkipWithError ("moves were lost or interleaved");
    state.counters["moves"] = (double) moves;
    state.counters["incoming_cc"] = (double) incoming;
    state.counters["lost"] = (double) lost;
    state.counters["interleaved"] = (double) interleaved;
    state.counters["median_us"] = percentile (latencies, 50);
    state.counters["p99_us"] = percentile (latencies, ninety_ninth);
}
BENCHMARK (BM_SliderDrag_NrpnWhileControllersArrive)->Iterations (5)->Unit (benchmark::kMillisecond);
