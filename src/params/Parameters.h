#pragma once

#include "app/MIDIProcessor_Interface.h"
#include "app/Mapping_Interface.h"
#include "app/Parameters_Interface.h"
#include "app/Storage_Interface.h"
#include "params/MappingInfo.h"
#include "params/Parameter.h"
#include "params/ParameterNames.h"
#include "params/Sysex_Buffer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

namespace qdk_app
{
class MIDIProcessor_Interface;
class Mapping_Interface;
class Preset_Interface;
} // namespace qdk_app

namespace qdk_midi
{
class Preset;

/** What the parameter model asks of the application's settings. The application object sets
    the hooks when it builds the set; unset hooks give the settings' documented defaults.
*/
struct Parameter_Context
{
    /** A boolean setting such as "param_show_dirty" (false when absent). */
    std::function<bool (const juce::String& key)> get_bool_setting;

    /** A feature flag such as "capitalise_acronymns" (false when absent). */
    std::function<bool (const juce::String& flag)> has_feature_flag;

    /** True when the settings' device name belongs to the Corvalt family. */
    std::function<bool()> is_corvalt_family;

    /** True when the application object is an external instance. */
    std::function<bool()> is_external_instance;

    /** A stored text setting such as "exclude_rand"; nothing when the key is absent. */
    std::function<std::optional<juce::String> (const juce::String& key)> find_setting;

    /** The main window's section name for a group order (unset: "Unknown"). */
    std::function<juce::String (int group_order)> get_section_name;

    /** Stores a text setting such as "exclude_rand". */
    std::function<void (const juce::String& key, const juce::String& text)> store_setting;

