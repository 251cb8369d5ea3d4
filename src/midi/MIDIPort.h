#pragma once

#include "platform/MidiDeviceSeam.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace juce
{
class Component;
} // namespace juce

namespace qdk_midi
{
class MIDIProcessor;
class Parameter;

/** One selectable device pair: an input and an output shown under one display name. */
struct MIDIPort_Info
{
    juce::String display_name;
    juce::String input_name{"In_Unknown"};
    juce::String input_id{"In_ID_Unknown"};
    juce::String output_name{"Out_Unknown"};
    juce::String output_id{"Out_ID_Unknown"};
    bool input_open = false;
    bool output_open = false;

    /** The entry that stands for "no device", first in every pair list. */
    static MIDIPort_Info none();
};

/** One logical connection of the MIDI engine: at most one open input and one open output, the
    channel of each part, the lookup tables for incoming controllers and a connection state.

    Message thread, except set_state, get_state and the lookup-table accessors, which any thread
    may call.
*/
class MIDIPort : public juce::AsyncUpdater
{
public:
    static constexpr const char* none_name = "[None]";

    /** Slots of one NRPN MSB: 128 LSBs for any data value, then one block per data value. */
    static constexpr int nrpn_slots_per_msb = 128 * 129;

    /** Port reports. state_changed may come on the MIDI input thread (the handshake's result);
        the other reports come on the message thread.
    */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void port_opened (MIDIPort* port, const juce::String& device_name, const juce::String& display_name,
                                  bool is_input) = 0;
        virtual void port_closed (MIDIPort* port, const juce::String& device_name, const juce::String& display_name,
                                  bool is_input) = 0;
        virtual void port_unavailable (MIDIPort* port, const juce::String& wanted_name,
                                       const juce::String& display_name, bool is_input) = 0;
        virtual void state_changed (MIDIPort* port, int state) = 0;
        virtual void channel_changed (MIDIPort* port, int part, int channel) = 0;
        virtual void activity_a (MIDIPort* port) = 0;
        virtual void activity_b (MIDIPort* port) = 0;
    };

    using Matcher = std::function<std::pair<juce::String, bool> (const juce::String& device_name, bool filter)>;
    using Default_Name_Hook = std::function<std::pair<juce::String, bool> (const juce::String& device_name)>;

    MIDIPort (MIDIProcessor* owner, int index);
    ~MIDIPort() override;

    void handleAsyncUpdate() override;
    /** The system's devices (through the process's MIDI seam); only a port without a processor asks. */
    virtual void get_input_devices (juce::Array<juce::MidiDeviceInfo>& devices);
    virtual void get_output_devices (juce::Array<juce::MidiDeviceInfo>& devices);

    //==============================================================================
    /** Re-reads and re-pairs the device lists; answers the number of devices accepted. A frozen
        port without force changes nothing and answers the sizes of its stored name lists.
    */
    int refresh_devices (bool force, bool log_lists);

    /** Opens the input of the pair of that display name. False when nothing was opened. */
    bool open_in (const MIDIPort_Info& pair);

    /** Opens the output of the pair of that display name; on port 0 starts the identity handshake.
        False when nothing was opened (the previous output is closed either way).
    */
    bool open_out (const MIDIPort_Info& pair);

    /** Finds the pair by name (after the suffix rewrites) and opens that side of it; a name that
        finds nothing closes that side and reports it unavailable.
    */
    bool open_by_name (const juce::String& name, bool is_input, bool set_connected);

    /** The name open-by-name searches for. */
    juce::String rewrite_name (const juce::String& name, bool is_input) const;

    /** Answers whether an input was open. */
    bool close_in (bool notify);
    bool close_out (bool notify);

    /** Any thread; listeners are called on the caller's thread. */
    void set_state (int new_state, bool notify);
    int get_state() const noexcept { return state; }

    /** part 0-15; channel 1-16, or -1 for no channel. */
    bool set_midi_channel (int part, int channel);

    void set_selected_name (const juce::String& name);
    void set_show_all_ports (bool filter, const juce::StringArray& known, const juce::StringArray& excluded);

    juce::StringArray get_in_names (bool without_claimed) const;
    juce::StringArray get_out_names (bool display) const;

