#pragma once

#include "editions/zorva/PatchImage.h"
#include "editions/zorva/SysexProtocol.h"
#include "midi/Sysex_Processor.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qdk_vx::Zorva
{
/** What the Zorvasynth protocol needs of its surroundings: the instrument's port, the MIDI monitor
    and log, the settings, and the patches a fetch completes into or an upload takes its image from.
    The edition's MIDI processor provides it; tests plug in the in-memory devices.

    send_sysex, send_program_change, log, monitor and monitor_sysex are called on the MIDI input
    thread and on the uploading thread; the completion calls on the MIDI input thread.
*/
class Sysex_Host
{
public:
    using Bytes = Protocol::Bytes;

    virtual ~Sysex_Host() = default;

    /** Sends a complete SysEx message on the instrument's port (port 0), without repeat. */
    virtual void send_sysex (const Bytes& message) = 0;

    /** Bank select (controller 32) and program change on port 0, on the channel of its first part. */
    virtual void send_program_change (int bank, int program) = 0;

    /** A line for the log file, shown in the MIDI monitor too when the monitor is on. */
    virtual void log (const juce::String& text) = 0;

    /** A line for the MIDI monitor only, when it is on. */
    virtual void monitor (const juce::String& text) = 0;

    /** A MIDI monitor entry of SysEx bytes, marked as received (incoming) or sent, when the monitor is on.
        Incoming bytes come as received SysEx does, without the F0, which the monitor puts in front.
    */
    virtual void monitor_sysex (bool incoming, const Bytes& bytes, const juce::String& text) = 0;

    virtual juce::var get_setting (const juce::String& key, const juce::var& default_value) = 0;
    virtual bool get_flag (const juce::String& name) = 0;

    /** A fetched patch image (exactly the patch image's length) for the library patch at slot: it
        decodes the image and takes the image's name.
    */
    virtual void load_into_library (int slot, const Bytes& image) = 0;

    /** As load_into_library, then loaded once the patch holds the image. A host whose library
        belongs to another thread writes it there and calls loaded afterwards, from any thread; by
        default it loads at once.
    */
    virtual void load_into_library_then (int slot, const Bytes& image, std::function<void()> loaded)
    {
        load_into_library (slot, image);
        if (loaded)
            loaded();
    }

    /** A fetched patch image for the edited patch: the temporary patch loads and decodes it, then the
        parameters and panels follow (fetch_complete). restores_when_asked is what
        count_edited_patch_restores said when the fetch was asked for: an answer older than the
        latest restore is not loaded.
    */
    virtual void load_into_edited_patch (const Bytes& image, juce::uint32 restores_when_asked) = 0;

    /** How many patches restored from a host's project have replaced the edited patch so far. */
    virtual juce::uint32 count_edited_patch_restores() const { return 0; }

    /** How many edits of the edited patch have gone to the instrument so far. Any thread. */
    virtual juce::uint32 count_sent_edits() const { return 0; }

    /** The image of a patch to upload: the library patch at index, else the temporary patch or the
        current one. Empty when there is none.
    */
    virtual Bytes get_patch_image (bool from_library, int index, bool use_temporary) = 0;

    /** The patch buffer's own image (the edited sound as last stored). */
    virtual Bytes get_buffer_image() = 0;
};

/** The Zorvasynth's SysEx processor: the device protocol (framing, the reader of every device
    message) and the patch transfers built on it (fetch, upload, burn, the scratch slot).

    Transfers are serialised: an upload waits for a running fetch to end, and a fetch asked for while
    an upload runs starts when the upload has ended. Every wait of an upload starts from a cleared event
    and takes only the kind of acknowledgement it asked for, so an answer left over from an earlier step
    cannot satisfy it.

    A fetch loads only an image whose packets all came, from 0 to count - 1 in order, followed by the
    completion: a packet out of sequence fails it, a completion out of turn loads nothing, and a fetch
    that an upload gives up for silence keeps nothing for a later completion.
*/
class Sysex_Processor : public qdk_midi::Sysex_Processor, public Patch_Image_Host
{
public:
    using Bytes = Protocol::Bytes;

    /** Waits on the instrument's answers. */
    static constexpr int acknowledge_timeout_ms = 1000;
    static constexpr int burn_timeout_ms = 20000;
    /** The instrument needs a breath between acknowledged packets. */
    static constexpr int send_next_pause_ms = 10;
    /** The pause after a library fetch completes, before the next fetch of a bulk run. */
    static constexpr int library_fetch_pause_ms = 10;
    /** Pauses around the reselection that makes the instrument load the scratch slot. */
    static constexpr int reselect_pause_ms = 150;
    static constexpr int reselect_bank = 0;
    static constexpr int reselect_program = 1;
    /** The only part with a patch buffer in this edition. */
    static constexpr int patch_part = 1;
    static constexpr int current_part_marker = -2;
    /** Scratch slots when the setting "edit_patch" is absent. */
    static constexpr int scratch_slot_os2 = 1023;
    static constexpr int scratch_slot_os1 = 639;
    static constexpr int port_synth = 0;
    static constexpr int port_routing_in = 5;

    explicit Sysex_Processor (Sysex_Host& host);
    ~Sysex_Processor() override;

    //==============================================================================
    // Protocol

    /** The header F0 00 20 2B 00 6F, or without the F0. */
    Bytes get_header (bool with_f0) override;

    /** Frames the body and sends it on the instrument's port. Any thread. */
    void send_packet (const Bytes& body, const juce::String& label, bool log);

    /** Handles one device message (bytes after F0; count without the F7 when received, with it from a
        file). Called on the MIDI input thread, or on the message thread for a file.
    */
    Handler_Result handle_sysex (int port, const juce::uint8* message, int count, bool from_file) override;

    /** The complete message of send_packet, neither sent nor logged. */
    Bytes pack (const Bytes& body) const;
    /** The body of a base64 text, or empty when it is too short or its CRC does not match. */
    Bytes unpack (const juce::String& text) const;

    //==============================================================================
    // Transfers

    /** Starts a fetch of slot (-1: the last slot asked for) into a library slot or the edited patch.
        The waiter, when given, is signalled once its fetch has ended, whatever the outcome;
        end_fetch_wait then tells it. The callback is released without being called.

        While an upload runs, or a fetch somebody waits for is under way, the fetch starts once
        that has ended; of several asked for meanwhile only the last starts, and the others end at
        once as not started. A waited fetch the instrument stopped answering for longer than an
        acknowledgement time is given up by the next request. Returns true. Any thread but the
        uploading one.
    */
    bool start_fetch (int part, int patch_type, bool into_library, int slot, juce::WaitableEvent* waiter,
                      std::function<void()> callback) override;

    qdk_midi::Fetch_Outcome end_fetch_wait (juce::WaitableEvent* waiter) override;

    /** Uploads an image (none: the patch buffer's own) to the scratch slot and reselects it so that
        the instrument loads it. Blocks until the instrument answered; never on the MIDI input thread.
        Returns whether the upload succeeded.
    */
    bool send_to_edit_slot (int part, int patch_type, const juce::uint8* image) override;

    /** Uploads a patch image to the slot destination (-1: index), with a burn when both burn flags are
        set. Without an image the patch at index of the library (from_library), else the temporary or
        the current patch is sent. The done event is signalled whatever the result. Blocks until the
        instrument answered; never on the MIDI input thread. Returns whether the instrument
        acknowledged every step.
    */
    void abort_transfers() override;
    bool send_preset (int part, int patch_type, bool from_library, int index, int destination, const juce::uint8* image,
                      bool use_temporary, juce::WaitableEvent* done, bool burn_allowed, bool burn_wanted) override;

    /** Writes "Edit patch: " + the scratch slot to the log. */
    bool log_edit_slot() override;

    //==============================================================================
    // Patch image

    /** Rebuilds the constant chunks from the "os_2.0" flag. */
    void patch_image_edits() override;

    /** A patch image of either operating system. */
    bool is_own_image (const juce::uint8* image, int length) const override;

    /** Gives the effect knobs the image's type ranges, then decodes. */
    int set_preset_from_sysex (qdk_midi::Sysex_Preset* preset, qdk_midi::Sysex_Buffer* source, int part,
                               bool with_header) override;

    /** Gives the effect knobs the image's type ranges, then decodes the image into the parameters. */
    int apply_sysex_to_parameters (qdk_midi::Parameters* set, int part, const juce::uint8* image, bool with_header,
                                   bool only_changed, bool force) override;

    /** Records the captured times; the value is returned unchanged. */
    int sysex_to_value (const qdk_midi::Parameter& p, int number, int converted) override;
    int value_to_sysex (qdk_midi::Sysex_Preset* preset, const qdk_midi::Parameter& p, int value, int number) override;
    juce::String sysex_in_log_text (const qdk_midi::Parameter& p, int number, int value) override;
    juce::String sysex_out_log_text (qdk_midi::Sysex_Preset* preset, const qdk_midi::Parameter& p) override;

    Patch_Image_Rules& get_patch_image_rules() override { return image_rules; }

    /** Sends one image of length bytes to slot, with an optional burn. The caller must hold the
        upload (send_preset and send_to_edit_slot do). Uploading thread.
    */
    bool send_patch_data (const juce::uint8* image, int length, bool upload_label, int slot, bool burn);

    /** Sends "End transfer" and waits for its acknowledgement. Uploading thread. */
    bool end_transfer();

    /** The scratch slot: the setting "edit_patch", else 1023 with "os_2.0", else 639. */
    int get_scratch_slot();

    //==============================================================================
    bool is_sending() const { return sending.load(); }
    /** What count_sent_edits said when the running fetch's request went out: the edits after it
        reached the instrument after the image it sends was taken. For the host while it takes a
        fetched image (load_into_edited_patch), on the MIDI input thread.
    */
    juce::uint32 get_fetch_edit_mark() const { return fetch_edits; }
    int get_device_slot() const;
    Bytes get_packet_buffer() const;

    /** An upload is the current transfer: 19, 15 and 1B acknowledge it; incoming controllers are refused. */
    std::atomic<bool> sending{false};

private:
    struct Pending_Fetch
    {
        int part, patch_type;
        bool into_library;
        int slot;
        juce::WaitableEvent* waiter;
        // The host's count of restores when the fetch was asked for.
        juce::uint32 restores;
    };

    /** Claims the instrument for an upload: waits for the running one and for a fetch to end. */
    void begin_upload();
    /** Releases it, clears sending and starts a fetch that was asked for meanwhile. */
    void finish_upload();
    void start_fetch_locked (const Pending_Fetch& fetch);
    /** Starts the fetch asked for while the instrument was busy, once nothing holds it. */
    void start_pending_fetch();
    /** Records the outcome for a registered waiter, wakes it and lets go of it. */
    void finish_wait (juce::WaitableEvent*& waiter, qdk_midi::Fetch_Outcome outcome);
    /** Whether the running fetch has had no packet for an acknowledgement time. */
    bool fetch_is_stale() const;

    /** Sends a request and waits for the answer with this code. */
    bool request (const Bytes& body, const juce::String& label, bool log, juce::uint8 answer_code, int timeout_ms);
    void acknowledge (juce::uint8 code);

    void complete_fetch (const Bytes& data);
    void touch_fetch();

    /** Whether every packet from 0 to count - 1 has arrived, in order. */
    bool collection_complete() const;
    void discard_collection();
    /** Ends the running fetch without loading anything: its data is dropped and, for the edited
        patch, the busy count it added is taken back. The line says why.
    */
    void abandon_fetch (const juce::String& line);
    /** "Fetch patch bank: " + bank + ", patch: " + patch, the monitor's name for a fetch. */
    static juce::String fetch_label (int slot);

    Sysex_Host& host;
    Patch_Image_Rules image_rules;

    // Reader state; receive_lock is held while one message is handled. Recursive, because a completed
    // fetch hands the patch on while it is held and what follows may ask for the next fetch.
    mutable std::recursive_mutex receive_lock;
    int device_slot = 0;
    Bytes packet_buffer;
    // The collection in packet_buffer: the count packet 0 announced (0: none started) and the index
    // the next packet must carry.
    int collection_count = 0;
    int next_packet = 0;

    // Serialisation of transfers, under receive_lock.
    std::condition_variable_any transfer_changed;
    bool fetch_running = false;
    bool fetch_into_library = false;
    juce::uint32 fetch_restores = 0;
    juce::uint32 fetch_edits = 0;
    std::chrono::steady_clock::time_point fetch_activity;
    bool upload_running = false;
    std::optional<Pending_Fetch> pending_fetch;
    // Who waits for the running patch fetch (none: nobody), and how each waiter's fetch ended until
    // its caller asks.
    juce::WaitableEvent* running_waiter = nullptr;
    std::map<juce::WaitableEvent*, qdk_midi::Fetch_Outcome> fetch_outcomes;
    /** Uploads from several threads (the message thread, a bulk worker) take turns. */
    std::mutex upload_lock;

    // Woken by the reader for each acknowledgement an upload waits for.
    juce::WaitableEvent transfer_event;
    // The answer the current request waits for, and whether it came.
    std::mutex ack_lock;
    int ack_code = -1;
    bool acknowledged = false;
    // Set once the processor goes away: no request waits any longer.
    std::atomic<bool> transfers_aborted{false};

    // Lets a library write that finishes later find out whether the processor is still there.
    std::shared_ptr<int> zorva_alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (Sysex_Processor)
};
} // namespace qdk_vx::Zorva
