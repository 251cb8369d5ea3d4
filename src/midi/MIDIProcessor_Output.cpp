// The output side of the MIDI processor: every routine that turns a value or an event into MIDI
// bytes for the instrument, and the edit-patch upload thread.

#include "midi/MIDIProcessor.h"

#include "app/AudioApp_Interface.h"
#include "midi/OSC_Link.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_midi
{
namespace
{
// The status bytes below stand for channel 1. Senders add channel - 1 to them, so a controller on
// channel 3 goes out with status 0xB0 + 2 = 0xB2.
constexpr int status_control_change = 0xB0;
constexpr int status_note_on = 0x90;
constexpr int status_note_off = 0x80;
constexpr int status_program_change = 0xC0;
constexpr int cc_bank_select_lsb = 32;
constexpr int cc_nrpn_msb = 99;
constexpr int cc_nrpn_lsb = 98;
constexpr int cc_data_entry_msb = 6;
constexpr int cc_data_entry_lsb = 38;
constexpr int pair_controller_offset = 32;
// Places the lowest bit of a paired value at bit 6, the top of the second controller's seven data
// bits.
constexpr int pair_low_bit_shift = 6;
constexpr int all_channels_marker = 255;
constexpr int state_resend_pause_ms = 5;
// Cached values keep 16 bits. Negative numbers stay outside that range, so -1 can mean that the
// last value is not known.
constexpr int stored_value_mask = 0xFFFF;
// Stands in for the real bytes in the monitor entry of a value that travels inside a patch image.
// It is only logged.
constexpr juce::uint8 sysex_marker_byte = 0xFF;

// Nothing in the system changes it, so the trace shows only for a parameter with an empty path.
const juce::String debug_watch_path;

// Channels here count from 1. The 0 that get_part_channel gives for an unknown port fails this
// test, so nothing is sent for it.
bool is_valid_channel (int channel)
{
    return channel >= 1 && channel <= 16;
}

// Only the data bytes are cut to seven bits. The status is taken as it is, so the channel has to
// be checked or clamped before it is added in.
juce::MidiMessage short_message (int status, int data1, int data2)
{
    return juce::MidiMessage (status, data1 & 0x7F, data2 & 0x7F);
}

/** The NRPN a parameter sends on: its MSB and LSB, else those of its combined number; -1 for none. */
std::pair<int, int> nrpn_numbers (const Parameter& p)
{
    const int combined = MIDIProcessor::combined_nrpn (p);
    if (p.midi.nrpn_msb >= 0 || combined < 0)
        return {p.midi.nrpn_msb, p.midi.nrpn_lsb};
    // Splits the number in base 128: a combined 300 gives MSB 2 and LSB 44.
    return {combined / 128, combined % 128};
}

// Chooses the route for a value: with a number it goes out as short messages, without one it can
// only travel as sysex.
bool has_midi_number (const Parameter& p)
{
    return p.midi.cc >= 0 || p.midi.nrpn_msb >= 0 || MIDIProcessor::combined_nrpn (p) >= 0;
}

/** Mirrors a value that went to the instrument to the OSC surface. The link belongs to the message
    thread: a value sent from the host's thread reaches it there, with the value it has by then.
*/
void mirror_to_osc (MIDIProcessor& processor, int index, int raw)
{
    if (OSC_Link::of (processor) == nullptr)
        return;

    // The weak reference turns a queued call into a no-op once the processor is gone. The
    // parameter is captured by index and looked up again when the call runs, so no parameter
    // pointer has to survive the wait.
    auto send = [weak = juce::WeakReference<MIDIProcessor> (&processor), index, raw]
    {
        auto* self = weak.get();
        auto* link = self != nullptr ? OSC_Link::of (*self) : nullptr;
        auto* set = link != nullptr ? self->get_parameters() : nullptr;
        auto* p = set != nullptr ? set->get_param (index) : nullptr;

        if (p != nullptr && link->is_connected() && p->remote_address.isNotEmpty())
            link->send_param (*p, raw);
    };

    // On the message thread the mirror runs before this function returns. From another thread it
    // is queued, and with no message manager it is dropped.
    if (juce::MessageManager::existsAndIsCurrentThread())
        send();
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync (std::move (send));
}
} // namespace

int MIDIProcessor::combined_nrpn (const Parameter& parameter)
{
    return parameter.midi.cc_spare;
}

//==============================================================================
void MIDIProcessor::announce_settings_loaded()
{
    call_listeners_async ([this] (Listener& l) { l.settings_loaded (this); });
}

// Runs the call at once on the message thread and queues it from elsewhere, so a caller can't rely
// on listeners having been told on return. The weak reference guards only the processor: whatever
// else the call captures must outlive the queue.
void MIDIProcessor::call_listeners_async (std::function<void (Listener&)> call)
{
    // The instance is tested for first because getInstance would create a message manager where
    // none exists.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        listeners.call (call);
        return;
    }

    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<MIDIProcessor> (this), call]
        {
            if (auto* self = weak.get())
                self->listeners.call (call);
        });
}

