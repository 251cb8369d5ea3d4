// The on-screen keyboard and drum pads as note sources: their notes and controllers go out as MIDI
// on the instrument's port, their arpeggio and note-repeat settings go to the MIDI processor's
// arpeggio engine.

#include "gui/main/MainGUI_Base.h"

#include "midi/ArpRepeat.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
// The status kinds leave the low four bits at zero, which is where status_byte adds the channel.
constexpr int kind_note_on = 0x90;
constexpr int kind_poly_pressure = 0xA0;
constexpr int kind_controller = 0xB0;
constexpr int kind_pitch_bend = 0xE0;
constexpr int data_mask = 0x7F;
constexpr int velocity_high_bit = 0x80;
constexpr int max_velocity = 127;
constexpr int controller_expression = 11;
constexpr int controller_80 = 80;
// A pitch bend value has 14 bits, sent as two 7-bit data bytes, low one first.
constexpr int bend_high_shift = 7;
constexpr int lowest_channel = 1, highest_channel = 16;
constexpr int synth_port = 0;

/** A velocity byte with its top bit set plays at full strength. */
int velocity_byte (int velocity)
{
    // 200 (0xC8) has the top bit set and gives 127; 100 stays 100. For a velocity byte the result
    // always fits a MIDI data byte.
    return (velocity & velocity_high_bit) != 0 ? max_velocity : velocity & data_mask;
}
} // namespace

//==============================================================================
int MainGUI_Base::status_byte (int kind, int channel)
{
    // Channels count from 1 here but from 0 in the byte: 0x90 on channel 10 gives 0x99. Values
    // outside 1..16 are clamped first, so that the addition can't spill into the message kind.
    return kind + juce::jlimit (lowest_channel, highest_channel, channel) - 1;
}

// Parts are numbered from 1 at the keyboard, while channel_for_part counts them from 0.
int MainGUI_Base::channel_of_part_number (int part)
{
    return channel_for_part (part - 1);
}

// Returns the slot for note repeat, or -1 for none; the repeat methods test for -1 before they
// touch the engine. Parts that share a channel also share a slot, and so its settings.
int MainGUI_Base::repeat_slot_for_part (int part)
{
    // The drum pads' kit without a part repeats on the drum channel, where its notes play.
    if (part == -1)
        return get_drum_channel() - 1;

    // The engine's slots are 0..15, the channel is 1..16: a part without a channel has no slot.
    const int channel = channel_of_part_number (part);
    return channel >= lowest_channel && channel <= highest_channel ? channel - 1 : -1;
}

// Fetched anew for each call and null while there is no MIDI processor, so each user checks it.
// The engine belongs to the processor; callers must not delete it or hold on to it.
qdk_midi::ArpRepeat* MainGUI_Base::arp_engine()
{
    auto* processor = get_midi_processor();
    return processor != nullptr ? &processor->get_arp_repeat() : nullptr;
}

// The path for notes, which bypasses the only-if-changed check of send(), so striking the same
// note twice goes out twice. data2 isn't masked here: callers pass either 0 or the result of
// velocity_byte.
bool MainGUI_Base::play (int status_kind, int channel, int data1, int data2)
{
    auto* processor = get_midi_processor();
    if (processor == nullptr)
        return false;

    // Notes go out byte for byte: a release stays a note-on with velocity 0.
    return processor->send_raw (synth_port,
                                juce::MidiMessage (status_byte (status_kind, channel), data1 & data_mask, data2));
}

// The path for controllers, pressure and bend. Both data bytes are cut to 7 bits, which wraps
// rather than clamps: 128 becomes 0. With only_if_changed set, a repeated value is held back;
// false is also the answer when there is no processor.
bool MainGUI_Base::send (int status_kind, int channel, int data1, int data2, bool only_if_changed)
{
    auto* processor = get_midi_processor();
    if (processor == nullptr)
        return false;

    return processor->send_message (
        synth_port, juce::MidiMessage (status_byte (status_kind, channel), data1 & data_mask, data2 & data_mask),
        only_if_changed, true, {}, false);
}

