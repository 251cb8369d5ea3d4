#pragma once

#include "editions/zorva/EmulatedZorvasynth.h"

#include <memory>

namespace qdk_platform
{
/** In-memory devices with the emulated instrument on them: what the edition adds to the program's
    device list. The instrument goes before the devices it lives on.
*/
class EmulatedSynthDevices : public InMemoryMidiDevices
{
public:
    EmulatedSynthDevices() = default;

    EmulatedZorvasynth& get_synth() noexcept { return synth; }

private:
    EmulatedZorvasynth synth{*this};

    JUCE_DECLARE_NON_COPYABLE (EmulatedSynthDevices)
};

/** Whether the environment variable VOXARELLE_EMULATED_SYNTH is "1". */
bool emulated_synth_requested();

/** The devices the edition offers beside the system's: the emulated instrument's when
    emulated_synth_requested() holds, else none.
*/
std::unique_ptr<EmulatedSynthDevices> make_offered_devices();

/** Lets the process's default devices offer what make_offered_devices() makes. The edition's
    processor calls it when it is built, before any port lists devices.
*/
void offer_emulated_synth();

/** The emulated instrument the process's default devices offer, or null. Any thread. */
EmulatedZorvasynth* emulated_synth();
} // namespace qdk_platform
