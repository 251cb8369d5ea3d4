/*
 * Plays the instrument's side of the SysEx exchange over an in-memory port pair. Each incoming
 * message enters at receive, which takes the lock and passes it on as an identity request, a
 * device message or a channel message. Device messages drive a packet-by-packet fetch or upload
 * between the slots and the system, with a start request resetting both directions. Replies go
 * through send_raw, where an armed fault may drop, delay, damage, redirect or repeat them. The
 * mutex guards the state that the sender's thread and the public methods share, and private
 * helpers expect it to be held already.
 */
#include "editions/zorva/EmulatedZorvasynth.h"

namespace qdk_platform
{
namespace P = qdk_vx::Zorva::Protocol;

namespace
{
// Universal Non-Real-Time identity request and reply.
constexpr uint8_t universal_non_realtime = 0x7E;
constexpr uint8_t all_devices = 0x7F;
constexpr uint8_t sub_id_general_info = 0x06;
constexpr uint8_t sub_id_identity_request = 0x01;
constexpr uint8_t sub_id_identity_reply = 0x02;
constexpr auto activity_prefix = "Emulated instrument: ";
// Family, model and version fill the two, two and four bytes that the MIDI identity reply sets
// aside for them, so their lengths must not change.
constexpr uint8_t identity_family[]{0x6F, 0x00};
constexpr uint8_t identity_model[]{0x00, 0x00};
constexpr uint8_t identity_version[]{0x02, 0x00, 0x00, 0x00};
constexpr int identity_request_size = 4; // 7E id 06 01, without F0 and F7

// Controllers the instrument follows.
constexpr int cc_data_entry_msb = 6;
// Only the LSB bank controller selects a bank here; controller 0 is recorded and logged like an
// ordinary controller.
constexpr int cc_bank_select_lsb = 32;
constexpr int cc_data_entry_lsb = 38;
constexpr int cc_nrpn_lsb = 98;
constexpr int cc_nrpn_msb = 99;

// Constant bytes of every image the instrument holds: (offset, bytes).
constexpr uint8_t image_os2_marker[]{0xC8, 0x00};
constexpr int image_levels_offset = 470;
constexpr uint8_t image_levels[]{0x7F, 0x00, 0x7F, 0x00};
constexpr int image_tag_offset = 1762;
constexpr uint8_t image_tag[]{'E', 'T', 'C', 'D'};
constexpr int image_depths_offset = 2386;
constexpr uint8_t image_depths[]{0x9C, 0xFF, 0x9C, 0xFF, 0x9C, 0xFF, 0x9C, 0xFF, 0x9C, 0xFF};
constexpr int image_scales_offset = 2412;
constexpr uint8_t image_scales[]{0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0};
constexpr int image_space_offset = 2456;
constexpr uint8_t image_space = 0x20;

// Overwrites bytes in place and never grows the image, so offset plus N must stay within its size;
// nothing checks this.
template <size_t N> void put (P::Bytes& image, int offset, const uint8_t (&bytes)[N])
{
    std::copy (std::begin (bytes), std::end (bytes), image.begin() + offset);
}

// Checks only the combined number. Callers that compute a slot from bank and patch must check the
// patch on its own as well.
bool valid_slot (int slot)
{
    return slot >= 0 && slot < P::slot_count;
}
} // namespace

// The receiver is set last, because messages may arrive on another thread from then on and need
// the slot vectors in place.
EmulatedZorvasynth::EmulatedZorvasynth (InMemoryMidiDevices& d, const juce::String& port_name)
    : devices (d)
    , burned ((size_t) P::slot_count)
{
    // Each slot's first image is made when the slot is first read: an instrument that is only
    // asked for its edit patch does not make a thousand of them.
    slots.resize ((size_t) P::slot_count);

    port = devices.add_pair (port_name);
    devices.set_output_receiver (port.output.identifier, [this] (const juce::MidiMessage& m) { receive (m); });
}

// The receiver goes first, while the members it uses are still alive; only then do the ports
// disappear.
EmulatedZorvasynth::~EmulatedZorvasynth()
{
    devices.set_output_receiver (port.output.identifier, nullptr); // waits for a receive in progress
    devices.remove_device (port.input.identifier);
    devices.remove_device (port.output.identifier);
}

// Needs no lock, since it depends on nothing but the slot number. The caller must pass a valid
// slot.
P::Bytes EmulatedZorvasynth::make_initial_image (int slot)
{
    Bytes image ((size_t) P::patch_image_size, 0);
    put (image, 0, image_os2_marker);
    image[(size_t) P::image_patch_offset] = (uint8_t) P::patch_of (slot);
    image[(size_t) P::image_bank_offset] = (uint8_t) P::bank_of (slot);
    put (image, image_levels_offset, image_levels);
    put (image, image_tag_offset, image_tag);
    put (image, image_depths_offset, image_depths);
    put (image, image_scales_offset, image_scales);
    image[(size_t) image_space_offset] = image_space;

    // The name is the bank's letter and the patch counted from one: bank 1, patch 2 gives "B003
    // Init".
    const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + P::bank_of (slot))) +
                      juce::String (P::patch_of (slot) + 1).paddedLeft ('0', 3) + " Init";
    // A name longer than the field is cut, so it cannot run into the bytes behind it; a shorter
    // one leaves the rest of the field as it was.
    for (int i = 0; i < juce::jmin (name.length(), P::image_name_length); ++i)
        image[(size_t) (P::image_name_offset + i)] = (uint8_t) name[i];
    return image;
}

