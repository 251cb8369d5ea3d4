#pragma once

#include "app/Parameter_Interface.h"
#include "params/MyLambdaInvoker.h"
#include "params/ParameterRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qdk_app
{
class Mapping_Interface;
}

namespace qdk_midi
{
class Parameters;
class Parameter;

/** Receives value updates of the parameters a panel listens to. Message thread. */
class UIListener
{
public:
    virtual ~UIListener() = default;
    virtual void value_updated (int id, Parameter* parameter, int value) = 0;
};

/** True when the system runs in the phone or the tablet layout. The application sets the hook
    once at start-up; until then the layout is the desktop one.
*/
bool is_phone_or_tablet();
void set_phone_or_tablet_query (std::function<bool()> query);

/** One synthesizer parameter, addressed by a slash path such as "/patch/tempo".

    Built on the stack by the edition's table through the chaining setters, then handed to the
    parameter set, which keeps a named copy. The value fields may be written from the MIDI input
    and host threads; every listener call runs on the message thread.
*/
class Parameter : public qdk_app::Parameter_Interface
{
public:
    /** Implemented by every control that can be bound to a parameter. */
    class Control_Interface
    {
    public:
        virtual ~Control_Interface() = default;
        virtual void set_value (int value, bool notify) = 0;
        virtual void show_value (int value) = 0;
        virtual bool is_selectable() = 0;
        virtual void show_mark() = 0;
        virtual void set_mapping_selection (qdk_app::Mapping_Interface* target, int type, bool selected) = 0;
        virtual void show_marker (bool visible, double position) = 0;
        virtual void show_destination() = 0;
        virtual void show_dirty (bool dirty) = 0;
        virtual juce::Slider* get_slider() = 0;
    };

    using Value_Callback = std::function<bool (int)>;
    using Custom_Reader = std::function<int (const Parameter&, const juce::uint8* image)>;
    using Custom_Writer = std::function<void (const Parameter&, int value, juce::uint8* image)>;

    explicit Parameter (const juce::String& path);

    /** A placeholder host parameter. Message thread (it creates its timer). */
    Parameter (const juce::String& name, int host_index);

    /** A full copy of another parameter under a new name, with a timer of its own. Message thread. */
    Parameter (const juce::String& name, const Parameter& other);

    Parameter (const Parameter& other) = default;

    /** Takes the other's contents; the timer and the liveness token stay each parameter's own. */
    Parameter (Parameter&& other) noexcept = default;

    /** Copies every field except the timer and the liveness token, which stay this parameter's own. */
    Parameter& operator= (const Parameter& other) = default;

    ~Parameter() override;

    /** Parameters live in blocks kept for them: a rebuild makes a whole set of them and lets as
        many go, and blocks of this size are among the dearest the system allocator hands out.
        Any thread.
    */
    static void* operator new (size_t size);
    static void operator delete (void* block, size_t size) noexcept;

    const juce::String& get_name() const override { return name; }
    int get_group_order() const override { return group_order; }
    bool is_awaiting_timeout() const override { return awaiting_device; }
    bool get_spare_flag() const override { return spare_flag; }

    //==============================================================================
    // Builder operations; each returns the parameter so that calls chain.
    Parameter& set_type (int type_code);
    Parameter& set_nrpn (int msb, int lsb, bool fourteen, int type_code);
    Parameter& set_nrpn3 (int msb, int lsb, int index_number, bool fourteen, int type_code);
    Parameter& set_max (int value);
    Parameter& set_default (int value);
    Parameter& set_bipolar_zero();
    Parameter& set_display_ints (int mode, int lo, int hi);
    Parameter& set_value_labels (const Shared_Texts& labels_in);
    Parameter& set_value_labels_from_numbers (const juce::Array<int>& numbers);
    Parameter& set_no_sysex_value (int ignored, bool byte);
    Parameter& set_log_sysex (int ignored = 0);
    Parameter& set_host_range_1024 (int ignored = 0);
    Parameter& set_value_box (bool left, int width);
    Parameter& set_sysex_offset (int offset);
    Parameter& set_value_list (const ValueList& list, const UI_Layout& layout_in = {});
    Parameter& set_value_names (const Shared_Texts& names_in, const UI_Layout& layout_in = {});
    Parameter& clear_candidate_flags();
    /** Any thread: an effect's type switch changes it while a patch is decoded. */
    Parameter& set_unit_text (const juce::String& text_in);
    Parameter& set_label_flag (int ignored = 0);
    Parameter& set_no_dirty (int ignored = 0);
    Parameter& set_value_names_kind6 (const Shared_Texts& names_in, const UI_Layout& layout_in = {});
    Parameter& set_button_list (ButtonList& list);
    Parameter& set_value_map (const Shared_Codes& midi_table, const Shared_Codes& sysex_table, bool use);
    Parameter& set_label_pair (const juce::String& first, const juce::String& second);
    Parameter& set_key_name (const juce::String& key);
    Parameter& set_panel_flag_b();
    Parameter& set_range_double (int lo, int hi, int ignored, double scale_in);
    Parameter& set_range (int lo, int hi, int m_lo, int m_hi, bool flag);
    Parameter& set_range2 (int lo, int hi, int m_lo, int m_hi, int s_lo, int s_hi);
    Parameter& set_not_random();
    Parameter& set_host_hidden();
    Parameter& set_control_kind (int control_kind);

