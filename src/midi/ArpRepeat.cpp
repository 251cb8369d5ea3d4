/*
 * Plays arpeggiator parts and repeating drum notes by counting down steps, gates and start delays,
 * one unit per timer tick. Edits that can start or end playing go through run_operation, which
 * applies them under the lock and then starts or stops the timer to match is_busy. Methods ending
 * in _locked expect the lock to be held already. For a part, the held notes become a sequence, and
 * an order of indices into that sequence decides what play_step plays next. Notes and modes that
 * must not interrupt a cycle wait in pending fields until the order returns to its start.
 */
#include "midi/ArpRepeat.h"

#include "app/ProcessFlags.h"
#include "midi/MIDIProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace qdk_midi
{
namespace
{
constexpr int status_note_on = 0x90;
constexpr int data_mask = 0x7F;
constexpr int velocity_byte_mask = 0xFF;
constexpr int max_velocity = 127;
constexpr int highest_channel_index = 15;
/** Note repeats always play on the drum channel (MIDI channel 10). */
constexpr int repeat_channel_index = 9;
// At this swing value long and short steps are equal; play_step skips the swing calculation.
constexpr int no_swing = 50;
constexpr int octave = 12;
constexpr int highest_note = 127;
constexpr int us_per_ms = 1000;
constexpr double ms_per_minute = 60000.0;
constexpr double us_per_minute = 60000000.0;

// What the touch layouts start with; the desktop layout computes no timing at all.
constexpr int touch_gate_percent = 80;
constexpr int touch_part_rate = 7;
constexpr int touch_slot_rate = 3;

bool valid_index (int index)
{
    return index >= 0 && index < ArpRepeat::num_parts;
}

int first_or_zero (const std::vector<int>& list)
{
    return list.empty() ? 0 : list.front();
}

// Out-of-range positions are expected here: a play position can outlast the longer list it was
// chosen for, and velocity lists may be shorter than note lists.
int entry_or_zero (const std::vector<int>& list, int index)
{
    return index >= 0 && index < (int) list.size() ? list[(size_t) index] : 0;
}

/** The step, fraction and gate of one part or slot from the tempo and its rate. An unusable tempo
    or rate gives no step length, and a record without one plays nothing.
*/
template <typename Record> void compute_timing (Record& r, int tempo)
{
    r.fraction_sum = 0;
    if (tempo <= 0 || r.rate_index < 0 || r.rate_index >= ArpRepeat::num_rates)
    {
        r.step_ms = 0;
        r.fraction_us = 0;
        r.gate_ms = 0;
        return;
    }

    const double div = ArpRepeat::steps_per_beat[(size_t) r.rate_index];
    // The step is cut to whole milliseconds and the lost part is kept in microseconds. At tempo
    // 130 and 4 steps per beat, 115.38 ms gives step_ms 115 and fraction_us 384; a gate of 80
    // percent is then 92.
    r.step_ms = (int) (ms_per_minute / tempo / div);
    r.fraction_us = (int) std::fmod (us_per_minute / tempo / div, (double) us_per_ms);
    // A negative gate would never reach its note-off.
    r.gate_ms = juce::jmax (0, (int) (r.gate_percent / 100.0 * r.step_ms));
}

/** Applies a pending rate when a start countdown ends; answers whether the record starts now. */
template <typename Record> bool count_down_start (Record& r, int tempo)
{
    // A countdown of 3 answers true on the third call. Zero means that no start is waiting, so it
    // answers false rather than starting the record again on each tick.
    if (r.start_countdown <= 0)
        return false;

    if (--r.start_countdown > 0)
        return false;

    // A deferred rate is taken over here, at the end of the countdown. Clearing step_countdown
    // makes the first step at the new rate play in this same tick.
    if (r.pending_rate != -1)
    {
        r.rate_index = r.pending_rate;
        if (qdk_app::is_phone_or_tablet())
            compute_timing (r, tempo);
        r.pending_rate = -1;
        r.step_countdown = 0;
    }
    r.start_countdown = 0;
    return true;
}
} // namespace

//==============================================================================
ArpRepeat::ArpRepeat (MIDIProcessor* owner)
    : processor (owner)
{
    std::srand ((unsigned int) std::time (nullptr));

    // Each part carries its own index because helpers that receive just the record need it to look
    // up the channel.
    for (int i = 0; i < num_parts; ++i)
        parts[(size_t) i].part = i;

    if (qdk_app::is_phone_or_tablet())
    {
        set_bpm (default_tempo);
        for (int i = 0; i < num_parts; ++i)
        {
            set_gate (true, i, touch_gate_percent);
            set_rate (true, i, touch_part_rate, false);
            set_gate (false, i, touch_gate_percent);
            set_rate (false, i, touch_slot_rate, false);
        }
    }
}

ArpRepeat::~ArpRepeat()
{
    // Waits for a running tick; outside the lock, which that tick may be waiting for.
    stopTimer();

    const juce::ScopedLock sl (lock);
    timer_running = false;
    for (auto& p : parts)
        release_part_notes (p);
    for (auto& s : repeats)
    {
        if (s.sounding)
            send_note (repeat_channel_index, s.note, 0);
        s.sounding = false;
    }
}

//==============================================================================
template <typename Operation> void ArpRepeat::run_operation (Operation&& operation)
{
    // stopTimer waits for a running tick, and that tick may be waiting for the lock. So the
    // decision is made under the lock, but the stop happens after it is released.
    bool stop = false;
    {
        const juce::ScopedLock sl (lock);
        operation();
        stop = sync_timer_locked();
    }
    if (stop)
        stopTimer();
}

// Tells whether the timer still has work. Pending note-offs count even when nothing plays any
// more, so the timer outlives the last step until each note is released. A record without a step
// length does not keep it alive by itself.
bool ArpRepeat::is_busy() const
{
    for (const auto& p : parts)
    {
        if ((p.running || p.start_countdown > 0) && p.step_ms > 0)
            return true;
        for (int c : p.note_off)
            if (c != Arp_Part::no_note_off)
                return true;
    }
    for (const auto& s : repeats)
        if (((s.active || s.start_countdown > 0) && s.step_ms > 0) || s.sounding)
            return true;
    return false;
}

// Brings timer_running in line with is_busy. Starting happens here; for stopping it answers true,
// and the caller must call stopTimer once the lock is released.
bool ArpRepeat::sync_timer_locked()
{
    const bool busy = is_busy();
    if (busy && !timer_running)
    {
        start_timer_locked();
        return false;
    }
    if (!busy && timer_running)
    {
        timer_running = false;
        // The rhythm pattern begins at its first step the next time something plays.
        for (auto& p : parts)
            p.step_index = 0;
        return !manual_clock;
    }
    return false;
}

void ArpRepeat::start_timer_locked()
{
    timer_running = true;
    for (auto& p : parts)
        p.step_index = 0;

    // With a manual clock the ticks come from direct calls to tick(). timer_running is set all the
    // same, since tick() does nothing without it.
    if (manual_clock)
        return;

    // A timer the tick stopped may still be winding down; let it end so that the start is not lost.
    if (stopped_by_tick)
    {
        stopTimer();
        stopped_by_tick = false;
    }
    startTimer (tick_period_ms);
}

void ArpRepeat::stop_if_idle()
{
    // The operation is empty; the timer check that follows it inside run_operation does the work.
    run_operation ([] {});
}

void ArpRepeat::set_manual_clock (bool manual)
{
    manual_clock = manual;
    // timer_running is left as it is, so playing can go on through manual calls to tick().
    if (manual)
        stopTimer();
}

bool ArpRepeat::is_timer_running() const
{
    const juce::ScopedLock sl (lock);
    return timer_running;
}

int ArpRepeat::get_tempo() const
{
    const juce::ScopedLock sl (lock);
    return tempo;
}

// Returns a copy made under the lock, so the caller can read it while ticks go on. An invalid
// index gives a default record.
Arp_Part ArpRepeat::get_part (int part) const
{
    const juce::ScopedLock sl (lock);
    return valid_index (part) ? parts[(size_t) part] : Arp_Part();
}

Repeat_Slot ArpRepeat::get_slot (int slot) const
{
    const juce::ScopedLock sl (lock);
    return valid_index (slot) ? repeats[(size_t) slot] : Repeat_Slot();
}

//==============================================================================
void ArpRepeat::send_note (int channel, int note, int velocity)
{
    // The value is cut to a byte before it is capped: 200 becomes 127, while 256 becomes 0.
    // Velocity 0 is how this class sends note-offs, as MIDI treats such a note-on as a release.
    const int velocity_byte = juce::jmin (velocity & velocity_byte_mask, max_velocity);
    processor->send_note_to_port (MIDIProcessor::synth_port,
                                  juce::MidiMessage (status_note_on | channel, note & data_mask, velocity_byte));
}

int ArpRepeat::part_channel (int part) const
{
    // The port's table holds 0-based channels; get_part_channel gives them plus one.
    return juce::jlimit (0, highest_channel_index, processor->get_part_channel (MIDIProcessor::synth_port, part) - 1);
}

void ArpRepeat::release_part_notes (Arp_Part& p)
{
    const int channel = part_channel (p.part);
    for (int n = 0; n < Arp_Part::num_notes; ++n)
    {
        // The array position is the note number, so the notes still waiting for a note-off can be
        // found without a separate list.
        if (p.note_off[(size_t) n] != Arp_Part::no_note_off)
        {
            send_note (channel, n, 0);
            p.note_off[(size_t) n] = Arp_Part::no_note_off;
        }
    }
}

//==============================================================================
void ArpRepeat::update_timing (bool arp, int index)
{
    run_operation ([&] { update_timing_locked (arp, index); });
}

void ArpRepeat::update_timing_locked (bool arp, int index)
{
    // The platform check sits here so that the setters can call this freely; elsewhere the stored
    // timing stays untouched.
    if (!qdk_app::is_phone_or_tablet() || !valid_index (index))
        return;

    if (arp)
        compute_timing (parts[(size_t) index], tempo);
    else
        compute_timing (repeats[(size_t) index], tempo);
}

void ArpRepeat::set_bpm (int new_tempo)
{
    run_operation (
        [&]
        {
            // Parts and slots share the tempo, so all are retimed. A step already counting down
            // keeps its old length, and the new one applies from the next step.
            tempo = new_tempo;
            for (int i = 0; i < num_parts; ++i)
            {
                update_timing_locked (true, i);
                update_timing_locked (false, i);
            }
        });
}

void ArpRepeat::set_rate (bool arp, int index, int rate_index, bool deferred)
{
    if (!valid_index (index))
        return;

    run_operation (
        [&]
        {
            if (arp)
            {
                auto& p = parts[(size_t) index];
                // A deferred rate on a running part waits for count_down_start, so it needs a
                // countdown from set_start_delay to take effect. A part that is not running takes
                // the rate at once.
                if (deferred && p.running)
                    p.pending_rate = rate_index;
                else
                {
                    p.rate_index = rate_index;
                    update_timing_locked (true, index);
                }
            }
            else
            {
                auto& s = repeats[(size_t) index];
                if (deferred && s.active)
                    s.pending_rate = rate_index;
                else
                {
                    s.rate_index = rate_index;
                    update_timing_locked (false, index);
                }
            }
        });
}

// The two member pointers name the same setting in a part and in a slot, so one body serves the
// gate, swing and velocity setters; arp picks which pointer is used.
void ArpRepeat::set_setting (bool arp, int index, int Arp_Part::*part_field, int Repeat_Slot::*slot_field, int value,
                             bool retime)
{
    if (!valid_index (index))
        return;

    run_operation (
        [&]
        {
            if (arp)
                parts[(size_t) index].*part_field = value;
            else
                repeats[(size_t) index].*slot_field = value;
            if (retime)
                update_timing_locked (arp, index);
        });
}

void ArpRepeat::set_gate (bool arp, int index, int percent)
{
    set_setting (arp, index, &Arp_Part::gate_percent, &Repeat_Slot::gate_percent, percent, true);
}

void ArpRepeat::set_swing (bool arp, int index, int swing)
{
    // compute_timing does not read the swing; play_step applies it to a part's steps. Retiming
    // here just clears the fraction carried so far.
    set_setting (arp, index, &Arp_Part::swing, &Repeat_Slot::swing, swing, true);
}

void ArpRepeat::set_velocity (bool arp, int index, int velocity)
{
    set_setting (arp, index, &Arp_Part::velocity, &Repeat_Slot::velocity, velocity, false);
}

void ArpRepeat::set_reset_steps (int part, int steps)
{
    if (!valid_index (part))
        return;

    // The lock alone is enough, without run_operation: this setting cannot change what is_busy
    // answers, so the timer needs no check.
    const juce::ScopedLock sl (lock);
    parts[(size_t) part].reset_steps = steps;
}

void ArpRepeat::set_rhythm (int part, const std::vector<juce::uint8>& steps)
{
    if (!valid_index (part))
        return;

    const juce::ScopedLock sl (lock);
    auto& rhythm = parts[(size_t) part].rhythm;
    // A shorter list replaces the first steps and leaves the rest of the pattern as it was;
    // surplus steps are ignored.
    std::copy_n (steps.begin(), std::min (steps.size(), rhythm.size()), rhythm.begin());
}

void ArpRepeat::set_include_boundary (int part, bool include)
{
    if (!valid_index (part))
        return;

    const juce::ScopedLock sl (lock);
    auto& p = parts[(size_t) part];
    p.include_boundary = include;
    build_sequence_locked (p);
}

void ArpRepeat::set_skip_rhythm_notes (int part, bool skip)
{
    if (!valid_index (part))
        return;

    const juce::ScopedLock sl (lock);
    parts[(size_t) part].skip_rhythm_notes = skip;
}

void ArpRepeat::set_start_delay (bool arp, int index, int ticks)
{
    if (!valid_index (index))
        return;

    run_operation (
        [&]
        {
            // Applies to records already playing. They go on playing during the countdown, and its
            // end brings in a deferred rate. Idle records get their delay from set_notes,
            // build_chord or start_repeat instead.
            if (arp && parts[(size_t) index].running)
                parts[(size_t) index].start_countdown = ticks;
            else if (!arp && repeats[(size_t) index].active)
                repeats[(size_t) index].start_countdown = ticks;
        });
}

//==============================================================================
void ArpRepeat::build_sequence (int part)
{
    if (!valid_index (part))
        return;

    const juce::ScopedLock sl (lock);
    build_sequence_locked (parts[(size_t) part]);
}

// The order holds positions in the sequence, not notes, and depends on the mode, the sequence
// length and the boundary setting. It must be rebuilt whenever one of these changes, or it may
// point past the end of the sequence.
void ArpRepeat::build_sequence_locked (Arp_Part& p)
{
    p.order = build_order (p.mode, (int) p.sequence.size(), p.include_boundary);
}

void ArpRepeat::set_notes (int part, const std::vector<int>& notes, const std::vector<int>& velocities, bool store,
                           int start_delay)
{
    if (!valid_index (part))
        return;

    run_operation ([&] { set_notes_locked (part, notes, velocities, store, start_delay); });
}

// Turns given notes into the part's sequence and starts or stops the part. With store they also
// become the held notes, the source for later octave and mode changes. Empty notes with velocities
// change the velocities alone; both empty releases the part.
void ArpRepeat::set_notes_locked (int part, const std::vector<int>& given_notes, const std::vector<int>& velocities,
                                  bool store, int start_delay)
{
    auto& p = parts[(size_t) part];
    const bool velocities_only = given_notes.empty() && !velocities.empty();
    // Copied: the caller may pass this part's own lists.
    const std::vector<int> notes = velocities_only ? p.held_notes : given_notes;
    const std::vector<int> new_velocities = velocities;
    bool restart = false;

    if (store)
    {
        // The first notes after silence start the order from its beginning. Notes added to a chord
        // that is already held do not move the play position here.
        if (p.held_notes.empty())
        {
            p.order_position = 0;
            p.swing_phase = true;
            restart = true;
        }
        if (!velocities_only)
            p.held_notes = notes;
        p.held_velocities = new_velocities;
    }

    if (store && p.octaves != 0)
    {
        // The held notes are expanded over the octaves and come back into this method with store
        // false. They therefore take the other branch and leave the held notes unexpanded.
        build_chord_locked (part, p.octaves, true, start_delay);
    }
    else
    {
        // This mode keeps the notes in the order given, duplicates included; the other modes work
        // on a sorted list without duplicates.
        if (p.mode == mode_played)
        {
            if (!velocities_only)
                p.sequence = notes;
            p.sequence_velocities = new_velocities;
        }
        else
        {
            p.sequence = notes;
            std::sort (p.sequence.begin(), p.sequence.end());
            p.sequence.erase (std::unique (p.sequence.begin(), p.sequence.end()), p.sequence.end());
            p.sequence_velocities.clear();
            if (!new_velocities.empty())
            {
                for (int note : p.sequence)
                {
                    // The velocity follows the note's first appearance in the unsorted list. Notes
                    // 64, 60, 64 with velocities 90, 100, 80 become 60, 64 with 100, 90.
                    const auto first = std::find (notes.begin(), notes.end(), note) - notes.begin();
                    p.sequence_velocities.push_back (entry_or_zero (new_velocities, (int) first));
                }
            }
        }

        if (!velocities_only)
        {
            if (notes.empty())
            {
                // A part that is still counting down to its start must not start without notes.
                p.running = false;
                p.start_countdown = 0;
                release_part_notes (p);
            }
            else
            {
                // A running part ignores start_delay, so changing a chord does not interrupt it. A
                // part still counting down takes the new delay in place of the old one.
                if (!p.running)
                {
                    p.step_countdown = 0;
                    p.start_countdown = juce::jmax (0, start_delay);
                    p.running = p.start_countdown == 0;
                }
                // The new sequence may be shorter than the one being played: with the position at
                // 3 and two notes left, playing must start over.
                if (timer_running && p.sequence_index >= (int) p.sequence.size())
                {
                    p.order_position = 0;
                    p.swing_phase = true;
                    restart = true;
                }
            }
        }
    }

    // Built after the sequence is final, since the order depends on its length.
    build_sequence_locked (p);

    // The play position restarts at the first entry of the order just built, so that "Down"
    // begins with its highest note.
    if (restart)
        p.sequence_index = first_or_zero (p.order);
}

void ArpRepeat::build_chord (int part, int octaves, bool immediate, int start_delay)
{
    if (!valid_index (part))
        return;

    run_operation ([&] { build_chord_locked (part, octaves, immediate, start_delay); });
}

void ArpRepeat::build_chord_locked (int part, int octaves, bool immediate, int start_delay)
{
    auto& p = parts[(size_t) part];
    // Remembered so that notes stored later are expanded the same way.
    p.octaves = octaves;

    std::vector<int> expanded, expanded_velocities;
    // Octave 0 is the chord itself, so octaves = 1 turns 60, 64 into 60, 64, 72, 76. Near the top,
    // 120, 124 becomes 120, 124, 124, 124.
    for (int k = 0; k <= octaves; ++k)
    {
        for (size_t i = 0; i < p.held_notes.size(); ++i)
        {
            int n = p.held_notes[i] + octave * k;
            // Copies above the top note repeat the last note instead.
            if (n > highest_note)
                n = expanded.empty() ? 0 : expanded.back();
            expanded.push_back (n);
            if (!p.held_velocities.empty())
                expanded_velocities.push_back (entry_or_zero (p.held_velocities, (int) i));
        }
    }

    // An empty chord silences the part at once. Otherwise the expansion is applied now if the
    // timer is idle or the caller insists; if not, it waits for the next cycle start in play_step.
    if (expanded.empty())
        set_notes_locked (part, {}, {}, false, 0);
    else if (!timer_running || immediate)
        set_notes_locked (part, expanded, expanded_velocities, false, start_delay);
    else
    {
        p.pending_notes = std::move (expanded);
        p.pending_velocities = std::move (expanded_velocities);
        // The expansion must not replace the held notes, or the next one would expand it again.
        p.pending_store = false;
    }
}

void ArpRepeat::set_mode (int part, int mode, bool force)
{
    if (!valid_index (part))
        return;

    run_operation ([&] { set_mode_locked (part, mode, force); });
}

void ArpRepeat::set_mode_locked (int part, int mode, bool force)
{
    auto& p = parts[(size_t) part];
    // While the part runs, the mode waits for the cycle start, where play_step calls back with
    // force set.
    if (p.running && !force)
    {
        p.pending_mode = mode;
        return;
    }

    p.mode = mode;
    // The sequence depends on the mode as well, as played or sorted, so it is rebuilt from the
    // held notes before the order.
    set_notes_locked (part, p.held_notes, p.held_velocities, true, 0);
    build_sequence_locked (p);
    p.swing_phase = true;
    p.order_position = 0;
    p.sequence_index = first_or_zero (p.order);
}

// Moves the chord along a scale, or by a whole octave, and leaves the result pending for the next
// cycle start. If one note cannot be moved, the source comes back unchanged and nothing is stored.
std::vector<int> ArpRepeat::shift_notes (int part, int root, int shift, const std::vector<int>& scale)
{
    if (!valid_index (part))
        return {};

    const juce::ScopedLock sl (lock);
    auto& p = parts[(size_t) part];
    // Starting from notes still pending lets several shifts within one cycle add up.
    const auto source = p.pending_notes.empty() ? p.held_notes : p.pending_notes;
    const int degrees = (int) scale.size() - 1; // the last entry closes the octave

    // The second modulo brings negative values into 0..11 as well: -1 gives 11.
    auto pitch_class = [] (int n) { return ((n % octave) + octave) % octave; };

    std::vector<int> shifted;
    for (int n : source)
    {
        int moved = n;
        // A shift of 12 either way means twelve semitones, not twelve scale degrees, and needs no
        // scale.
        if (shift == octave || shift == -octave)
            moved = n + shift;
        else
        {
            // Moving by degrees needs at least one step in the scale and the note on it.
            if (degrees < 1)
                return source;
            const auto m_it =
                std::find_if (scale.begin(), scale.end(),
                              [&] (int offset) { return pitch_class (root + offset) == pitch_class (n); });
            if (m_it == scale.end())
                return source;

            const int m = (int) (m_it - scale.begin());
            // In the scale 0 2 4 5 7 9 11 12 on root 60, note 64 has m = 2. Shift 2 gives j = 4
            // and moves up 7 - 4 = 3 to 67. Shift -3 gives j = 6 and 4 - 11 = -7, corrected to 5,
            // so it moves down to 59.
            int j = (m + shift) % degrees;
            if (j < 0)
                j += degrees;

            if (shift > 0)
            {
                int d = scale[(size_t) j] - scale[(size_t) m];
                if (d < 0)
                    d += octave;
                moved = n + d;
            }
            else
            {
                int d = scale[(size_t) m] - scale[(size_t) j];
                if (d < 0)
                    d += octave;
                moved = n - d;
            }
        }

        if (moved < 0 || moved > highest_note)
            return source;
        shifted.push_back (moved);
    }

    p.pending_notes = shifted;
    p.pending_velocities = p.sequence_velocities;
    // When taken over, the shifted notes become the held notes, so later octave and mode changes
    // build on them.
    p.pending_store = true;
    return shifted;
}

void ArpRepeat::start_repeat (int slot, int note, int velocity, int start_delay)
{
    if (!valid_index (slot))
        return;

    run_operation (
        [&]
        {
            auto& s = repeats[(size_t) slot];
            // The old note is released before s.note is overwritten. On a release this is also the
            // last chance, since tick_slot does nothing for an inactive slot.
            if (s.sounding && note != s.note)
            {
                send_note (repeat_channel_index, s.note, 0);
                s.sounding = false;
            }

            s.note = note;
            if (velocity != -1)
                s.velocity = velocity;

            if (note == -1)
            {
                // Released: neither active nor waiting to become so.
                s.active = false;
                s.start_countdown = 0;
                // Leaves the operation only; run_operation still checks whether the timer can
                // stop.
                return;
            }

            // An active slot keeps its countdown, so a new note joins the running rhythm at the
            // next strike.
            if (!s.active)
            {
                s.step_countdown = 0;
                s.start_countdown = juce::jmax (0, start_delay);
                s.active = s.start_countdown == 0;
            }
        });
}

//==============================================================================
void ArpRepeat::hiResTimerCallback()
{
    tick();
}

void ArpRepeat::tick()
{
    const juce::ScopedLock sl (lock);
    // A tick that was waiting for the lock while playing ended must not play anything more.
    if (!timer_running)
        return;

    ++ticks_run;
    for (int i = 0; i < num_parts; ++i)
    {
        tick_part (parts[(size_t) i]);
        tick_slot (repeats[(size_t) i]);
    }

    if (!is_busy())
    {
        timer_running = false;
        for (auto& p : parts)
            p.step_index = 0;
        if (!manual_clock)
        {
            // From its own thread the timer only flags itself to end; nothing waits here.
            stopTimer();
            stopped_by_tick = true;
        }
    }
}

void ArpRepeat::tick_part (Arp_Part& p)
{
    if (count_down_start (p, tempo))
        p.running = true;

    // Note-offs are handled before the step, so a note struck again in this tick is released
    // first. They also count down for a part that is not running.
    for (int n = 0; n < Arp_Part::num_notes; ++n)
    {
        auto& c = p.note_off[(size_t) n];
        if (c == Arp_Part::no_note_off)
            continue;
        // The count is tested before it is lowered: a gate of 92 sends its note-off 93 ticks after
        // the step, and a gate of 0 on the next tick.
        if (c-- == 0)
            send_note (part_channel (p.part), n, 0);
    }

    if (!p.running)
        return;

    // Playing at 1 rather than 0 spaces the steps exactly: a length of 3 counts down on two ticks
    // and plays on the third.
    if (p.step_countdown > 1)
    {
        --p.step_countdown;
        return;
    }

    // Without a step length (no timing computed) the part plays nothing.
    if (p.step_ms > 0)
        play_step (p);
}

// Plays the step chosen earlier, sets its length and gate, then chooses the next one. Reaching the
// start of the order also applies the pending changes.
void ArpRepeat::play_step (Arp_Part& p)
{
    p.current_note = entry_or_zero (p.sequence, p.sequence_index);
    const int velocity =
        p.sequence_velocities.empty() ? p.velocity : entry_or_zero (p.sequence_velocities, p.sequence_index);

    int length = p.step_ms;
    if (p.swing != no_swing)
    {
        const float f = (float) (p.swing - no_swing) / 100.0f;
        const float d = (float) length * f;
        // Swing lengthens one step and shortens the next by the same share: 60 on a step of 120
        // gives 132 and 108, so the pair still lasts 240.
        length = (int) (p.swing_phase ? (float) length + d : (float) length - d);
    }

    // A rest sends no note-on but still takes its full length.
    if (p.rhythm[(size_t) p.step_index] != 0)
        send_note (part_channel (p.part), p.current_note, velocity);

    p.step_countdown = length;
    p.note_off[(size_t) (p.current_note & data_mask)] = p.gate_ms;

    p.step_index = (p.step_index + 1) % Arp_Part::num_steps;
    p.swing_phase = !p.swing_phase;

    p.fraction_sum += p.fraction_us;
    // The carried microseconds become one extra tick when they pass a millisecond. With 384 per
    // step the sums are 384, 768 and 1152, so the third step is one tick longer and 152 carries
    // on; without this the tempo would drift.
    if (p.fraction_sum > us_per_ms)
    {
        p.fraction_sum -= us_per_ms;
        ++p.step_countdown;
    }

    // With skip_rhythm_notes a rest keeps its note for the next step that plays.
    if (p.rhythm[(size_t) p.step_index] == 0 && p.skip_rhythm_notes)
        return;

    if (++p.order_position >= (int) p.order.size())
        p.order_position = 0;
    // Restarts the order early: with four notes going up and reset_steps 3, the positions are 0,
    // 1, 2, 0, 1, 2. Such a restart counts as a cycle start below.
    if (p.reset_steps != 0 && ++p.reset_count >= p.reset_steps)
    {
        p.order_position = 0;
        p.reset_count = 0;
    }
    p.sequence_index = entry_or_zero (p.order, p.order_position);

    if (p.order_position != 0)
        return;

    // Cycle start: changes that wait for it take effect now.
    if (!p.pending_notes.empty())
    {
        const auto notes = std::move (p.pending_notes);
        const auto velocities = std::move (p.pending_velocities);
        // A moved-from vector need not be empty, and leftover notes would be applied again at the
        // next cycle start.
        p.pending_notes.clear();
        p.pending_velocities.clear();
        set_notes_locked (p.part, notes, velocities, p.pending_store, 0);
    }
    // The mode comes after the notes because it rebuilds the sequence from the held notes, which
    // pending notes may just have replaced.
    if (p.pending_mode != -1)
    {
        const int mode = p.pending_mode;
        p.pending_mode = -1;
        set_mode_locked (p.part, mode, true);
    }
    // The random modes get a new order for each cycle instead of repeating one.
    if (p.mode == mode_random || p.mode == mode_random_once_each)
        build_sequence_locked (p);
}

void ArpRepeat::tick_slot (Repeat_Slot& s)
{
    if (count_down_start (s, tempo))
        s.active = true;

    // A slot plays once it is active; until then it only counts down.
    if (!s.active)
        return;

    if (s.step_countdown > 1)
    {
        --s.step_countdown;
        // Between strikes a silent slot is done; a sounding one goes on to count its gate below.
        if (!s.sounding)
            return;
    }
    else if (s.step_ms > 0)
    {
        send_note (repeat_channel_index, s.note, s.velocity);
        s.step_countdown = s.step_ms;
        s.gate_countdown = s.gate_ms;
        s.sounding = true;
        s.fraction_sum += s.fraction_us;
        if (s.fraction_sum > us_per_ms)
        {
            s.fraction_sum -= us_per_ms;
            s.step_countdown = s.step_ms + 1;
        }
    }
    else if (!s.sounding)
        return;

    // The tick that strikes the note counts too, so a gate of 1 ends on the next tick and a gate
    // of 0 in the same one.
    if (s.gate_countdown > 0)
        --s.gate_countdown;
    else
    {
        send_note (repeat_channel_index, s.note, 0);
        s.sounding = false;
    }
}
} // namespace qdk_midi