// An empty vector marks a slot whose image has not been made, which is why slots is mutable and
// const getters can fill it. The slot must already be checked. The reference points into slots and
// shows any later write to that slot, so callers copy it before the lock is released.
const P::Bytes& EmulatedZorvasynth::slot_image (int slot) const
{
    auto& image = slots[(size_t) slot];
    if (image.empty())
        image = make_initial_image (slot);
    return image;
}

// Returns a copy made under the lock, or an empty image for a slot out of range.
P::Bytes EmulatedZorvasynth::get_slot (int slot) const
{
    std::lock_guard lock (mutex);
    return valid_slot (slot) ? slot_image (slot) : Bytes();
}

// The exact size test also keeps an empty image out, which slot_image would take for a slot not
// made yet. Writing a slot this way does not count as an upload, so it does not change which slot
// a burn stores.
bool EmulatedZorvasynth::set_slot (int slot, const Bytes& image)
{
    if (!valid_slot (slot) || (int) image.size() != P::patch_image_size)
        return false;
    std::lock_guard lock (mutex);
    slots[(size_t) slot] = image;
    return true;
}

// Burnt images are copies apart from the slots, so a later upload leaves them alone. No value
// means either that the slot was never burnt or that it is out of range.
std::optional<P::Bytes> EmulatedZorvasynth::get_burned (int slot) const
{
    std::lock_guard lock (mutex);
    return valid_slot (slot) ? burned[(size_t) slot] : std::nullopt;
}

int EmulatedZorvasynth::get_burn_count() const
{
    std::lock_guard lock (mutex);
    return burn_count;
}

int EmulatedZorvasynth::get_last_uploaded_slot() const
{
    std::lock_guard lock (mutex);
    return last_uploaded_slot;
}

std::vector<juce::MidiMessage> EmulatedZorvasynth::get_channel_messages() const
{
    std::lock_guard lock (mutex);
    return channel_messages;
}

std::vector<EmulatedZorvasynth::Nrpn> EmulatedZorvasynth::get_nrpns() const
{
    std::lock_guard lock (mutex);
    return nrpns;
}

int EmulatedZorvasynth::get_selected_slot() const
{
    std::lock_guard lock (mutex);
    return selected_slot;
}

std::vector<P::Bytes> EmulatedZorvasynth::get_received_bodies() const
{
    std::lock_guard lock (mutex);
    return received_bodies;
}

int EmulatedZorvasynth::get_rejected_count() const
{
    std::lock_guard lock (mutex);
    return rejected;
}

int EmulatedZorvasynth::get_identity_requests() const
{
    std::lock_guard lock (mutex);
    return identity_requests;
}

// Empties the records only. Slots, burns, the selected slot, armed faults, a transfer in progress
// and each channel's NRPN state carry on.
void EmulatedZorvasynth::clear_received()
{
    std::lock_guard lock (mutex);
    channel_messages.clear();
    nrpns.clear();
    received_bodies.clear();
    sent_answers.clear();
    rejected = 0;
    identity_requests = 0;
}

// The routing input is created on first need, before the fault is armed, so that send_raw can find
// it. A times of zero or below never runs out, because only positive counts are counted down.
void EmulatedZorvasynth::add_fault (Fault fault, int answer_code, int times, int skip)
{
    if (fault == Fault::answer_on_routing_port && devices.find_input (routing_port_name).isEmpty())
        devices.add_input (routing_port_name);

    std::lock_guard lock (mutex);
    faults.push_back ({fault, answer_code, times, juce::jmax (0, skip)});
}