    /** Removes a stored setting. */
    std::function<void (const juce::String& key)> remove_setting;
};

/** The parameter set of one instance: owns every parameter, names and numbers them, and answers
    lookups by index, by name and by SysEx address. Message thread unless an operation says
    otherwise.
*/
class Parameters : public qdk_app::Parameters_Interface,
                   public qdk_app::Mapping_Interface,
                   public qdk_app::Storage_Base,
                   public juce::AsyncUpdater
{
public:
    /** Told about value changes and about the dirty state. Message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameter_changed (Parameter*) {}
        virtual void dirty_state_changed (bool /*any_dirty*/, Parameter* /*changed*/) {}
    };

    /** A listener call queued from another thread, delivered on the message thread. */
    struct Pending_Call
    {
        UIListener* listener = nullptr;
        Parameter* parameter = nullptr;
        int value = 0;
        int id = 0;
    };

    /** The builder's current section defaults, inherited by `Parameter::add_to`. */
    struct Section_Defaults
    {
        int instance = -1;
        int spare_a = -1;
        int block_key = -1, block_sub = -1;
        int spare_b = 0;
        int port = 0;
        int order_base = -1;
        int section_number = 0;
        int part = -1;
        int spare_c = -1;
        int colour_index = 0;
        int min = -1, max = -1;
        int midi_lo = -1, midi_hi = -1;
        int radio_int = -1;
        int value_box_width = -1;
        int spare_d = -1;
        bool midi_range_flag = false;
        bool full_midi_range = false;
        bool any_channel = false;
        bool host_default = false;
        bool log_sysex = false;
        bool layout_flag = false;
        bool fourteen_bit = false;
        juce::String prefix;
        int type = 1;
    };

    /** The SysEx block descriptions, keyed (block key - 1) x 16 + block sub. */
    struct Sysex_Template_Table
    {
        int spare = 0;
        std::map<int, Sysex_Buffer> buffers;
    };

    explicit Parameters (const juce::String& set_name = {});
    ~Parameters() override;

    void set_midi_processor (qdk_app::MIDIProcessor_Interface* engine) { midi_processor = engine; }

    //==============================================================================
    // Section defaults, set by the edition's table between sections.
    void set_default_spare (int v) { defaults.spare_a = v; }
    void set_default_block_keys (int block_key, int block_sub)
    {
        defaults.block_key = block_key;
        defaults.block_sub = block_sub;
    }
    void set_order_base (int v) { defaults.order_base = v; }
    void set_default_colour_0() { defaults.colour_index = 0; }

    /** Registers the SysEx block that the parameters of (block key, block sub) live in. */
    Sysex_Buffer& add_sysex_template (int block_key, int block_sub, const juce::String& buffer_name);
    Sysex_Buffer* find_sysex_template (int block_key, int block_sub);
    static int template_key (int block_key, int block_sub) { return (block_key - 1) * 16 + block_sub; }

    /** The SysEx key of a parameter address; -1 when a field lies outside what the key can hold.
        Distinct addresses give distinct keys, ordered by block, offset, type and bit range.
    */
    static juce::int64 make_sysex_key (int block_key, int block_sub, int offset, int type, int bit_first, int bit_last);

    //==============================================================================
    // Lookup.
    Parameter* find_param (const juce::String& key, bool by_display = false, bool by_ident = false) const;
    Parameter* get_param (int index) const;
    int size() const { return (int) params.size(); }
    Parameter* find_param_by_control (juce::Component* c) const;

    /** From now on "param_show_dirty" and the other settings, the feature flags and the device
        name come from the owner's settings object (null: the process-wide one again).
    */
    void set_owner (qdk_app::AudioApp_Interface* owner) override;

    /** The path of a part: the part prefix, part + 1 and the path; part -1 leaves it as it is. */
    juce::String get_part_path (const juce::String& path, int part) const;

    void build_name_groups();
    void refresh_linked_controls (const Parameter& changed);
    void add_listener (Listener* l);
    void remove_listener (Listener* l) { listeners.remove (l); }
    void notify_listeners (Parameter* p);
    bool has_mappings() const;
    void set_name_suffix (int part);
    void clear_name_suffix() { selected_part_prefix.clear(); }

    /** Queues a listener call from another thread and asks for delivery. Any thread. */
    void queue_listener_call (const Pending_Call& call);

    bool get_show_dirty_setting() const;
    bool is_external_instance() const;

    //==============================================================================
    // Virtual operations; the edition overrides some of them.
    /** The host set a host parameter: the value is taken at once; the send to the instrument and
        the steps after it run here on the message thread, or at the next drain when the host calls
        from another thread. Any thread.
    */
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override {}
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override {}

    /** Works out whether a parameter of the current block is dirty and returns it, updating the
        controls' dirty marks and telling the listeners. Called on another thread (a host or MIDI
        input change), it only asks the next drain for the walk and returns the state last worked
        out. Any thread.
    */
    virtual bool update_dirty_state (bool notify, Parameter* changed);
    virtual void show_dirty_states();
    virtual bool has_pending_changes() const { return pending_changes; }

    /** A parameter of this set changed on another thread and marked itself: makes sure one drain
        is coming. Posts at most one update message until it has run, and none when the owner
        drains the set on a timer of its own. Allocates nothing after the first post. Any thread.
    */
    void mark_changed_off_thread();

    /** Delivers what other threads marked: each marked parameter's listeners once, with its value
        as it is now, then one dirty-state walk. by_owner tells the set that its owner calls this
        on a timer from now on, so that changes post nothing. Message thread.
    */
    void drain_off_thread_changes (bool by_owner);

    /** Update messages posted for changes on other threads, and dirty-state walks, since the set
        was made. Any thread.
    */
    int get_posted_updates() const noexcept { return posted_updates.load(); }
    int get_dirty_walks() const noexcept { return dirty_walks.load(); }
    virtual void set_int_option (int v) { int_option = v; }
    virtual int create_host_map (int reserved_count);
    virtual void apply_preset_values (Preset* preset, int part, int ignored, bool send);
    virtual void push_pending_values (Preset& preset);
    virtual bool refresh_hook (Parameter*, int) { return false; }
    virtual bool update_ui (Parameter* p, int value);
    virtual void refresh_controls (bool only_awaiting);
    virtual int set_defaults (bool send, bool update_controls, int ignored, int section, const juce::String& filter);
    virtual int reset (bool send, bool update_controls, int ignored, int section, const juce::String& filter);
    virtual int copy (int section, const juce::String& filter, std::map<juce::String, int>* clipboard_in = nullptr);
    virtual int get_num_dirty (int section, const juce::String& filter, bool ignored = true);
    virtual int paste (bool send, bool update_controls, int ignored, int section, const juce::String& filter,
                       std::map<juce::String, int>* clipboard_in = nullptr);
    virtual void send_all (bool ignored = true);
    virtual void send_group (int group_order, bool flag);
    virtual bool should_store (Parameter*) { return true; }

    //==============================================================================
    // Storage: the values of the current SysEx block as the attributes of a "Parameters" element.
    static constexpr const char* storage_element_tag = "Parameters";

    /** Writes a child "Parameters" holding every stored value that differs from its default. */
    void write (juce::XmlElement& parent) override;

    /** Returns every parameter to its default, then reads the values of the parent's first
        "Parameters" child. Unknown attributes and a missing element are passed over.
    */
    void read (const juce::XmlElement& parent) override;

    /** The SysEx block the editor shows, whose parameters are stored, pushed and walked: the MIDI
        engine's current part and patch type; block (1, 0) for a set without an engine.
    */
    qdk_app::Sysex_Block get_current_block() const;
    bool is_in_current_block (const Parameter& p) const
    {
        const auto block = get_current_block();
        return p.midi.block_key == block.key && p.midi.block_sub == block.sub;
    }

    /** Result of the per-parameter function of `for_each_param`: whether the parameter took part
        (counted, its control updated, its value sent), the value to show and send, and whether the
        walk goes on after it.
    */
    struct Visit_Result
    {
        bool hit = false;
        int value = -1;
        bool go_on = true;
    };
    using Visit_Function = std::function<Visit_Result (Parameter*)>;
    virtual int for_each_param (const juce::String& label, const Visit_Function& fn, bool ignored_a, bool send,
                                bool update_controls, int ignored_b, int section, const juce::String& filter);

    virtual void morph (Preset* preset1, Preset* preset2, float position, int noise, int dials_only, bool send);
    virtual void randomise (int mode, int a, int b, int amount1, int amount2, bool dials_only, int section,
                            const juce::String* text_filter, bool send, bool set_values, bool push_undo);
    virtual bool accepts_random_value (Parameter*, int) { return true; }
    virtual int load_from_image (const juce::uint8* data, int flags);
    virtual int store_to_image (juce::uint8* data, int flags);
    virtual int clear_dirty (bool do_it);
    virtual int query_zero() { return 0; }
    virtual int load_from_image_ex (const juce::uint8* data, int flags, int c, int d);
    virtual int store_to_image_ex (juce::uint8* data, int flags, int c);
    virtual void set_exclusion_mode (qdk_app::Mapping_Interface* target, bool on, int type);
    virtual bool query_true_a() { return true; }
    virtual juce::uint32 get_colour (int colour_index);
    virtual juce::String get_mod_name (int link_key, int slot);
    virtual juce::String get_macro_dest_name (int macro, int dest);
    virtual juce::String get_mod_path (int link_key, int slot, const juce::String& field);
    virtual juce::String get_macro_path (int macro, int dest, const juce::String& field);
    virtual bool register_param (Parameter& prototype, int ignored);

    /** Makes room in the list and the name indexes (the set's and its registered images') for about
        `count` parameters: a table knows its size. */
    void reserve_params (int count);

    /** As `register_param`, taking the prototype's contents instead of copying them. */
    bool adopt_param (Parameter&& prototype);

    /** As the other form, but the set keeps the very object (built on the heap by a table). */
    bool adopt_param (std::unique_ptr<Parameter> built);
    virtual void create_parameters() {}
    virtual bool matches_filter (Parameter* p, const std::vector<bool>& sections, int section,
                                 const juce::String* text_filter);
    virtual bool query_true_b() { return true; }
    virtual juce::String make_names (const juce::String& full_name, juce::String& display_words,
                                     juce::String& ident_words, juce::String& short_ident_words,
                                     juce::String& name_segment, juce::String& key);
    virtual bool query_false() { return false; }
    virtual int send_patch (bool store_first);

    /** The sixteen custom controls, the four XY pads' axes and the morph position, with their fixed
        host indices; each custom control forwards its value to the parameter assigned to it. The
        arguments are not read.
    */
    virtual void create_remote_parameters (bool ignored_a, int ignored_b);

    /** The eight virtual macros' parameters (position, name and four destinations each), when the
        settings' feature flag "has_vmacro" is set.
    */
    virtual void create_vmacro_parameters();
    virtual void link_macro_dests (int part);

    //==============================================================================
    // Modulation and macro mapping. A link key or slot without an entry, and a set without
    // destinations per macro, map and list nothing.

    /** Points modulation slot `slot` of the target's link key and instance at the target, or, with
        unmap, sets its destination and depth to 0; the old destination's control is repainted.
    */
    void set_mod_dest (int slot, const Parameter& target, bool unmap);

    /** The same for a macro destination: combined = macro x destinations per macro + destination. */
    void set_macro_dest (int combined, const Parameter& target, bool unmap);

    /** The parameters a virtual macro may drive, numbered from 1 as patches store a virtual macro's
        destination: those of the macro destination list, in list order (the list stamps each
        parameter with the number of its entry); entries without a parameter are left out.
    */
    std::vector<Parameter*> get_vmacro_destinations() const;

    MappingInfo get_mod_targets (const Parameter& p);
    MappingInfo get_macro_targets (const Parameter& p);

    /** Whether a slot (with a depth other than 0 while the option of the kind is on) points at p. */
    bool is_mod_mapped (const Parameter& p);
    bool is_macro_mapped (const Parameter& p);

    /** Marks the controls of the destination that the slot of this depth parameter points at. */
    void show_mod_map (const Parameter& depth_parameter);
    void show_macro_map (const Parameter& depth_parameter);

    /** Fills the menu with the parameters of the given indices in sub-menus by section, arranged by
        the menu lists; item ids 1000 + index, or 10000 + index with large_ids. Only parameters
        whose names begin with the prefix are listed.
    */
    void build_param_menu (const std::vector<int>& indices, juce::PopupMenu& menu, bool large_ids,
                           const juce::String& prefix);

    /** Puts the menu's items in the natural order of their texts. */
    static void sort_menu (juce::PopupMenu& menu);

    /** Refills the assignable indices and names: every bound, mappable parameter of a kind of value
        a control can drive.
    */
    void collect_assignables();

    /** A copy of the name group, or an empty array. */
    juce::Array<Parameter*> get_name_group (const juce::String& group) const;

    //==============================================================================
    // Host automation (plug-in only; in the standalone program these do nothing).

    /** Pushes a value (unset_value: the current one) to the parameter's host parameter inside a
        change gesture; whether the host was told. Message thread or MIDI input thread.
    */
    bool update_host (Parameter* parameter, int value, bool force);

    /** update_host for every parameter with a host index (block_key -1: of every block); the number
        of pushes the host was told of, or -1 in the standalone program.
    */
    int update_host_all (bool force, int block_key);

    /** Takes the host's current value of every parameter that has a host parameter. */
    void fetch_host_state();

    /** Whether pushes reach the host. A plug-in instance holds them back from its start until its
        host has set it up (activated it or opened its editor): a host still building its view of the
        parameters must not be told of changes from the plug-in's own threads. While held, the host's
        values stay as they were, so update_host_all afterwards pushes every change made meanwhile.
        Any thread.
    */
    void set_host_ready (bool ready) { host_ready.store (ready); }
    bool is_host_ready() const { return host_ready.load(); }

    /** The parameters in host order: entry k stands for host index k (null: none any more). Any thread. */
    std::vector<Parameter*> get_host_params() const;

    /** Debug dump to standard output: every parameter, or the one whose name is the filter. */
    void print_params (const juce::String& filter);

    //==============================================================================
    // Rebuild.

    /** The one rebuild lock of the process, shared by every parameter set of every instance. Not
        recursive: a caller that holds it uses recreate_parameters_locked.
    */
    static std::mutex& rebuild_lock();

    /** Empties the set and, with recreate, declares every parameter again, keeping the bound
        controls bound by name; then the stored exclusions and the candidate lists. Takes the
        rebuild lock (blocks while another set rebuilds), then the MIDI engine's input lock.

        The replaced parameters leave every name map and every table of the engine; with recreate
        they are deleted once the host parameters and the controls point at their successors. One
        that had a control stays allocated while that control exists, as the control may hold it;
        its index becomes its successor's (-1 without one), so that it cannot drive another
        parameter. Values and callbacks that panels attached are theirs to attach again.
    */
    void recreate_parameters (bool recreate);

    /** The same, for a caller that already holds rebuild_lock(). */
    void recreate_parameters_locked (bool recreate);

    /** Clears random_include / morph_include of the parameters listed under "exclude_rand" /
        "exclude_morph" and replaces the section vectors from "rand_sections" / "morph_sections".
    */
    void load_rand_morph_exclusions();

    /** Refills random_candidates and morph_candidates in index order. */
    void refill_candidates();

    /** Built controls of parameters without MIDI numbers show their names in square brackets
        (when the parameter's own flag allows it).
    */
    bool bracket_names = false;

    /** The number of parameters that a rebuild replaced and that are still allocated. */
    int get_replaced_count() const { return (int) (retired_params.size() + kept_for_controls.size()); }

    //==============================================================================
    // Display settings of the bound controls.

    /** Stores the value display options and refreshes the value display of every bound, non-remote
        parameter whose kind is neither 4 nor 6.
    */
    void set_morph_bar_options (bool show_vals, bool show_val, bool show_vals_above);

    /** Shows each bound control's reference marker by the MIDI engine's marker mode: 1 the bipolar
        zero, 2 the default, 3 the current value; any other mode hides it.
    */
    void update_control_markers();

    /** Lays out the value display of the parameter's slider by the options; false when its control
        is no slider and holds none.
    */
    virtual bool update_value_display (Parameter* p);

    /** Sends every parameter with an OSC name over the processor's OSC link in one bundle; the number of messages. */
    int send_all_osc (bool all, bool flag);

    //==============================================================================
    // Randomise, morph and their exclusions.

    /** The randomiser's undo: the newest snapshot goes back onto its parameters (stored, dirty
        state updated, controls refreshed) and is dropped; false when there is none.
    */
    bool undo_randomise();

    /** Writes the randomise (or morph) exclusions and both section lists into the settings. */
    void save_rand_morph_exclusions (bool random);

    /** In an exclusion selection mode, a click on a bound control includes or excludes its
        parameter (mode 1 randomise, 2 morph). Always false.
    */
    bool control_selected (juce::Component* control, MappingMode mode, int value, int modifiers) override;

    /** A dial: a control kind of 1, 2, 4, 6 or 8. Randomise and morph can keep to dials. */
    static bool is_dial (int kind);

    /** The oldest snapshots are dropped beyond this many. */
    static constexpr size_t max_undo_snapshots = 64;

    /** Old values of the parameters each randomise run touched, oldest first. */
    std::vector<std::map<juce::String, int>> undo_snapshots;

    /** The seed of each randomise run: by default the milliseconds since 1970 modulo 1,000,000. */
    std::function<juce::uint32()> random_seed_source;

    //==============================================================================
    // Members, in the order the model keeps them.
    Parameter_Context context;
    bool osc_send_flag = false;
    juce::String name;
    juce::String storage_tag{"Parameters"};
    // The parameter menu's arrangement lists. menu_groups: "title", "title:p1" or "title:p1:p2"
    // gathers the sub-menus whose titles begin with p1 (a bare title: with itself), but not with
    // p2; group_names: "key:title" renames a sub-menu; menu_merges: "title:k1,k2" gathers the
    // named sub-menus; menu_nests: "parent:child" moves a sub-menu into another.
    juce::StringArray menu_groups, group_names;
    juce::StringArray menu_merges, menu_nests;
    std::vector<int> assignable_indices;
    juce::StringArray assignable_names;
    std::map<juce::String, juce::Component*> bound_controls;
    bool show_vals = false, show_val = false, show_vals_above = false;
    std::vector<Parameter*> params; // owned; entry i is the parameter of index i
    std::vector<std::vector<Parameter*>> host_entries;
    std::vector<Parameter*> host_params;
    std::vector<Parameter*> random_candidates;
    std::vector<Parameter*> morph_candidates;
    std::vector<bool> random_sections;
    std::vector<bool> morph_sections;
    ValueList macro_dests;
    std::map<int, ValueList> mod_dest_lists;
    std::map<int, int> mod_slot_counts;
    int part_count = 1;
    Section_Defaults defaults;
    int macro_count = 0, dests_per_macro = 0;
    int awaiting_interval = 100;
    int int_option = 0;
    int next_index = 0;
    int values_checksum = 0;
    int host_map_size = 0;
    std::atomic<bool> pending_changes{false};
    bool reserve_host_slots = true;
    bool apply_sends_patch = true;
    bool randomise_sends_patch = true;
    bool morph_sends_patch = false;
    bool paste_sends_patch = false;
    bool reset_sends_patch = false;
    bool defaults_send_patch = false;
    bool macro_map_option = true;
    bool mod_map_option = true;
    qdk_app::MIDIProcessor_Interface* midi_processor = nullptr;
    Flat_Map<int, Parameter*> by_index;
    // Name lookups are exact matches; nothing walks them in order.
    Name_Map<Parameter*> by_name;
    Name_Map<Parameter*> by_display_name;
    Name_Map<Parameter*> by_ident_name;
    std::map<juce::String, int> clipboard;
    std::map<juce::String, juce::Array<Parameter*>> name_groups;
    juce::String selected_part_prefix;
    bool menu_flag = true;
    juce::String part_prefix;
    std::unique_ptr<Sysex_Template_Table> sysex_templates;