    /** The selected pair's input name, or empty. */
    juce::String get_name() const;

    void add_listener (Listener* listener);
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    bool has_input_device (const juce::String& name) const;
    bool has_output_device (const juce::String& name) const;
    juce::String channels_text() const;
    void set_channels_text (const juce::String& text);
    void set_name_lists (const juce::StringArray& known, const juce::StringArray& excluded);
    bool has_saved_pair();
    void log_pairs();

    /** Binds learned controls on the control-surface port from "index:path" entries. Entries with
        an index outside the tables, or a path without a parameter that has a control, are ignored.
    */
    void assign_learned_controls (const juce::StringArray& entries);

    //============================================================================== devices
    const std::vector<MIDIPort_Info>& get_pairs() const noexcept { return pairs; }
    const MIDIPort_Info* get_selected() const noexcept;
    int get_selected_index() const noexcept { return selected; }

    /** The first pair whose display name is name, or -1. */
    int find_pair (const juce::String& name) const;

    /** The display name of the first pair with this input or output name, else the name itself. */
    juce::String display_name_for (const juce::String& device_name) const;

    const juce::StringArray& get_input_list() const noexcept { return in_names; }
    const juce::StringArray& get_input_ids() const noexcept { return in_ids; }
    const juce::StringArray& get_output_list() const noexcept { return out_names; }
    const juce::StringArray& get_output_ids() const noexcept { return out_ids; }

    bool is_input_open() const noexcept { return input != nullptr; }
    /** Any thread. */
    bool is_output_open() const;
    MidiInputConnection* get_input() const noexcept { return input.get(); }

    /** Sends at once on the open output; false when none is open. Any thread: the output may be
        replaced or closed on the message thread meanwhile, so sending and replacing take a lock.
    */
    bool send_now (const juce::MidiMessage& message);

    int get_index() const noexcept { return index; }
    MIDIProcessor* get_owner() const noexcept { return owner; }

    //============================================================================== lookup tables
    /** Mapping slots of one channel (every slot of every NRPN MSB, then 128 controllers). */
    int get_slots_per_channel() const noexcept { return slots_per_channel; }

    /** Valid mapping indices are 0 to this - 1. */
    int get_table_size() const noexcept { return 16 * slots_per_channel; }

    bool is_valid_index (int mapping_index) const noexcept
    {
        return mapping_index >= 0 && mapping_index < get_table_size();
    }

    /** The parameter mapped at the index, or null (also for an index outside the table). Any thread. */
    Parameter* get_param_at (int mapping_index) const;
    /** Ignored for an index outside the table. Any thread. */
    void set_param_at (int mapping_index, Parameter* parameter);

    juce::Component* get_control_at (int mapping_index) const;

    /** Binds a control to a mapping index (null unbinds) and records the index against the control. */
    void set_mapped_control (int mapping_index, juce::Component* control);

    /** The channel-independent tables (one channel's slots). Any thread. */
    Parameter* get_any_param_at (int mapping_index) const;
    juce::Component* get_any_control_at (int mapping_index) const;
    /** Drops every slot and learned entry that names the control (a control about to go). Any thread. */
    void forget_control (juce::Component* control);
    /** Registers a parameter and its control at a channel-independent index; false when taken or
        outside the table.
    */
    bool set_any_mapping (int mapping_index, Parameter* parameter, juce::Component* control);

    /** The control's learned mapping index, or -1. */
    int get_mapped_index (juce::Component* control) const { return get_learned_index (control); }

    /** Takes (port index, mapping index) and answers whether it took the control. */
    using Learn_Callback = std::function<bool (int port, int mapping_index)>;

    /** Replaces the learn callback; an empty function clears it. Message thread. */
    void add_learn_callback (Learn_Callback callback);
    /** Any thread. */
    bool has_learn_callback() const;
    /** Offers a mapping index to the learn callback; when it takes it the callback is cleared.
        Answers whether it was taken. MIDI input thread.
    */
    bool offer_to_learn (int mapping_index);