    /** Option A of the edition's table: `panel_flag_a`, which the panels read. */
    Parameter& set_panel_flag_a();

    /** Completes the parameter from the set's section defaults and registers a copy of it.
        Message thread.
    */
    bool add_to (Parameters& set);

    /** As `add_to`, but the set takes this parameter's contents instead of a copy (a table row that
        is declared once and then dropped); this parameter is left empty. Message thread.
    */
    bool move_to (Parameters& set);

    /** As `move_to`, for a parameter built on the heap: the set keeps this very object instead
        of moving its contents into a new one. Message thread.
    */
    static bool move_to (std::unique_ptr<Parameter> built, Parameters& set);

    //==============================================================================
    // Reads.
    /** The value, else the default, else 0 (for unset fields). */
    int get_value() const;
    int get_previous() const;
    bool in_range (int v) const noexcept { return v >= midi.min && v <= midi.max; }

    /** ARGB colour from the set's table, or -1 when the parameter has no colour. */
    juce::int64 get_colour (int colour = -1) const;

    int get_default_raw() const;
    int get_midi_max() const;
    juce::String get_text() const;

    /** The unit shown after the value, e.g. " ms". Any thread. */
    juce::String get_unit_text() const;
    juce::String get_saved_text() const;
    void set_saved_text (const juce::String& t);
    void set_saved_value (int v) { saved_value = v; }
    void clear_device_synced() { device_synced = false; }

    //==============================================================================
    // Values. The setters may be called from any thread: the value is stored at once, and
    // listeners and the dirty display are handed to the message thread.

    /** Sets an integer value; false when out of range or unchanged. Any thread. */
    bool set_val (int v, bool update_owner = true, bool unused_a = false, bool unused_b = false);

    /** Sets the value from a position 0..1 of the range. Any thread. */
    bool set_val (double position, bool update_owner, bool notify);

    /** Sets a text value; listeners are called with -1. Any thread. */
    bool set_val (const juce::String& t, bool update_owner, bool unused = false);

    /** Keeps the previous value and the dirty flag, without notifying. Any thread. */
    void store_value (int v);

    /** Stores the value of a wire number. No listener is called: the caller refreshes controls.
        Any thread.
    */
    bool set_from_raw (int raw, bool update_owner, bool sysex);

    int value_to_midi (int v, bool alt_table, bool sysex) const;
    int midi_to_value (int raw, bool sysex) const;

    double get_position (int v, int lo_percent, int hi_percent) const;
    double get_raw_position (int raw) const;
    int from_position (double x) const;

    bool is_dirty() const;

    /** Marks the bound control for refresh, optionally awaiting the device for a while. */
    void set_awaiting_update (bool notify_engine, bool with_timeout);
    void mark_sent (int v);
    void mark_repaint();

    /** As add_value_callback, answering a handle (never 0) with which remove_value_callback takes
        the callback off again: for a panel that binds itself for a while and may bind again.
    */
    int add_removable_value_callback (Value_Callback fn, bool call_now);

    /** Takes off the value callback of the handle; false when this parameter holds none of it. */
    bool remove_value_callback (int handle);

    void add_value_callback (Value_Callback fn, bool call_now);
    void add_midi_in_callback (Value_Callback fn);

    /** Calls the value callbacks with v. The callbacks are added, taken off and called on the
        message thread only.
    */
    void notify_value_listeners (int v);