protected:
    void handleAsyncUpdate() override;

private:
    // A row completing itself takes texts over from the parameter it replaces (retiring_at).
    friend class Parameter;

    bool place_param (Parameter& prototype, bool take_contents, std::unique_ptr<Parameter> built = {});

    /** The next number of this set's generator below n; 0 when n is not positive. */
    int draw (int n);
    void randomise_section (int mode, int a, int b, int amount1, int amount2, const std::vector<Parameter*>& candidates,
                            bool send, bool set_values);

    // Randomise and morph draw from this, seeded by every randomise run; each set has its own.
    std::minstd_rand random_generator;

    /** Set while a combination over all sections runs its sections: they share its seed, and the
        host and the whole-patch send are told once, at its end.
    */
    bool combining_sections = false;

    /** The patch the owner's current collection has selected; null without an owner or one. */
    qdk_app::Preset_Interface* get_current_preset() const;

    /** The key a parameter's value is kept under in a clipboard. */
    juce::String clipboard_key (const Parameter& p) const;

    /** The visit result of paste and reset: the value stored here, or left for the engine to apply
        when it is sent one by one.
    */
    Visit_Result take_value (Parameter& p, int v, bool individual, bool update_owner);

    /** What follows a host change once the value is taken: the remote target, the send and the
        refresh marks. busy: the instrument was sending this value itself. Message thread.
    */
    void finish_host_change (Parameter* p, float value, bool busy);

    /** Dirty-state walk of the current block up to the first dirty parameter. */
    bool walk_dirty_states (bool show_marks);

    /** Every parameter that may be stored, in index order, with its attribute name. */
    std::vector<std::pair<Parameter*, juce::String>> storage_names();

    /** Moves the MIDI engine's tables from each replaced parameter to its successor by name, or
        drops it there when its name is gone.
    */
    void move_engine_to_successors();

    /** The naming settings of the build under way, read at its first row. */
    std::optional<Naming_Options> build_naming;

    /** Deletes the replaced parameters, but keeps those whose control may still hold them. */
    void release_retired();

    // Parameters a rebuild replaced, until the next rebuild with recreate has re-pointed the host
    // parameters and the controls.
    std::vector<std::unique_ptr<Parameter>> retired_params;

    /** True while a rebuild with recreate declares the rows again: the replaced parameters are
        then deleted once it has moved the engine and the host to their successors.
    */
    bool declaring_successors = false;

    /** The replaced parameter that held the position before the rebuild under way, when it goes
        with the rebuild and nothing but the rebuild reads its names any more: no control holds it
        (that one is kept) and no host parameter stands for it (hosts read its display name on
        their own threads). The successor may take the texts it shares with it instead of counting
        them up, while the old one gives up its count. Its canonical name stays: the engine finds
        the successor by it. Null otherwise.
    */
    Parameter* retiring_at (int position) const noexcept;

    qdk_app::AudioApp_Interface* owner_app = nullptr;

    // Lets calls posted from other threads find out whether the set is still there.
    std::shared_ptr<int> set_alive = std::make_shared<int> (0);

    // Replaced parameters whose control may still hold them, kept while that control exists.
    struct Kept_For_Control
    {
        juce::Component::SafePointer<juce::Component> control;
        std::unique_ptr<Parameter> parameter;
    };
    std::vector<Kept_For_Control> kept_for_controls;

    // The host link. The host parameters are made once (hosts take no parameters added later) and
    // belong to the processor; a rebuild points the same ones at the rebuilt parameters.
    std::vector<juce::AudioProcessorParameter*> host_objects;
    std::vector<std::unique_ptr<Parameter>> host_placeholders;
    mutable juce::SpinLock host_lock; // guards host_params, read on the host's threads
    std::atomic<bool> host_ready{true};

    void detach_host_parameters();

    juce::ListenerList<Listener> listeners;
    juce::CriticalSection pending_lock;
    // Each with its parameter's liveness token: a rebuild may delete the parameter before delivery.
    std::vector<std::pair<Pending_Call, std::weak_ptr<int>>> pending_calls;

    // Changes on other threads: marks for the next drain (see mark_changed_off_thread).
    std::atomic<bool> marks_pending{false}, update_posted{false}, owner_drains{false};
    std::atomic<bool> dirty_walk_pending{false}, dirty_notify{false}, dirty_changed_mixed{false};
    std::atomic<Parameter*> dirty_changed{nullptr};
    std::atomic<int> posted_updates{0}, dirty_walks{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Parameters)
};
} // namespace qdk_midi
