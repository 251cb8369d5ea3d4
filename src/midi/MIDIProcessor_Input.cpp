// The input side of the MIDI processor: the input callback with its gate and routing, the
// decoding of controllers and NRPNs into parameter values, mapping indices and MIDI learn.

#include "midi/MIDIProcessor.h"

#include "app/AppState.h"
#include "midi/IncomingTables.h"
#include "midi/OSC_Link.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

#include <cmath>

namespace qdk_midi
{
namespace
{
// Ports are addressed by index throughout: port 0 is the synthesizer's, and it also stands in for
// a message that arrives with no source.
constexpr int synth_port_index = 0;
constexpr int echo_port = 3;
constexpr int routing_in_port = 4;
constexpr int sysex_in_port = 5;
constexpr int sysex_out_port = 6;
constexpr int cc_bank_select_msb = 0;
constexpr int cc_data_entry_msb = 6;
constexpr int cc_bank_select_lsb = 32;
constexpr int cc_data_entry_lsb = 38;
constexpr int cc_nrpn_lsb = 98;
constexpr int cc_nrpn_msb = 99;
constexpr int cc_all_sound_off = 120;
constexpr int pair_first_last = 31;
constexpr int pair_second_last = 63;
// Integer division by 64 keeps only the top bit of a 7-bit low half: 0 to 63 gives 0, 64 to 127
// gives 1.
constexpr int pair_second_divisor = 64;
constexpr int clock_log_interval = 200;
constexpr int deferred_fetch_ms = 250;
// Last values are stored as 16 bits, so a negative one wraps: -1 is kept as 65535.
constexpr int stored_value_mask = 0xFFFF;
constexpr int host_bank_first_msb = 16;
constexpr int packed_header_bytes = 6;
constexpr int packed_group_size = 8;
// The comparison is strict, so a body of exactly 32 bytes is not logged in unpacked form.
constexpr int packed_log_min_body = 32;
constexpr juce::uint8 end_of_exclusive = 0xF7;

// Counted over the whole process, as the routing log shows only every 200th clock.
std::atomic<int> routed_clock_count{0};

// Taken from the high-resolution tick counter, so it is good for measuring elapsed time between
// two calls but is not a calendar time.
juce::int64 now_ms()
{
    return juce::Time::getHighResolutionTicks() * 1000 / juce::Time::getHighResolutionTicksPerSecond();
}

// Asks for the message manager without creating it, so a call before it exists or after it is gone
// answers false instead of bringing one to life on the wrong thread.
bool on_message_thread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

// Types for which apply_incoming_value does not add the parameter's MIDI minimum to the raw value
// on port 0.
bool is_unscaled_type (int type)
{
    return type == Value_Type::signed_7bit || type == Value_Type::signed_byte || type == Value_Type::signed_14bit_a ||
           type == Value_Type::signed_14bit_b || type == Value_Type::signed_12bit;
}

// Copies the whole message including its status byte, and for SysEx the F0 and F7 as well; the
// copy outlives the JUCE message.
std::vector<juce::uint8> bytes_of (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    return {raw, raw + message.getRawDataSize()};
}
} // namespace

//==============================================================================
int MIDIProcessor::get_mapping_index (int channel, int number, int msb, int value) const
{
    // The index comes from the synthesizer port's layout whichever port the message came in on, so
    // the tables of the other ports are addressed by the same numbers. It is -1 while there are no
    // ports; callers test for a negative index before using it.
    return ports.empty() ? -1 : ports[synth_port]->get_mapping_index (channel, number, msb, value);
}

// Turns a mapping index back into readable text. An index is channel times slots per channel plus
// a slot; the first 128 slots are plain controllers, the rest NRPNs. With channel -1 the channel
// is read from the index itself, otherwise the zero-based channel given replaces it, so slot 74 of
// channel 0 reads "CC 1-74".
juce::String MIDIProcessor::get_mapping_text (int mapping_index, int channel) const
{
    if (mapping_index < 0 || ports.empty())
        return {};

    const int slots = ports[synth_port]->get_slots_per_channel();
    const int r = mapping_index % slots;
    const int ch = channel == -1 ? mapping_index / slots : channel;

    if (r < 128)
        return "CC " + juce::String (ch + 1) + "-" + juce::String (r);

    const int m = (r - 128) / MIDIPort::nrpn_slots_per_msb;
    const int q = (r - 128) % MIDIPort::nrpn_slots_per_msb;
    // Within one NRPN MSB the slots run in blocks of 128 LSBs: block 0 is the number without a
    // data value, block v + 1 the number with data value v. So q = 5 gives LSB 5 and no suffix,
    // while q = 133 gives LSB 5 with data value 0.
    const int v = q / 128 - 1;
    const int l = q % 128;
    auto text = "NRPN " + juce::String (ch + 1) + "-" + juce::String (m) + "/" + juce::String (l);
    if (v != -1)
        text << "-" << juce::String (v);
    return text;
}

// Rebuilds 8-bit bytes from a packed body: the first six bytes are copied as they are, then each
// group of up to eight holds one byte of top bits followed by up to seven data bytes. A full body
// of 14 bytes therefore gives 13. Null or empty input gives an empty result.
std::vector<juce::uint8> MIDIProcessor::unpack_8bit (const juce::uint8* body, int size, bool bit_order)
{
    std::vector<juce::uint8> out;
    if (body == nullptr || size <= 0)
        return out;

    const int header = juce::jmin (size, packed_header_bytes);
    out.assign (body, body + header);

    for (int pos = header; pos < size; pos += packed_group_size)
    {
        const int top_bits = body[pos];
        // The last group may be short; if only its top-bits byte is left, the inner loop does not
        // run and nothing is added.
        const int count = juce::jmin (packed_group_size, size - pos);
        for (int k = 1; k < count; ++k)
        {
            // With bit_order set, the first data byte takes bit 0 of the top-bits byte, otherwise
            // bit 6. Top bits 0x01 followed by 0x05 thus give 0x85 in the first case and 0x05 in
            // the second.
            const int bit = bit_order ? k - 1 : 7 - k;
            out.push_back ((juce::uint8) ((body[pos + k] & 0x7F) | (((top_bits >> bit) & 1) << 7)));
        }
    }
    return out;
}

// Returns a copy made under the lock, since the input callback rewrites the buffer for incoming
// messages.
std::vector<juce::uint8> MIDIProcessor::get_input_bytes() const
{
    const juce::ScopedLock sl (input_lock);
    return input_bytes;
}

std::vector<juce::uint8> MIDIProcessor::get_capture() const
{
    const juce::ScopedLock sl (input_lock);
    return capture_buffer;
}

//==============================================================================
void MIDIProcessor::handle_incoming_midi (MidiInputConnection& source, const juce::MidiMessage& message)
{
    handleIncomingMidiMessage (&source, message);
}

// Takes a message through a fixed order of stages, and a stage that returns ends its journey:
// gate, device-to-device routing, echo, controllers, other channel messages, then SysEx with
// handshake, capture and scan. input_lock is held throughout, so the decoding state and the
// mapping tables stay consistent for the whole message.
void MIDIProcessor::handleIncomingMidiMessage (MidiInputConnection* source, const juce::MidiMessage& message)
{
    if (qdk_app::global_app_state() == nullptr)
        return;

    const juce::ScopedLock sl (input_lock);

    // A null source counts as the synthesizer port. Otherwise the port is the first whose
    // registered input is this source, and a message from an unregistered input is dropped.
    int port = source == nullptr ? synth_port_index : -1;
    for (int i = 0; i < num_ports && port < 0; ++i)
        if (input_sources[(size_t) i].load() == source)
            port = i;

    if (port < 0)
        return;

    const bool is_sysex = message.isSysEx();

    // Before the handshake only the identity reply (SysEx) may pass.
    if (!is_sysex && !output_enabled && !host_midi_mode)
        return;

    const bool routing_on = input_active && midi_in;
    const bool is_clock = message.isMidiClock();

    // The selected pair's device on the side the message takes: port 4 is read, port 3 written.
    auto device_name = [this] (int index, bool is_input)
    {
        const auto* sel = ports[(size_t) index]->get_selected();
        if (sel == nullptr)
            return juce::String (MIDIPort::none_name);
        return is_input ? sel->input_name : sel->output_name;
    };

    // Channel messages from the routing input go straight to the synthesizer and are not decoded
    // into parameters here. SysEx from the same port carries on below.
    if (routing_on && port == routing_in_port && !is_sysex)
    {
        // The counter is only advanced for clocks, because the left side already decides for other
        // messages; those are logged one by one.
        if (!is_clock || (++routed_clock_count % clock_log_interval) == 0)
            log ("Routing msg from " + device_name (routing_in_port, true) + " to synth", true);
        send_raw (synth_port_index, message);
        return;
    }

    // Bridges SysEx between another program and the instrument: port 5 in goes out to the
    // synthesizer, synthesizer in goes out on port 6. Unless process_midi_routing is set, a
    // forwarded message ends here and reaches neither the handshake nor the scan.
    if (is_sysex && routing_on && get_setting_bool ("enable_midi_routing"))
    {
        const bool keep_processing = get_setting_bool ("process_midi_routing");

        if (port == sysex_in_port)
        {
            log_midi (true, bytes_of (message), {}, "Forward outgoing sysex");
            const int body_size = message.getSysExDataSize();
            // The unpacked bytes serve the monitor only; what is sent on is the message as it
            // arrived.
            if (sysex_processor != nullptr && sysex_processor->eight_bit && body_size > packed_log_min_body)
                log_midi (true, unpack_8bit (message.getSysExData(), body_size, sysex_bit_order()), {},
                          "Forward outgoing sysex (8bit)");
            send_raw (synth_port_index, message);
            if (!keep_processing)
                return;
        }
        else if (port == synth_port_index)
        {
            log_midi (true, bytes_of (message), {}, "Forward incoming sysex");
            send_raw (sysex_out_port, message);
            if (!keep_processing)
                return;
        }
    }

    // The size test must come first, as ports[3] exists only in a list of at least four.
    if (ports.size() > 3 && ports[echo_port]->is_output_open() && (port == 0 || port == control_surface_port) &&
        !is_sysex)
    {
        if (!is_clock)
            log ("Routing inbound message to " + device_name (echo_port, false), true);
        send_raw (echo_port, message);
    }

    // From here on a controller is fully dealt with by decode_cc and apply_incoming_value. An
    // incomplete sequence leaves result.valid false, so nothing is applied until its last message
    // has come in.
    if (message.isController() && routing_on && (output_enabled || host_midi_mode))
    {
        Decode_Result result;
        const bool learning = port == control_surface_port && ports[control_surface_port]->has_learn_callback();
        decode_cc (result, port, message, learning);
        if (result.valid)
            apply_incoming_value (port, result, message);
        return;
    }

    if (!is_sysex)
    {
        // The program change is reported to the listeners asynchronously, with channel and program
        // captured by value because the message does not outlive this call. The channel passed on
        // is JUCE's 1 to 16.
        if (message.isProgramChange() && midi_in && output_enabled)
        {
            const int program = message.getProgramChangeNumber();
            log_midi (true, bytes_of (message), {}, "Prog Change " + juce::String (program));
            if (get_setting_bool ("track_pc"))
                program_change_hook (message, true);
            const int channel = message.getChannel();
            call_listeners_async ([channel, program] (Listener& l)
                                  { l.program_change_received (channel, 0, program); });
            return;
        }

        // Controllers get this far only while routing is off. What the control surface sends is
        // handed to the synthesizer whole; from other ports only controllers pass, if
        // forward_unmapped is set, and All Sound Off is held back.
        if (!is_clock)
        {
            if (port == control_surface_port)
                send_raw (synth_port_index, message);
            else if (forward_unmapped && message.isController() && message.getControllerNumber() != cc_all_sound_off)
                send_raw (synth_port_index, message);
        }
        return;
    }

    // SysEx.
    repeats_left = 0;
    // A SysEx that gets this far ends the pending repeats, before it is known whether it is a
    // valid answer.
    stopTimer (timer_sysex_repeat);

    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();

    // While a request is open, the first SysEx that is not our own request coming back decides the
    // handshake, for good or ill. reply_handled is set before the check so that later messages no
    // longer enter this branch.
    if (request_pending && !reply_handled)
    {
        // Strips F0 and the last byte. The jmax keeps the end from falling before the start when
        // the message is a single byte.
        const std::vector<juce::uint8> data (raw + 1, raw + juce::jmax (1, size - 1));
        // An interface or instrument that echoes its input sends the identity request back; it
        // must not be taken for the reply.
        const bool is_echo =
            size == 6 && data == std::vector<juce::uint8> (Sysex_Messages::identity_request.begin() + 1,
                                                           Sysex_Messages::identity_request.end() - 1);
        if (is_echo)
            return;

        reply_handled = true;
        const auto elapsed = now_ms() - request_time_ms;

        if (check_identity_reply (*ports[(size_t) port], data.data(), (int) data.size()))
        {
            log_sysex (true, data, "Enquiry: pass (" + juce::String (elapsed) + ")", -1, true);
            // data starts after F0, so index 1 is the device ID byte of the identity reply.
            if (data.size() > 1)
                device_id = data[1];
            log ("Device ID: " + juce::String (device_id.load()), true);
            handshake_passed = true;
            handshake_succeeded (port);
        }
        else
        {
            log_sysex (true, data, "Enquiry: fail", -1, true);
            handshake_failed (port);
        }
        return;
    }

    // Without an enabled output, SysEx was of interest for the handshake only, even in host MIDI
    // mode, which lets channel messages through.
    if (!output_enabled)
        return;

    // In capture mode the body is kept for whoever waits on capture_event and is not scanned. The
    // first message sets the buffer's size; later ones overwrite its start and never make it
    // longer, so a shorter message leaves the old tail in place.
    if (sysex_capture)
    {
        const auto* body = raw + 1;
        const int body_size = juce::jmax (0, size - 2);
        if (capture_buffer.empty())
            capture_buffer.assign (body, body + body_size);
        else
            std::copy (body, body + juce::jmin (body_size, (int) capture_buffer.size()), capture_buffer.begin());
        capture_event.signal();
        return;
    }

    // The bytes are stored before the scan starts, so that get_input_bytes and the log show the
    // message being processed.
    input_bytes.assign (raw, raw + size);
    handle_incoming_message (port, message);
}

void MIDIProcessor::handle_incoming_message (int port, const juce::MidiMessage& message)
{
    if (sysex_processor == nullptr)
        return;

    // The scan takes the body: the bytes between F0 and F7.
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    // The trailing F7 is left out of the count only if it is there, so a message cut off early
    // keeps its last data byte. A lone status byte gives 0 and is not scanned.
    const int count = size - 1 - (size > 1 && raw[size - 1] == end_of_exclusive ? 1 : 0);

    if (count > 0)
        sysex_processor->scan (port, raw + 1, count, false);
}

//==============================================================================
void MIDIProcessor::decode_cc (Decode_Result& result, int port_index, const juce::MidiMessage& message, bool learning)
{
    result = {};
    auto* port = get_port (port_index);
    if (port == nullptr || !message.isController())
        return;

    const auto* raw = message.getRawData();
    // input_bytes collects the raw bytes of a whole sequence for the monitor. It is cleared only
    // when the previous message completed one, which the end of this method marks through
    // new_sequence.
    if (new_sequence)
        input_bytes.clear();
    input_bytes.insert (input_bytes.end(), raw, raw + message.getRawDataSize());

    const bool track = get_setting_bool ("track_pc");
    const int controller = message.getControllerNumber();
    const int value = message.getControllerValue();
    int channel = message.getChannel();

    // Maps the MIDI channel to the part configured for it, plus one. An entry of -1 gives 0 and is
    // caught by the test below.
    if (!port->pass_channels_through)
        channel = port->part_of_channel[(size_t) channel] + 1;

    if (channel < 1)
    {
        log_midi (true, input_bytes, "CC " + juce::String (channel) + "/" + juce::String (controller),
                  "MIDI Channcel not configured");
        input_bytes.clear();
        new_sequence = false;
        return;
    }

    // The entry for the message's own channel wins; the any-channel tables are asked only when it
    // holds no parameter. The control returned comes from the same table as the parameter.
    auto lookup = [port] (int index, int any_index) -> std::pair<Parameter*, juce::Component*>
    {
        if (auto* p = port->get_param_at (index))
            return {p, port->get_control_at (index)};
        if (any_index >= 0 && any_index < port->get_slots_per_channel())
            if (auto* p = port->get_any_param_at (any_index))
                return {p, port->get_any_control_at (any_index)};
        return {nullptr, nullptr};
    };

    auto wait_for_more = [this]
    {
        new_sequence = false; // the next message's bytes join this sequence
    };

    bool completed_nrpn = false;
    bool by_cc38 = false;
    int nrpn_value = 0;

    switch (controller)
    {
        case cc_nrpn_msb:
            nrpn_msb = value;
            wait_for_more();
            return;

        case cc_nrpn_lsb:
            nrpn_lsb = value;
            wait_for_more();
            return;

        case cc_data_entry_msb:
            // Without a selected NRPN number, CC 6 falls through and is treated as an ordinary
            // controller.
            if (nrpn_msb >= 0 && nrpn_lsb >= 0)
            {
                data_msb = value;
                auto found = lookup (get_mapping_index (channel, nrpn_lsb, nrpn_msb, -1),
                                     get_mapping_index (-1, nrpn_lsb, nrpn_msb, -1));
                if (found.first == nullptr)
                {
                    // No parameter has the bare number, so the data MSB may be a selector: slots
                    // exist per data value too. If one matches, the actual value is still to come
                    // on CC 38.
                    const auto slot = lookup (get_mapping_index (channel, nrpn_lsb, nrpn_msb, value),
                                              get_mapping_index (-1, nrpn_lsb, nrpn_msb, value));
                    if (slot.first != nullptr)
                    {
                        value_slot_matched = true;
                        wait_for_more();
                        return;
                    }
                }
                else if (found.first->midi.fourteen_bit)
                {
                    // A 14-bit parameter needs both halves, so the high one is kept in data_msb
                    // until CC 38 arrives.
                    wait_for_more();
                    return;
                }
                // Reached for a 7-bit parameter or an unknown number: CC 6 alone completes the
                // NRPN.
                completed_nrpn = true;
                nrpn_value = data_msb;
            }
            break;

        case cc_data_entry_lsb:
            if (nrpn_msb >= 0 && nrpn_lsb >= 0 && data_msb >= 0)
            {
                completed_nrpn = true;
                by_cc38 = true;
                // Joins the two 7-bit halves: a data MSB of 5 and an LSB of 3 give 5 * 128 + 3 =
                // 643.
                nrpn_value = data_msb * 128 + value;
            }
            break;

        case cc_bank_select_msb:
            log_midi (true, input_bytes, {}, "Prog Change Bank MSB " + juce::String (value));
            wait_for_more();
            return;

        case cc_bank_select_lsb:
            log_midi (true, input_bytes, {}, "Prog Change Bank LSB " + juce::String (value));
            // The hook runs on the LSB, by which time the MSB has normally been seen; the program
            // change itself comes later as a message of its own.
            program_change_hook (message, track);
            wait_for_more();
            return;

        default:
            break;
    }

    if (completed_nrpn)
    {
        result.nrpn = true;
        result.valid = true;
        result.msb = nrpn_msb;
        result.lsb = nrpn_lsb;
        result.controller = controller;
        result.value = nrpn_value;
        result.mapping_index = get_mapping_index (channel, nrpn_lsb, nrpn_msb, -1);

        if (!learning)
        {
            auto found = lookup (result.mapping_index, get_mapping_index (-1, nrpn_lsb, nrpn_msb, -1));
            if (found.first == nullptr)
            {
                // Second attempt with the data MSB as selector. mapping_index moves to that slot
                // only if a parameter is found there, otherwise it keeps the bare number.
                const int slot_index = get_mapping_index (channel, nrpn_lsb, nrpn_msb, data_msb);
                found = lookup (slot_index, get_mapping_index (-1, nrpn_lsb, nrpn_msb, data_msb));
                if (found.first != nullptr)
                    result.mapping_index = slot_index;
            }
            result.parameter = found.first;
            result.control = found.second;

            // A fixed selector travels as the data MSB: only its own value counts.
            if (auto* p = result.parameter; p != nullptr && p->midi.nrpn_index != -1 && by_cc38)
            {
                // For a parameter with selector 2, CC 6 = 2 and CC 38 = 90 give the value 90, not
                // 2 * 128 + 90. With CC 6 = 3 the result is invalid and the caller drops it.
                if (data_msb == p->midi.nrpn_index)
                    result.value = message.getControllerValue();
                else
                    result.valid = false;
            }
        }

        // The number is used up: a further CC 6 or 38 is an ordinary controller until CC 99 and 98
        // select again.
        nrpn_msb = nrpn_lsb = data_msb = -1;
        value_slot_matched = false;
    }
    else
    {
        result.valid = true;
        result.controller = controller;
        result.value = value;
        result.mapping_index = get_mapping_index (channel, controller, -1, -1);

        if (!learning)
        {
            const auto found = lookup (result.mapping_index, get_mapping_index (-1, controller, -1, -1));
            result.parameter = found.first;
            result.control = found.second;
        }
    }

    // Set on completion only, so the next message starts with an empty byte buffer.
    new_sequence = true;
}

//==============================================================================
void MIDIProcessor::apply_incoming_value (int port_index, const Decode_Result& result, const juce::MidiMessage& message)
{
    auto* port = get_port (port_index);
    if (port == nullptr)
        return;

    // Learning takes precedence over the normal effect: if the port accepts the index, the value
    // is not applied.
    if (port_index == control_surface_port && result.mapping_index >= 0 && port->offer_to_learn (result.mapping_index))
        return;

    const int index = result.mapping_index;
    auto* param = result.parameter;

    // Only the control-surface port reports and passes on a controller that maps to nothing.
    if (index < 0 || (param == nullptr && port_index != control_surface_port))
    {
        if (forward_unmapped && (result.nrpn || result.controller != cc_all_sound_off))
            send_raw (synth_port_index, message);
        return;
    }

    // The synthesizer port's tables hold every parameter from the set's build, shown or not; a
    // parameter on another port is reached through its control only.
    if (param == nullptr || (result.control == nullptr && port_index != synth_port_index))
    {
        log_midi (true, input_bytes, get_mapping_text (index, -1),
                  (param != nullptr ? param->path : juce::String()) + " ()");
        if (port_index == control_surface_port)
            send_raw (synth_port_index, message);
        return;
    }

    int value = result.value;
    bool apply = incoming_value_hook (message, param, value);

    if (port_index == synth_port_index)
    {
        // A 14-bit parameter reached by a plain controller receives only the high half, so 100 is
        // raised to 12800 to fit its range.
        if (param->midi.nrpn_msb >= 0 && param->midi.fourteen_bit && !result.nrpn)
            value *= 128;

        if (param->midi.cc_pair && !result.nrpn)
        {
            const int controller = result.controller;
            const int pending = param->names.pending_pair_value;

            if (controller <= pair_first_last && pending < 0)
            {
                // The high half waits for its low half on controller + 32.
                param->names.pending_pair_value = value;
                apply = false;
            }
            else if (controller > pair_first_last && controller <= pair_second_last && pending >= 0)
            {
                // Makes an 8-bit value of the two halves: a high half of 100 and a low half of 64
                // give 64 / 64 + 100 * 2 = 201. Clearing the pending value afterwards lets the
                // next high half start a new pair.
                value = value / pair_second_divisor + pending * 2;
                param->names.pending_pair_value = -1;
            }
        }
    }
    else if (port_index == control_surface_port)
    {
        // A surface sends 0 to 127 whatever the parameter, so the value is spread over its MIDI
        // range: with min 0 and max 10, 64 gives 5.04 and is rounded to 5. The minimum is included
        // here already, which is why add_min is limited to port 0.
        value =
            (value >= 0 && value <= 127)
                ? (int) std::nearbyint (param->midi.min + (double) (param->midi.max - param->midi.min) * value / 127.0)
                : 0;
    }

    // On port 0 the raw value counts from the parameter's minimum, except where a MIDI range or a
    // signed type carries the offset itself. The monitor shows the value the parameter will take.
    const bool full_midi_range = param->midi.midi_lo != -1 && param->midi.midi_hi != -1;
    const bool add_min = port_index == synth_port_index && !full_midi_range && !is_unscaled_type (param->midi.type);

    if (apply && is_monitoring())
    {
        const int real = param->midi_to_value (add_min ? value + param->midi.min : value, false);
        auto text = param->path + " (C) val: " + juce::String (value) + ", real_val: " + juce::String (real);
        if (real >= 0 && real < param->value_names.size())
            text << " (" << param->value_names[real] << ")";
        log_midi (true, input_bytes, get_mapping_text (index, message.getChannel() - 1), text);
    }

    bool refused = false;
    // A callback refuses the value by returning false. The loop does not stop at a refusal, so the
    // remaining callbacks still see the value.
    for (auto& callback : param->midi_in_callbacks)
        if (callback != nullptr && !callback (value))
            refused = true;

    if (refused)
        apply = false;

    if (!apply)
    {
        // Not applied and not refused means the message may be the first half of a pair. decode_cc
        // has already marked the sequence complete; this undoes it so that the second half's bytes
        // are logged together with the first.
        if (!refused)
            new_sequence = false;
        return;
    }

    param->set_awaiting_update (false, false);

    // A parameter the host knows must change through the host, so its automation stays in step.
    // Without a plugin host, or without a host index, the value is set directly.
    if (!is_plugin() || param->host_index < 0)
    {
        // Only port 0 needs the conversion from MIDI to parameter value; the surface's value was
        // scaled above and is used as it is.
        int v = value;
        if (port_index == synth_port_index)
            v = param->midi_to_value (add_min ? value + param->midi.min : value, false);

        // Marked before the value lands, so that whoever hears of the change can tell it came
        // from the instrument; a value the parameter already had leaves no mark behind.
        param->names.changed_by_instrument = true;
        const bool changed = param->set_val (v, midi_sets_dirty.load());
        if (!changed)
            param->names.changed_by_instrument = false;
        port->set_last_value (index, value & stored_value_mask);
        if (changed && param->notify_on_send && param->control != nullptr)
            param->names.notify_control = true;
    }
    else
    {
        param->names.last_midi_in_ms = juce::Time::currentTimeMillis();
        param->names.from_midi = true;
        const int v = param->midi_to_value (value, false);

        // Input normally arrives on a MIDI thread, from where the host update is queued; it is
        // made at once only when already on the message thread.
        if (on_message_thread())
            update_host (*param, v, 0);
        else
            queue_host_update (param, v, 0);

        port->set_last_value (index, v & stored_value_mask);
        // A rebuild may delete the parameter before the call arrives.
        call_listeners_async (
            [this, param, v, alive = param->get_liveness()] (Listener& l)
            {
                if (!alive.expired())
                    l.value_received (this, param, v);
            });
    }

    values_changed = true;

    // Starting a running timer resets it, so a burst of changes leads to one fetch, 250 ms after
    // the last. The setting acts here as a switch only: 0 turns the fetch off.
    if (param->names.fetch_after_change && get_setting_int ("sysex_fetch_ms", 1) != 0)
        startTimer (timer_deferred_fetch, deferred_fetch_ms);
}

//==============================================================================
bool MIDIProcessor::map_control (int port_index, int index, juce::Component* control, int channel, bool pair_flag)
{
    auto* port = get_port (port_index);
    if (port == nullptr || parameters == nullptr || index < 0 || index >= parameters->size())
        return false;

    auto* param = parameters->get_param (index);
    if (param == nullptr || param->control != nullptr)
        return false;

    if (!enter_in_tables (*this, *port, *param, control, channel, pair_flag))
        return false;

    // A surface may move what is bound to a control, under the parameter's OSC name.
    if (auto* link = OSC_Link::of (*this); link != nullptr && param->remote_address.isNotEmpty())
        link->add_address (param->remote_address, param);

    // Set last, so a refusal by the tables leaves the parameter without a control and it can be
    // mapped again.
    param->control = control;
    return true;
}

void MIDIProcessor::unmap_control (juce::Component* control)
{
    if (control == nullptr)
        return;

    // The input thread reads the tables and the parameters' controls while it routes a message.
    const juce::ScopedLock sl (get_input_lock());

    // The ports let go of the control first, then the parameters that point to it; a control may
    // be about to be deleted, so neither may keep the pointer.
    for (auto& port : ports)
        if (port != nullptr)
            port->forget_control (control);

    if (parameters != nullptr)
        for (int i = 0; i < parameters->size(); ++i)
            if (auto* p = parameters->get_param (i); p != nullptr && p->control == control)
            {
                p->control = nullptr;
                // The instrument's values reach the parameter without a control as well.
                enter_parameter (*this, *p);
            }
}

// Returns true only if a stored patch was sent in place of the program change. False covers both a
// patch that was not found and a program change passed on to the instrument.
bool MIDIProcessor::load_program (int channel, int program, bool suppress, bool forward)
{
    const int msb = host_bank_msb;

    // Bank MSBs from 16 up, with LSB 0, select patches kept on this side; lower banks belong to
    // the instrument. The channel comes in counting from 1 and the patch calls count from 0.
    if (host_bank_lsb == 0 && msb >= host_bank_first_msb)
    {
        auto* patch = find_program_patch (msb, program);
        if (patch == nullptr)
            return false;

        send_program_patch (*patch, channel - 1);
        call_listeners_async ([patch, channel] (Listener& l) { l.program_loaded (patch, channel - 1, false); });
        return true;
    }

    if (forward && !suppress)
        send_program_change (msb, program, channel, false);

    return false;
}

//==============================================================================
bool enter_in_tables (MIDIProcessor& processor, MIDIPort& port, Parameter& param, juce::Component* control, int channel,
                      bool pair_flag)
{
    // The parameter's own flag overrides the caller's channel; -1 selects the any-channel tables
    // below.
    if (param.any_channel)
        channel = -1;

    // A slot the parameter holds already without a control (it was entered when the set was
    // built) takes the control; a slot of another parameter, or one bound to a control, refuses.
    auto enter = [&] (int mapping_index, bool any_channel)
    {
        if (mapping_index < 0)
            return false;
        if (any_channel)
        {
            if (auto* held = port.get_any_param_at (mapping_index);
                held != nullptr && held != &param && control == nullptr)
                return false;
            return port.set_any_mapping (mapping_index, &param, control);
        }
        auto* held = port.get_param_at (mapping_index);
        if (held != nullptr && held != &param)
            return false;
        // Entered already, and no control to bind: nothing to change (a rebuild's common case).
        if (held == &param && control == nullptr)
            return true;
        // The parameter is the slot's holder or the slot is empty, but a control bound here
        // earlier is not replaced.
        if (port.get_control_at (mapping_index) != nullptr)
            return false;
        port.set_param_at (mapping_index, &param);
        if (control != nullptr)
            port.set_mapped_control (mapping_index, control);
        return true;
    };

    const auto& m = param.midi;
    constexpr int pair_type = 10;

    // An NRPN number takes precedence: a parameter that has both is entered under the NRPN only.
    if (m.cc >= 0 && m.nrpn_msb < 0)
    {
        if (!enter (processor.get_mapping_index (channel, m.cc, -1, -1), channel == -1))
            return false;
        // The low half of a pair gets a slot of its own, 32 above the first: a parameter on CC 7
        // is found under CC 39 as well, which decode_cc needs to deliver both halves.
        if (pair_flag && m.type == pair_type &&
            !enter (processor.get_mapping_index (channel, m.cc + 32, -1, -1), channel == -1))
            return false;
    }
    else if (m.nrpn_msb >= 0)
    {
        // nrpn_index is -1 for a bare number or the selector value; decode_cc looks for the latter
        // with the data MSB.
        if (!enter (processor.get_mapping_index (channel, m.nrpn_lsb, m.nrpn_msb, m.nrpn_index), channel == -1))
            return false;
    }

    // A combined number always takes the per-channel tables, at the data value one above the
    // parameter's first extra image offset (kept in offset_spare).
    if (const int combined = MIDIProcessor::combined_nrpn (param); combined >= 0)
        if (!enter (processor.get_mapping_index (channel, combined % 128, combined / 128, m.offset_spare + 1), false))
            return false;

    // Also reached by a parameter with no controller or NRPN number, which has nothing to enter
    // and counts as success.
    return true;
}

// Enters a parameter without a control on the synthesizer port, so that incoming values reach it
// even when no panel shows it. Part counts from 0 and the channel from 1. Part -2 must not get
// through, because -2 + 1 = -1 would be read as any channel.
bool enter_parameter (MIDIProcessor& processor, Parameter& param)
{
    // A row whose channel is its panel's (part -2) is entered by the panel that shows it.
    if (!param.midi.panel_flag_j || param.midi.part == -2)
        return false;

    auto* port = processor.get_port (synth_port_index);
    return port != nullptr &&
           enter_in_tables (processor, *port, param, nullptr, param.midi.part + 1, param.midi.cc_pair);
}

// Fills the tables for the whole parameter set. A parameter whose slot is taken is passed over and
// the rest are still entered, so with a shared slot the first in the set's order normally keeps
// it.
void enter_parameters (MIDIProcessor& processor)
{
    auto* set = processor.parameters;
    if (set == nullptr)
        return;

    // Held over the whole loop, so the input callback does not route a message against half-filled
    // tables.
    const juce::ScopedLock sl (processor.get_input_lock());

    for (int i = 0; i < set->size(); ++i)
        if (auto* p = set->get_param (i))
            enter_parameter (processor, *p);
}
} // namespace qdk_midi
