#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <memory>

namespace qdk_midi
{
class MIDIProcessor;
class Parameter;

/** A software LFO source: steps through one of five wave tables and tells its listeners every new
    value, -128..127. Advanced by the engine's Virtual_Source_Driver. Message thread.
*/
class LFO
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void lfo_value (int v) = 0;
    };

    static constexpr int table_size = 1024;
    static constexpr int num_shapes = 5;
    using Table = std::array<int, table_size>;

    explicit LFO (int lfo_index = 0);

    /** The wave table of a shape 0..4 (0 is all zeros); null for any other shape. */
    static const Table* get_table (int shape);

    /** Selects the shape and its table (null outside 0..4, which silences the source). */
    void set_shape (int new_shape);

    void add_listener (Listener* l);
    void remove_listener (Listener* l);
    bool has_listener (Listener* l) const { return listeners->contains (l); }

    /** Runs while somebody listens and a table is selected. */
    bool is_active() const { return table != nullptr && !listeners->isEmpty(); }

    /** Moves the phase on by elapsed_ms at `rate` cycles a second; tells the listeners when the
        value changed (and on the first step after it was idle).
    */
    void advance (double elapsed_ms);

    /** The table entry 0..127 as a source value -128..126. */
    static int to_source_value (int table_entry) { return table_entry * 2 - 128; }

    int index = 0;
    int shape = 1;
    juce::int64 count = 0; // table steps taken since the source was started
    int last_value = -1;   // -1: nothing sent since it became active
    int panel_setting = 0; // kept for the LFO panel
    bool flag_a = false, flag_b = false;
    float rate = 3.0f; // cycles a second
    int spare = 0;
    MIDIProcessor* engine = nullptr; // told when the source may have become active

    const Table* get_current_table() const { return table; }

private:
    std::shared_ptr<juce::ListenerList<Listener>> listeners = std::make_shared<juce::ListenerList<Listener>>();
    double phase = 0.0; // in table steps, 0..table_size
    const Table* table = nullptr;
};

/** A software envelope source: rises to 127 over the attack while its gate is held and falls to 0
    over the release after; tells its listeners each new level. Message thread.
*/
class Env
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void env_value (int v) = 0;
    };

    static constexpr int max_level = 127;

    Env() = default;
    Env (MIDIProcessor* engine_in, int env_index)
        : engine (engine_in)
        , index (env_index)
    {
    }

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }
    bool has_listener (Listener* l) const { return listeners.contains (l); }

    /** Opens or closes the gate; the engine's driver then runs the envelope. */
    void set_gate (bool on);

    /** Moving towards its target level and somebody listens. */
    bool is_active() const;

    void advance (double elapsed_ms);

    MIDIProcessor* engine = nullptr;
    int index = 0;
    double attack_ms = 100.0;
    double release_ms = 300.0;
    bool gate = false;
    double level = 0.0;
    int last_value = 0;

private:
    juce::ListenerList<Listener> listeners;
};

/** A virtual modulator: follows one LFO source and sends its target's value plus a depth-scaled
    offset to the instrument, leaving the stored value alone. Message thread.
*/
class VMod : public LFO::Listener, public Env::Listener
{
public:
    struct Source
    {
        int source = 0;
        int spare = -1;
    };

    VMod() = default;
    VMod (MIDIProcessor* engine_in, int vmod_index)
        : engine (engine_in)
        , index (vmod_index)
    {
    }

    /** Leaves every source and follows LFO source 1..4 (0: none). */
    void set_source (Source s);

    void lfo_value (int v) override;
    void env_value (int v) override;

    /** The offset that an LFO value adds to the target at this depth (0 outside -128..127). */
    static double offset_for (int depth, int v);

    MIDIProcessor* engine = nullptr;
    int index = 0;
    int source = 0;
    int source_spare = -1;
    int spare_a = 0, spare_b = -1;
    Parameter* target = nullptr; // not owned
    int depth = 0;
    bool muted = false;
    int last_lfo_value = 0;
    int last_env_value = 0;
    int depth_min = 0, depth_max = 127;
};

/** Advances the engine's LFO and envelope sources from one message-thread timer, which runs only
    while one of them is active. Message thread.
*/
class Virtual_Source_Driver : private juce::Timer
{
public:
    static constexpr int interval_ms = 10;

    Virtual_Source_Driver (LFO* lfos_in, int num_lfos_in, Env* envs_in, int num_envs_in)
        : lfos (lfos_in)
        , envs (envs_in)
        , num_lfos (num_lfos_in)
        , num_envs (num_envs_in)
    {
    }

    ~Virtual_Source_Driver() override { stopTimer(); }

    /** Starts the timer when a source became active, stops it when none is. */
    void update();

    /** One step of every active source by elapsed_ms; then as update. */
    void tick (double elapsed_ms);

    bool is_running() const { return isTimerRunning(); }

    /** Calls the timer's callback, as the timer would. */
    void run_callback() { timerCallback(); }

private:
    void timerCallback() override;
    bool any_active() const;

    LFO* lfos;
    Env* envs;
    int num_lfos, num_envs;
    double last_tick_ms = 0.0;
};
} // namespace qdk_midi