// Disarms faults that have not struck yet; a transfer already stalled stays silent until the next
// start request.
void EmulatedZorvasynth::clear_faults()
{
    std::lock_guard lock (mutex);
    faults.clear();
}

// Read when an answer is sent, so it also applies to late faults armed earlier.
void EmulatedZorvasynth::set_late_delay_ms (int ms)
{
    std::lock_guard lock (mutex);
    late_delay_ms = juce::jmax (0, ms);
}

// The function is called with the lock held, so it must not call this object's locking methods:
// the mutex is not recursive. An empty function turns the echo off.
void EmulatedZorvasynth::set_soft_thru (std::function<bool()> is_on)
{
    std::lock_guard lock (mutex);
    soft_thru = std::move (is_on);
}

// A data byte inside SysEx has its top bit clear, so the ID is cut to seven bits: 0x85 becomes
// 0x05.
void EmulatedZorvasynth::set_device_id (uint8_t id)
{
    std::lock_guard lock (mutex);
    device_id = (uint8_t) (id & 0x7F);
}

// A late answer is listed as soon as it is queued, before its delay has passed.
std::vector<P::Bytes> EmulatedZorvasynth::get_sent_answers() const
{
    std::lock_guard lock (mutex);
    return sent_answers;
}

//==============================================================================
void EmulatedZorvasynth::receive (const juce::MidiMessage& message)
{
    // Held through the whole handling, answers and callbacks included, so the messages of one
    // exchange are handled one at a time.
    std::lock_guard lock (mutex);

    if (!message.isSysEx())
    {
        receive_channel_message (message);
        return;
    }

    const auto* data = message.getSysExData(); // without F0 and F7
    const int size = message.getSysExDataSize();

    // The size is tested first, which makes the four byte reads safe for shorter messages.
    if (size == identity_request_size && data[0] == universal_non_realtime && data[2] == sub_id_general_info &&
        data[3] == sub_id_identity_request)
    {
        // Counted before the ID is compared, so a request meant for another device counts too but
        // gets no reply.
        ++identity_requests;
        if (data[1] == all_devices || data[1] == device_id)
        {
            report ("identity reply");
            answer_identity (data[1]);
        }
        return;
    }

    // A wrong header and a failed unpacking both end as a body that is too short. The minimum size
    // lets receive_device_message read the code byte without a check of its own.
    const auto body = P::has_header (data, size) ? P::unpack_message (data, size) : Bytes();
    if ((int) body.size() < P::short_body_size)
    {
        ++rejected;
        return;
    }

    // Recorded before the stall is considered, so messages ignored during a stall still appear in
    // the list.
    received_bodies.push_back (body);
    receive_device_message (body);
}

