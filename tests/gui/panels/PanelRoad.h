#pragma once

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/panels/UIComponent_Base.h"
#include "midi/MIDIProcessor.h"
#include "platform/InMemoryMidiDevices.h"
#include "platform/DefaultMidiDevices.h"
#include "support/FakeAudioApp.h"

#include <functional>
#include <vector>

namespace vx_test
{
/** A list of texts written inline (a braced list of juce::String is ambiguous for StringArray). */
inline juce::StringArray texts (std::initializer_list<juce::String> items)
{
    juce::StringArray a;
    for (const auto& item : items)
        a.add (item);
    return a;
}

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

/** A panel that records its after-change steps. */
struct Recording_Panel : qdk_gui::UIComponent_Base
{
    using UIComponent_Base::UIComponent_Base;

    bool value_changed (int index, int value) override
    {
        changes.add (juce::String (index) + " " + juce::String (value));
        return false;
    }
    void control_all (qdk_midi::Parameter* p, int value) override
    {
        control_alls.add (p->path + " " + juce::String (value));
    }

    juce::StringArray changes, control_alls;
};

/** The road from a panel to the instrument: the edition's parameter set on a MIDI processor whose
    port 0 is an in-memory device pair (part 0 on channel 1), and an application object that knows
    the processor, so that a panel built with it finds everything through its links.
*/
template <typename App = FakeAudioApp> struct Basic_Panel_Road
{
    static constexpr const char* port_name = "ZORVASYNTH KB";
    static constexpr int channel = 1;
    static constexpr int max_nrpn_msb = 113;

    Basic_Panel_Road()
        : scoped (devices)
        , pair (devices.add_pair (port_name))
        , set (&settings)
        , engine (&app, nullptr, &set, nullptr, max_nrpn_msb)
    {
        app.set_midi_processor (&engine);
        set.set_midi_processor (&engine);
        set.create_parameters();
        engine.midi_channel = channel;
        engine.get_port (0)->set_midi_channel (0, channel);
        engine.input_active = true;
        opened = engine.open_ports (0, port_name, false) && engine.open_output_by_name (0, port_name, false);
        engine.output_enabled = true;
    }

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
    App app;
    Switchable_Settings settings;
    qdk_vx::Zorva::Parameters set;
    qdk_midi::MIDIProcessor engine;
    bool opened = false;
};

using Panel_Road = Basic_Panel_Road<>;
} // namespace vx_test
