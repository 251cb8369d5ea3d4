#pragma once

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "midi/MIDIProcessor.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"

#include <functional>
#include <type_traits>
#include <vector>

namespace vx_test
{
/** The application object of a road that has none: the MIDI processor is made without one. */
struct No_App
{
};

/** The edition's settings with the one flag that changes the table's layout switchable, so that a
    rebuild can move parameters to other indexes.
*/
struct Switchable_Settings : qdk_vx::Zorva::AppState
{
    Switchable_Settings()
        : qdk_vx::Zorva::AppState (nullptr)
    {
    }
    void set_os2 (bool on) { set_flag ("os_2.0", on); }
};

/** The road from a control to the instrument: the edition's parameter set on a MIDI processor whose
    port 0 is an in-memory device pair (part 0 on channel 1). With an application object, the object
    knows the processor, so that a panel built with it finds everything through its links; with
    No_App the processor has none. Header-only so the benchmarks can use it too; the message thread
    must exist.
*/
template <typename App> struct Instrument_Road
{
    static constexpr const char* port_name = "ZORVASYNTH KB";
    static constexpr int channel = 1;
    static constexpr int max_nrpn_msb = 113;

    Instrument_Road()
        : scoped (devices)
        , pair (devices.add_pair (port_name))
        , set (&settings)
        , engine (app_pointer(), nullptr, &set, nullptr, max_nrpn_msb)
    {
        if constexpr (!std::is_same_v<App, No_App>)
            app.set_midi_processor (&engine);
        set.set_midi_processor (&engine);
        set.create_parameters();
        engine.midi_channel = channel;
        engine.get_port (0)->set_midi_channel (0, channel);
        engine.input_active = true;
        opened = engine.open_ports (0, port_name, false) && engine.open_output_by_name (0, port_name, false);
        // The identity handshake that enables output belongs to the port's start, not to this road.
        engine.output_enabled = true;
    }

    /** The first parameter of the edition's set that matches. */
    qdk_midi::Parameter* find (const std::function<bool (const qdk_midi::Parameter&)>& match)
    {
        for (int i = 0; i < set.size(); ++i)
            if (auto* p = set.get_param (i); p != nullptr && match (*p))
                return p;
        return nullptr;
    }

    /** A 14-bit NRPN parameter with a wide range, as most of the instrument's knobs are. */
    qdk_midi::Parameter* wide_nrpn()
    {
        return find (
            [] (const qdk_midi::Parameter& p)
            {
                return p.midi.nrpn_msb >= 0 && p.midi.fourteen_bit && p.midi.nrpn_index < 0 && p.midi.min == 0 &&
                       p.midi.max > 1000 && p.midi.part == 0;
            });
    }

    /** The edition's table has no plain controller row, so one is added to the real set. */
    qdk_midi::Parameter* add_controller (const juce::String& path, int controller)
    {
        qdk_midi::Parameter p (path);
        p.midi.cc = controller;
        if (!p.add_to (set))
            return nullptr;
        auto* added = set.get_param (set.size() - 1);
        return added != nullptr && added->path == path ? added : nullptr;
    }

    /** Everything sent to the instrument, as bytes in order. */
    std::vector<uint8_t> sent() const { return devices.get_sent_bytes (pair.output.identifier); }
    void clear_sent() { devices.clear_sent (pair.output.identifier); }

    /** The bytes of one NRPN message of the parameter at value. */
    static std::vector<uint8_t> nrpn_bytes (const qdk_midi::Parameter& p, int value)
    {
        const int number = p.value_to_midi (value, false, false);
        return {0xB0, 0x63, (uint8_t) p.midi.nrpn_msb,        0xB0, 0x62, (uint8_t) p.midi.nrpn_lsb,
                0xB0, 0x06, (uint8_t) ((number >> 7) & 0x7F), 0xB0, 0x26, (uint8_t) (number & 0x7F)};
    }

    qdk_platform::InMemoryMidiDevices devices;
    qdk_platform::ScopedMidiDevices scoped;
    qdk_platform::InMemoryMidiDevices::Pair pair;
    [[no_unique_address]] App app;
    Switchable_Settings settings;
    qdk_vx::Zorva::Parameters set;
    qdk_midi::MIDIProcessor engine;
    bool opened = false;

private:
    qdk_app::AudioApp_Interface* app_pointer()
    {
        if constexpr (std::is_same_v<App, No_App>)
            return nullptr;
        else
            return &app;
    }
};
} // namespace vx_test