// Gives channel and first data byte, so controller 7 on channel 3 reads "CC 3-7". A message of one
// byte shows 0 as its number.
juce::String MIDIProcessor::describe_message (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const int data1 = message.getRawDataSize() > 1 ? raw[1] : 0;
    return "CC " + juce::String (message.getChannel()) + "-" + juce::String (data1);
}

//============================================================================== last values
int MIDIProcessor::get_cached_value (int port, int channel, int number, int msb, int value)
{
    // The result -1 covers an unknown port, an unmapped number and a value not yet known. Callers
    // compare it with values from 0 up, so in each case the value counts as changed. The value
    // argument is part of the mapping lookup, not something to compare with.
    auto* p = get_port (port);
    if (p == nullptr)
        return -1;
    const int index = p->get_mapping_index (channel, number, msb, value);
    return index < 0 ? -1 : p->get_last_value (index);
}

bool MIDIProcessor::set_cached_value (int port, int channel, int number, int msb, int value)
{
    auto* p = get_port (port);
    if (p == nullptr)
        return false;
    const int index = p->get_mapping_index (channel, number, msb, -1);
    if (index < 0)
        return false;
    // Negative values are stored unmasked, because -1 & 0xFFFF would become 65535 and look like a
    // real value.
    return p->set_last_value (index, value < 0 ? value : value & stored_value_mask);
}

void MIDIProcessor::reset_last_values (int port)
{
    for (int i = 0; i < (int) ports.size(); ++i)
        if (port == -1 || port == i)
            ports[(size_t) i]->reset_last_values();
}

// Forgets what was last sent for a parameter, so that the next output_cc or output_nrpn finds a
// difference and sends even the same value again.
void MIDIProcessor::clear_last_value (Parameter& parameter)
{
    const auto& m = parameter.midi;
    if ((m.cc < 0 && m.nrpn_msb < 0 && m.nrpn_lsb < 0 && combined_nrpn (parameter) < 0) || m.type == Value_Type::text)
        return;

    auto& synth = *ports[synth_port];
    // The part indexes part_channels, whose entries count channels from 0. That is why the lookups
    // below add 1.
    const int part = m.part;
    if (part < 0 || part >= (int) synth.part_channels.size())
        return;

    const int channel = synth.part_channels[(size_t) part];
    int index = -1;

    if (m.cc >= 0 && m.nrpn_msb < 0)
    {
        // For a part channel of -2 the controller number itself serves as the mapping index.
        // Otherwise the index is looked up for the channel.
        index = channel == -2 ? m.cc : synth.get_mapping_index (channel + 1, m.cc, -1, -1);
    }
    else if (const auto [msb, lsb] = nrpn_numbers (parameter); msb >= 0)
    {
        // A combined number is sent as the NRPN it names, so that is the entry to forget.
        index = synth.get_mapping_index (channel + 1, lsb, msb, -1);
    }

    if (index >= 0)
        synth.set_last_value (index, -1);
}

//============================================================================== short messages
bool MIDIProcessor::send_raw (int port, const juce::MidiMessage& message)
{
    // Sends without looking at the last values, updating them or writing to the monitor log.
    auto* p = get_port (port);
    if (p == nullptr)
        return false;

    if (host_midi_mode)
    {
        if (app != nullptr)
            app->queue_host_midi (message);
        return true;
    }

    // juce::ScopedLock takes a re-entrant lock, so methods that already hold send_lock, such as
    // output_cc, can call others that take it again.
    const juce::ScopedLock sl (send_lock);
    return output_enabled && p->send_now (message);
}

