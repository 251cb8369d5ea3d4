#include "editions/zorva/ZorvaSysexProcessor.h"

#include "midi/Base64Crc.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include <cmath>
#include <utility>

namespace qdk_vx::Zorva
{
namespace P = Protocol;

namespace
{
constexpr const char* setting_routing = "enable_midi_routing";
constexpr const char* setting_edit_patch = "edit_patch";
constexpr const char* flag_os2 = "os_2.0";
constexpr const char* dump_patch_send = "patch_send";
constexpr const char* dump_patch_upload = "patch_upload";

/** A received message for the monitor: the bytes after F0 with the F7 (the monitor puts the F0 back). */
P::Bytes received_message (const juce::uint8* after_f0, int count)
{
    P::Bytes bytes (after_f0, after_f0 + count);
    if (bytes.empty() || bytes.back() != P::sysex_end)
        bytes.push_back (P::sysex_end);
    return bytes;
}

/** A patch image of exactly the image length from transfer data: the bytes after the prefix, zeros
    where the instrument sent fewer.
*/
P::Bytes image_from_transfer_data (const P::Bytes& data)
{
    P::Bytes image ((size_t) P::patch_image_size, 0);
    if ((int) data.size() > P::transfer_prefix_size)
    {
        const auto available = juce::jmin ((int) data.size() - P::transfer_prefix_size, P::patch_image_size);
        std::copy_n (data.begin() + P::transfer_prefix_size, available, image.begin());
    }
    return image;
}

int byte_at (const P::Bytes& body, int offset)
{
    return offset < (int) body.size() ? (int) body[(size_t) offset] : -1;
}
} // namespace

Sysex_Processor::Sysex_Processor (Sysex_Host& h)
    : host (h)
{
    eight_bit = true;
    packed_bit_order = true;
    name_pad = 0;
    qdk_midi::make_crc_table();

    // Names are looked up in the parameter set this processor's MIDI processor holds at the time.
    image_rules.set_finder (
        [this] (const juce::String& name) -> const qdk_midi::Parameter*
        {
            if (midi_processor != nullptr && midi_processor->parameters != nullptr)
                return midi_processor->parameters->find_param (name);

            auto* buffer = get_buffer (patch_part, patch_image::kind);
            return buffer != nullptr ? buffer->find_by_name (name) : nullptr;
        });
}

Sysex_Processor::~Sysex_Processor() = default;

//==============================================================================
Sysex_Processor::Bytes Sysex_Processor::get_header (bool with_f0)
{
    return P::get_header (with_f0);
}

Sysex_Processor::Bytes Sysex_Processor::pack (const Bytes& body) const
{
    return P::pack (body);
}

Sysex_Processor::Bytes Sysex_Processor::unpack (const juce::String& text) const
{
    return P::unpack (text);
}

void Sysex_Processor::send_packet (const Bytes& body, const juce::String& label, bool log)
{
    if (log)
        host.monitor_sysex (false, body, label + " (" + juce::String ((int) body.size()) + "b)");

    const auto message = P::pack (body);

    if (log)
        host.monitor_sysex (false, message, label + " (packed) (" + juce::String ((int) message.size()) + "b)");

    host.send_sysex (message);
}

Sysex_Processor::Handler_Result Sysex_Processor::handle_sysex (int port, const juce::uint8* message, int count,
                                                               bool from_file)
{
    constexpr int min_count = P::header_size + 1;
    if ((port != port_synth && port != port_routing_in) || message == nullptr || count < min_count)
        return {};

    const auto body = P::unpack_message (message, count);

    if (from_file)
        host.monitor_sysex (false, body, "Unpacked");

    std::unique_lock lock (receive_lock);
    const bool routing = (bool) host.get_setting (setting_routing, false);

    Handler_Result result;
    if (body.empty())
    {
        result.show = true;
        return result;
    }

    const int code = body[(size_t) P::body_code];
    const auto name = P::command_name (code) + " (" + juce::String (code) + ")";
    const auto whole = received_message (message, count);

    if (get_busy() <= 0 && !sending.load())
    {
        host.monitor_sysex (true, whole, "Failed");
        result.show = true;
        return result;
    }

    if (code != P::cmd_transfer_packet && code != P::cmd_send_next_packet)
    {
        host.monitor_sysex (true, whole, "Raw: " + name);
        host.monitor_sysex (true, body, "Unpacked: " + name);
    }

    if (port == port_synth && routing)
    {
        if (code == P::cmd_send_next_packet)
            host.monitor_sysex (true, body,
                                "Route part: " + juce::String (byte_at (body, P::body_arg_1)) + "/" +
                                    juce::String (byte_at (body, P::body_arg_2)));
        else
            host.monitor ("Route type: " + juce::String (code));
        return result;
    }

    switch (code)
    {
        case P::cmd_start_transfer:
            if (sending.load())
            {
                acknowledge ((juce::uint8) code);
            }
            else
            {
                touch_fetch();
                const int bank = device_slot / P::slots_per_bank, patch = device_slot % P::slots_per_bank;
                send_packet (P::make_body (P::cmd_fetch_patch, {(juce::uint8) bank, (juce::uint8) patch}),
                             fetch_label (device_slot), true);
            }
            result.processed = true;
            return result;

        case P::cmd_transfer_packet:
        {
            if ((int) body.size() < P::packet_data_offset)
            {
                result.show = true; // no index and count: not a packet
                return result;
            }

            // Packets with no fetch to collect them are leftovers of one that has ended.
            if (!sending.load() && !fetch_running)
            {
                result.show = true;
                return result;
            }

            const int index = body[(size_t) P::body_arg_1], packets = body[(size_t) P::body_arg_2];
            if (!sending.load())
                touch_fetch();

            // Packet 0 starts the collection over; every other must be the next one of the same count.
            // A packet twice or one left out would shift the rest of the image.
            const bool in_sequence =
                index < packets && (index == 0 || (collection_count == packets && index == next_packet));
            if (!in_sequence)
            {
                const auto expected = collection_count > 0
                                          ? juce::String (next_packet + 1) + "/" + juce::String (collection_count)
                                          : "1/" + juce::String (packets);
                const auto line = "Fetch packet " + juce::String (index + 1) + "/" + juce::String (packets) +
                                  " out of sequence, expected " + expected + ": nothing loaded";
                if (fetch_running && !sending.load())
                    abandon_fetch (line);
                else
                    discard_collection();
                result.show = true;
                return result;
            }

            if (index == 0)
            {
                packet_buffer.clear();
                collection_count = packets;
                next_packet = 0;
            }

            // The instrument's data is bounded by one transfer; anything beyond it is dropped.
            const auto room = juce::jmax (0, P::transfer_data_size - (int) packet_buffer.size());
            const auto take = juce::jmin (room, (int) body.size() - P::packet_data_offset);
            packet_buffer.insert (packet_buffer.end(), body.begin() + P::packet_data_offset,
                                  body.begin() + P::packet_data_offset + take);
            ++next_packet;

            if (index == packets - 1)
            {
                if (!sending.load())
                {
                    host.monitor_sysex (true, packet_buffer, "Received " + juce::String ((int) packet_buffer.size()));
                    if (port == port_routing_in && routing)
                        qdk_midi::write_debug_sysex (dump_patch_send, packet_buffer.data(), (int) packet_buffer.size());
                    send_packet (P::make_body (P::cmd_transfer_end), "End transfer", true);
                }
            }
            else
            {
                send_packet (P::make_body (P::cmd_send_next_packet, {(juce::uint8) index, (juce::uint8) packets}),
                             "Send next: " + juce::String (index + 1) + "/" + juce::String (packets), false);
            }
            result.processed = true;
            return result;
        }

        case P::cmd_burn_completed:
            acknowledge ((juce::uint8) code);
            result.show = true;
            return result;

        case P::cmd_send_next_packet:
            juce::Thread::sleep (send_next_pause_ms);
            acknowledge ((juce::uint8) code);
            result.processed = true;
            return result;

        case P::cmd_transfer_completed:
            if (sending.load())
            {
                acknowledge ((juce::uint8) code);
                result.show = true;
                return result;
            }

            // No fetch of ours is running: whatever was gathered (a routed transfer during an upload)
            // is not ours to load.
            if (!fetch_running)
            {
                discard_collection();
                result.show = true;
                return result;
            }

            if (collection_complete())
            {
                // The scan's dump and comparison see the bare image; the data is spent.
                set_received_image (image_from_transfer_data (packet_buffer));
                complete_fetch (packet_buffer);
                discard_collection();
                fetch_running = false;
                transfer_changed.notify_all();
                start_pending_fetch();
            }
            else if (collection_count > 0)
            {
                // Only the answer to our "End transfer" completes a fetch, and that follows the last
                // packet: a completion before it loads nothing, and the fetch goes on waiting.
                host.log ("Transfer completed early, " + juce::String (next_packet) + "/" +
                          juce::String (collection_count) + " packets: nothing loaded");
                result.show = true;
                return result;
            }
            result.complete = true;
            result.processed = true;
            return result;

        default:
            result.show = true;
            return result;
    }
}

void Sysex_Processor::complete_fetch (const Bytes& data)
{
    const auto image = image_from_transfer_data (data);

    if (reply_awaited.load())
    {
        reply_awaited = false;
        // The waiter learns of the patch only once the library holds it, which may be on another
        // thread and later; until then its outcome stays pending, and a caller that stops waiting
        // meanwhile is never signalled.
        auto* waiter = std::exchange (running_waiter, nullptr);
        host.load_into_library_then (device_slot, image,
                                     [this, token = std::weak_ptr<int> (zorva_alive), waiter]
                                     {
                                         if (token.expired())
                                             return;
                                         std::lock_guard lock (receive_lock);
                                         auto* w = waiter;
                                         if (w != nullptr && fetch_outcomes.count (w) != 0)
                                             finish_wait (w, qdk_midi::Fetch_Outcome::loaded);
                                     });
        juce::Thread::sleep (library_fetch_pause_ms);
    }
    else
    {
        set_busy (false);
        host.load_into_edited_patch (image, fetch_restores);
    }
}

void Sysex_Processor::touch_fetch()
{
    fetch_activity = std::chrono::steady_clock::now();
}

bool Sysex_Processor::collection_complete() const
{
    return collection_count > 0 && next_packet == collection_count;
}

void Sysex_Processor::discard_collection()
{
    packet_buffer.clear();
    collection_count = 0;
    next_packet = 0;
}

void Sysex_Processor::abandon_fetch (const juce::String& line)
{
    discard_collection();
    if (!fetch_running)
        return;

    fetch_running = false;
    // A library fetch's count belongs to its caller, which lowers it when its run ends.
    if (!fetch_into_library)
        set_busy (false);
    reply_awaited = false;
    host.log (line);
    finish_wait (running_waiter, qdk_midi::Fetch_Outcome::given_up);
    transfer_changed.notify_all();
    start_pending_fetch();
}

juce::String Sysex_Processor::fetch_label (int slot)
{
    return "Fetch patch bank: " + juce::String (P::bank_of (slot)) + ", patch: " + juce::String (P::patch_of (slot));
}

//==============================================================================
bool Sysex_Processor::start_fetch (int part, int patch_type, bool into_library, int slot, juce::WaitableEvent* waiter,
                                   std::function<void()> callback)
{
    callback = nullptr; // released without being called

    std::lock_guard lock (receive_lock);
    const Pending_Fetch fetch{part, patch_type, into_library, slot, waiter, host.count_edited_patch_restores()};

    if (waiter != nullptr)
        fetch_outcomes[waiter] = qdk_midi::Fetch_Outcome::pending;

    // A fetch somebody waits for keeps the instrument until it ends, unless the instrument has
    // stopped answering it: a new request would start the instrument's transfer over and leave
    // that caller with nothing.
    if (fetch_running && running_waiter != nullptr && !upload_running && fetch_is_stale())
        abandon_fetch (fetch_label (device_slot) + " fail");

    // The upload's answers must not be taken for the fetch's: it starts when the upload has ended.
    // Only the last fetch asked for meanwhile starts; an earlier caller is answered at once.
    if (upload_running || (fetch_running && running_waiter != nullptr))
    {
        if (pending_fetch.has_value())
        {
            host.log (fetch_label (pending_fetch->slot == -1 ? device_slot : pending_fetch->slot) + " not started");
            finish_wait (pending_fetch->waiter, qdk_midi::Fetch_Outcome::not_started);
        }
        pending_fetch = fetch;
    }
    else
    {
        start_fetch_locked (fetch);
    }

    return true;
}

qdk_midi::Fetch_Outcome Sysex_Processor::end_fetch_wait (juce::WaitableEvent* waiter)
{
    std::lock_guard lock (receive_lock);

    const auto it = fetch_outcomes.find (waiter);
    if (it == fetch_outcomes.end())
    {
        // A waiter given for something else (a tuning dump) is let go of all the same.
        forget_reply_waiter (waiter);
        return qdk_midi::Fetch_Outcome::not_started;
    }

    const auto outcome = it->second;
    fetch_outcomes.erase (it);

    // A caller that stops waiting takes its waiter out of whatever still refers to it; the fetch
    // itself goes on, and no longer holds back the next request.
    if (running_waiter == waiter)
        running_waiter = nullptr;
    if (pending_fetch.has_value() && pending_fetch->waiter == waiter)
        pending_fetch->waiter = nullptr;
    forget_reply_waiter (waiter);
    return outcome;
}

void Sysex_Processor::finish_wait (juce::WaitableEvent*& waiter, qdk_midi::Fetch_Outcome outcome)
{
    if (waiter == nullptr)
        return;

    if (const auto it = fetch_outcomes.find (waiter); it != fetch_outcomes.end())
        it->second = outcome;

    forget_reply_waiter (waiter);
    waiter->signal();
    waiter = nullptr;
}

bool Sysex_Processor::fetch_is_stale() const
{
    return std::chrono::steady_clock::now() >= fetch_activity + std::chrono::milliseconds (acknowledge_timeout_ms);
}

void Sysex_Processor::start_pending_fetch()
{
    if (upload_running || !pending_fetch.has_value())
        return;

    const auto fetch = *pending_fetch;
    pending_fetch.reset();
    start_fetch_locked (fetch);
}

void Sysex_Processor::start_fetch_locked (const Pending_Fetch& fetch)
{
    reply_awaited = fetch.into_library;
    sending = false;

    if (fetch.part == patch_part)
    {
        running_waiter = fetch.waiter;
        set_busy (true);
        if (fetch.slot != -1)
            device_slot = fetch.slot;

        // The request starts the instrument's transfer over: nothing gathered before it, not even
        // a whole image of a fetch still running, may complete this one.
        discard_collection();
        fetch_running = true;
        fetch_into_library = fetch.into_library;
        fetch_restores = fetch.restores;
        fetch_edits = host.count_sent_edits();
        touch_fetch();
        send_packet (P::make_body (P::cmd_start_transfer_request), "Start fetch", true);
    }

    set_reply_waiter (fetch.waiter);
}

void Sysex_Processor::begin_upload()
{
    upload_lock.lock();

    std::unique_lock lock (receive_lock);
    upload_running = true;

    // A fetch the instrument has stopped answering is given up after one acknowledgement time.
    while (fetch_running)
    {
        if (fetch_is_stale())
        {
            abandon_fetch (fetch_label (device_slot) + " fail");
            break;
        }
        transfer_changed.wait_until (lock, fetch_activity + std::chrono::milliseconds (acknowledge_timeout_ms));
    }

    sending = true;
}

void Sysex_Processor::finish_upload()
{
    {
        std::lock_guard lock (receive_lock);
        sending = false;
        upload_running = false;
        start_pending_fetch();
    }

    upload_lock.unlock();
}

bool Sysex_Processor::request (const Bytes& body, const juce::String& label, bool log, juce::uint8 answer_code,
                               int timeout_ms)
{
    if (transfers_aborted.load())
        return false;
    {
        std::lock_guard lock (ack_lock);
        ack_code = answer_code;
        acknowledged = false;
    }
    // An answer left over from an earlier request must not satisfy this one.
    transfer_event.reset();

    send_packet (body, label, log);

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeout_ms;
    for (;;)
    {
        const auto remaining = (int) std::ceil (deadline - juce::Time::getMillisecondCounterHiRes());
        if (remaining <= 0 || !transfer_event.wait (remaining) || transfers_aborted.load())
            return false;

        std::lock_guard lock (ack_lock);
        if (acknowledged)
            return true;
    }
}

void Sysex_Processor::abort_transfers()
{
    transfers_aborted = true;
    transfer_event.signal();
}

void Sysex_Processor::acknowledge (juce::uint8 code)
{
    {
        std::lock_guard lock (ack_lock);
        if (code == ack_code)
            acknowledged = true;
    }
    transfer_event.signal();
}

bool Sysex_Processor::send_patch_data (const juce::uint8* image, int length, bool upload_label, int slot, bool burn)
{
    constexpr int max_packets = 255; // index and count are one byte each
    if (image == nullptr || length <= 0 || P::packet_count (P::transfer_prefix_size + length) > max_packets)
        return false;

    if (!request (P::make_body (P::cmd_start_transfer_request), "Start send: " + juce::String (slot), true,
                  P::cmd_start_transfer, acknowledge_timeout_ms))
    {
        host.log ("Start send fail");
        return false;
    }

    const int bank = slot == -1 ? 0 : P::bank_of (slot), patch = slot == -1 ? 0 : P::patch_of (slot);
    Bytes data{P::transfer_data_marker, 0x00, (juce::uint8) bank, (juce::uint8) patch};
    data.insert (data.end(), image, image + length);
    if (length > P::image_bank_offset)
    {
        data[(size_t) (P::transfer_prefix_size + P::image_patch_offset)] = (juce::uint8) patch;
        data[(size_t) (P::transfer_prefix_size + P::image_bank_offset)] = (juce::uint8) bank;
    }

    host.monitor_sysex (false, data, (upload_label ? "Upload " : "Send ") + juce::String ((int) data.size()));

    if (save_received_images.load())
        qdk_midi::write_debug_sysex (dump_patch_upload, image, length);

    const int packets = P::packet_count ((int) data.size());
    for (int i = 0; i < packets; ++i)
    {
        const auto start = data.begin() + i * P::packet_data_size;
        const auto end = data.begin() + juce::jmin ((int) data.size(), (i + 1) * P::packet_data_size);
        auto body = P::make_body (P::cmd_transfer_packet, {(juce::uint8) i, (juce::uint8) packets});
        body.insert (body.end(), start, end);

        const auto label = "Send patch packet " + juce::String (i + 1) + "/" + juce::String (packets);
        if (!request (body, label, false, P::cmd_send_next_packet, acknowledge_timeout_ms))
        {
            host.log (label + " fail");
            end_transfer();
            return false;
        }
    }

    if (burn)
    {
        host.monitor ("Send burn");
        if (!request (P::make_body (P::cmd_burn_request), "Burn", true, P::cmd_burn_completed, burn_timeout_ms))
        {
            host.log ("Burn fail");
            end_transfer();
            return false;
        }
        host.monitor ("Burn complete");
    }

    return end_transfer();
}

bool Sysex_Processor::end_transfer()
{
    if (!request (P::make_body (P::cmd_transfer_end), "End transfer", true, P::cmd_transfer_completed,
                  acknowledge_timeout_ms))
    {
        host.log ("End transfer fail");
        return false;
    }
    return true;
}

bool Sysex_Processor::send_preset (int part, int patch_type, bool from_library, int index, int destination,
                                   const juce::uint8* image, bool use_temporary, juce::WaitableEvent* done,
                                   bool burn_allowed, bool burn_wanted)
{
    juce::ignoreUnused (part, patch_type);

    begin_upload();

    const auto bytes = image != nullptr ? Bytes (image, image + P::patch_image_size)
                                        : host.get_patch_image (from_library, index, use_temporary);
    const bool ok =
        !bytes.empty() && send_patch_data (bytes.data(), (int) bytes.size(), true,
                                           destination == -1 ? index : destination, burn_allowed && burn_wanted);
    finish_upload();

    if (done != nullptr)
        done->signal();
    return ok;
}

bool Sysex_Processor::send_to_edit_slot (int part, int patch_type, const juce::uint8* image)
{
    juce::ignoreUnused (patch_type);
    if (part != patch_part && part != current_part_marker)
        return false; // this edition has no other patch buffer

    const int slot = get_scratch_slot();

    begin_upload();

    const auto bytes = image != nullptr ? Bytes (image, image + P::patch_image_size) : host.get_buffer_image();
    bool ok = !bytes.empty() && send_patch_data (bytes.data(), (int) bytes.size(), false, slot, false);

    if (ok)
    {
        // Selecting another patch and then the scratch slot makes the instrument load the new sound.
        juce::Thread::sleep (reselect_pause_ms);
        host.send_program_change (reselect_bank, reselect_program);
        juce::Thread::sleep (reselect_pause_ms);
        host.send_program_change (P::bank_of (slot), P::patch_of (slot));

        if (save_received_images.load())
            qdk_midi::write_debug_sysex (dump_patch_send, bytes.data(), (int) bytes.size());
    }

    finish_upload();
    return ok;
}

int Sysex_Processor::get_scratch_slot()
{
    const int fallback = host.get_flag (flag_os2) ? scratch_slot_os2 : scratch_slot_os1;
    const auto setting = host.get_setting (setting_edit_patch, {});
    if (setting.isVoid() || setting.toString().isEmpty())
        return fallback;

    // A slot outside the instrument's memory would select nothing; the default slot is used instead.
    const int slot = (int) setting;
    return slot >= 0 && slot < P::slot_count ? slot : fallback;
}

bool Sysex_Processor::log_edit_slot()
{
    host.log ("Edit patch: " + juce::String (get_scratch_slot()));
    return true;
}

//==============================================================================
int Sysex_Processor::get_device_slot() const
{
    std::lock_guard lock (receive_lock);
    return device_slot;
}

Sysex_Processor::Bytes Sysex_Processor::get_packet_buffer() const
{
    std::lock_guard lock (receive_lock);
    return packet_buffer;
}
//==============================================================================
void Sysex_Processor::patch_image_edits()
{
    Zorva::patch_image_edits (*this, host.get_flag (flag_os2));
}

bool Sysex_Processor::is_own_image (const juce::uint8* image, int length) const
{
    return Zorva::is_patch_image (image, length);
}

int Sysex_Processor::set_preset_from_sysex (qdk_midi::Sysex_Preset* preset, qdk_midi::Sysex_Buffer* source, int part,
                                            bool with_header)
{
    if (source != nullptr && source->has_image() && midi_processor != nullptr)
        prepare_effect_ranges (*this, midi_processor->parameters, source->get_image());

    return qdk_midi::Sysex_Processor::set_preset_from_sysex (preset, source, part, with_header);
}

int Sysex_Processor::apply_sysex_to_parameters (qdk_midi::Parameters* set, int part, const juce::uint8* image,
                                                bool with_header, bool only_changed, bool force)
{
    // A fetched patch's knobs are read in the ranges of its own effect types, not of the types the
    // parameters had before, whether or not a work patch took the image first.
    if (auto* buffer = current_image_buffer(); buffer != nullptr && midi_processor != nullptr)
    {
        const auto* fields = image == nullptr ? buffer->get_image() : image + (with_header ? buffer->header_length : 0);
        prepare_effect_ranges (*this, set != nullptr ? set : midi_processor->parameters, fields);
    }

    return qdk_midi::Sysex_Processor::apply_sysex_to_parameters (set, part, image, with_header, only_changed, force);
}

int Sysex_Processor::sysex_to_value (const qdk_midi::Parameter& p, int number, int converted)
{
    image_rules.capture (p, number);
    return converted;
}

int Sysex_Processor::value_to_sysex (qdk_midi::Sysex_Preset* preset, const qdk_midi::Parameter& p, int, int number)
{
    return preset != nullptr ? image_rules.value_to_sysex (*preset, p, number) : number;
}

juce::String Sysex_Processor::sysex_in_log_text (const qdk_midi::Parameter& p, int number, int)
{
    return image_rules.sync_log_text (p, number);
}

juce::String Sysex_Processor::sysex_out_log_text (qdk_midi::Sysex_Preset* preset, const qdk_midi::Parameter& p)
{
    return preset != nullptr ? image_rules.sync_out_log_text (*preset, p) : juce::String();
}
} // namespace qdk_vx::Zorva
