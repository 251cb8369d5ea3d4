/*
 * Offers an emulated synth as a MIDI device when an environment variable asks for it. Registration
 * only hands over a factory; the variable is checked when that factory runs.
 */
#include "editions/zorva/EmulatedSynthOffer.h"

#include "app/Log.h"
#include "platform/DefaultMidiDevices.h"

namespace qdk_platform
{
namespace
{
constexpr const char* emulated_synth_variable = "VOXARELLE_EMULATED_SYNTH";
constexpr const char* soft_thru_variable = "VOXARELLE_EMULATED_SYNTH_THRU";
} // namespace

bool emulated_synth_requested()
{
    // Only the exact text 1 switches it on; an unset variable or a word such as true does not.
    return juce::SystemStats::getEnvironmentVariable (emulated_synth_variable, {}) == "1";
}

std::unique_ptr<EmulatedSynthDevices> make_offered_devices()
{
    if (!emulated_synth_requested())
        return nullptr;

    auto devices = std::make_unique<EmulatedSynthDevices>();
    devices->get_synth().set_activity_log ([] (const juce::String& line) { qdk_app::Log().write (line, false); });
    devices->get_synth().set_soft_thru (
        [] { return juce::SystemStats::getEnvironmentVariable (soft_thru_variable, {}) == "1"; });
    return devices;
}

void offer_emulated_synth()
{
    set_offered_midi_devices ([]() -> std::unique_ptr<qdk_midi::MidiDeviceSeam> { return make_offered_devices(); });
}

EmulatedZorvasynth* emulated_synth()
{
    // The cast gives null both when nothing is offered and when the offered devices are of another
    // type.
    auto* devices = dynamic_cast<EmulatedSynthDevices*> (offered_midi_devices());
    return devices != nullptr ? &devices->get_synth() : nullptr;
}
} // namespace qdk_platform
