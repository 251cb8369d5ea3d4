#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace
{
// A device that only counts what it is handed, so the figure is the engine's own cost.
std::atomic<size_t> bytes_handed{0};

class CountingOutput : public qdk_midi::MidiOutputConnection
{
public:
    juce::MidiDeviceInfo get_device_info() const override { return {"ZORVASYNTH KB", "bench-out"}; }
    void send_message_now (const juce::MidiMessage& message) override
    {
        bytes_handed += (size_t) message.getRawDataSize();
    }
    void send_block_of_messages_now (const juce::MidiBuffer&) override {}
};

class CountingSeam : public qdk_midi::MidiDeviceSeam
{
public:
    // The synthesizer port pairs an output with its input, so the input is listed too.
    juce::Array<juce::MidiDeviceInfo> get_available_inputs() override
    {
        return {juce::MidiDeviceInfo ("ZORVASYNTH KB", "bench-in")};
    }
    juce::Array<juce::MidiDeviceInfo> get_available_outputs() override { return {get_info()}; }
    std::unique_ptr<qdk_midi::MidiInputConnection> open_input (const juce::String&,
                                                               qdk_midi::MidiInputConnectionCallback&) override
    {
        return nullptr;
    }
    std::unique_ptr<qdk_midi::MidiOutputConnection> open_output (const juce::String& id) override
    {
        return id == "bench-out" ? std::make_unique<CountingOutput>() : nullptr;
    }

private:
    static juce::MidiDeviceInfo get_info() { return {"ZORVASYNTH KB", "bench-out"}; }
};

/** One processor with a connected synthesizer port and a plain-CC and a 14-bit NRPN parameter. */
struct Edit_Path
{
    Edit_Path()
        : use_devices (seam)
        , parameters ("Bench")
        , engine (nullptr, nullptr, &parameters, nullptr, 76)
    {
        parameters.set_midi_processor (&engine);
        parameters.add_sysex_template (1, 0, "Patch");
        parameters.defaults.block_key = 1;
        parameters.defaults.block_sub = 0;
        parameters.defaults.part = 0;
        parameters.defaults.type = 1;
        {
            qdk_midi::Parameter p ("/filter/resonance");
            p.midi.cc = 71;
            p.set_type (1).add_to (parameters);
        }
        {
            qdk_midi::Parameter p ("/filter/cutoff");
            p.set_nrpn (1, 2, true, 11).add_to (parameters);
        }

        engine.get_port (0)->set_midi_channel (0, 1);
        opened = engine.open_output_by_name (0, "ZORVASYNTH KB", false);
        engine.output_enabled = true;
    }

    bool opened = false;

    CountingSeam seam;
    qdk_platform::ScopedMidiDevices use_devices;
    qdk_midi::Parameters parameters;
    qdk_midi::MIDIProcessor engine;
};
} // namespace

// Baseline: one three-byte message handed straight to the open output.
static void BM_EditPath_DeviceOnly (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Edit_Path path;
    if (!path.opened)
        state.SkipWithError ("the output did not open");
    auto* port = path.engine.get_port (0);
    int v = 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (port->send_now (juce::MidiMessage (0xB0, 71, (v++) & 0x7F)));
}
BENCHMARK (BM_EditPath_DeviceOnly);

// Every value differs from the one before, as while a knob turns, so every edit goes out.

// The edit path of a knob: set_param_value sets the parameter (dirty state, listeners) and sends
// its control change, from the value to the bytes handed to the device.
static void BM_EditPath_ControlChange (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Edit_Path path;
    if (!path.opened)
        state.SkipWithError ("the output did not open");
    const int index = path.parameters.find_param ("/filter/resonance")->index;
    int v = 0;
    const auto before = bytes_handed.load();

    for (auto _ : state)
        benchmark::DoNotOptimize (path.engine.set_param_value (0, 1, index, 1 + (v++) % 127, true, false));

    if (bytes_handed.load() == before)
        state.SkipWithError ("nothing reached the device");

    state.counters["bytes_per_edit"] =
        benchmark::Counter ((double) (bytes_handed.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_EditPath_ControlChange);

// The same for a 14-bit NRPN: four messages per edit.
static void BM_EditPath_Nrpn14 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Edit_Path path;
    if (!path.opened)
        state.SkipWithError ("the output did not open");
    const int index = path.parameters.find_param ("/filter/cutoff")->index;
    int v = 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (path.engine.set_param_value (0, 1, index, 1 + (v++) % 16383, true, false));
}
BENCHMARK (BM_EditPath_Nrpn14);