// Accepts controllers, program changes, pitch bend and both kinds of aftertouch; a note or sysex
// message returns false. It reads the last value but does not store one: output_cc, output_nrpn
// and send_nrpn do that after sending.
bool MIDIProcessor::send_message (int port, const juce::MidiMessage& message, bool skip_if_unchanged, bool quiet,
                                  const juce::String& label, bool)
{
    auto* p = get_port (port);
    if (p == nullptr)
        return false;

    // In host mode the message goes to the app's queue, so neither the output switch nor an open
    // port is required.
    if (!host_midi_mode && (!output_enabled || !p->is_output_open()))
        return false;

    const auto* raw = message.getRawData();
    const std::vector<juce::uint8> bytes (raw, raw + message.getRawDataSize());
    const juce::ScopedLock sl (send_lock);

    auto hand_to_host = [this, &message]
    {
        if (app != nullptr)
            app->queue_host_midi (message);
        return true;
    };

    if (message.isController())
    {
        const int channel = message.getChannel();
        const int controller = message.getControllerNumber();
        // A controller without a mapping gives a negative index and is sent even when the caller
        // asked to skip unchanged values.
        const int mapping_index = p->get_mapping_index (channel, controller, -1, -1);

        if (skip_if_unchanged && mapping_index >= 0 &&
            p->get_last_value (mapping_index) == message.getControllerValue())
            return false;

        if (host_midi_mode)
            return hand_to_host();

        // Callers set quiet when one value takes several messages, and log the group as a single
        // entry themselves. All-notes-off stays out of the log unless sent with skip_if_unchanged,
        // so a sweep over sixteen channels doesn't fill it.
        if (!quiet && (skip_if_unchanged || controller != controller_all_notes_off) && is_monitoring())
            log_midi (false, bytes, describe_message (message),
                      label + " " + juce::String (message.getControllerValue()));
    }
    else if (message.isProgramChange())
    {
        if (host_midi_mode)
            return hand_to_host();
        log_midi (false, bytes, {},
                  "Prog Change " + juce::String (message.getChannel()) + " " +
                      juce::String (message.getProgramChangeNumber()));
    }
    else if (message.isPitchWheel() || message.isAftertouch() || message.isChannelPressure())
    {
        if (host_midi_mode)
            return hand_to_host();
        const auto text = message.isPitchWheel()
                              ? "Pitch bend " + juce::String (message.getChannel()) + " " +
                                    juce::String (message.getPitchWheelValue())
                              : "PAT " + juce::String (message.getChannel()) + " " + juce::String ((int) raw[1]);
        log_midi (false, bytes, {}, label + text);
    }
    else
        return false;

    return p->send_now (message);
}

bool MIDIProcessor::send_note (MIDIPort* port, const juce::MidiMessage& message)
{
    if (port == nullptr || (!host_midi_mode && (!output_enabled || !port->is_output_open())))
        return false;

    // A setting of -1 or 255 keeps the channel the note came with. With another setting the port's
    // default channel wins, and the setting counts only when that default is -1.
    const int setting = midi_channel;
    int channel = 0;
    if (setting == -1 || setting == all_channels_marker)
        channel = message.getChannel();
    else
        channel = port->default_channel != -1 ? port->default_channel : setting + 1;

    if (!is_valid_channel (channel))
        return false;

    // A note-on with velocity 0 means note-off in MIDI, so it is sent with a real note-off status.
    // A genuine note-off keeps its release velocity.
    const bool note_on = message.isNoteOn (false) && message.getVelocity() > 0;
    const int velocity = message.isNoteOnOrOff() ? juce::jmin ((int) message.getVelocity(), 127) : 0;
    const auto out = short_message ((note_on ? status_note_on : status_note_off) + channel - 1, message.getNoteNumber(),
                                    note_on ? juce::jmin ((int) message.getVelocity(), 127) : velocity);

    if (host_midi_mode)
    {
        if (app != nullptr)
            app->queue_host_midi (out);
        return true;
    }

    const juce::ScopedLock sl (send_lock);
    return port->send_now (out);
}

bool MIDIProcessor::send_note_to_port (int port, const juce::MidiMessage& message)
{
    return send_note (get_port (port), message);
}

// Sends the block once and, if repeat_ms is not 0, arms a timer with a count of three. A block
// shorter than two bytes is refused, since it can't hold both the start and the end byte.
bool MIDIProcessor::send_sysex (int port, const juce::uint8* bytes, int length, int repeat_ms, int)
{
    auto* p = get_port (port);
    if (p == nullptr || bytes == nullptr || length < 2)
        return false;

    const auto message = juce::MidiMessage (bytes, length);

    if (host_midi_mode)
    {
        if (app != nullptr)
            app->queue_host_midi (message);
    }
    else
    {
        // A failed send returns before the repeat is armed, so the timer starts only for a block
        // that went out.
        const juce::ScopedLock sl (send_lock);
        if (!p->send_now (message))
            return false;
    }

    if (repeat_ms != 0)
    {
        {
            const juce::ScopedLock sl (send_lock);
            // The timer fires after this call has returned, when the caller's buffer may be gone,
            // so the repeat needs its own copy.
            pending_sysex.assign (bytes, bytes + length);
        }
        repeats_left = 3;
        startTimer (timer_sysex_repeat, repeat_ms);
    }

    return true;
}

