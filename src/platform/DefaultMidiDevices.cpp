/*
 * Chooses the MIDI devices the process works with: a temporarily installed seam wins, otherwise a
 * lazily built default joins the system's devices with offered ones. midi_devices() reads the
 * atomic pointer first and falls through to process_defaults(), whose first call runs the stored
 * maker. A maker set after that call no longer changes the defaults.
 */
#include "platform/DefaultMidiDevices.h"

#include <atomic>
#include <mutex>

namespace qdk_platform
{
namespace
{
std::atomic<qdk_midi::MidiDeviceSeam*> installed{nullptr};

struct OfferedMaker
{
    std::mutex lock;
    OfferedMidiDevicesMaker make;
};

OfferedMaker& offered_maker()
{
    static OfferedMaker maker;
    return maker;
}

std::unique_ptr<qdk_midi::MidiDeviceSeam> make_offered()
{
    OfferedMidiDevicesMaker make;
    {
        auto& maker = offered_maker();
        std::lock_guard<std::mutex> guard (maker.lock);
        // Copied under the lock but run outside it, so a maker that calls set_offered_midi_devices
        // does not deadlock.
        make = maker.make;
    }
    return make ? make() : nullptr;
}

DefaultMidiDevices& process_defaults()
{
    static DefaultMidiDevices devices (make_offered());
    return devices;
}
} // namespace

DefaultMidiDevices::DefaultMidiDevices (std::unique_ptr<qdk_midi::MidiDeviceSeam> offered_in)
    : offered (std::move (offered_in))
{
    if (offered != nullptr)
        combined = std::make_unique<qdk_midi::CombinedMidiDeviceSeam> (
            std::vector<qdk_midi::MidiDeviceSeam*>{&system, offered.get()});
}

DefaultMidiDevices::~DefaultMidiDevices()
{
    // The combined list refers to the offered devices: it goes first.
    combined.reset();
    offered.reset();
}

qdk_midi::MidiDeviceSeam& DefaultMidiDevices::seam()
{
    if (combined != nullptr)
        return *combined;
    return system;
}

void set_offered_midi_devices (OfferedMidiDevicesMaker make)
{
    auto& maker = offered_maker();
    std::lock_guard<std::mutex> guard (maker.lock);
    maker.make = std::move (make);
}

qdk_midi::MidiDeviceSeam& midi_devices()
{
    if (auto* seam = installed.load())
        return *seam;
    return process_defaults().seam();
}

qdk_midi::MidiDeviceSeam* offered_midi_devices()
{
    return process_defaults().get_offered();
}

ScopedMidiDevices::ScopedMidiDevices (qdk_midi::MidiDeviceSeam& seam)
    : previous (installed.exchange (&seam))
{
}

ScopedMidiDevices::~ScopedMidiDevices()
{
    // Puts back what was installed before, so nested scopes must end in reverse order of their
    // creation.
    installed = previous;
}
} // namespace qdk_platform