void EmulatedZorvasynth::receive_device_message (const Bytes& body)
{
    const auto code = body[(size_t) P::body_code];
    // A missing argument reads as -1, so a truncated body fails the range checks below instead of
    // being read past its end.
    const auto arg = [&body] (int offset) { return (int) body.size() > offset ? (int) body[(size_t) offset] : -1; };

    // Only a start request lifts a stall. Identity requests do not come through here and are
    // answered even while a transfer is stalled.
    if (code == P::cmd_start_transfer_request)
        stalled = false;
    else if (stalled)
        return;

    switch (code)
    {
        case P::cmd_start_transfer_request:
            fetch_data.clear();
            upload_data.clear();
            upload_next_index = 0;
            upload_broken = false;
            answer (P::make_body (P::cmd_start_transfer));
            break;

        case P::cmd_fetch_patch:
        {
            const int bank = arg (P::body_arg_1), patch = arg (P::body_arg_2);
            const int slot = bank * P::slots_per_bank + patch;
            // The patch needs its own limit: with 128 slots to a bank, bank 0 patch 130 would
            // otherwise pass as slot 130, which is bank 1 patch 2. A bad location gets no answer.
            if (bank < 0 || patch < 0 || patch >= P::slots_per_bank || !valid_slot (slot))
                break;

            report ("sending slot " + juce::String (slot));
            // The data is a copy of the slot behind a four-byte prefix, so a write to the slot
            // during the fetch cannot mix two images. Only packet 0 goes out now; the system's
            // acknowledgements draw the others.
            fetch_data = {P::transfer_data_marker, 0x00, (uint8_t) bank, (uint8_t) patch};
            const auto& image = slot_image (slot);
            fetch_data.insert (fetch_data.end(), image.begin(), image.end());
            send_fetch_packet (0);
            break;
        }

        case P::cmd_send_next_packet:
        {
            // The system acknowledged packet index of a fetch: the next one follows.
            const int index = arg (P::body_arg_1);
            // Acknowledging the last packet brings no answer. With three packets, 0 brings 1, 1
            // brings 2, and 2 brings nothing. The index comes from the message and no position is
            // kept, so repeating an acknowledgement sends the same packet again.
            if (!fetch_data.empty() && index >= 0 && index + 1 < P::packet_count ((int) fetch_data.size()))
                send_fetch_packet (index + 1);
            break;
        }

        case P::cmd_transfer_packet:
        {
            const int index = arg (P::body_arg_1), count = arg (P::body_arg_2);
            if (index < 0 || count <= 0)
                break;

            // Packet 0 begins a new upload even without a start request, and clears a spoilt one.
            if (index == 0)
            {
                upload_data.clear();
                upload_next_index = 0;
                upload_broken = false;
            }

            // A packet out of order spoils the upload: no answer, the sender times out.
            if (upload_broken || index != upload_next_index)
            {
                upload_broken = true;
                break;
            }

            upload_data.insert (upload_data.end(), body.begin() + P::packet_data_offset, body.end());
            ++upload_next_index;

            // Storing comes before the acknowledgement, so a fault that drops the last
            // acknowledgement still leaves the slot written. The acknowledgement follows whether
            // or not the data was accepted.
            if (index == count - 1)
                commit_upload();

            answer (P::make_body (P::cmd_send_next_packet, {(uint8_t) index, (uint8_t) count}));
            break;
        }

        // The request's arguments are not read: the slot burnt is that of the last stored upload,
        // with the image it holds now. Before any upload nothing is stored or counted, yet the
        // completion is still answered.
        case P::cmd_burn_request:
            if (valid_slot (last_uploaded_slot))
            {
                burned[(size_t) last_uploaded_slot] = slot_image (last_uploaded_slot);
                ++burn_count;
                report ("burnt slot " + juce::String (last_uploaded_slot));
            }
            answer (P::make_body (P::cmd_burn_completed));
            break;

        // Closes fetches and uploads alike. After a start request only a fetch fills fetch_data,
        // whose bytes 2 and 3 are bank and patch: 1 and 2 give slot 130.
        case P::cmd_transfer_end:
            // The end of a fetch the system took to its last packet.
            if (fetch_data.size() > 3)
                report ("sent slot " + juce::String (fetch_data[2] * P::slots_per_bank + fetch_data[3]));
            fetch_data.clear();
            answer (P::make_body (P::cmd_transfer_completed));
            break;

        default:
            break; // the instrument ignores what it does not know
    }
}

void EmulatedZorvasynth::commit_upload()
{
    // The size is compared first, so the marker is never read from an empty upload.
    const bool well_formed =
        (int) upload_data.size() == P::transfer_data_size && upload_data[0] == P::transfer_data_marker;
    if (!well_formed)
        return;

    const int bank = upload_data[(size_t) P::transfer_bank_offset];
    const int patch = upload_data[(size_t) P::transfer_patch_offset];
    const int slot = bank * P::slots_per_bank + patch;
    // Both values come from unsigned bytes, so only the upper limits need checking. On a refusal
    // last_uploaded_slot keeps its earlier value.
    if (patch >= P::slots_per_bank || !valid_slot (slot))
        return;

    // The prefix is dropped so that the slot holds the bare image, as set_slot and
    // make_initial_image leave it.
    slots[(size_t) slot].assign (upload_data.begin() + P::transfer_prefix_size, upload_data.end());
    last_uploaded_slot = slot;
    report ("stored slot " + juce::String (slot));
}

// The log is called with the lock held, so it must not call back into this object's locking
// methods. An empty function silences it.
void EmulatedZorvasynth::set_activity_log (std::function<void (const juce::String&)> log)
{
    std::lock_guard lock (mutex);
    activity_log = std::move (log);
}

void EmulatedZorvasynth::report (const juce::String& line) const
{
    if (activity_log)
        activity_log (activity_prefix + line);
}

