#pragma once

#include "app/MIDIProcessor_Interface.h"
#include "app/Storage_Interface.h"
#include "library/TuningTable.h"
#include "midi/MIDIPort.h"
#include "midi/MIDI_Monitor_Buffer.h"
#include "midi/VMacro_Data.h"
#include "midi/VirtualModulators.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <memory>
#include <vector>

namespace qdk_app
{
class AppState;
class AudioApp_Interface;
class App_Interface;
} // namespace qdk_app

namespace qdk_midi
{
class ArpRepeat;
class Parameters;
class Parameter;
class Preset;
class Presets;
class Sysex_Processor;
class MIDIProcessor_Sysex_Engine;
class MIDIProcessor_Preset_Services;

/** The fixed system-exclusive messages of the MIDI engine. */
namespace Sysex_Messages
{
inline const std::vector<juce::uint8> identity_request{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
inline const std::vector<juce::uint8> tuning_dump_request{0xF0, 0x7E, 0x00, 0x08, 0x00, 0xFF, 0xF7};
inline const std::vector<juce::uint8> tuning_dump_header{0xF0, 0x7E, 0x00, 0x08, 0x01};
inline const std::vector<juce::uint8> tuning_dump_template{0xF0, 0x7E, 0x00, 0x08, 0x01, 0xFF};
inline constexpr const char* base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/** In a reply pattern: matches any byte. */
inline constexpr juce::uint8 pattern_any = 0xFF;
/** In a reply pattern: ends the comparison with a match. */
inline constexpr juce::uint8 pattern_end = 0xFE;
} // namespace Sysex_Messages

/** The general SysEx pattern test (FF any byte, FE match from here on). Data shorter than the
    pattern's compared part does not match.
*/
bool sysex_matches (const juce::uint8* data, int size, const std::vector<juce::uint8>& pattern);

/** The MIDI engine of one instance: seven ports, the handshake and connection state, the
    MIDI-related settings and the monitor feed.

    Message thread unless an operation says otherwise. Messages arrive on the MIDI input thread.
*/
class MIDIProcessor : public qdk_app::MIDIProcessor_Interface,
                      public MidiInputConnectionCallback,
                      public juce::MultiTimer,
                      public qdk_app::Storage_Base,
                      public juce::AsyncUpdater,
                      public TuningData::Tuning_Holder
{
public:
    static constexpr int num_ports = 7;
    static constexpr int synth_port = 0;
    static constexpr int control_surface_port = 2;
    static constexpr int num_vmacros = 8, num_vmods = 8, num_vlfos = 4, num_venvs = 4;

    static constexpr int timer_sysex_repeat = 0;
    static constexpr int timer_deferred_fetch = 2;
    static constexpr int controller_all_notes_off = 123;

    /** Told about settings and incoming values; the ops without a name are reserved (the engine
        raises none of them).
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void settings_loaded (MIDIProcessor* processor) = 0;
        virtual void listener_op_2() = 0;
        virtual void value_received (MIDIProcessor* processor, Parameter* parameter, int value) = 0;
        virtual void program_change_received (int channel, int unused, int program) = 0;
        virtual void listener_op_5() = 0;
        virtual void listener_op_6() = 0;
        virtual void edit_patch_pending (bool pending) = 0;
        virtual void program_loaded (Preset* patch, int part_index, bool flag) = 0;
    };

    /** The processor owns the SysEx processor it is given, connects it to itself and offers the
        patches its services (Preset_Services). A processor built without an application (as the
        parameter model's tests do) has no settings, log or monitor setting.
    */
    MIDIProcessor (qdk_app::AudioApp_Interface* app = nullptr, qdk_app::Sequencer_Interface* sequencer = nullptr,
                   Parameters* parameters = nullptr, Sysex_Processor* sysex = nullptr, int max_nrpn_msb = 76);
    ~MIDIProcessor() override;

    //============================================================================== interface
    bool is_input_active() override { return input_active; }
    void set_forward_unmapped (bool forward) override { forward_unmapped = forward; }
    bool send_sysex (int port, const juce::uint8* bytes, int length, int repeat_ms, int unused) override;
    bool send_sysex (int port, const std::vector<juce::uint8>& bytes);
    void set_values_changed (bool changed) override { values_changed = changed; }
    void all_notes_off (bool skip) override;
    Parameters* get_parameters() const override { return parameters; }
    void refresh_osc() override;
    /** The edition fetches the instrument's current patch; the generic engine has nothing to fetch. */
    void fetch_edit_patch (bool) override {}

    /** A window is on its way whose start-up command fetches the edited patch: until that command
        has run, a connection leaves the fetch to it, so that the instrument is asked once.
    */
    void expect_start_up_fetch() { start_up_fetch_expected = true; }

    /** The window's start-up fetch (skip: a restored state has just been sent, nothing is fetched).
        Once connected, this is the connection's fetch as well; while not yet connected, the
        connection fetches when it comes.
    */
    void fetch_edit_patch_at_start_up (bool skip);
    void set_output_enabled (bool enabled) override { output_enabled = enabled; }
    bool get_show_val() override { return show_val; }
    bool get_show_vals() override { return show_vals; }
    bool get_show_vals_above() override { return show_vals_above; }

    void set_refresh_pending (bool pending) override { values_changed = pending; }
    bool get_midi_sets_dirty() const override { return midi_sets_dirty; }
    bool get_cc_pair_eight_bit_for_nrpn() const override { return cc_pair_eight_bit_for_nrpn; }
    std::optional<bool> get_sysex_eight_bit() const override;
    std::optional<int> convert_sysex_fallback (const Parameter& p, int raw, int converted) override;
    bool is_refresh_pending() const { return values_changed; }
    Sysex_Processor* get_sysex_processor() const { return sysex_processor; }
    void set_sysex_parameters (const std::vector<std::pair<int, Parameter*>>& by_index) override;
    const juce::CriticalSection& get_input_lock() const override { return input_lock; }
    void replace_parameters (const std::function<Parameter*(Parameter*)>& successor) override;
    qdk_app::Sysex_Block get_current_block() const override { return {current_part, current_patch_type}; }
    int get_remote_mode() const override { return remote_mode; }
    int get_marker_mode() const override { return marker_mode; }
    // Bulk sends go out back to back; the output path paces nothing itself.
    int get_send_interval_ms() const override { return 0; }
    /** Queues the edited patch for the edit-patch upload thread; false when there is nothing to send. */
    bool send_current_patch() override;
    int load_parameters_from_image (Parameters& set, const juce::uint8* data, int flags) override;
    int store_parameters_to_image (Parameters& set, juce::uint8* data, int flags) override;

    /** Makes (part, sub) the current SysEx part and patch type; part -1 keeps the current part.
        False, changing nothing, when there is no SysEx processor or it holds no patch layout for
        that part and type.
    */
    bool select_sysex_part (int part, int sub);

    /** Counts the patches restored from a host's project into the edited patch. The instrument
        answers a fetch with what it held when it was asked, so the answer to a fetch of the edited
        patch asked for before the latest restore is not loaded: the restored patch stays.
    */
    void note_edited_patch_restored() noexcept { ++edited_patch_restores; }
    juce::uint32 count_edited_patch_restores() const noexcept { return edited_patch_restores.load(); }

    /** Whether the whole-state file that is being written, or read, carries this processor's
        settings; set by the file's writer and reader and left as they set it.
    */
    std::atomic<bool> save_settings_in_state{false}, load_settings_from_state{false};
    /** What the SysEx processor reaches of this processor; the application sets its hooks. */
    MIDIProcessor_Sysex_Engine& get_sysex_engine() const noexcept { return *sysex_engine; }

    //============================================================================== ports
    virtual bool open_ports (int port, const juce::String& name, bool set_connected);
    /** Pair index below 1 chooses no device and answers true. */
    virtual bool open_input (int port, int pair_index);
    virtual bool open_output_by_name (int port, const juce::String& name, bool set_connected);
    virtual bool open_output (int port, int pair_index);
    virtual bool close_input (int port, bool notify);
    virtual bool close_output (int port, bool notify);
    virtual void get_input_names (juce::Array<juce::MidiDeviceInfo>& list, int port);
    virtual void get_output_names (juce::Array<juce::MidiDeviceInfo>& list, int port);

    //============================================================================== output
    // Every output operation may be called on any thread (message thread, host parameter thread,
    // MIDI input thread, arpeggio timer). One send lock keeps a multi-message sequence (a
    // controller pair, an NRPN) together and its last-value check and store consistent.

    /** One short message through the output gate, no monitor entry. Any thread. */
    virtual bool send_raw (int port, const juce::MidiMessage& message);
    /** One short message with monitor logging. Any thread. */
    virtual bool send_message (int port, const juce::MidiMessage& message, bool skip_if_unchanged, bool quiet,
                               const juce::String& label, bool unused);
    /** Note on / off on the port's channel. Any thread. */
    virtual bool send_note (MIDIPort* port, const juce::MidiMessage& message);
    /** Any thread. */
    virtual bool send_note_to_port (int port, const juce::MidiMessage& message);
    /** NRPN from raw numbers. Any thread. */
    virtual bool send_nrpn (int port, int channel, int lsb, int msb, int value, bool fourteen_bit,
                            bool skip_if_unchanged);
    /** The NRPN of one parameter. Any thread. */
    virtual bool output_nrpn (int port, int channel, int index, int value, bool force);
    /** Control change or controller pair; NRPN parameters go to output_nrpn. Any thread. */
    bool output_cc (int port, int channel, int index, int value, bool force, bool store_back);
    /** output_cc on the parameter's port and on the channel of the part (-1: its own). Any thread. */
    bool output_param_cc (Parameter& parameter, int value, int part, bool force);
    /** The channel a part's output takes on a port: the part's entry plus one. An unset part (-1)
        so gives 0, which every sender refuses; a part set to no channel (-2) gives -1, which the
        senders take as the port's default channel, as does a part outside the table. 0 for a port
        that does not exist. Any thread.
    */
    int get_part_channel (int port, int part) const override;
    /** Bank select (controller 32 only) and program change on port 0. Any thread (waits 5 ms
        before re-sending the state when asked to).
    */
    bool send_program_change (int bank, int program, int channel, bool no_state_resend);

    /** The central value change: sets the parameter and sends it. Message thread or host thread. */
    bool set_param_value (int port, int channel, int index, int value, bool apply, bool mark_awaiting,
                          juce::uint8* sent_as_sysex = nullptr, bool keep_parameter = false,
                          bool skip_apply = false) override;
    /** Sends the parameter's current value. */
    bool send_param (Parameter& parameter, bool mark_awaiting, bool allow_sysex, bool force) override;

    /** Re-sends the edited patch for a parameter that lives only in the patch image. Always false;
        sent is set when the request was handled. Message thread.
    */
    bool auto_send_patch (int port, int index, int value, bool* sent);

    /** The last-value entry; -1 when unknown or when the combination has no mapping index. Any thread. */
    int get_cached_value (int port, int channel, int number, int msb, int value);
    /** Stores into the entry without a data value; answers whether it changed. Any thread. */
    bool set_cached_value (int port, int channel, int number, int msb, int value);
    /** Forgets every last value of the port, or of every port with -1. Any thread. */
    void reset_last_values (int port);
    /** Forgets the parameter's last value on port 0. Any thread. */
    void clear_last_value (Parameter& parameter) override;
    /** "CC " + channel (0 for a system message) + "-" + first data byte. */
    static juce::String describe_message (const juce::MidiMessage& message);
    /** The parameter's combined NRPN number (MSB x 128 + LSB), -1 for none. It goes out as that
        NRPN and is mapped for incoming values with a data value of its own (map_control).
    */
    static int combined_nrpn (const Parameter& parameter);

    //============================================================================== edition hooks
    /** May take a controller value instead of the normal send (true: taken). Any thread. */
    virtual bool cc_hook (int /*port*/, int /*channel*/, int /*index*/, int /*value*/) { return false; }
    /** May take an NRPN value instead of the normal send (true: taken). Any thread. */
    virtual bool nrpn_hook (int /*port*/, int /*channel*/, int /*index*/, int /*value*/) { return false; }
    /** May refuse an incoming controller value (false: refused). MIDI input thread. */
    virtual bool incoming_value_hook (const juce::MidiMessage&, Parameter*, int /*value*/) { return true; }
    /** Follows the instrument's program changes and bank selects. MIDI input thread. */
    virtual void program_change_hook (const juce::MidiMessage&, bool /*track_pc*/) {}
    /** Pushes a value to the parameter's host parameter through the parameter set; answers whether
        the host took it. A non-zero flag pushes an unchanged value too. Message thread or host thread.
    */
    virtual bool update_host (Parameter& parameter, int value, juce::uint8 flag);

    /** Automatic patch sending needs the main window (it stores its extra patch data). */
    virtual bool has_main_window() const;

    /** Writes the edited patch's image (the working patch with the current values of the current
        part and the window's extra data). Empty: nothing to send. Message thread.
    */
    virtual std::vector<juce::uint8> make_edited_patch_image() { return {}; }
    /** Uploads the image to the instrument's scratch slot of the current part and returns when the
        upload ended; false for an image the edition cannot send. Called on the edit-patch upload
        thread, and by a restored plug-in state on the thread that restores it; never on the MIDI
        input thread, which brings the answers it waits for. An edition that overrides it calls
        stop_patch_uploads() in its destructor.
    */
    virtual bool send_edit_patch (const std::vector<juce::uint8>& /*image*/) { return false; }
    /** Fetches the instrument's patch of the current program into a library slot or the edited
        patch; the generic engine knows no device slots.
    */
    virtual bool fetch_patch (bool /*into_library*/) { return false; }
    /** Uploads a patch image (empty: the edition's choice of patch) to a device slot, with a burn
        when asked; whether the instrument took it. The generic engine knows no device slots.
    */
    virtual bool send_patch_to_slot (int /*slot*/, const std::vector<juce::uint8>& /*image*/, bool /*use_temporary*/,
                                     bool /*burn*/)
    {
        return false;
    }
    /** The end of a send started with start_background_send(). */
    struct Background_Send
    {
        juce::WaitableEvent done;
        std::atomic<bool> ok{false};
    };
    /** Runs a send that blocks for the instrument's answers on a thread of its own and returns at
        once; `done` is signalled when it ended. Its caller may stop waiting for it: the processor
        keeps the thread and stop_patch_uploads() waits for it. After stop_patch_uploads() nothing
        runs and the returned send has ended unsuccessfully. Any thread.
    */
    std::shared_ptr<Background_Send> start_background_send (std::function<bool()> send);
    /** Stops the upload thread after the upload that runs, dropping a queued image, asks the SysEx
        processor to give up the transfers that wait for answers and waits for every background send.
    */
    void stop_patch_uploads();
    /** Number of uploads started so far. Any thread. */
    int get_patch_upload_count() const noexcept { return patch_uploads_started; }
    /** Waits until no image is queued and no upload runs. */
    bool wait_for_patch_uploads (int timeout_ms);
    /** True while an edited patch waits to be taken by the upload thread. Any thread; never blocks
        for longer than the queue's lock is held.
    */
    bool is_upload_queued();

    /** A library patch chosen by a host bank select (MSB 16 and above) and program; the edition
        knows its banks. Null: none.
    */
    virtual Preset* find_program_patch (int /*bank_msb*/, int /*program*/) { return nullptr; }
    /** Sends a library patch to the scratch slot of a part. */
    virtual bool send_program_patch (Preset&, int /*part*/) { return false; }
    /** A program change from the host or the instrument. Message thread or host thread. */
    virtual bool load_program (int channel, int program, bool suppress, bool forward);

    virtual void run_callback (const std::function<void (bool)>& callback) { callback (true); }
    /** Calls back once the engine is ready; the generic engine calls at once, with true. */
    virtual void when_ready (std::function<void (bool)> callback) { run_callback (callback); }
    virtual bool edition_hook() { return true; }

    virtual void load_settings (juce::PropertySet& properties);
    virtual void save_settings (juce::PropertySet& properties);

    //============================================================================== handshake
    /** Called on the message thread or the MIDI input thread. */
    virtual void handshake_skipped (int) {}
    virtual void handshake_succeeded (int port);
    virtual void handshake_failed (int port);
    virtual bool check_identity_reply (MIDIPort& port, const juce::uint8* data, int size);
    virtual void on_connected() {}
    virtual bool plugin_fetch_on_connect() { return false; }

    /** Starts the identity handshake on a port; answers whether a request was sent. */
    static bool send_handshake (MIDIProcessor* processor, int port);

    //============================================================================== misc
    MIDIPort* get_port (int port) const;
    void set_port_state (int port, int new_state);
    juce::String get_port_name (int port) const;
    bool reopen_port (int port, const juce::String& name);
    void add_port_listener (MIDIPort::Listener* listener);
    void add_listener (Listener* listener);
    void remove_listener (Listener* listener) { listeners.remove (listener); }
    /** Every listener hears settings_loaded, on the message thread (at once when already there). */
    void announce_settings_loaded();
    Parameter* get_param_at (int index) const;

    /** Replaces the parameter set (nothing in the system does so after construction). */
    void set_parameters (Parameters* parameter_set) { parameters = parameter_set; }
    Presets* get_presets() const;
    qdk_app::AudioApp_Interface* get_app() const noexcept { return app; }

    /** The application's settings object, or null. */
    qdk_app::AppState* get_app_state() const;

    /** A whole-number setting of the application's settings, or the default. Any thread. */
    int get_setting_int (const juce::String& key, int default_value) const;
    bool get_setting_bool (const juce::String& key) const { return get_setting_int (key, 0) != 0; }

    /** Queues a host-parameter update for the asynchronous update. Any thread (the MIDI input thread). */
    void queue_host_update (Parameter* parameter, int value, juce::uint8 flag);
    size_t get_host_update_count() const;

    //============================================================================== tunings
    /** Entry note of the current table gets target and fine; the table is marked changed. */
    void set_tuning_note (int table, int note, int target, int fine) override;
    TuningData::TuningTable& get_current_tuning() override { return current_tuning; }

    /** Replaces (and deletes) the tuning bank; the application hands it over at its post-editor
        start-up (make_tuning_bank).
    */
    void set_tuning_bank (std::unique_ptr<Presets> bank);
    Presets* get_tuning_bank() const noexcept { return tuning_bank.get(); }

    /** The table of tuning patch index of the tuning bank, null when there is none. The SysEx scan
        asks on the MIDI input thread under the input lock, which the bank's replacement takes too.
    */
    TuningData::TuningTable* get_tuning_table (int index) const;

    /** After a received dump the tuning patch takes its table's name, on the message thread. Any thread. */
    void tuning_name_received (int index, const juce::String& name);

    //============================================================================== monitor
    /** Any thread. */
    bool is_monitoring() override;
    /** Any thread. */
    void log (const juce::String& text, bool force = false, bool to_app_log = false) override;
    /** A line for the application's log only, never the monitor. Any thread. */
    void log_to_app (const juce::String& text);
    /** Any thread. */
    void log_midi (bool incoming, const std::vector<juce::uint8>& bytes, const juce::String& label,
                   const juce::String& text, bool force = false);
    /** Any thread; incoming SysEx data arrives without its F0, which is put back in front. */
    void log_sysex (bool incoming, const std::vector<juce::uint8>& bytes, const juce::String& text, int rows = -1,
                    bool force = false);
    MIDI_Monitor_Buffer& get_monitor() noexcept { return monitor; }

    /** The arpeggio and note-repeat engine; it lives as long as the processor. */
    ArpRepeat& get_arp_repeat() const noexcept { return *arp_repeat; }

    //============================================================================== input
    /** MIDI input thread. */
    void handle_incoming_midi (MidiInputConnection& source, const juce::MidiMessage& message) override;

    /** The input callback; a null source counts as port 0. MIDI input thread. */
    void handleIncomingMidiMessage (MidiInputConnection* source, const juce::MidiMessage& message);

    /** A received SysEx message after the handshake and capture checks, under the input lock: the
        SysEx processor scans its body with the port index. An edition that adds handling of its
        own calls this. MIDI input thread.
    */
    virtual void handle_incoming_message (int port, const juce::MidiMessage& message);

    /** The SysEx processor's bit order of packed 8-bit data (the k-th byte of a group takes its top
        bit from bit k - 1 of the group's first byte when true, else from bit 7 - k).
    */
    virtual bool sysex_bit_order() const { return false; }

    /** A packed 8-bit body as the monitor shows it: the first 6 bytes as they are, then groups of up
        to 8 bytes whose first byte carries the top bits of the others.
    */
    static std::vector<juce::uint8> unpack_8bit (const juce::uint8* body, int size, bool bit_order);

    /** What decode_cc makes of one control change. */
    struct Decode_Result
    {
        bool valid = false;
        bool nrpn = false;
        int mapping_index = -1;
        int value = 0;
        int controller = -1;
        int msb = -1, lsb = -1;
        Parameter* parameter = nullptr;
        juce::Component* control = nullptr;
    };

    /** Decodes one control change (NRPN assembly, bank select). MIDI input thread. */
    virtual void decode_cc (Decode_Result& result, int port, const juce::MidiMessage& message, bool learning);
    /** Applies a decoded value to its parameter. MIDI input thread. */
    void apply_incoming_value (int port, const Decode_Result& result, const juce::MidiMessage& message);

    /** Registers a parameter and its control in the port's tables. Message thread. */
    bool map_control (int port, int index, juce::Component* control, int channel, bool pair_flag) override;
    /** Undoes map_control for a control that goes: its slots on every port are freed and the
        parameters it showed forget it, so that a new control can take them. Message thread.
    */
    void unmap_control (juce::Component* control);
    /** The mapping index of (channel 1-16 or -1, number, NRPN MSB or -1, data value or -1), or -1. */
    int get_mapping_index (int channel, int number, int msb, int value) const;
    /** "CC 2-7", "NRPN 1-1/2", "NRPN 1-1/2-5"; channel -1 takes it from the index. */
    juce::String get_mapping_text (int mapping_index, int channel) const;

    /** The bytes of the current controller sequence or of the last SysEx message. */
    std::vector<juce::uint8> get_input_bytes() const;

    /** The SysEx test's capture: while on, incoming SysEx bodies go to the capture buffer. */
    std::atomic<bool> sysex_capture{false};
    std::vector<juce::uint8> get_capture() const;
    juce::WaitableEvent capture_event;

    void handleAsyncUpdate() override;
    void timerCallback (int timer_id) override;
    void read (const juce::XmlElement&) override {}
    void write (juce::XmlElement&) override {}

    /** Called by a port when its input opens or closes. */
    void set_input_source (int port, MidiInputConnection* source);

    //============================================================================== fields
    Parameters* parameters = nullptr;
    Sysex_Processor* sysex_processor = nullptr;

    std::atomic<bool> output_enabled{false};
    std::atomic<bool> host_midi_mode{false};
    std::atomic<bool> forward_unmapped{false};
    std::atomic<bool> values_changed{false};
    std::atomic<bool> fetch_on_connect{true};
    std::atomic<bool> start_up_fetch_expected{false};
    std::atomic<juce::uint32> edited_patch_restores{0};
    /** The clock-routing switch, from the setting "route_midi_clock_out" at start-up. */
    std::atomic<bool> route_clock_out{false};
    std::atomic<bool> input_active{false};
    int max_nrpn_msb = 76;

    std::atomic<int> midi_channel{-1};
    std::atomic<bool> midi_thru{true};
    std::atomic<bool> midi_in{true};
    bool send_state_on_pc = false;
    bool send_pc_on_load = false;
    bool local_off = false;
    bool pattern_play = false;
    bool host_note_out = false;
    bool host_cc_out = false;
    /** "midi_sets_dirty": when off, a change that came from MIDI input leaves the dirty state. */
    std::atomic<bool> midi_sets_dirty{false};
    /** Lets `cc_pair` count towards the eight-bit rule for NRPN parameters too. */
    std::atomic<bool> cc_pair_eight_bit_for_nrpn{false};
    bool show_vals = false, show_vals_above = false, show_val = false;
    int session_preset = -1;
    bool ignore_session_patch = true;
    bool bootloader_agreed = false;
    bool track_pc = false;
    int skin = 0;
    int remote_mode = 1;
    int marker_mode = 1;
    std::atomic<int> host_bank_msb{0}, host_bank_lsb{0};
    int current_part = -1, current_patch_type = -1;
    /** Written on the MIDI input thread, read by the edition's fetch timer on the message thread. */
    std::atomic<int> tracked_slot{0};

    // Identity handshake
    std::atomic<bool> request_pending{false};
    std::atomic<bool> reply_handled{false};
    std::atomic<bool> handshake_passed{false};
    std::atomic<juce::int64> request_time_ms{0};
    /** The device ID of the last matching identity reply, -1 before one. */
    std::atomic<int> device_id{-1};

    std::vector<juce::uint8> pending_sysex{0xF0, 0xF7};
    std::atomic<int> repeats_left{0};

    std::array<VMacro_Data, num_vmacros> vmacros;
    std::array<VMod, num_vmods> vmods;
    std::array<LFO, num_vlfos> vlfos;
    std::array<Env, num_venvs> venvs;

    /** Starts the timer of the LFO and envelope sources when one is active, stops it when none is. */
    void update_virtual_sources() { vsource_driver.update(); }
    Virtual_Source_Driver& get_virtual_source_driver() { return vsource_driver; }

    juce::CriticalSection input_lock;

protected:
    /** Recursive: an output sequence calls send_message, output_cc calls output_nrpn. */
    juce::CriticalSection send_lock;

    /** Calls the listeners on the message thread (at once when already there). */
    void call_listeners_async (std::function<void (Listener&)> call);

    // NRPN assembly and the input byte buffer: the MIDI input thread, under the input lock.
    int nrpn_msb = -1, nrpn_lsb = -1, data_msb = -1;
    bool value_slot_matched = false;
    bool new_sequence = true;
    std::vector<juce::uint8> input_bytes;
    std::vector<juce::uint8> capture_buffer;

    // The edit-patch upload: the newest image waits while an upload runs; older ones are dropped.
    std::mutex upload_mutex;
    std::condition_variable upload_wake;
    std::optional<std::vector<juce::uint8>> queued_image;
    bool upload_running = false;
    bool upload_stop = false;
    std::thread upload_thread;
    std::atomic<int> patch_uploads_started{0};
    // Sends whose callers may have stopped waiting; joined once they ended, or on stop.
    std::mutex background_mutex;
    std::vector<std::pair<std::thread, std::shared_ptr<Background_Send>>> background_sends;
    bool background_stop = false;
    void queue_patch_upload (std::vector<juce::uint8> image);
    void run_patch_uploads();

    void init();

    /** Pushes a queued value to the host; the parameter set's host link does the work. */
    virtual void push_to_host (Parameter& parameter, int value, juce::uint8 flag)
    {
        update_host (parameter, value, flag);
    }

    static bool is_plugin();

    qdk_app::AudioApp_Interface* app = nullptr;
    qdk_app::Sequencer_Interface* sequencer = nullptr;
    // Declared before the SysEx processor, which reaches this processor through them until it is gone.
    std::unique_ptr<MIDIProcessor_Sysex_Engine> sysex_engine;
    std::unique_ptr<MIDIProcessor_Preset_Services> preset_services;
    std::unique_ptr<Sysex_Processor> owned_sysex;
    std::vector<std::unique_ptr<MIDIPort>> ports;
    std::array<std::atomic<MidiInputConnection*>, num_ports> input_sources{};
    juce::ListenerList<Listener> listeners;
    MIDI_Monitor_Buffer monitor;
    std::unique_ptr<ArpRepeat> arp_repeat;
    std::unique_ptr<Presets> tuning_bank;
    TuningData::TuningTable current_tuning;

    struct Host_Update
    {
        Parameter* parameter = nullptr;
        int value = 0;
        juce::uint8 flag = 0;
    };
    mutable juce::CriticalSection host_queue_lock;
    std::deque<Host_Update> host_queue;

private:
    Virtual_Source_Driver vsource_driver{vlfos.data(), num_vlfos, venvs.data(), num_venvs};

    JUCE_DECLARE_WEAK_REFERENCEABLE (MIDIProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIProcessor)
};
} // namespace qdk_midi
