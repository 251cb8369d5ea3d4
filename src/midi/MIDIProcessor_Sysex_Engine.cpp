/*
 * Turns the SysEx engine's calls into calls on the MIDI processor, and also defines the
 * processor's own select_sysex_part, which stores the pair that get_sysex_part and get_sysex_kind
 * report. Most functions pass their arguments straight on, while log_sysex, log_difference and
 * output_cc reshape or filter them first. The hook-backed functions test their hook at each call,
 * since calling an empty std::function throws.
 */
#include "midi/MIDIProcessor_Sysex_Engine.h"

#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_midi
{
namespace
{
// Parts count from 0 to 15, while MIDI channels in JUCE count from 1 to 16.
constexpr int part_count = 16;
constexpr int first_channel = 1;
constexpr int last_channel = 16;
} // namespace

bool MIDIProcessor::select_sysex_part (int part, int sub)
{
    if (sysex_processor == nullptr)
        return false;

    // A part of -1 keeps the current one, which may itself be -1, hence the second test below.
    // With current_part 5, the call (-1, 2) looks for buffer (5, 2).
    const auto new_part = part == -1 ? current_part : part;

    if (new_part == -1 || sub < 0 || sysex_processor->get_buffer (new_part, sub) == nullptr)
        return false;

    // Both fields change only once the buffer is known to exist, so a refused call leaves the
    // earlier selection whole.
    current_part = new_part;
    current_patch_type = sub;
    return true;
}

int MIDIProcessor_Sysex_Engine::get_sysex_part() const
{
    return processor.current_part;
}

int MIDIProcessor_Sysex_Engine::get_sysex_kind() const
{
    return processor.current_patch_type;
}

Parameters* MIDIProcessor_Sysex_Engine::get_parameters() const
{
    return processor.get_parameters();
}

bool MIDIProcessor_Sysex_Engine::is_monitoring() const
{
    return processor.is_monitoring();
}

void MIDIProcessor_Sysex_Engine::log (const juce::String& text, bool force)
{
    processor.log (text, force);
}

void MIDIProcessor_Sysex_Engine::log_diagnostic (const juce::String& text)
{
    processor.log_to_app (text);
}

void MIDIProcessor_Sysex_Engine::log_sysex (const juce::uint8* data, int count, int, const juce::String& text)
{
    // The monitor puts the F0 of an incoming message back itself.
    if (data == nullptr || count < 1)
        return;

    // Skips the first byte whatever its value: F0 41 F7 is passed on as 41 F7, and a count of 1
    // gives an empty vector.
    processor.log_sysex (true, std::vector<juce::uint8> (data + 1, data + count), text);
}

void MIDIProcessor_Sysex_Engine::log_difference (const juce::String& text, int received, int previous)
{
    // The received value comes first, in hex: 64 against 127 ends the line with "40 7f".
    processor.log (text + ": " + juce::String::toHexString (received) + " " + juce::String::toHexString (previous),
                   true);
}

bool MIDIProcessor_Sysex_Engine::send_sysex (int port, const juce::uint8* data, int count)
{
    return processor.send_sysex (port, data, count, 0, 0);
}

void MIDIProcessor_Sysex_Engine::output_cc (const Parameter& p, int value)
{
    auto* port = processor.get_port (p.port);

    if (port == nullptr || p.midi.cc < 0)
        return;

    // The part's channel as every output takes it: an unset part sends nothing.
    int channel = processor.get_part_channel (p.port, juce::jlimit (0, part_count - 1, p.midi.part));

    // The fallback must come before the range test, because the default channel can also lie
    // outside 1 to 16 and then nothing is sent.
    if (channel == -1)
        channel = port->default_channel;

    if (channel < first_channel || channel > last_channel)
        return;

    // An out-of-range value is limited, not dropped: 200 goes out as 127.
    processor.send_message (p.port,
                            juce::MidiMessage::controllerEvent (channel, p.midi.cc, juce::jlimit (0, 127, value)),
                            false, false, {}, false);
}

void MIDIProcessor_Sysex_Engine::fetch_current_patch()
{
    processor.fetch_edit_patch (false);
}

void MIDIProcessor_Sysex_Engine::set_incoming_change()
{
    processor.set_values_changed (true);
}

TuningData::TuningTable* MIDIProcessor_Sysex_Engine::get_tuning_table (int index)
{
    return processor.get_tuning_table (index);
}

void MIDIProcessor_Sysex_Engine::tuning_name_changed (int index, const juce::String& name)
{
    processor.tuning_name_received (index, name);
}

int MIDIProcessor_Sysex_Engine::get_int_setting (const juce::String& key, int default_value) const
{
    return processor.get_setting_int (key, default_value);
}

void MIDIProcessor_Sysex_Engine::load_fetched_preset_gui (Sysex_Preset& preset, int sysex_kind)
{
    if (show_fetched_preset)
        show_fetched_preset (preset, sysex_kind);
}

void MIDIProcessor_Sysex_Engine::update_host_all (int part)
{
    // A set hook replaces the push below entirely. Without one, part is ignored and the whole
    // parameter set is gone through.
    if (host_update)
    {
        host_update (part);
        return;
    }

    // Every host-visible parameter: unchanged values are not pushed again, so nothing is missed
    // for the price of a comparison each.
    if (auto* set = processor.get_parameters())
        set->update_host_all (false, -1);
}

void MIDIProcessor_Sysex_Engine::post_fetch_to_main_gui()
{
    if (post_fetch)
        post_fetch();
}
} // namespace qdk_midi