    /** The mapping index of a controller (msb -1) or an NRPN (value -1: any data value) on a
        channel 1-16, or channel-independent with channel -1; -1 when there is none.
    */
    int get_mapping_index (int channel, int number, int msb, int value) const;
    /** The control's learned mapping index, or -1. */
    int get_learned_index (juce::Component* control) const;

    /** Every mapped index with its parameter, in ascending index order. Any thread. */
    std::vector<std::pair<int, Parameter*>> get_mapped_params() const;

    /** For a rebuild of the parameter set: every entry whose parameter `successor` replaces takes
        the successor, or is dropped with its control when there is none or, with
        drop_bound_controls, when the entry has a control (the rebuild maps bound controls again).
    */
    void replace_parameters (const std::function<Parameter*(Parameter*)>& successor, bool drop_bound_controls);

    /** The last value sent or received at the index; -1 when unknown. Any thread. */
    int get_last_value (int mapping_index) const;
    /** Stores the value; -1 forgets it. Answers whether it changed. Any thread. */
    bool set_last_value (int mapping_index, int value);
    void reset_last_values();

    /** Approximate heap bytes held by the lookup tables. */
    size_t get_table_memory() const;

    //============================================================================== fields
    std::atomic<int> state{7};
    int highest_part = 0;
    juce::String remembered_name;
    int default_channel = -1;
    juce::String saved_pair_name;
    juce::String wanted_input_name, wanted_output_name;
    std::array<int, 16> part_channels;
    std::array<int, 17> part_of_channel;
    juce::StringArray ignored_names, known_names, excluded_devices;
    /** The identity-reply pattern (FF any byte, FE match from here); empty connects without a
        handshake. The MIDI input thread reads it, so set it before the output opens.
    */
    std::vector<juce::uint8> expected_reply;
    bool filter = true, exact_match = true, frozen = false, pair_by_suffix = false, device_perspective = false;
    juce::String input_suffix, output_suffix;
    juce::String default_name;
    std::function<bool (const juce::String&)> name_filter;
    Matcher input_matcher, output_matcher;
    Default_Name_Hook default_name_hook;
    /** Incoming channels are used as they come; otherwise they go through part_of_channel, so a
        device channel names the part that uses it (the synthesizer port).
    */
    std::atomic<bool> pass_channels_through{true};

    //============================================================================== process-wide
    /** Pairs whose outputs (inputs) some port has opened. Any thread. */
    static juce::StringArray get_claimed_outputs();
    static juce::StringArray get_claimed_inputs();

    /** Makes the next scan of each direction log its devices again, as the first one of the
        process does.
    */
    static void reset_scan_logging();

private:
    int scan (bool is_input, const juce::Array<juce::MidiDeviceInfo>& devices);
    MidiDeviceSeam& seam() const;
    void log (const juce::String& text, bool to_app_log = false) const;
    bool get_setting_bool (const juce::String& key) const;
    void report_opened (const juce::String& device, bool is_input);
    void report_unavailable (const juce::String& wanted, const juce::String& display, bool is_input);
    void report_closed (const juce::String& device, const juce::String& display, bool is_input);

    MIDIProcessor* const owner;
    const int index;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<MidiInputConnection> input;
    std::unique_ptr<MidiOutputConnection> output;
    juce::CriticalSection output_lock;

    std::vector<MIDIPort_Info> pairs;
    int selected = -1;
    juce::StringArray in_names, in_ids, out_names, out_ids;
    std::map<juce::String, juce::String> in_name_to_id, out_name_to_id;

    // The tables cover every mapping index, but only a few hundred are ever used, so they are
    // kept sparse: a missing entry is a null parameter or control and an unknown (-1) last value.
    const int slots_per_channel;
    juce::CriticalSection table_lock;
    std::unordered_map<int, Parameter*> param_table;
    std::unordered_map<int, juce::Component*> control_table;
    std::unordered_map<int, int> last_values;
    std::unordered_map<juce::Component*, int> learned;
    std::unordered_map<int, Parameter*> any_param_table;
    std::unordered_map<int, juce::Component*> any_control_table;

    // Held while the callback runs, so that replacing it on the message thread waits for a call
    // that is still running on the MIDI input thread.
    juce::CriticalSection learn_lock;
    Learn_Callback learn_callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIPort)
};
} // namespace qdk_midi
