/*
 * Turns a macro position into values for the assigned parameters and keeps the macro's name in
 * step with those targets. The name depends on how many targets hold a parameter, unless the user
 * typed one. Editing targets directly relabels nothing, so update_label has to follow such an
 * edit.
 */
#include "midi/VMacro_Data.h"

#include "app/MIDIProcessor_Interface.h"
#include "params/Parameter.h"
#include "params/Parameters.h"

namespace qdk_midi
{
void VMacro_Data::set_name (const juce::String& new_name)
{
    custom_name = new_name.isNotEmpty();

    if (custom_name)
        name = new_name;

    update_label();
}

void VMacro_Data::update_label()
{
    const Parameter* only = nullptr;
    int count = 0;

    for (const auto& t : targets)
    {
        if (t.parameter != nullptr)
        {
            only = t.parameter;
            ++count;
        }
    }

    const juce::String number (index + 1);

    // A name the user typed is never replaced: it must still be there when a destination comes back.
    if (custom_name)
        return;

    if (count == 0)
        name = "[V-Macro " + number + "]";
    else if (count == 1)
        name = only->names.display_name;
    else
        name = "V-Macro " + number;
}

void VMacro_Data::set_position (int new_position, bool send)
{
    constexpr int position_max = 127;
    constexpr double depth_full = 127.0;

    for (auto& t : targets)
    {
        auto* p = t.parameter;

        if (p == nullptr)
            continue;

        // Depth scales the span, not the start: with start 20, end 100 and depth 127, position 127
        // gives 100, while depth 0 stays at 20 for every position in range. The cast drops the
        // fraction.
        const int value =
            new_position < 0 || new_position > position_max
                ? 0
                : (int) ((t.end - t.start) * (t.depth / depth_full) * (new_position / (double) position_max) + t.start);

        // A false result skips both the send and the mark below.
        if (!p->set_val (value, false))
            continue;

        auto* engine = p->owner != nullptr ? p->owner->midi_processor : nullptr;

        if (send && engine != nullptr)
            engine->send_param (*p, true, true, false);

        p->set_awaiting_update (true, false);
    }

    position = new_position;
}
} // namespace qdk_midi
