#include "platform/DefaultMidiDevices.h"

#include "editions/zorva/EmulatedZorvasynth.h"

#include <atomic>

namespace qdk_platform
{
namespace
{
constexpr const char* emulated_synth_variable = "VOXARELLE_EMULATED_SYNTH";

std::atomic<qdk_midi::MidiDeviceSeam*> installed{nullptr};

DefaultMidiDevices& process_defaults()
{
    static DefaultMidiDevices devices (emulated_synth_requested());
    return devices;
}
} // namespace

DefaultMidiDevices::DefaultMidiDevices (bool offer_emulated_synth)
{
    if (offer_emulated_synth)
    {
        memory = std::make_unique<InMemoryMidiDevices>();
        synth = std::make_unique<EmulatedZorvasynth> (*memory);
        combined = std::make_unique<qdk_midi::CombinedMidiDeviceSeam> (
            std::vector<qdk_midi::MidiDeviceSeam*>{&system, memory.get()});
    }
}

DefaultMidiDevices::~DefaultMidiDevices()
{
    // The instrument detaches from the devices it lives on before they go.
    combined.reset();
    synth.reset();
    memory.reset();
}

qdk_midi::MidiDeviceSeam& DefaultMidiDevices::seam()
{
    if (combined != nullptr)
        return *combined;
    return system;
}

bool emulated_synth_requested()
{
    return juce::SystemStats::getEnvironmentVariable (emulated_synth_variable, {}) == "1";
}

qdk_midi::MidiDeviceSeam& midi_devices()
{
    if (auto* seam = installed.load())
        return *seam;
    return process_defaults().seam();
}

EmulatedZorvasynth* emulated_synth()
{
    return process_defaults().get_emulated_synth();
}

ScopedMidiDevices::ScopedMidiDevices (qdk_midi::MidiDeviceSeam& seam)
    : previous (installed.exchange (&seam))
{
}

ScopedMidiDevices::~ScopedMidiDevices()
{
    installed = previous;
}
} // namespace qdk_platform
