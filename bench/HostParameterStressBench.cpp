#include "audio_app/AudioApp_Base.h"
#include "audio_app/AudioProcessor_Base.h"
#include "app/ProcessFlags.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"
#include "platform/BareDisplaySupport.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// A host's parameter thread-safety stress: several threads move many host parameters as fast as
// they can while the message thread runs, then the plug-in is closed. Measured with the emulated
// instrument connected (every change goes out to it, and every controller it receives is a report
// line) and with no instrument at all, in the same run: the goal is the same time for both, and a
// close that returns at once ("close ms").

namespace
{
constexpr int threads = 4;
constexpr int changes_per_thread = 50000;
constexpr int parameters_moved = 256;
constexpr int first_synth_host_index = 32;
constexpr int timeout_ms = 120000;

void framework_up()
{
    static const bool display_prepared = []
    {
        qdk_platform::prepare_bare_display();
        return true;
    }();
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (display_prepared, framework);
}

struct Stress_Home
{
    Stress_Home()
        : folder (juce::File::createTempFile ("stress-home"))
        , previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~Stress_Home()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File folder;
    juce::String previous;
};

template <typename Condition> bool run_until (Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

void stress (benchmark::State& state, bool with_instrument)
{
    framework_up();

    for (auto _ : state)
    {
        state.PauseTiming();
        Stress_Home home;
        // The stand-in devices are installed for this run alone: with the instrument, its port pair;
        // without, no device at all.
        qdk_platform::EmulatedSynthDevices instrument;
        qdk_platform::InMemoryMidiDevices nothing;
        qdk_platform::ScopedMidiDevices devices (with_instrument ? static_cast<qdk_midi::MidiDeviceSeam&> (instrument)
                                                                 : nothing);
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        qdk_app::host_is_vst3 = true;
        auto& app = *dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*processor).get_app();
        app.get_parameters()->recreate_parameters (true);
        auto* port = app.get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);

        if (with_instrument && !run_until ([port] { return port->is_output_open(); }))
        {
            state.SkipWithError ("the instrument never connected");
            break;
        }

        const auto& host = processor->getParameters();
        const int count = juce::jmin (parameters_moved, host.size() - first_synth_host_index);
        state.ResumeTiming();

        std::atomic<int> running{threads};
        std::vector<std::thread> movers;

        for (int t = 0; t < threads; ++t)
            movers.emplace_back (
                [&, t]
                {
                    for (int i = 0; i < changes_per_thread; ++i)
                        host[first_synth_host_index + (i * threads + t) % count]->setValue (
                            (float) ((i * 7 + t) % 101) / 100.0f);

                    --running;
                });

        run_until ([&] { return running.load() == 0; });

        for (auto& m : movers)
            m.join();

        // Everything posted meanwhile is handled before the close is timed.
        std::atomic<bool> reached{false};
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        run_until ([&] { return reached.load(); });

        const auto before_close = juce::Time::getMillisecondCounterHiRes();
        processor.reset();
        state.counters["close ms"] = juce::Time::getMillisecondCounterHiRes() - before_close;
        qdk_app::host_is_vst3 = false;
    }

    state.counters["changes"] = (double) (threads * changes_per_thread);
}

void BM_HostParameterStress_WithEmulatedInstrument (benchmark::State& state)
{
    stress (state, true);
}

void BM_HostParameterStress_WithoutInstrument (benchmark::State& state)
{
    stress (state, false);
}
} // namespace

BENCHMARK (BM_HostParameterStress_WithoutInstrument)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_HostParameterStress_WithEmulatedInstrument)->Unit (benchmark::kMillisecond)->Iterations (3);