// The caller ensures that index is below the packet count. The end is capped at the data's size,
// so the last packet may be shorter than the rest.
void EmulatedZorvasynth::send_fetch_packet (int index)
{
    const int count = P::packet_count ((int) fetch_data.size());
    const auto start = fetch_data.begin() + index * P::packet_data_size;
    const auto end = fetch_data.begin() + juce::jmin ((int) fetch_data.size(), (index + 1) * P::packet_data_size);

    auto body = P::make_body (P::cmd_transfer_packet, {(uint8_t) index, (uint8_t) count});
    body.insert (body.end(), start, end);
    answer (body);
}

void EmulatedZorvasynth::receive_channel_message (const juce::MidiMessage& message)
{
    channel_messages.push_back (message);

    // Queued for the delivery thread: the system's answer to its own echo cannot re-enter here.
    if (soft_thru && soft_thru())
        devices.inject (port.input.identifier, message);

    // JUCE gives channel 0 to messages without a channel, such as clock. They are recorded and may
    // be echoed, but have no channel state to follow.
    const int channel = message.getChannel();
    if (channel < 1 || channel > 16)
        return;
    auto& state = channels[channel - 1];

    const bool controller = message.isController();
    const int cc = controller ? message.getControllerNumber() : -1;
    const int value = controller ? message.getControllerValue() : 0;
    const bool data_msb = cc == cc_data_entry_msb;
    // An LSB completes an NRPN only when it comes right after the data MSB on the same channel.
    // State is kept per channel, so traffic on other channels in between does not matter.
    const bool completes_nrpn = cc == cc_data_entry_lsb && state.last_was_data_msb && state.untold_value >= 0;

    // An NRPN sent without its LSB is complete once anything else comes on its channel.
    if (!completes_nrpn)
        report_nrpn (channel, state);

    if (message.isProgramChange())
    {
        // Bank 2, program 5 gives 261. The result is not checked against the number of slots.
        selected_slot = state.bank * P::slots_per_bank + message.getProgramChangeNumber();
        return;
    }

    if (message.isNoteOnOrOff() && activity_log)
        report ("Note " + juce::String (message.getNoteNumber()) + " ch " + juce::String (channel) + " = " +
                juce::String (message.getVelocity()) + ": " +
                juce::String::toHexString (message.getRawData(), message.getRawDataSize()).toUpperCase());

    // Leaving here or at a program change keeps last_was_data_msb as it was. That does no harm,
    // since report_nrpn has already reset untold_value and a later LSB cannot pass for a
    // completing one.
    if (!controller)
        return;

    const auto* raw = message.getRawData();
    const auto append = [&state, raw, &message]
    { state.nrpn_bytes.insert (state.nrpn_bytes.end(), raw, raw + message.getRawDataSize()); };
    bool told_as_controller = false;

    if (cc == cc_bank_select_lsb)
    {
        state.bank = value;
        told_as_controller = true;
    }
    else if (cc == cc_nrpn_msb)
    {
        state.nrpn_msb = value;
        // The parameter MSB opens a new NRPN, so bytes gathered for an unfinished selection are
        // dropped.
        state.nrpn_bytes.clear();
        append();
    }
    else if (cc == cc_nrpn_lsb)
    {
        state.nrpn_lsb = value;
        append();
    }
    else if (data_msb && state.nrpn_msb >= 0 && state.nrpn_lsb >= 0)
    {
        // Recorded at once with the coarse value, since an LSB may never come. The parameter stays
        // selected, so each further data MSB adds a record: MSB 1 and LSB 2 name parameter 130.
        nrpns.push_back ({channel, state.nrpn_msb * 128 + state.nrpn_lsb, value, false});
        append();
        state.untold_value = value;
    }
    else if (completes_nrpn)
    {
        // The newest record may be gone after clear_received or belong to another channel; the LSB
        // must not be joined to it then.
        if (!nrpns.empty() && nrpns.back().channel == channel)
        {
            auto& last = nrpns.back();
            // A data MSB of 5 followed by an LSB of 3 turns 5 into 643.
            last.value = last.value * 128 + value;
            last.fine = true;
        }
        append();
        // Worked out from the channel's own state, so the logged value is right even if the record
        // above was not updated.
        state.untold_value = state.untold_value * 128 + value;
        report_nrpn (channel, state);
    }
    else
        told_as_controller = true;

    // The texts are made only when someone reads them: this runs for every controller received.
    if (told_as_controller && activity_log)
        report ("CC " + juce::String (cc) + " ch " + juce::String (channel) + " = " + juce::String (value) + ": " +
                juce::String::toHexString (raw, message.getRawDataSize()).toUpperCase());

    state.last_was_data_msb = data_msb;
}