    /** Adds a callback that the engine calls with the stored value whenever it has stored a value
        decoded from received SysEx, on the thread that decoded it; it is not called now. Answers
        the handle that takes it off again (never 0). Any thread.
    */
    int add_display_callback (Value_Callback fn);
    /** Takes the display callback of the handle off; once this returns it is not running and does
        not run again. False when the parameter holds none of that handle. Any thread, but not from
        inside a display callback of another thread.
    */
    bool remove_display_callback (int handle);
    /** Calls every display callback with the value, on the calling thread. Any thread. */
    void call_display_callbacks (int value);
    void set_value_updated_callback (UIListener* listener, int id, bool unused = false);

    /** Gives the parameter a timer of its own, made when first needed (registration and the
        copy constructor do this).
    */
    void make_own_invoker();

    /** The parameter's own timer (made now if it has none yet), or null for a plain copy. */
    MyLambdaInvoker* get_invoker() const { return invoker.get(); }

    /** Debug dump: one line to standard output. */
    void print() const;

    /** Tells the listeners what other threads changed since the last call: the value as it is now
        (once, however many changes came) or, for text, -1; starts a requested awaiting timer.
        Message thread; the set calls it when it drains.
    */
    void deliver_pending();

    /** Weak view of the liveness token, for deferred calls. Any thread. */
    std::weak_ptr<int> get_liveness() const { return alive.get(); }

    //==============================================================================
    // The record. Fields written from other threads are atomics.
    Param_Midi_Def midi;
    Param_Label_Def labels;
    Param_Name_Def names;

    juce::String name;
    juce::String remote_address;
    Shared_Texts value_names;
    ValueList value_list;
    UI_Layout layout;
    Radio_Def radio;
    ButtonList buttons;
    int index = -1;
    int instance = -1;
    int port = 0;
    int host_index = -1;
    int host_spare = -1;
    int colour_index = -1;
    juce::int64 sysex_key = -1;
    bool notify_on_send = false;
    bool value_box_always = false;
    bool value_box_left = false;
    bool spare_flag_b = false;
    bool sysex_default = false;
    bool any_channel = false;
    bool any_channel_set = false;
    bool panel_flag_d = true;
    bool panel_flag_e = true, panel_flag_f = true;
    bool clamp_to_max = false;
    bool bracket_without_midi = true;
    bool panel_flag_h = true;
    bool log_sysex = true;
    bool panel_flag_i = false;
    bool kind_set = false;
    bool use_colour = false;
    bool is_list = false;
    bool random_allowed = true;
    Copyable_Atomic<bool> random_include{true};
    Copyable_Atomic<bool> morph_include{true};
    bool mappable = true;
    bool spare_flag_c = false;
    bool show_control_mark = false;
    bool host_exposed = false;
    bool host_exposed_set = false;
    bool eight_bit = false;
    bool no_dirty = false;
    int value_box_width = -1;
    int group_order = -1;
    int panel_number = -1;
    int value_table_first = -1, value_table_last = -1;
    Custom_Reader custom_reader;
    Custom_Writer custom_writer;
    Copyable_Atomic<bool> offset_mode{false};
    int kind = Control_Kind::label_slider;
    bool relative = false;
    Copyable_Atomic<int> last_increment{0};
    int increment_spare = 0;
    void* host_parameter = nullptr; // not owned: the audio processor owns it
    Copyable_Atomic<int> value{0};
    Copyable_Atomic<int> previous_value{0};
    Copyable_Atomic<int> saved_value{0};
    int saved_spare = 0;
    Copyable_Atomic<bool> dirty{false};
    Copyable_Atomic<bool> awaiting_ui{false};
    Copyable_Atomic<bool> needs_repaint{false};
    Copyable_Atomic<bool> awaiting_device{false};
    Copyable_Atomic<bool> spare_flag{false};
    // Changes made on other threads, left for the set's next drain on the message thread.
    Copyable_Atomic<bool> pending_value{false};
    Copyable_Atomic<bool> pending_text{false};
    Copyable_Atomic<bool> pending_awaiting_timer{false};
    Copyable_Atomic<bool> pending_host_send{false};
    Copyable_Atomic<bool> pending_host_busy{false};
    Copyable_Atomic<float> pending_host_value{0.0f};
    juce::Component* control = nullptr; // not owned
    Parameters* owner = nullptr;        // not owned
    Copyable_Atomic<bool> device_synced{true};
    std::function<void()> on_change;
    std::function<bool (int)> on_host_change;
    /** Installed by a panel that takes over its parameter's edits: when it answers true for a
        moved value, only the host and the stored value are updated, nothing is sent.
    */
    std::function<bool (int)> value_interceptor;
    std::vector<Value_Callback> midi_in_callbacks;
    std::vector<Value_Callback> value_callbacks;

