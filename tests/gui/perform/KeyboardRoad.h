#pragma once

#include "app/MainGUI_Interface.h"
#include "gui/perform/Keyboard.h"
#include "midi/MIDIProcessor.h"

namespace vx_test
{
/** The main window's side of the keyboard as it sends to the instrument: notes on the part's
    channel of the first port, controllers and bend with the only-if-changed rule, polyphonic
    pressure. Header-only so that the benchmarks can use it too.
*/
struct Keyboard_Forwarder : qdk_gui::Keyboard::Listener, qdk_app::MainGUI_Interface
{
    Keyboard_Forwarder (qdk_app::AudioApp_Interface* app_in, qdk_midi::MIDIProcessor* processor_in)
        : app (app_in)
        , processor (processor_in)
    {
    }

    qdk_app::AudioApp_Interface* get_app() override { return app; }

    int channel_of (int part) const
    {
        if (processor == nullptr || processor->get_port (0) == nullptr)
            return 1;
        return juce::jlimit (1, 16, processor->get_part_channel (0, part - 1));
    }

    void send (const juce::MidiMessage& m, bool only_if_changed)
    {
        if (processor == nullptr)
            return;
        // Notes go out as they are: the processor's message path carries controllers, bend and
        // pressure only.
        if (m.isNoteOnOrOff())
            processor->send_raw (0, m);
        else
            processor->send_message (0, m, only_if_changed, true, {}, false);
    }

    void send_note_on (int part, int note, int velocity) override
    {
        send (juce::MidiMessage::noteOn (channel_of (part), note & 0x7f,
                                         (juce::uint8) ((velocity & 0x80) != 0 ? 127 : velocity)),
              false);
    }
    void send_note_off (int part, int note) override
    {
        send (juce::MidiMessage::noteOn (channel_of (part), note & 0x7f, (juce::uint8) 0), false);
    }
    void send_pad_note_on (int, int, int) override {}
    void send_pad_note_off (int, int) override {}
    void send_controller (int, int, bool) override {}
    void send_pitch_bend (int part, int value) override
    {
        send (juce::MidiMessage::pitchWheel (channel_of (part), value & 0x3fff), true);
    }
    void send_expression (int part, int value) override
    {
        send (juce::MidiMessage::controllerEvent (channel_of (part), 11, value & 0x7f), true);
    }
    void send_aftertouch (int part, int value) override
    {
        send (juce::MidiMessage::controllerEvent (channel_of (part), 80, value & 0x7f), true);
    }
    void send_poly_pressure (int part, int note, int value) override
    {
        send (juce::MidiMessage::aftertouchChange (channel_of (part), note & 0x7f, value & 0x7f), false);
    }
    void before_send() override {}

    qdk_app::AudioApp_Interface* app = nullptr;
    qdk_midi::MIDIProcessor* processor = nullptr;
};

/** Parts "Synth 1" to "Synth n" on part numbers 1 to n and colour-table entries 0 to n - 1, every
    slider and the pad after-touch on.
*/
inline qdk_gui::SynthPartsOptions synth_parts (int parts)
{
    qdk_gui::SynthPartsOptions options;
    options.channels.clear();
    options.names.clear();
    options.colour_indexes.clear();
    for (int i = 0; i < parts; ++i)
    {
        options.channels.add (i + 1);
        options.names.add ("Synth " + juce::String (i + 1));
        options.colour_indexes.add (i);
    }
    options.show_aftertouch_slider = true;
    options.pad_aftertouch = true;
    return options;
}
} // namespace vx_test
