#pragma once

#include "editions/zorva/SysexProtocol.h"
#include "platform/InMemoryMidiDevices.h"

#include <functional>
#include <mutex>
#include <optional>

namespace qdk_platform
{
/** A stand-in for the Zorvasynth, reachable as a port pair of in-memory MIDI devices. It holds the
    instrument's 1024 patch slots, answers the device SysEx protocol (start, fetch, data packets, end,
    burn) and the MIDI identity request, and records the channel messages it receives.
    Fault modes let tests see how the system copes with dropped, late, damaged, misrouted or
    duplicated answers and with transfers that stop halfway.

    Messages arrive on the sender's thread; answers leave through the in-memory input, so the system
    receives them on its MIDI input thread like a real instrument's. Every method may be called on
    any thread. The devices object must outlive the instrument.
*/
class EmulatedZorvasynth
{
public:
    static constexpr const char* default_port_name = "ZORVASYNTH KB";
    /** The input the misrouting fault answers on: the system's routing port. */
    static constexpr const char* routing_port_name = "voxarelleroutein";

    using Bytes = qdk_vx::Zorva::Protocol::Bytes;

    EmulatedZorvasynth (InMemoryMidiDevices& devices, const juce::String& port_name = default_port_name);
    ~EmulatedZorvasynth();

    /** The port pair: the system reads the instrument on pair.input and writes to it on pair.output. */
    const InMemoryMidiDevices::Pair& get_port() const noexcept { return port; }

    // Patch memory
    Bytes get_slot (int slot) const;
    bool set_slot (int slot, const Bytes& image);
    /** The image the last burn of this slot stored, if any. */
    std::optional<Bytes> get_burned (int slot) const;
    int get_burn_count() const;
    /** The slot of the last complete upload, -1 before any. */
    int get_last_uploaded_slot() const;

    // What the instrument received
    struct Nrpn
    {
        int channel = 0;   ///< 1-16
        int parameter = 0; ///< MSB * 128 + LSB
        int value = 0;     ///< data MSB, or MSB * 128 + LSB once the data LSB came
        bool fine = false;
    };

    /** Every message that is not SysEx (controllers, program changes, notes ...), in order. */
    std::vector<juce::MidiMessage> get_channel_messages() const;
    std::vector<Nrpn> get_nrpns() const;
    /** Bank (controller 32) * 128 + program of the last program change, -1 before any. */
    int get_selected_slot() const;
    /** The bodies of every valid device message received, in order. */
    std::vector<Bytes> get_received_bodies() const;
    /** Messages that were SysEx but neither a valid device message nor an identity request. */
    int get_rejected_count() const;
    int get_identity_requests() const;
    void clear_received();

    // Answers and faults
    enum class Fault
    {
        drop_answer,            ///< the answer is not sent
        late_answer,            ///< the answer is sent after the late delay
        corrupt_checksum,       ///< the answer's CRC is damaged (device messages only)
        answer_on_routing_port, ///< the answer arrives on the routing port instead of the instrument's
        duplicate_answer,       ///< the answer is sent twice, the copy right behind it
        /** The answer is not sent and the transfer in progress stops: nothing is answered until the
            next start request.
        */
        stall_transfer,
        /** The answer is sent on time and again after the late delay, like a completion that
            turns up once the system has moved on.
        */
        late_repeat
    };

    static constexpr int any_answer = -1;
    /** The answer code that names the identity reply in add_fault. */
    static constexpr int identity_answer = 0x7E;

    /** Arms a fault for the next answers of this code (any_answer: every kind), times over (-1: for
        ever), after passing over the first `skip` of them (skip 10 on transfer packets hits the
        eleventh packet). Faults are consulted in the order they were added; each answer takes at
        most one.
    */
    void add_fault (Fault fault, int answer_code = any_answer, int times = 1, int skip = 0);
    void clear_faults();
    void set_late_delay_ms (int ms);
    /** The identity reply's device ID byte. */
    void set_device_id (uint8_t id);

    /** Every answer sent so far, as complete messages, in order (dropped ones not included). */
    std::vector<Bytes> get_sent_answers() const;

    /** The initial image of a slot: the image's constant bytes, its location and a name. */
    static Bytes make_initial_image (int slot);

    /** Told, in a line of text, what the instrument did for the system: the identity reply, a slot
        sent for a fetch and the end of that fetch, a slot stored by an upload, a burn, and every controller and NRPN it
        received, with its bytes. The program writes these lines to its log so that a person trying
        the emulated instrument can follow the exchange. Set it before the system opens the ports;
        called on the sender's thread.

        An NRPN is told once complete: at its data-entry LSB, or, for one without an LSB, at the
        next message on its channel.
    */
    void set_activity_log (std::function<void (const juce::String&)> log);

    /** With soft thru on, the instrument sends every channel message it receives (controllers,
        NRPNs, notes, program changes) back out, as an instrument set to echo its MIDI input does.
        The system then sees its own edits, or a host's controllers it passed on, come back as the
        instrument's, the way a knob turned on the instrument reaches it. SysEx is never echoed.
        The switch is asked at each message, so a front panel can turn it on and off at any time.
    */
    void set_soft_thru (std::function<bool()> is_on);

private:
    struct ArmedFault
    {
        Fault fault;
        int code;
        int remaining;
        int skip;
    };

    void receive (const juce::MidiMessage& message);
    void receive_device_message (const Bytes& body);
    void receive_channel_message (const juce::MidiMessage& message);
    void answer (const Bytes& body);
    void answer_identity (uint8_t requested_id);
    void send_raw (Bytes message, int code);
    void send_fetch_packet (int index);
    void commit_upload();
    void report (const juce::String& line) const;
    struct ChannelState;
    void report_nrpn (int channel, ChannelState& state);

    InMemoryMidiDevices& devices;
    InMemoryMidiDevices::Pair port;

    /** The slot's image, made from its initial contents when first read; the lock is held. */
    const Bytes& slot_image (int slot) const;

    mutable std::mutex mutex;
    mutable std::vector<Bytes> slots; // empty until first read or written
    std::vector<std::optional<Bytes>> burned;
    int burn_count = 0;
    int last_uploaded_slot = -1;

    // Fetch in progress: the transfer data and its packet count; upload in progress: what came.
    Bytes fetch_data;
    Bytes upload_data;
    int upload_next_index = 0;
    bool upload_broken = false;
    bool stalled = false; // a stalled transfer: silent until the next start request

    std::vector<juce::MidiMessage> channel_messages;
    std::vector<Nrpn> nrpns;
    struct ChannelState
    {
        int nrpn_msb = -1, nrpn_lsb = -1, bank = 0;
        bool last_was_data_msb = false;
        // The bytes of the NRPN being received, and its value once its data-entry MSB came, until
        // it is told (-1: nothing to tell).
        std::vector<uint8_t> nrpn_bytes;
        int untold_value = -1;
    };
    ChannelState channels[16];
    int selected_slot = -1;
    std::vector<Bytes> received_bodies;
    std::function<void (const juce::String&)> activity_log;
    int rejected = 0;
    int identity_requests = 0;
    std::function<bool()> soft_thru;

    std::vector<ArmedFault> faults;
    int late_delay_ms = 1500;
    uint8_t device_id = 0x00;
    std::vector<Bytes> sent_answers;

    JUCE_DECLARE_NON_COPYABLE (EmulatedZorvasynth)
};
} // namespace qdk_platform