//============================================================================== notes and controllers
void MainGUI_Base::send_note_on (int part, int note, int velocity)
{
    play (kind_note_on, channel_of_part_number (part), note, velocity_byte (velocity));
}

void MainGUI_Base::send_note_off (int part, int note)
{
    play (kind_note_on, channel_of_part_number (part), note, 0);
}

// Part -1 stands for a kit without a part and plays on the drum channel. A part whose channel
// lookup gives -1 falls back to the same channel.
void MainGUI_Base::send_pad_note_on (int part, int note, int velocity)
{
    const int channel = part == -1 ? -1 : channel_of_part_number (part);
    play (kind_note_on, channel == -1 ? get_drum_channel() : channel, note, velocity_byte (velocity));
}

// Has to choose the channel exactly as send_pad_note_on does, or the release would miss the
// sounding note.
void MainGUI_Base::send_pad_note_off (int part, int note)
{
    const int channel = part == -1 ? -1 : channel_of_part_number (part);
    play (kind_note_on, channel == -1 ? get_drum_channel() : channel, note, 0);
}

// Uses the drum or keyboard channel instead of a part's, and sends a value even if it equals the
// last one.
void MainGUI_Base::send_controller (int controller, int value, bool drum_channel)
{
    send (kind_controller, drum_channel ? get_drum_channel() : get_keyboard_channel(), controller, value, false);
}

void MainGUI_Base::send_pitch_bend (int part, int value)
{
    // The unshifted value is enough for the low byte because send() masks it. 8292 goes out as 100
    // and 64, since 64 * 128 + 100 = 8292; the centre, 8192, goes out as 0 and 64.
    send (kind_pitch_bend, channel_of_part_number (part), value, value >> bend_high_shift, true);
}

void MainGUI_Base::send_expression (int part, int value)
{
    // The keyboard's sliders report every move: a value already sent is not sent again.
    send (kind_controller, channel_of_part_number (part), controller_expression, value, true);
}

void MainGUI_Base::send_aftertouch (int part, int value)
{
    // Goes out as a controller message, not as MIDI channel pressure, and only when the value has
    // changed.
    send (kind_controller, channel_of_part_number (part), controller_80, value, true);
}

void MainGUI_Base::send_poly_pressure (int part, int note, int value)
{
    // The note takes the first data byte and the pressure the second; repeats are sent too.
    send (kind_poly_pressure, channel_of_part_number (part), note, value, false);
}

//============================================================================== arpeggio
// Keyboard part n is the engine's arpeggio part n - 1; the engine ignores parts outside 0..15.

void MainGUI_Base::set_tempo (int bpm)
{
    // The tempo has no part: one value serves the whole engine.
    if (auto* engine = arp_engine())
        engine->set_bpm (bpm);
}

void MainGUI_Base::set_active_value (int part, int value)
{
    // The leading true picks the engine's arpeggio side, addressed by part - 1. The note-repeat
    // methods further down call the same setters with false and a channel slot, so flag and index
    // must change together.
    if (auto* engine = arp_engine())
        engine->set_start_delay (true, part - 1, value);
}

void MainGUI_Base::set_notes (int part, const std::vector<int>& notes, const std::vector<int>& velocities,
                              int start_delay)
{
    if (auto* engine = arp_engine())
        engine->set_notes (part - 1, notes, velocities, true, start_delay);
}

void MainGUI_Base::set_arp_mode (int part, int mode)
{
    if (auto* engine = arp_engine())
        engine->set_mode (part - 1, mode, false);
}

void MainGUI_Base::set_arp_division (int part, int division, bool defer)
{
    if (auto* engine = arp_engine())
        engine->set_rate (true, part - 1, division, defer);
}

void MainGUI_Base::set_arp_gate (int part, int percent)
{
    if (auto* engine = arp_engine())
        engine->set_gate (true, part - 1, percent);
}

