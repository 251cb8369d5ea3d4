// The lookup tables of a port: parameters and controls by mapping index, the channel-independent
// tables, last values and MIDI learn. Every accessor may run on any thread, hence the locks.

#include "midi/MIDIPort.h"

#include <algorithm>

namespace qdk_midi
{
// The lookup uses find, because operator[] would insert an empty entry for each index asked about
// and fill the sparse table. An index outside the table needs no check of its own: set_param_at
// stores none, so the search ends in null.
Parameter* MIDIPort::get_param_at (int mapping_index) const
{
    const juce::ScopedLock sl (table_lock);
    const auto it = param_table.find (mapping_index);
    return it == param_table.end() ? nullptr : it->second;
}

void MIDIPort::set_param_at (int mapping_index, Parameter* parameter)
{
    if (!is_valid_index (mapping_index))
        return;

    const juce::ScopedLock sl (table_lock);
    // Null is never stored. Erasing the entry keeps the table small and lets get_mapped_params
    // hand out entries whose parameter can be used without a null check.
    if (parameter == nullptr)
        param_table.erase (mapping_index);
    else
        param_table[mapping_index] = parameter;
}

juce::Component* MIDIPort::get_control_at (int mapping_index) const
{
    const juce::ScopedLock sl (table_lock);
    const auto it = control_table.find (mapping_index);
    return it == control_table.end() ? nullptr : it->second;
}

int MIDIPort::get_mapping_index (int channel, int number, int msb, int value) const
{
    // A negative value is let through because it stands for any data value, and channel -1 because
    // it selects the channel-independent numbering. Channel 0 is refused.
    if (number < 0 || number > 127 || value > 127 || (channel != -1 && (channel < 1 || channel > 16)))
        return -1;

    // Channel-independent indices use the same layout as channel 1, so index 7 can mean either;
    // which table it is looked up in tells them apart.
    const int base = channel == -1 ? 0 : (channel - 1) * slots_per_channel;

    if (msb < 0)
        return base + number;

    // The division gives the number of MSB blocks behind the 128 controller slots. With 128 + 4 *
    // 16512 = 66176 slots there are 4 blocks, so the highest MSB is 3. A larger one would land in
    // the next channel's slots.
    if (msb > (slots_per_channel - 128) / nrpn_slots_per_msb - 1)
        return -1;

    // Each MSB block starts with 128 slots for any data value, followed by 128 slots per data
    // value. On channel 1, MSB 2, LSB 5 and any value give 128 + 2 * 16512 + 0 + 5 = 33157; data
    // value 3 adds (3 + 1) * 128 = 512 and gives 33669.
    return base + 128 + msb * nrpn_slots_per_msb + (value < 0 ? 0 : (value + 1) * 128) + number;
}

void MIDIPort::set_mapped_control (int mapping_index, juce::Component* control)
{
    if (!is_valid_index (mapping_index))
        return;

    const juce::ScopedLock sl (table_lock);
    if (control == nullptr)
    {
        control_table.erase (mapping_index);
        return;
    }

    control_table[mapping_index] = control;
    // A control can sit in several slots of control_table, but learned keeps one index per
    // control: the one bound last.
    learned[control] = mapping_index;
}

void MIDIPort::forget_control (juce::Component* control)
{
    if (control == nullptr)
        return;

    const juce::ScopedLock sl (table_lock);

    // Works on a control table and its parameter table together, so that a slot loses both halves.
    // The whole table is walked because one control may hold several slots.
    const auto drop = [control] (auto& controls, auto& params)
    {
        for (auto it = controls.begin(); it != controls.end();)
        {
            if (it->second == control)
            {
                // The parameter goes first, as the index is read from the control's entry, which
                // the next line destroys.
                params.erase (it->first);
                it = controls.erase (it);
            }
            else
            {
                ++it;
            }
        }
    };

    drop (control_table, param_table);
    drop (any_control_table, any_param_table);
    learned.erase (control);
}

Parameter* MIDIPort::get_any_param_at (int mapping_index) const
{
    const juce::ScopedLock sl (table_lock);
    const auto it = any_param_table.find (mapping_index);
    return it == any_param_table.end() ? nullptr : it->second;
}

juce::Component* MIDIPort::get_any_control_at (int mapping_index) const
{
    const juce::ScopedLock sl (table_lock);
    const auto it = any_control_table.find (mapping_index);
    return it == any_control_table.end() ? nullptr : it->second;
}

bool MIDIPort::set_any_mapping (int mapping_index, Parameter* parameter, juce::Component* control)
{
    // These tables hold one channel's slots, so the limit is slots_per_channel and not the sixteen
    // times larger get_table_size.
    if (mapping_index < 0 || mapping_index >= slots_per_channel)
        return false;

    const juce::ScopedLock sl (table_lock);
    // The first control registered at an index keeps it; a later call changes nothing.
    if (any_control_table.count (mapping_index) != 0)
        return false;

    if (parameter != nullptr)
        any_param_table[mapping_index] = parameter;
    if (control != nullptr)
        any_control_table[mapping_index] = control;
    return true;
}

void MIDIPort::add_learn_callback (Learn_Callback callback)
{
    const juce::ScopedLock sl (learn_lock);
    learn_callback = std::move (callback);
}

bool MIDIPort::has_learn_callback() const
{
    const juce::ScopedLock sl (learn_lock);
    return learn_callback != nullptr;
}

bool MIDIPort::offer_to_learn (int mapping_index)
{
    // The lock is re-entrant, so the callback can call add_learn_callback on this same thread
    // without blocking itself.
    const juce::ScopedLock sl (learn_lock);
    // A copy, so that the callback may replace itself while it runs.
    const auto callback = learn_callback;
    // A callback that refuses the index stays in place and is offered the next one.
    if (callback == nullptr || !callback (index, mapping_index))
        return false;

    learn_callback = nullptr;
    return true;
}

int MIDIPort::get_learned_index (juce::Component* control) const
{
    const juce::ScopedLock sl (table_lock);
    const auto it = learned.find (control);
    return it == learned.end() ? -1 : it->second;
}

std::vector<std::pair<int, Parameter*>> MIDIPort::get_mapped_params() const
{
    std::vector<std::pair<int, Parameter*>> mapped;
    {
        const juce::ScopedLock sl (table_lock);
        mapped.assign (param_table.begin(), param_table.end());
    }
    // The hash map has no order of its own, so the entries are sorted here. This works on the
    // copy, after the lock is released, so other threads wait only for the copying.
    std::sort (mapped.begin(), mapped.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    return mapped;
}

void MIDIPort::replace_parameters (const std::function<Parameter*(Parameter*)>& successor, bool drop_bound_controls)
{
    // The successor function runs with this lock held, so it must not wait for another thread that
    // needs the tables.
    const juce::ScopedLock sl (table_lock);

    const auto replace =
        [&] (std::unordered_map<int, Parameter*>& params, std::unordered_map<int, juce::Component*>& controls)
    {
        for (auto it = params.begin(); it != params.end();)
        {
            auto* next = successor (it->second);

            // A parameter that is its own successor survives the rebuild, and its control stays
            // bound even with drop_bound_controls.
            if (next == it->second)
            {
                ++it;
                continue;
            }

            const auto control = controls.find (it->first);
            const bool bound = control != controls.end();

            if (next != nullptr && !(bound && drop_bound_controls))
            {
                it->second = next;
                ++it;
                continue;
            }

            if (bound)
            {
                // The learned entry goes only if it names this slot. A control bound at 7 and then
                // at 12 has 12 as its learned index; dropping slot 7 must leave that alone.
                if (auto l = learned.find (control->second); l != learned.end() && l->second == it->first)
                    learned.erase (l);

                controls.erase (control);
            }

            it = params.erase (it);
        }
    };

    replace (param_table, control_table);
    replace (any_param_table, any_control_table);
}

int MIDIPort::get_last_value (int mapping_index) const
{
    const juce::ScopedLock sl (table_lock);
    const auto it = last_values.find (mapping_index);
    return it == last_values.end() ? -1 : it->second;
}

bool MIDIPort::set_last_value (int mapping_index, int value)
{
    if (!is_valid_index (mapping_index))
        return false;

    const juce::ScopedLock sl (table_lock);
    const auto it = last_values.find (mapping_index);
    const int previous = it == last_values.end() ? -1 : it->second;

    // Unknown is held as a missing entry, so -1 erases instead of being stored.
    if (value == -1)
    {
        if (it != last_values.end())
            last_values.erase (it);
    }
    else
        last_values[mapping_index] = value;

    // Storing 64 at an unknown index answers true, storing 64 again answers false, and forgetting
    // an index that was already unknown answers false.
    return previous != value;
}

void MIDIPort::reset_last_values()
{
    const juce::ScopedLock sl (table_lock);
    last_values.clear();
}

size_t MIDIPort::get_table_memory() const
{
    const juce::ScopedLock sl (table_lock);
    // Node plus bucket per entry is a fair estimate for the standard unordered_map.
    constexpr size_t node_overhead = 2 * sizeof (void*) + sizeof (size_t);
    return param_table.size() * (sizeof (std::pair<int, Parameter*>) + node_overhead) +
           control_table.size() * (sizeof (std::pair<int, juce::Component*>) + node_overhead) +
           last_values.size() * (sizeof (std::pair<int, int>) + node_overhead) +
           learned.size() * (sizeof (std::pair<juce::Component*, int>) + node_overhead) +
           any_param_table.size() * (sizeof (std::pair<int, Parameter*>) + node_overhead) +
           any_control_table.size() * (sizeof (std::pair<int, juce::Component*>) + node_overhead) +
           (param_table.bucket_count() + control_table.bucket_count() + last_values.bucket_count() +
            learned.bucket_count()) *
               sizeof (void*);
}

} // namespace qdk_midi