    /** The display callbacks under their own lock: the engine runs them on its decoding thread
        while panels add and remove theirs on the message thread. They belong to the live
        parameter a panel registered on: a copy starts without them, a move takes them along.
    */
    struct Display_Callbacks
    {
        Display_Callbacks() = default;
        Display_Callbacks (const Display_Callbacks&) {}
        Display_Callbacks (Display_Callbacks&& other) noexcept;
        Display_Callbacks& operator= (const Display_Callbacks&) { return *this; }
        Display_Callbacks& operator= (Display_Callbacks&& other) noexcept;

        std::recursive_mutex lock;
        std::vector<std::pair<int, Value_Callback>> list;
    };
    Display_Callbacks display_callbacks;
    Parameter* target = nullptr;
    juce::int64 spare_wide = 0;
    Copyable_Atomic<bool> host_gesture{false}, host_gesture_once{false};
    Copyable_Atomic<bool> range_flag{false};
    Copyable_Atomic<bool> range_set{false};
    Copyable_Atomic<bool> midi_range_set{false};
    juce::String path;
    juce::String path_seg1, path_seg2, path_seg3;
    juce::String prefix;

private:
    /** Owned one-shot timer, made on first use: most parameters never wait for the device, and
        a set builds well over a thousand of them. A copy never shares it: copying leaves the copy
        without one (or with its own), so no two parameters delete the same timer.
    */
    struct Owned_Invoker
    {
        Owned_Invoker() = default;
        Owned_Invoker (const Owned_Invoker&) noexcept {}
        Owned_Invoker& operator= (const Owned_Invoker&) noexcept { return *this; }

        /** The timer, made now when the parameter may have one. Message thread. */
        MyLambdaInvoker* get() const
        {
            if (timer == nullptr && may_have_timer)
                timer = std::make_unique<MyLambdaInvoker>();

            return timer.get();
        }

        mutable std::unique_ptr<MyLambdaInvoker> timer;
        bool may_have_timer = false;
    };

    /** Liveness token: every parameter has its own, copies included. It is made when first asked
        for, under a lock, since deferred calls ask for it from any thread.
    */
    struct Liveness
    {
        Liveness() = default;
        Liveness (const Liveness&) noexcept {}
        // A call posted by a table row refers to the row itself, so the row keeps its own token:
        // when the row is dropped after being moved into the set, the call is dropped with it.
        Liveness (Liveness&&) noexcept {}
        Liveness& operator= (const Liveness&) noexcept { return *this; }

        std::weak_ptr<int> get() const
        {
            const juce::SpinLock::ScopedLockType sl (lock);

            if (token == nullptr)
                token = std::make_shared<int> (0);

            return token;
        }

        mutable juce::SpinLock lock;
        mutable std::shared_ptr<int> token;
    };

    /** Guards the store step and the text fields; never copied. */
    struct Value_Lock
    {
        Value_Lock() = default;
        Value_Lock (const Value_Lock&) noexcept {}
        Value_Lock& operator= (const Value_Lock&) noexcept { return *this; }
        mutable juce::SpinLock lock;
    };

    juce::String text;
    juce::String saved_text;
    juce::String unit_text;
    Owned_Invoker invoker;
    Value_Lock value_lock;
    Liveness alive;

    void complete_from_defaults (Parameters& set);

    /** Drops the calls posted while the parameter was being built, and its timer, as a row that is
        moved into the set and destroyed would.
    */
    void forget_building_calls();
    bool store_checked (int v, bool only_if_changed);
    void show_dirty_on_control();
    void start_awaiting_timer();
    bool is_signed_type (bool sysex) const noexcept;
    juce::int64 signed_wire_number (juce::int64 v, bool sysex) const noexcept;
    juce::int64 resolve_signed_reading (int raw, bool sysex, juce::int64 reading) const noexcept;
    int value_offset() const noexcept;
    bool may_have_listeners() const;
    void deliver_change (int v);
    void update_owner_dirty_state();
    void request_refresh() const;

    JUCE_LEAK_DETECTOR (Parameter)
};
} // namespace qdk_midi