bool MIDIProcessor::send_sysex (int port, const std::vector<juce::uint8>& bytes)
{
    // With a repeat time of 0 the timer stays untouched. An empty vector is turned away by the
    // length check.
    return send_sysex (port, bytes.data(), (int) bytes.size(), 0, 5);
}

void MIDIProcessor::all_notes_off (bool skip)
{
    if (skip)
        return;

    const int setting = midi_channel;
    // Held over the whole sweep, so that no other sender using this lock gets in between the
    // messages.
    const juce::ScopedLock sl (send_lock);

    if (setting >= 1 && setting != all_channels_marker)
    {
        send_message (synth_port,
                      juce::MidiMessage::controllerEvent (juce::jmin (setting, 16), controller_all_notes_off, 0), false,
                      false, {}, true);
        return;
    }

    for (int ch = 1; ch <= 16; ++ch)
        send_message (synth_port, juce::MidiMessage::controllerEvent (ch, controller_all_notes_off, 0), false, false,
                      {}, true);
}

bool MIDIProcessor::send_program_change (int bank, int program, int channel, bool no_state_resend)
{
    auto& synth = *ports[synth_port];
    // With no channel given, the first part decides: an entry of 4 becomes channel 5. An entry of
    // -2 gives -1 again, and the general channel setting then takes over below.
    if (channel == -1)
        channel = synth.part_channels[0] + 1;

    if (!output_enabled || !synth.is_output_open())
        return false;

    if (channel == -1)
        channel = midi_channel;
    // The clamp keeps the status bytes valid: without it, channel 17 would turn 0xC0 into 0xD0,
    // which is a different message.
    channel = juce::jlimit (1, 16, channel);

    {
        // The bank has to arrive first, because an instrument applies it at the next program
        // change. The lock keeps the two messages together.
        const juce::ScopedLock sl (send_lock);
        // Bank select LSB only: the instrument ignores controller 0.
        send_message (synth_port, short_message (status_control_change + channel - 1, cc_bank_select_lsb, bank), false,
                      false, {}, true);
        send_message (synth_port, juce::MidiMessage (status_program_change + channel - 1, program & 0x7F), false, false,
                      {}, true);
    }

    if (synth.is_output_open() && send_state_on_pc && !no_state_resend && parameters != nullptr)
    {
        // Blocks the calling thread briefly between the program change and the parameter values.
        // Parameters without a controller or NRPN number are left out of the loop below.
        juce::Thread::sleep (state_resend_pause_ms);
        for (int i = 0; i < parameters->size(); ++i)
            if (auto* p = parameters->get_param (i); p != nullptr && has_midi_number (*p))
                set_param_value (synth_port, -1, i, p->get_value(), false, true);
    }

    return true;
}

//============================================================================== parameters
bool MIDIProcessor::output_cc (int port, int channel, int index, int value, bool force, bool store_back)
{
    auto* p = get_port (port);
    if (p == nullptr)
        return false;
    if (channel == -1)
        channel = p->default_channel;
    if (!is_valid_channel (channel) || !output_enabled || !p->is_output_open())
        return false;

    auto* param = get_param_at (index);
    if (param == nullptr || param->index == -1)
        return false;
    // Refuses values out of range instead of clamping them. As accepted values start at 0, none
    // can equal the -1 of an unknown last value.
    if (value < 0 || value > param->get_midi_max())
        return false;

    bool result = false;
    {
        // Covers the comparison, the sending and the storing, so that two threads can't both
        // compare against the same old value.
        const juce::ScopedLock sl (send_lock);
        const int cc = param->midi.cc;

        // The NRPN wins when a parameter has both kinds of number. One with only a combined number
        // also takes this path.
        if (cc < 0 || param->midi.nrpn_msb >= 0)
        {
            result = output_nrpn (port, channel, index, value, force);
        }
        else if (const int cached = get_cached_value (port, channel, cc, -1, -1); value != cached || force)
        {
            if (param->path == debug_watch_path)
                log ("output_cc: " + param->path + ", val: " + juce::String (value) +
                         ", curr: " + juce::String (cached) + ", force: " + juce::String (force ? 1 : 0),
                     true);

            // When the hook returns true it has dealt with the value and no controller is sent
            // here, but the value is still stored as the last one.
            if (cc_hook (port, channel, index, value))
            {
                result = true;
            }
            else
            {
                const int status = status_control_change + channel - 1;

                if (param->midi.cc_pair)
                {
                    // An eight-bit value is split over two controllers: the upper seven bits go to
                    // the first, the lowest bit to bit 6 of the second. For value 201 on
                    // controller 20, controller 20 gets 100 and controller 52 gets 64.
                    const int high = (value >> 1) & 0x7F;
                    const int low = (value & 1) << pair_low_bit_shift;
                    const int second_cc = (cc + pair_controller_offset) & 0x7F;

                    // The second half goes out only if the first did. Both are sent quietly,
                    // because the entry below logs them as one value.
                    if (send_message (port, short_message (status, cc, high), false, true, {}, true))
                        result = send_message (port, short_message (status, second_cc, low), false, true, {}, true);

                    if (is_monitoring())
                        log_midi (false,
                                  {(juce::uint8) status, (juce::uint8) (cc & 0x7F), (juce::uint8) high,
                                   (juce::uint8) status, (juce::uint8) second_cc, (juce::uint8) low},
                                  get_mapping_text (p->get_mapping_index (channel, cc, -1, -1), -1),
                                  param->path + " " + juce::String (value));
                }
                else
                {
                    result = send_message (port, short_message (status, cc, value), !force, false, param->path, true);
                }
            }

            // The whole value is stored under the first controller; for a pair, the second gets no
            // entry here.
            set_cached_value (port, channel, cc, -1, value);
        }
    }

    // Happens even if the value was unchanged and nothing was sent, and after the lock taken above
    // has been released.
    if (store_back)
        param->set_from_raw (value, true, false);

    return result;
}

