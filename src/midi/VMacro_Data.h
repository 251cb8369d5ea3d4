#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace qdk_midi
{
class Parameter;

/** One virtual macro: a position moving up to four parameter targets, and its name.

    Message thread.
*/
struct VMacro_Data
{
    /** One destination: a parameter (null: none) driven from start to end, scaled by depth. */
    struct Target
    {
        Parameter* parameter = nullptr;
        int start = 0;
        int end = 127;
        int depth = 127;
    };

    static constexpr int num_targets = 4;

    explicit VMacro_Data (int macro_index = 0)
        : index (macro_index)
    {
    }

    /** A non-empty name becomes the macro's own name; an empty one hands the name back to the
        automatic label (the current name is kept until the label replaces it).
    */
    void set_name (const juce::String& new_name);

    /** Rebuilds the name from the targets: "[V-Macro n]" without any, the parameter's label with
        one, "V-Macro n" with more. A name the user gave always stays.
    */
    void update_label();

    /** Moves every target to its place for a position 0..127 (outside: to 0); with send, a
        changed target goes to the instrument.
    */
    void set_position (int new_position, bool send);

    int index = 0;
    int position = 0;
    juce::String name;
    bool custom_name = false;
    /** Non-zero: a patch that stores the live values also stores this macro's name. */
    int in_use = 0;
    std::array<int, num_targets> spare_values{};
    std::array<Target, num_targets> targets;
};
} // namespace qdk_midi