// Called for nearly every channel message, and does nothing unless a value is waiting. The reset
// happens without a log too, because completes_nrpn depends on it; the selected parameter is kept.
void EmulatedZorvasynth::report_nrpn (int channel, ChannelState& state)
{
    if (state.untold_value < 0)
        return;

    if (activity_log)
        report ("NRPN " + juce::String (state.nrpn_msb) + "/" + juce::String (state.nrpn_lsb) + " ch " +
                juce::String (channel) + " = " + juce::String (state.untold_value) + ": " +
                juce::String::toHexString (state.nrpn_bytes.data(), (int) state.nrpn_bytes.size()).toUpperCase());
    state.nrpn_bytes.clear();
    state.untold_value = -1;
}

// The body's code travels beside the packed message so that send_raw can match faults without
// unpacking it.
void EmulatedZorvasynth::answer (const Bytes& body)
{
    send_raw (P::pack (body), body[(size_t) P::body_code]);
}

// The requested ID is ignored: the reply carries the instrument's own, so a broadcast request
// learns the real one. The whole message is 17 bytes, F0 and F7 included, and is not packed like a
// device message.
void EmulatedZorvasynth::answer_identity (uint8_t)
{
    Bytes reply{P::sysex_start, universal_non_realtime, device_id, sub_id_general_info, sub_id_identity_reply};
    reply.insert (reply.end(), std::begin (P::header), std::begin (P::header) + 3); // manufacturer 00 20 2B
    reply.insert (reply.end(), std::begin (identity_family), std::end (identity_family));
    reply.insert (reply.end(), std::begin (identity_model), std::end (identity_model));
    reply.insert (reply.end(), std::begin (identity_version), std::end (identity_version));
    reply.push_back (P::sysex_end);
    send_raw (std::move (reply), identity_answer);
}

void EmulatedZorvasynth::send_raw (Bytes message, int code)
{
    // Every matching fault counts the answers it passes over; the first one due takes the answer.
    std::optional<Fault> fault;
    // Example: two single drops are armed for one code, the second with skip 1. The first answer
    // takes the first fault and uses up the second's skip, so the next answer is dropped as well.
    for (auto it = faults.begin(); it != faults.end();)
    {
        if (it->code != any_answer && it->code != code)
        {
            ++it;
            continue;
        }

        if (it->skip > 0)
        {
            --it->skip;
            ++it;
            continue;
        }

        if (!fault.has_value())
        {
            fault = it->fault;
            // A fault that is due but comes behind the one taken keeps its count for a later
            // answer. Negative counts never reach the erase.
            if (it->remaining > 0 && --it->remaining == 0)
            {
                // The erase already returns the next entry, so stepping again would pass over one
                // fault.
                it = faults.erase (it);
                continue;
            }
        }
        ++it;
    }

    if (fault == Fault::drop_answer)
        return;

    if (fault == Fault::stall_transfer)
    {
        fetch_data.clear();
        upload_broken = true;
        stalled = true;
        return;
    }

    // The first CRC byte is the first base64 character after the header; changing its 6 bits
    // damages the CRC while the text stays valid base64.
    const auto first_text_byte = (size_t) (1 + P::header_size);
    // Swapping with A or B always changes the character, and the size test keeps the closing F7
    // out of reach. An identity reply goes out intact, though it still uses up a fault armed for
    // any answer.
    if (fault == Fault::corrupt_checksum && code != identity_answer && message.size() > first_text_byte + 1)
        message[first_text_byte] = message[first_text_byte] == 'A' ? 'B' : 'A';

    auto input = port.input.identifier;
    if (fault == Fault::answer_on_routing_port)
        input = devices.find_input (routing_port_name);

    const juce::MidiMessage midi (message.data(), (int) message.size());
    sent_answers.push_back (message);
    // Only late_answer delays this first sending; for late_repeat it goes out on time and the copy
    // below carries the delay.
    devices.inject (input, midi, fault == Fault::late_answer ? late_delay_ms : 0);

    if (fault == Fault::duplicate_answer || fault == Fault::late_repeat)
    {
        sent_answers.push_back (message);
        devices.inject (input, midi, fault == Fault::late_repeat ? late_delay_ms : 0);
    }
}
} // namespace qdk_platform