// Selects the NRPN with CC 99 and 98 and then sends the value by data entry. False means refused
// or unchanged, true means sent or taken over by the hook.
bool MIDIProcessor::output_nrpn (int port, int channel, int index, int value, bool force)
{
    auto* param = get_param_at (index);
    auto* p = get_port (port);
    if (param == nullptr || p == nullptr || !output_enabled || !p->is_output_open())
        return false;
    if (channel == -1)
        channel = p->default_channel;
    if (!is_valid_channel (channel))
        return false;

    const auto [msb, lsb] = nrpn_numbers (*param);
    // Unless it is -1, this number fills the upper data byte of a fourteen-bit parameter and
    // leaves the lower one for the value: with 3 and value 40, CC 6 carries 3 and CC 38 carries
    // 40. It also takes part in the mapping lookup.
    const int fixed = param->midi.nrpn_index;

    // A parameter without an NRPN has nothing to put into CC 99 and 98.
    if (msb < 0 || lsb < 0)
        return false;

    const juce::ScopedLock sl (send_lock);
    const int cached = get_cached_value (port, channel, lsb, msb, fixed);

    if (value == cached && !force)
        return false;

    if (param->path == debug_watch_path)
        log ("output_nrpn: " + param->path + ", val: " + juce::String (value) + ", curr: " + juce::String (cached) +
                 ", force: " + juce::String (force ? 1 : 0),
             true);

    // When the hook returns true, this method neither sends the value nor stores it.
    if (nrpn_hook (port, channel, index, value))
        return true;

    const int status = status_control_change + channel - 1;
    std::vector<juce::uint8> sent;
    // Collects the bytes of each message as it goes out, so that the monitor shows the whole
    // sequence as one entry.
    auto send = [&] (int controller, int data)
    {
        const auto m = short_message (status, controller, data);
        send_message (port, m, false, true, {}, true);
        sent.insert (sent.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
    };

    // The number must come before the data, since data entry acts on whichever NRPN was selected
    // last. A controller slipping in between could change another parameter, which is one reason
    // to hold the lock.
    send (cc_nrpn_msb, msb);
    send (cc_nrpn_lsb, lsb);

    if (param->midi.fourteen_bit)
    {
        // Without a fixed number the value is split in base 128: 1000 goes out as 7 and 104.
        send (cc_data_entry_msb, fixed != -1 ? fixed : value / 128);
        send (cc_data_entry_lsb, value % 128);
    }
    else
        send (cc_data_entry_msb, value);

    const int mapping_index = p->get_mapping_index (channel, lsb, msb, fixed);
    if (is_monitoring())
        log_midi (false, sent, get_mapping_text (mapping_index, -1), param->path + " " + juce::String (value));

    // Uses the same four lookup keys as the comparison above, so the next call finds this value
    // again.
    if (mapping_index >= 0)
        p->set_last_value (mapping_index, value & stored_value_mask);
    return true;
}

// Works from bare numbers where output_nrpn works from a parameter, so there is no range check,
// hook or log entry. An LSB or MSB of -1 sends nothing.
bool MIDIProcessor::send_nrpn (int port, int channel, int lsb, int msb, int value, bool fourteen_bit,
                               bool skip_if_unchanged)
{
    auto* p = get_port (port);
    if (lsb == -1 || msb == -1 || p == nullptr || !output_enabled || !p->is_output_open())
        return false;
    if (channel == -1)
        channel = p->default_channel;
    if (!is_valid_channel (channel))
        return false;

    const juce::ScopedLock sl (send_lock);
    // The comparison, the four messages and the store share one lock, as in output_nrpn.
    if (skip_if_unchanged && get_cached_value (port, channel, lsb, msb, -1) == value)
        return false;

    const int status = status_control_change + channel - 1;
    send_message (port, short_message (status, cc_nrpn_msb, msb), false, true, {}, true);
    send_message (port, short_message (status, cc_nrpn_lsb, lsb), false, true, {}, true);

    if (fourteen_bit)
    {
        send_message (port, short_message (status, cc_data_entry_msb, value / 128), false, true, {}, true);
        send_message (port, short_message (status, cc_data_entry_lsb, value % 128), false, true, {}, true);
    }
    else
        send_message (port, short_message (status, cc_data_entry_msb, value), false, true, {}, true);

    set_cached_value (port, channel, lsb, msb, value);
    return true;
}

bool MIDIProcessor::output_param_cc (Parameter& parameter, int value, int part, bool force)
{
    if (get_port (parameter.port) == nullptr)
        return false;

    // The caller may name another part; -1 means the parameter's own.
    if (part == -1)
        part = parameter.midi.part;

    // An unset part sends nothing; a part set to no channel goes out on the port's default channel.
    return output_cc (parameter.port, get_part_channel (parameter.port, part), parameter.index, value, force, true);
}

int MIDIProcessor::get_part_channel (int port, int part) const
{
    const auto* p = get_port (port);
    if (p == nullptr)
        return 0;
    // A parameter outside every part has no entry and takes the port's default channel.
    if (part < 0 || part >= (int) p->part_channels.size())
        return -1;
    // An entry of 0 gives channel 1. An entry of -1 gives 0, which output_cc refuses, and -2 gives
    // -1, which it replaces with the port's default channel.
    return p->part_channels[(size_t) part] + 1;
}

// Takes a new value through up to four steps: store it in the parameter, send it, mirror it to OSC
// and set the awaiting flags. A step that refuses or takes over the value ends the chain early.
bool MIDIProcessor::set_param_value (int port, int channel, int index, int value, bool apply, bool mark_awaiting,
                                     juce::uint8* sent_as_sysex, bool keep_parameter, bool skip_apply)
{
    auto* param = get_param_at (index);
    if (param == nullptr)
        return false;

    bool result = false;
    int raw = value;

    if (apply && !keep_parameter && !skip_apply)
    {
        if (!is_plugin())
        {
            // A value that came in by MIDI marks the patch as changed only if midi_sets_dirty
            // allows it. Others do so unless they are performance changes.
            const bool mark_dirty = param->names.from_midi ? midi_sets_dirty.load() : !param->names.performance_change;
            // If the parameter rejects the value, nothing is sent.
            if (!param->set_val (value, mark_dirty))
                return false;
        }
        else
        {
            // In a plug-in the host gets the value first. If it accepts, this call tells the
            // listeners and sends nothing itself.
            if (param->host_index >= 0 && update_host (*param, value, 0))
            {
                // The parameter is captured as a plain pointer and the call may be queued, so the
                // parameter must still exist when it runs.
                call_listeners_async ([this, param, value] (Listener& l) { l.value_received (this, param, value); });
                param->names.performance_change = false;
                return true;
            }
            param->set_val (value, false);
        }

        // Once stored, the value is read back from the parameter in its MIDI form. Without a MIDI
        // number the given value is used as it is.
        raw = has_midi_number (*param) ? param->value_to_midi (unset_value, false, false) : value;
    }

    if (!output_enabled)
        return result;

    // The exchange reads and clears the flag together, so it holds back one send at most.
    // Elsewhere than on a phone or tablet it is cleared and the value goes out as usual.
    if (param->names.from_midi.exchange (false) && is_phone_or_tablet())
        return true; // the value came from the instrument

    bool sent_something = false;
    if (has_midi_number (*param))
    {
        // An unchanged value returns false here, so it is neither mirrored to OSC nor marked as
        // awaiting.
        result = output_cc (port, channel, index, raw, false, !keep_parameter);
        sent_something = result;
    }
    else if (param->midi.sysex_offset >= 0)
    {
        // auto_send_patch returns false on each of its paths, so this flag is what tells whether
        // the value was taken up.
        bool sent = false;
        result = auto_send_patch (port, index, raw, &sent);
        sent_something = sent;
        if (sent && sent_as_sysex != nullptr)
        {
            *sent_as_sysex = 1;
            if (is_monitoring())
                log_midi (false, {sysex_marker_byte}, "Sysex", param->path + " " + juce::String (raw));
        }
    }

    if (sent_something)
        mirror_to_osc (*this, index, raw);

    if (sent_something && !apply && mark_awaiting)
    {
        // skip_mark works once: it suppresses the marking for this send and is cleared by the same
        // exchange.
        if (param->names.skip_mark.exchange (false))
            return result;
        param->awaiting_ui = true;
        param->awaiting_device = false;
        if (param->notify_on_send)
            param->names.notify_control = true;
    }

    return result;
}

bool MIDIProcessor::update_host (Parameter& parameter, int value, juce::uint8 flag)
{
    return parameters != nullptr && parameters->update_host (&parameter, value, flag != 0);
}

// Sends the value the parameter already holds, where set_param_value brings a new one. False can
// simply mean that the value was unchanged.
bool MIDIProcessor::send_param (Parameter& parameter, bool mark_awaiting, bool allow_sysex, bool force)
{
    bool result = true;
    const bool from_instrument = parameter.names.from_midi.exchange (false);
    int raw = unset_value;

    if (!(from_instrument && is_phone_or_tablet()))
    {
        if (has_midi_number (parameter))
        {
            raw = parameter.value_to_midi (unset_value, false, false);
            // A refused or unchanged value ends the call here, before the mirror and the awaiting
            // flags.
            if (!output_param_cc (parameter, raw, -1, force))
                return false;
        }
        else if (allow_sysex && !parameter.midi.no_sysex && parameter.midi.block_sub != -1)
        {
            // The value travels with the whole patch image. This branch returns without the mirror
            // and the awaiting flags below.
            bool sent = false;
            auto_send_patch (parameter.port, parameter.index, parameter.value_to_midi (unset_value, false, true),
                             &sent);
            return false;
        }
    }

    // Also when the layout held the send back: the surface still follows the value.
    mirror_to_osc (*this, parameter.index, raw);

    if (mark_awaiting)
    {
        if (parameter.names.skip_mark.exchange (false))
            return result;
        parameter.awaiting_ui = true;
        parameter.awaiting_device = false;
        if (parameter.notify_on_send)
            parameter.names.notify_control = true;
    }
    return result;
}

//============================================================================== edit patch
bool MIDIProcessor::has_main_window() const
{
    return app != nullptr && app->get_main_gui() != nullptr;
}

// The port, index and value are ignored, because the image is built from the whole set of
// parameters. The return value is false throughout, and success is reported through sent.
bool MIDIProcessor::auto_send_patch (int, int, int, bool* sent)
{
    // Leaves sent untouched, so callers must set it to false beforehand.
    if (!has_main_window())
        return false;

    if (get_setting_bool ("auto_send"))
    {
        // The image is written here, on the caller's thread, from the values as they are now; the
        // upload itself runs on the upload thread so that dragging a control never blocks.
        if (auto image = make_edited_patch_image(); !image.empty())
            queue_patch_upload (std::move (image));
        call_listeners_async ([] (Listener& l) { l.edit_patch_pending (false); });
    }
    else
    {
        // With automatic sending off, nothing is uploaded. Listeners learn that an edit is
        // pending, and sent still becomes true.
        call_listeners_async ([] (Listener& l) { l.edit_patch_pending (true); });
    }

    if (sent != nullptr)
        *sent = true;
    return false;
}

// Uploads whatever the auto_send setting says. True means that the image was handed to the queue,
// not that it has reached the instrument.
bool MIDIProcessor::send_current_patch()
{
    auto image = make_edited_patch_image();
    if (image.empty())
        return false;

    queue_patch_upload (std::move (image));
    return true;
}

int MIDIProcessor::load_parameters_from_image (Parameters& set, const juce::uint8* data, int flags)
{
    if (sysex_processor == nullptr)
        return 0;

    juce::ignoreUnused (flags);
    // No length is passed along, so data must point to a complete image. Without a sysex processor
    // the result is 0.
    return sysex_processor->apply_sysex_to_parameters (&set, current_part, data, false, false, false);
}

int MIDIProcessor::store_parameters_to_image (Parameters& set, juce::uint8* data, int flags)
{
    if (sysex_processor == nullptr)
        return 0;

    juce::ignoreUnused (flags);
    return sysex_processor->store_sysex (&set, current_part, data, false, false);
}

// Holds one waiting image for the upload thread, which is started on first use. After
// stop_patch_uploads the image is dropped.
void MIDIProcessor::queue_patch_upload (std::vector<juce::uint8> image)
{
    std::lock_guard<std::mutex> lock (upload_mutex);
    if (upload_stop)
        return;

    // Only the newest image matters: an older one that has not started yet is replaced.
    queued_image = std::move (image);

    // The new thread needs upload_mutex before it can look at the queue, so it waits until this
    // method has let go.
    if (!upload_thread.joinable())
        upload_thread = std::thread ([this] { run_patch_uploads(); });

    upload_wake.notify_all();
}

void MIDIProcessor::run_patch_uploads()
{
    juce::Thread::setCurrentThreadName ("Edit patch upload");
    std::unique_lock<std::mutex> lock (upload_mutex);

    for (;;)
    {
        // The condition is checked before sleeping and after each wake-up, so an image queued
        // before the thread got here is not missed.
        upload_wake.wait (lock, [this] { return upload_stop || queued_image.has_value(); });
        if (upload_stop)
            break;

        // The image is taken and upload_running set under one lock. A waiter therefore can't see
        // an empty queue and an idle thread while an upload is about to begin.
        auto image = std::move (*queued_image);
        queued_image.reset();
        upload_running = true;
        ++patch_uploads_started;
        upload_wake.notify_all(); // whoever waits for the image to be taken
        // The transfer runs unlocked, so that a newer image can be queued meanwhile. The loop
        // picks it up on its next round.
        lock.unlock();

        send_edit_patch (image);

        lock.lock();
        upload_running = false;
        upload_wake.notify_all();
    }

    upload_running = false;
    upload_wake.notify_all();
}

// Waits until no image is queued and none is being sent. It returns false on a timeout and true at
// once if there was nothing to do.
bool MIDIProcessor::wait_for_patch_uploads (int timeout_ms)
{
    std::unique_lock<std::mutex> lock (upload_mutex);
    return upload_wake.wait_for (lock, std::chrono::milliseconds (timeout_ms),
                                 [this] { return !queued_image.has_value() && !upload_running; });
}

// Covers only an image that is still waiting; one that is being sent no longer counts.
bool MIDIProcessor::is_upload_queued()
{
    std::lock_guard<std::mutex> lock (upload_mutex);
    return queued_image.has_value() && !upload_stop;
}

// Starts each send on a thread of its own and returns a state object that the caller shares with
// it. Threads of finished sends are collected on the next call or by stop_patch_uploads.
std::shared_ptr<MIDIProcessor::Background_Send> MIDIProcessor::start_background_send (std::function<bool()> send)
{
    auto result = std::make_shared<Background_Send>();
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock (background_mutex);
        for (auto it = background_sends.begin(); it != background_sends.end();)
        {
            if (it->second->done.wait (0))
            {
                // Moved out of the list so that the join happens after background_mutex is
                // released.
                ended.push_back (std::move (it->first));
                it = background_sends.erase (it);
            }
            else
                ++it;
        }

        // After the stop no thread is started. The state is signalled at once, so a caller waiting
        // on it doesn't hang.
        if (background_stop)
            result->done.signal();
        else
            background_sends.emplace_back (std::thread (
                                               [result, send = std::move (send)]
                                               {
                                                   // The result is written before the signal, so
                                                   // whoever wakes on done reads the final value.
                                                   result->ok = send();
                                                   result->done.signal();
                                               }),
                                           result);
    }

    for (auto& t : ended)
        t.join();
    return result;
}

