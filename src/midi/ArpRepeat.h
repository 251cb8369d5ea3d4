#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace qdk_midi
{
class MIDIProcessor;

/** One arpeggiator part: the notes it plays, how it orders them and where it stands. */
struct Arp_Part
{
    static constexpr int num_steps = 16;
    static constexpr int num_notes = 128;
    /** A note_off entry without a note-off due. */
    static constexpr int no_note_off = -1;

    int part = 0;
    bool running = false;
    std::vector<int> sequence;
    std::vector<int> sequence_velocities;
    std::vector<int> held_notes;
    std::vector<int> held_velocities;
    std::vector<int> pending_notes;
    std::vector<int> pending_velocities;
    int mode = 0;
    int pending_mode = -1;
    std::array<juce::uint8, num_steps> rhythm;
    bool include_boundary = false;
    bool skip_rhythm_notes = false;
    std::vector<int> order;
    int gate_percent = 50;
    int gate_ms = 100;
    int velocity = 100;
    int rate_index = 3;
    int swing = 50;
    int octaves = 0;
    std::array<int, num_notes> note_off;
    int step_index = 0;
    int reset_steps = 0;
    int pending_rate = -1;
    bool swing_phase = false;
    bool pending_store = true;
    int step_ms = 0;
    int fraction_us = 0;
    int fraction_sum = 0;
    int current_note = 0;
    int sequence_index = 0;
    int order_position = 0;
    int reset_count = 0;
    int start_countdown = 0;
    int step_countdown = 0;

    Arp_Part()
    {
        rhythm.fill (1);
        note_off.fill (no_note_off);
    }
};

/** One note-repeat slot: a drum-pad note repeated at a fixed rate on the drum channel. */
struct Repeat_Slot
{
    bool active = false;
    int note = -1;
    int gate_percent = 50;
    int gate_ms = 100;
    int velocity = 100;
    int rate_index = 3;
    int swing = 50;
    int pending_rate = -1;
    int step_ms = 0;
    int fraction_us = 0;
    int fraction_sum = 0;
    int start_countdown = 0;
    int step_countdown = 0;
    int gate_countdown = 0;
    bool sounding = false;
};

/** Plays the notes the on-screen keyboard and drum pads hold as arpeggios and repeats pad notes,
    sending them through the MIDI processor to the instrument's port.

    The operations run on the message thread. The steps run on a 1 ms tick: the high-resolution
    timer's own thread calls it while something plays, and stops when nothing does. Both sides
    work under one lock; the timer is only ever stopped outside it, since stopping waits for a
    tick that may be waiting for the lock.

    Part and slot indices outside 0..15 are ignored.
*/
class ArpRepeat : private juce::HighResolutionTimer
{
public:
    static constexpr int num_parts = 16;
    static constexpr int num_slots = 16;
    static constexpr int num_rates = 13;
    static constexpr int tick_period_ms = 1;
    static constexpr int default_tempo = 120;

    /** Steps per beat (a quarter note) for each rate index. */
    static constexpr std::array<double, num_rates> steps_per_beat{0.25, 0.5, 0.75, 1.0,  1.5,  2.0, 3.0,
                                                                  4.0,  6.0, 8.0,  12.0, 16.0, 24.0};
    /** The rate selector's labels, by rate index. */
    static const std::array<const char*, num_rates> rate_labels;

    enum Mode
    {
        mode_up = 0,
        mode_down,
        mode_up_down,
        mode_down_up,
        mode_converge,
        mode_diverge,
        mode_conv_div,
        mode_pinky_up,
        mode_pinky_down,
        mode_pinky_up_down,
        mode_thumb_up,
        mode_thumb_down,
        mode_thumb_up_down,
        mode_random,
        mode_random_once_each,
        mode_played,
        num_modes
    };
    /** The arpeggio type selector's labels, by mode. */
    static const std::array<const char*, num_modes> mode_labels;

    explicit ArpRepeat (MIDIProcessor* processor);
    /** Stops the tick and releases every note still sounding. */
    ~ArpRepeat() override;

    void set_bpm (int tempo);
    void set_notes (int part, const std::vector<int>& notes, const std::vector<int>& velocities, bool store,
                    int start_delay);
    void set_mode (int part, int mode, bool force);
    void set_rate (bool arp, int index, int rate_index, bool deferred);
    void set_gate (bool arp, int index, int percent);
    void set_swing (bool arp, int index, int swing);
    void set_velocity (bool arp, int index, int velocity);
    void set_reset_steps (int part, int steps);
    void set_rhythm (int part, const std::vector<juce::uint8>& steps);
    void set_include_boundary (int part, bool include);
    void set_skip_rhythm_notes (int part, bool skip);
    void build_chord (int part, int octaves, bool immediate, int start_delay);
    /** Transposes the part's notes by scale degrees (or by an octave with shift 12 / -12) for the
        next cycle start and returns them; returns the source notes unchanged when a note would
        leave 0..127 or has no place in the scale.
    */
    std::vector<int> shift_notes (int part, int root, int shift, const std::vector<int>& scale);
    void set_start_delay (bool arp, int index, int ticks);
    /** Starts, retunes or (note -1) stops a slot; velocity -1 keeps the slot's velocity. */
    void start_repeat (int slot, int note, int velocity, int start_delay);

    void update_timing (bool arp, int index);
    void build_sequence (int part);
    void stop_if_idle();

    /** The play order for a mode over n notes (indices into the sorted sequence, lowest 0). */
    static std::vector<int> build_order (int mode, int n, bool include_boundary);

    /** One 1 ms step of every part and slot. Does nothing while the engine is idle. The timer
        thread, or a test's thread when the clock is driven by hand.
    */
    void tick();

    /** Ticks run so far. Any thread. */
    juce::int64 get_tick_count() const noexcept { return ticks_run.load(); }

    /** Lets the caller drive tick() itself: the high-resolution timer is never started. Set it
        while nothing plays.
    */
    void set_manual_clock (bool manual);

    /** The engine counts itself running (parts or slots to play). */
    bool is_timer_running() const;
    /** The high-resolution timer is running. */
    bool is_ticking() const noexcept { return isTimerRunning(); }

    int get_tempo() const;
    /** Copies under the lock, for inspection. */
    Arp_Part get_part (int part) const;
    Repeat_Slot get_slot (int slot) const;

private:
    void hiResTimerCallback() override;

    void set_notes_locked (int part, const std::vector<int>& notes, const std::vector<int>& velocities, bool store,
                           int start_delay);
    void set_mode_locked (int part, int mode, bool force);
    void build_chord_locked (int part, int octaves, bool immediate, int start_delay);
    void build_sequence_locked (Arp_Part& p);
    void update_timing_locked (bool arp, int index);
    /** Sets one value of a part or slot, recomputing its timing when asked. */
    void set_setting (bool arp, int index, int Arp_Part::*part_field, int Repeat_Slot::*slot_field, int value,
                      bool retime);
    void release_part_notes (Arp_Part& p);

    void tick_part (Arp_Part& p);
    void tick_slot (Repeat_Slot& s);
    void play_step (Arp_Part& p);

    /** Something plays or a note waits for its note-off. */
    bool is_busy() const;
    /** Starts or stops the engine to match is_busy(); answers whether the caller must stop the
        timer once it has left the lock.
    */
    bool sync_timer_locked();
    void start_timer_locked();
    /** Runs an operation under the lock, then brings the timer in line with it. */
    template <typename Operation> void run_operation (Operation&& operation);

    void send_note (int channel, int note, int velocity);
    int part_channel (int part) const;

    MIDIProcessor* const processor;

    mutable juce::CriticalSection lock;
    std::array<Arp_Part, num_parts> parts;
    std::array<Repeat_Slot, num_slots> repeats;
    int tempo = default_tempo;
    bool timer_running = false;
    /** The tick stopped the timer from its own thread, which then ends without being waited for. */
    bool stopped_by_tick = false;

    std::atomic<bool> manual_clock{false};
    std::atomic<juce::int64> ticks_run{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpRepeat)
};
} // namespace qdk_midi
