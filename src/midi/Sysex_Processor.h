#pragma once

#include "midi/Sysex_Engine.h"
#include "params/Sysex_Buffer.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qdk_midi
{
class MIDIProcessor;
class Parameter;
class Parameters;
class Sysex_Processor;

/** Writes name + ".syx" in the user's documents folder; false when it cannot be written. Any thread. */
bool write_debug_sysex (const juce::String& name, const juce::uint8* bytes, int count);

/** Unpacks 7-bit packed data: the first 6 bytes as they are, then groups of a high-bit byte and up to
    7 data bytes up to packed_end, then the rest up to total unchanged. Empty for an empty result.
*/
std::vector<juce::uint8> unpack_sysex_data (bool packed_bit_order, const juce::uint8* source, int source_size,
                                            int packed_end, int total);

/** Loads one parameter's value from the patch's own image (no header) into the patch; whether the
    value or text changed. The name goes to the patch without touching the image.
*/
bool load_param_from_sysex (Sysex_Processor& processor, const Parameter& p, Sysex_Preset& preset, bool unused = false);

/** How a fetch that a caller waited for ended. */
enum class Fetch_Outcome
{
    pending,     ///< still running: the caller stopped waiting before it ended
    loaded,      ///< the fetched image went into its library slot
    not_started, ///< a later request took its place before it began
    given_up     ///< the instrument stopped answering, or its answers broke off: nothing loaded
};

/** The generic half of the SysEx handling of one MIDI processor: the patch buffers and their value
    codec, patches to images and back, images to the live parameters and back, the finish of a
    fetched patch, message framing, and the scan of every received SysEx message. The edition
    derives from it for the instrument's own protocol.

    Unless an operation says otherwise it runs on the message thread or on the bulk transfer
    task's thread; the callers serialise access to a given image.
*/
class Sysex_Processor
{
public:
    /** Told about received names and tunings; always called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void name_received (const juce::String&) {}
        virtual void unused_notification() {}
        virtual void tuning_received (int) {}
    };

    /** What the edition's handler makes of a received message. */
    struct Handler_Result
    {
        int monitor_kind = -1;
        juce::String text;
        bool show = false;
        bool complete = false;
        bool processed = false;
    };

    struct Scan_Result
    {
        bool processed = false;
        bool complete = false;
    };

    Sysex_Processor();
    virtual ~Sysex_Processor();

    void set_midi_processor (MIDIProcessor* processor) { midi_processor = processor; }
    void set_engine (Sysex_Engine* engine_in) { engine = engine_in; }
    Sysex_Engine* get_engine() const { return engine; }

    /** Replaces the buffers by zeroed copies of the set's templates and takes its parameter map.
        Called after every build of the parameter table; it takes the MIDI processor's input lock,
        as the MIDI input thread reads both.
    */
    void load_buffers (const Parameters& set);

    /** For a rebuild of the parameter set: the parameter map and the buffers' lookups take the
        parameter that `successor` names in place of one it replaces, or drop it when there is none.
    */
    void replace_parameters (const std::function<Parameter*(Parameter*)>& successor);

    //==============================================================================
    // Virtual operations, in the order the editions know them.
    virtual void load_fetch_file (const juce::File& file);
    virtual void scan_file (const juce::File& file);
    virtual void upload_file_alt (const juce::File&) {}
    virtual void upload_file (const juce::File& file);
    virtual juce::String check_coverage();

    /** The instrument's protocol; the generic processor handles nothing. MIDI input thread. */
    virtual Handler_Result handle_sysex (int port, const juce::uint8* message, int count, bool from_file);

    virtual void receive_raw_file (const juce::uint8*, int) {}
    virtual int apply_sysex_to_parameters (Parameters* set, int part, const juce::uint8* image, bool with_header,
                                           bool only_changed, bool force);
    virtual int store_sysex (Parameters* set, int part, juce::uint8* target, bool with_header, bool only_changed);
    virtual int outgoing_sysex (Sysex_Preset* preset, Sysex_Buffer* target, int part, bool with_header);
    virtual int set_preset_from_sysex (Sysex_Preset* preset, Sysex_Buffer* source, int part, bool with_header);
    virtual int get_param_sysex_buf (const Parameter& p, const juce::uint8* source, int kind, bool raw,
                                     bool whole_byte);
    virtual int get_sysex_buf (int part, int kind, int offset, int type, const juce::String& path,
                               const juce::uint8* source, int bit_start, int bit_end, const juce::Array<int>& values,
                               const juce::Array<int>& numbers, int min, int max, bool raw, bool whole_byte);
    virtual bool set_param_sysex_buf (const Parameter& p, int value, juce::uint8* target);
    virtual bool set_sysex_buf (int part, int kind, int offset, int type, int value, const juce::String& path,
                                juce::uint8* target, int bit_start, int bit_end);
    virtual bool log_edit_slot() { return true; }
    virtual bool start_fetch (int, int, bool, int, juce::WaitableEvent*, std::function<void()>) { return false; }
    /** Ends the wait of a caller that gave start_fetch this waiter: how its fetch ended, pending when
        it still runs. Afterwards the processor never signals the waiter again, so the caller may
        destroy it. Any thread.
    */
    virtual Fetch_Outcome end_fetch_wait (juce::WaitableEvent*) { return Fetch_Outcome::not_started; }
    virtual bool send_to_edit_slot (int, int, const juce::uint8*) { return false; }
    /** Makes every transfer that waits for the instrument's answers give up now and every later one
        fail at once: the processor is going away. Any thread.
    */
    virtual void abort_transfers() {}
    /** Answers whether the instrument took the whole upload. */
    virtual bool send_preset (int, int, bool, int, int, const juce::uint8*, bool, juce::WaitableEvent*, bool, bool)
    {
        return false;
    }

    /** Sends the bytes as they are on port 0. Any thread. */
    virtual bool send_raw_sysex (const juce::uint8* bytes, int count);

    virtual int send_block (const juce::uint8*, juce::WaitableEvent*) { return 0; }
    virtual void patch_image_edits() {}
    virtual int end_busy (int state);

    /** Value hooks of the edition; the generic ones change nothing. */
    virtual int sysex_to_value (const Parameter&, int /*number*/, int converted) { return converted; }
    virtual int value_to_sysex (Sysex_Preset*, const Parameter&, int /*value*/, int number) { return number; }
    virtual juce::String sysex_in_log_text (const Parameter&, int, int) { return {}; }
    virtual juce::String sysex_out_log_text (Sysex_Preset*, const Parameter&) { return {}; }

    virtual std::vector<juce::uint8> build_message (const std::vector<juce::uint8>& payload, bool with_f0, bool add_f7);
    virtual std::vector<juce::uint8> get_header (bool) { return {}; }

    /** The parameter model's fallback for an image value that converted out of range. Any thread. */
    virtual int convert_fallback (const Parameter& p, int raw, int converted)
    {
        return sysex_to_value (p, raw, converted);
    }

    //==============================================================================
    /** The buffer of (part, kind); -1 stands for the current SysEx part or kind. None when absent. */
    Sysex_Buffer* get_buffer (int part, int kind);

    /** The buffer of the current part and kind when it has an image, else none. */
    Sysex_Buffer* current_image_buffer();
    bool has_patch_buffer() const { return buffers.count (0) != 0; }

    /** Writes the fixed chunks and the preset's preserved bytes into an image of the buffer's length. */
    void write_fixed_bytes (juce::uint8* image, const Sysex_Buffer& buffer, Sysex_Preset* preset);

    /** Decodes a fetched patch (none: the fetch patch) and hands its display to the message thread.
        Runs on the thread that completed the fetch (the MIDI input thread, or the message thread
        for a file).
    */
    void fetch_complete (Sysex_Preset* preset, const juce::String& name);

    /** Every received SysEx message (bytes after F0). MIDI input thread, or the message thread for a file. */
    Scan_Result scan (int port, const juce::uint8* message, int count, bool from_file);

    /** Sends tuning tuning_index of the tuning collection as a bulk dump for program (-1: the index). */
    void send_tuning (int tuning_index, int program);

    /** Asks for a bulk dump; a given waiter is signalled once the dump has been taken in. */
    void request_tuning (int tuning_index, juce::WaitableEvent* waiter);

    /** Developer sweep of one parameter's controller through 0..127, one fetch per step. */
    void sweep_parameter (const juce::String& path);

    /** Number of a parameter's second field joined below its first; no_value when either is missing. */
    int join_second_field (const Parameter& p, const juce::uint8* image, int number);

    /** Sends a line to the MIDI monitor feed (shown while monitoring, or when forced). Any thread. */
    void log (const juce::String& text, bool force = false);
    /** How an image was read, for the application's log; the monitor shows MIDI. */
    void log_diagnostic (const juce::String& text);
    bool monitoring() const;

    void set_busy (bool busy);
    int get_busy() const { return busy_counter; }
    bool has_chunk_at (int position) const;

    /** Whether length bytes at image hold a patch image of this instrument: here, one that carries
        every fixed chunk. Files name no instrument, so this is how a foreign one is told apart.
    */
    virtual bool is_own_image (const juce::uint8* image, int length) const;

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    juce::String get_sweep_path() const;
    int get_sweep_step() const;
    std::vector<int> get_differences() const;

    //==============================================================================
    MIDIProcessor* midi_processor = nullptr; // not owned
    std::atomic<bool> reply_awaited{false};
    std::atomic<bool> save_received_images{false};
    int name_pad = ' ';
    int diff_offset = 0;
    std::map<int, Sysex_Buffer> buffers;
    Flat_Map<int, Parameter*> parameters; // by index; not owned
    std::atomic<bool> eight_bit{false};
    std::atomic<bool> packed_bit_order{false};
    std::vector<Byte_Chunk> chunks;

protected:
    /** The edition's handler replaces the received message by the decoded image of a completed fetch.
        MIDI input thread.
    */
    void set_received_image (std::vector<juce::uint8> image);

    /** The caller that waits for the reply (none: nobody waits). Any thread. */
    void set_reply_waiter (juce::WaitableEvent* waiter);
    /** Wakes the reply waiter once and forgets it, and ends the awaited reply. Any thread. */
    void signal_reply_waiter();
    /** Forgets the reply waiter without waking it, when it is this one. Any thread. */
    void forget_reply_waiter (juce::WaitableEvent* waiter);

    /** Message-thread delivery of a listener call; posted when called from another thread. */
    void notify_listeners (std::function<void (Listener&)> call);

    Sysex_Engine* engine = nullptr; // not owned

    /** The path of the last parameter of the patch buffer at each image offset (empty where none):
        one walk of the parameters, which a comparison makes once, however many bytes differ.
    */
    virtual std::vector<juce::String> paths_by_offset() const;

private:
    int current_part() const;
    int current_kind() const;
    int default_max (int type) const;

    /** Parameters of the buffer, in walk order; types that walks pass over are left out. */
    std::vector<Parameter*> walk (const Sysex_Buffer& buffer) const;

    void finish_fetch_on_message_thread (Sysex_Preset* preset, std::weak_ptr<const void> preset_alive,
                                         const juce::String& name, int host_part);
    void compare_received_image();

    /** Runs fn on the message thread: at once when already there, else posted while token lives. */
    static void run_on_message_thread (std::weak_ptr<const void> token, std::function<void()> fn);
    void append_sweep_record (const Parameter& p, const juce::MemoryBlock& record);
    void run_sweep_step (const juce::String& path, int step);

    juce::WaitableEvent* reply_waiter = nullptr; // guarded by waiter_lock
    juce::CriticalSection waiter_lock;
    std::atomic<int> busy_counter{0};

    mutable juce::CriticalSection sweep_lock;
    juce::String sweep_path;
    int sweep_step = -1;

    mutable juce::CriticalSection receive_lock;
    std::vector<juce::uint8> received_image;
    std::vector<juce::uint8> previous_image;
    std::vector<int> differences;

    juce::ListenerList<Listener> listeners;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (Sysex_Processor)
};
} // namespace qdk_midi