// Shuts down in order: break off transfers, refuse new background sends, wait for the running
// ones, then stop the upload thread. Aborting first keeps the joins from waiting on a silent
// instrument.
void MIDIProcessor::stop_patch_uploads()
{
    // A transfer waiting for an instrument that no longer answers gives up at once.
    if (sysex_processor != nullptr)
        sysex_processor->abort_transfers();

    {
        std::lock_guard<std::mutex> lock (background_mutex);
        background_stop = true;
    }
    std::vector<std::pair<std::thread, std::shared_ptr<Background_Send>>> running;
    {
        std::lock_guard<std::mutex> lock (background_mutex);
        // The list is emptied under the lock and the joins run without it. With background_stop
        // already set, no new entry can appear behind it.
        running.swap (background_sends);
    }
    for (auto& [t, state] : running)
    {
        juce::ignoreUnused (state);
        // A thread can't join itself, so if this runs on one of the send threads, that one is
        // detached.
        if (t.get_id() != std::this_thread::get_id())
            t.join();
        else
            t.detach();
    }

    {
        std::lock_guard<std::mutex> lock (upload_mutex);
        upload_stop = true;
        // An image still waiting is thrown away, while an upload already running is waited for by
        // the join below.
        queued_image.reset();
        upload_wake.notify_all();
    }

    // The thread is not joinable if no image was ever queued. Reading it without the lock works
    // here because upload_stop keeps queue_patch_upload from starting another.
    if (upload_thread.joinable())
    {
        if (upload_thread.get_id() != std::this_thread::get_id())
            upload_thread.join();
        else
            upload_thread.detach();
    }
}
} // namespace qdk_midi
