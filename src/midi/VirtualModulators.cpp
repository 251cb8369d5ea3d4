/*
 * Produces LFO and envelope values in software and sends modulated parameter values to the
 * instrument. The driver's timer measures the time passed and advances the sources, and a source
 * calls its listeners when its whole-number value changes. A VMod follows at most one LFO, adds an
 * offset to its target's value and sends the sum without storing it. Adding an LFO listener,
 * choosing a shape or moving a gate tells the engine, as an idle source may now need the timer; a
 * tick ends by stopping the timer once nothing is active.
 */
#include "midi/VirtualModulators.h"

#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"

#include <cmath>

namespace qdk_midi
{
namespace
{
constexpr int source_min = -128, source_max = 127;
constexpr int source_span = 255;
constexpr double depth_full = 127.0;
constexpr int half_table = LFO::table_size / 2;
constexpr int wave_top = 127;

constexpr int shape_flat = 0, shape_ramp_up = 1, shape_ramp_down = 2, shape_triangle = 3, shape_square = 4;

constexpr float first_lfo_rate = 1.0f;
constexpr float other_lfo_rate = 3.0f;

// The virtual modulators send on the synthesizer port.
constexpr int synth_port = MIDIProcessor::synth_port;

using Tables = std::array<LFO::Table, LFO::num_shapes>;

Tables make_tables()
{
    Tables t{};

    for (int i = 0; i < LFO::table_size; ++i)
    {
        const auto k = (size_t) i;
        t[shape_flat][k] = 0;
        // Truncation keeps the ramp below its top: entry 512 is 63.5 and becomes 63, and the last
        // entry becomes 126. The falling ramp therefore ends at 1.
        t[shape_ramp_up][k] = (int) (i * (1.0 / LFO::table_size) * wave_top);
        t[shape_ramp_down][k] = wave_top - t[shape_ramp_up][k];
        t[shape_triangle][k] = i < half_table ? (int) (i * (1.0 / half_table) * wave_top)
                                              : (int) (wave_top - (i - half_table) * (1.0 / half_table) * wave_top);
        t[shape_square][k] = i < half_table ? wave_top : 0;
    }

    return t;
}

void tell_engine (MIDIProcessor* engine)
{
    if (engine != nullptr)
        engine->update_virtual_sources();
}
} // namespace

//==============================================================================
LFO::LFO (int lfo_index)
    : index (lfo_index)
    , rate (lfo_index == 0 ? first_lfo_rate : other_lfo_rate)
    , table (get_table (shape))
{
}

const LFO::Table* LFO::get_table (int shape_number)
{
    // Built once for the whole process, by the first source that asks.
    static const Tables tables = make_tables();
    return shape_number >= 0 && shape_number < num_shapes ? &tables[(size_t) shape_number] : nullptr;
}

void LFO::set_shape (int new_shape)
{
    shape = new_shape;
    table = get_table (new_shape);
    tell_engine (engine);
}

void LFO::add_listener (Listener* l)
{
    if (listeners->contains (l))
        return;

    listeners->add (l);
    tell_engine (engine);
}

void LFO::remove_listener (Listener* l)
{
    // The engine is not told: the next tick finds the source idle, and its closing update can stop
    // the timer.
    listeners->remove (l);
}

void LFO::advance (double elapsed_ms)
{
    if (!is_active())
    {
        // Table entries turn into even numbers, so -1 equals none of them and the first value
        // after this reset is sent whatever it is.
        last_value = -1;
        return;
    }

    const double steps = rate * table_size * elapsed_ms / 1000.0;
    // The fraction of a step is kept: at rate 3, 10 ms are 30.72 steps, and phase 1010 moves to
    // 1040.72 and wraps to 16.72.
    phase = std::fmod (phase + std::max (0.0, steps), (double) table_size);
    count += (juce::int64) steps;

    const int v = to_source_value ((*table)[(size_t) juce::jlimit (0, table_size - 1, (int) phase)]);

    // Repeating an unchanged value would only fill the MIDI output.
    if (v == last_value)
        return;

    last_value = v;
    // Hold the list: a listener may leave every source while it is told.
    const auto keep = listeners;
    keep->call ([v] (Listener& l) { l.lfo_value (v); });
}

//==============================================================================
void Env::set_gate (bool on)
{
    gate = on;
    tell_engine (engine);
}

bool Env::is_active() const
{
    if (listeners.isEmpty())
        return false;

    // A held gate at 127 and a released one at 0 are both at rest and need no timer.
    return gate ? level < max_level : level > 0.0;
}

void Env::advance (double elapsed_ms)
{
    if (!is_active())
        return;

    // With an attack of 100 ms, ticks of 10 ms add 12.7 each, so listeners get 12, then 25. A time
    // of zero jumps to the end at once, which also avoids dividing by zero.
    if (gate)
        level = attack_ms > 0.0 ? std::min ((double) max_level, level + max_level * elapsed_ms / attack_ms) : max_level;
    else
        level = release_ms > 0.0 ? std::max (0.0, level - max_level * elapsed_ms / release_ms) : 0.0;

    const int v = (int) level;

    if (v == last_value)
        return;

    last_value = v;
    listeners.call ([v] (Listener& l) { l.env_value (v); });
}

//==============================================================================
void VMod::set_source (Source s)
{
    if (engine != nullptr)
    {
        // Leaving comes before joining, so two LFOs never drive the target together. Source 1 is
        // vlfos[0]; a number out of range is stored but joins none, and without an engine only the
        // numbers are stored.
        for (auto& lfo : engine->vlfos)
            lfo.remove_listener (this);

        for (auto& env : engine->venvs)
            env.remove_listener (this);

        if (s.source >= 1 && s.source <= MIDIProcessor::num_vlfos)
            engine->vlfos[(size_t) (s.source - 1)].add_listener (this);
    }

    source = s.source;
    source_spare = s.spare;
}

double VMod::offset_for (int d, int v)
{
    if (v < source_min || v > source_max)
        return 0.0;

    // At depth 127 the offset follows v, from -128 at v = -128 to 127 at v = 127.
    return (d / depth_full * source_span) * ((v + 128.0) / source_span) - 128.0;
}

void VMod::lfo_value (int v)
{
    if (muted)
        return;

    last_lfo_value = v;

    if (target == nullptr || engine == nullptr)
        return;

    // Starts from the target's own value, so offsets do not build up from one step to the next.
    const int w = target->get_value();
    const int raw = target->value_to_midi (w + (int) offset_for (depth, v), false, false);

    // A wire number, sent as it is: the parameter keeps its stored value. The channel is the one
    // the port gives the target's part (a part number is no channel: part 0 would be none).
    const int channel = engine->get_part_channel (synth_port, target->midi.part);
    engine->set_param_value (synth_port, channel, target->index, raw, false, false, nullptr, true);
}

void VMod::env_value (int v)
{
    if (!muted)
        last_env_value = v;
}

//==============================================================================
bool Virtual_Source_Driver::any_active() const
{
    for (int i = 0; i < num_lfos; ++i)
        if (lfos[i].is_active())
            return true;

    for (int i = 0; i < num_envs; ++i)
        if (envs[i].is_active())
            return true;

    return false;
}

void Virtual_Source_Driver::update()
{
    const bool active = any_active();

    if (active && !isTimerRunning())
    {
        // Restarts the clock, or the first tick would count the whole idle time as elapsed.
        last_tick_ms = juce::Time::getMillisecondCounterHiRes();
        startTimer (interval_ms);
    }
    else if (!active && isTimerRunning())
    {
        stopTimer();
    }
}

void Virtual_Source_Driver::tick (double elapsed_ms)
{
    for (int i = 0; i < num_lfos; ++i)
        lfos[i].advance (elapsed_ms);

    for (int i = 0; i < num_envs; ++i)
        envs[i].advance (elapsed_ms);

    update();
}

void Virtual_Source_Driver::timerCallback()
{
    // Measured rather than taken as 10 ms: a callback that comes after 25 ms advances the sources
    // by 25 ms, so a late timer does not slow them down.
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double elapsed = now - last_tick_ms;
    last_tick_ms = now;
    tick (elapsed);
}
} // namespace qdk_midi
