#pragma once

#include "platform/MidiDeviceSeam.h"

#include <memory>

namespace qdk_platform
{
class EmulatedZorvasynth;
class InMemoryMidiDevices;

/** The system's MIDI devices, joined by the emulated instrument when asked for. */
class DefaultMidiDevices
{
public:
    explicit DefaultMidiDevices (bool offer_emulated_synth);
    ~DefaultMidiDevices();

    qdk_midi::MidiDeviceSeam& seam();
    /** The emulated instrument, or null when it is not offered. */
    EmulatedZorvasynth* get_emulated_synth() const noexcept { return synth.get(); }

private:
    qdk_midi::JuceMidiDeviceSeam system;
    std::unique_ptr<InMemoryMidiDevices> memory;
    std::unique_ptr<EmulatedZorvasynth> synth;
    std::unique_ptr<qdk_midi::CombinedMidiDeviceSeam> combined;

    JUCE_DECLARE_NON_COPYABLE (DefaultMidiDevices)
};

/** Whether the environment variable VOXARELLE_EMULATED_SYNTH is "1". */
bool emulated_synth_requested();

/** The devices every MIDI port of the system lists and opens: a seam a test installed, else the
    process's default devices, which offer the emulated instrument when emulated_synth_requested()
    held at the first call. Any thread.
*/
qdk_midi::MidiDeviceSeam& midi_devices();

/** The emulated instrument the process's default devices offer, or null. */
EmulatedZorvasynth* emulated_synth();

/** Installs a seam as midi_devices() for its lifetime (tests). */
class ScopedMidiDevices
{
public:
    explicit ScopedMidiDevices (qdk_midi::MidiDeviceSeam& seam);
    ~ScopedMidiDevices();

private:
    qdk_midi::MidiDeviceSeam* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedMidiDevices)
};
} // namespace qdk_platform
