#pragma once

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/controls/MySlider.h"
#include "midi/MIDIProcessor.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vx_test
{
/** The road of an edit from a bound slider to the instrument, as the panel base drives it: the
    slider's value change goes to the MIDI processor's set_param_value for the edition's parameter,
    which sends it out of port 0 to an in-memory device pair. Header-only so the benchmarks can use
    it too; the message thread must exist.
*/
class Slider_Road : public juce::Slider::Listener
{
public:
    static constexpr const char* port_name = "ZORVASYNTH KB";
    static constexpr int channel = 1;
    static constexpr int max_nrpn_msb = 113;

    Slider_Road()
        : scoped (devices)
        , pair (devices.add_pair (port_name))
        , settings (nullptr)
        , set (&settings)
        , engine (nullptr, nullptr, &set, nullptr, max_nrpn_msb)
    {
        set.set_midi_processor (&engine);
        set.create_parameters();
        engine.midi_channel = channel;
        engine.get_port (0)->set_midi_channel (0, channel);
        engine.input_active = true;
        opened = engine.open_ports (0, port_name, false) && engine.open_output_by_name (0, port_name, false);
        // The identity handshake that enables output belongs to the port's start, not to this road.
        engine.output_enabled = true;
    }

    ~Slider_Road() override
    {
        for (auto& slider : bound)
            if (slider != nullptr)
                slider->removeListener (this);
    }

    /** The first parameter of the edition's set that matches. */
    qdk_midi::Parameter* find (const std::function<bool (const qdk_midi::Parameter&)>& match)
    {
        for (int i = 0; i < set.size(); ++i)
            if (auto* p = set.get_param (i); p != nullptr && match (*p))
                return p;
        return nullptr;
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

    /** Binds the slider to the parameter as the control builder does: range, value, the parameter's
        control, and this road as the listener that carries its moves.
    */
    bool bind (qdk_gui::MySlider& slider, qdk_midi::Parameter& p)
    {
        slider.setRange (p.midi.min, p.midi.max, 1.0);
        slider.setValue (p.get_value(), juce::dontSendNotification);
        slider.set_parameter (&p);
        if (!engine.map_control (0, p.index, &slider, channel, p.midi.cc_pair))
            return false;
        bindings[&slider] = p.index;
        bound.emplace_back (&slider);
        slider.addListener (this);
        return true;
    }

    void sliderValueChanged (juce::Slider* slider) override
    {
        if (on_value_change)
            on_value_change();
        if (auto it = bindings.find (slider); it != bindings.end())
            engine.set_param_value (0, channel, it->second, (int) slider->getValue(), true, false);
    }

    /** Everything sent to the instrument, as bytes in order. */
    std::vector<uint8_t> sent() const { return devices.get_sent_bytes (pair.output.identifier); }

    qdk_platform::InMemoryMidiDevices devices;
    qdk_platform::ScopedMidiDevices scoped;
    qdk_platform::InMemoryMidiDevices::Pair pair;
    qdk_vx::Zorva::AppState settings;
    qdk_vx::Zorva::Parameters set;
    qdk_midi::MIDIProcessor engine;
    std::map<juce::Slider*, int> bindings;
    std::vector<juce::Component::SafePointer<juce::Slider>> bound;
    std::function<void()> on_value_change;
    bool opened = false;
};
} // namespace vx_test