void MainGUI_Base::set_arp_swing (int part, int percent)
{
    if (auto* engine = arp_engine())
        engine->set_swing (true, part - 1, percent);
}

void MainGUI_Base::set_arp_velocity (int part, int value)
{
    if (auto* engine = arp_engine())
        engine->set_velocity (true, part - 1, value);
}

void MainGUI_Base::set_chord (int part, int octaves)
{
    if (auto* engine = arp_engine())
        engine->build_chord (part - 1, octaves, false, 0);
}

void MainGUI_Base::set_arp_option_a (int part, int value)
{
    // Any value other than 0 switches the option on.
    if (auto* engine = arp_engine())
        engine->set_include_boundary (part - 1, value != 0);
}

void MainGUI_Base::set_arp_option_b (int part, int value)
{
    if (auto* engine = arp_engine())
        engine->set_skip_rhythm_notes (part - 1, value != 0);
}

void MainGUI_Base::set_step_pattern (int part, const std::vector<juce::uint8>& steps)
{
    if (auto* engine = arp_engine())
        engine->set_rhythm (part - 1, steps);
}

void MainGUI_Base::set_arp_spare (int part, int value)
{
    // Unlike the two options above, the value is passed on as a number, not reduced to on or off.
    if (auto* engine = arp_engine())
        engine->set_reset_steps (part - 1, value);
}

// Hands back the engine's shifted notes, or an empty list when there is no engine, so callers have
// to cope with an empty result.
std::vector<int> MainGUI_Base::shift_notes (int part, int root, int steps, const std::vector<int>& scale)
{
    auto* engine = arp_engine();
    return engine != nullptr ? engine->shift_notes (part - 1, root, steps, scale) : std::vector<int>();
}

//============================================================================== note repeat
// A part's note repeat is the engine's slot of the part's channel (see repeat_slot_for_part); a part
// without a channel leaves the engine alone.

void MainGUI_Base::set_repeat_countdown (int part, int ticks)
{
    // The slot follows the channel, not the part: if part 3 plays on channel 10, its repeat uses
    // slot 9 while its arpeggio uses engine part 2. Changing a part's channel therefore makes
    // later calls address another slot.
    if (auto* engine = arp_engine(); engine != nullptr && repeat_slot_for_part (part) != -1)
        engine->set_start_delay (false, repeat_slot_for_part (part), ticks);
}

void MainGUI_Base::repeat_note (int part, int note, int velocity, int countdown)
{
    // Part -1 is valid here and repeats in the drum channel's slot, matching the pad notes.
    if (auto* engine = arp_engine(); engine != nullptr && repeat_slot_for_part (part) != -1)
        engine->start_repeat (repeat_slot_for_part (part), note, velocity, countdown);
}

void MainGUI_Base::set_repeat_division (int part, int division, bool defer)
{
    // As with the arpeggio's division, defer is left to the engine to act on.
    if (auto* engine = arp_engine(); engine != nullptr && repeat_slot_for_part (part) != -1)
        engine->set_rate (false, repeat_slot_for_part (part), division, defer);
}

void MainGUI_Base::set_repeat_gate (int part, int percent)
{
    if (auto* engine = arp_engine(); engine != nullptr && repeat_slot_for_part (part) != -1)
        engine->set_gate (false, repeat_slot_for_part (part), percent);
}

void MainGUI_Base::set_repeat_swing (int part, int percent)
{
    if (auto* engine = arp_engine(); engine != nullptr && repeat_slot_for_part (part) != -1)
        engine->set_swing (false, repeat_slot_for_part (part), percent);
}

void MainGUI_Base::set_repeat_velocity (int part, int value)
{
    if (auto* engine = arp_engine(); engine != nullptr && repeat_slot_for_part (part) != -1)
        engine->set_velocity (false, repeat_slot_for_part (part), value);
}
} // namespace qdk_gui
