#pragma once

#include "platform/MidiDeviceSeam.h"

#include <functional>
#include <memory>

namespace qdk_platform
{
/** The system's MIDI devices, joined by the devices a higher layer offers (the edition's emulated
    instrument lives on such devices).
*/
class DefaultMidiDevices
{
public:
    /** offered (may be null) joins the system's devices; this object keeps it. */
    explicit DefaultMidiDevices (std::unique_ptr<qdk_midi::MidiDeviceSeam> offered = nullptr);
    ~DefaultMidiDevices();

    qdk_midi::MidiDeviceSeam& seam();
    /** The devices that join the system's, or null. */
    qdk_midi::MidiDeviceSeam* get_offered() const noexcept { return offered.get(); }

private:
    qdk_midi::JuceMidiDeviceSeam system;
    std::unique_ptr<qdk_midi::MidiDeviceSeam> offered;
    std::unique_ptr<qdk_midi::CombinedMidiDeviceSeam> combined;

    JUCE_DECLARE_NON_COPYABLE (DefaultMidiDevices)
};

/** Makes the devices that join the system's in the process's default devices; null for none. */
using OfferedMidiDevicesMaker = std::function<std::unique_ptr<qdk_midi::MidiDeviceSeam>()>;

/** Sets what the process's default devices offer beside the system's. The maker runs once, at the
    first call of midi_devices() that finds no installed seam, so it must be set before any port
    lists devices; the edition sets it when it starts. Any thread.
*/
void set_offered_midi_devices (OfferedMidiDevicesMaker make);

/** The devices every MIDI port of the system lists and opens: a seam a test installed, else the
    process's default devices. Any thread.
*/
qdk_midi::MidiDeviceSeam& midi_devices();

/** The devices that joined the process's default devices, or null. Any thread. */
qdk_midi::MidiDeviceSeam* offered_midi_devices();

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
