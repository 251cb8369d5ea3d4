#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace qdk_gui
{
constexpr int chord_count = 19;
constexpr int scale_count = 20;
/** The scale whose steps come from the user's custom scales instead of the table. */
constexpr int custom_scale_index = 19;
constexpr int chromatic_scale_index = 0;
constexpr int highest_inversion = 3;

/** Semitones above the played note, one list per chord type; every list starts with 0. */
extern const std::array<std::vector<int>, chord_count> chord_intervals;

/** Steps of each scale within one octave. Heptatonic and pentatonic lists close with 12, so their
    degrees per octave are the list length minus one; "Chromatic" lists its twelve steps without 12
    and "Custom" is empty.
*/
extern const std::array<std::vector<int>, scale_count> scale_intervals;

/** The "Scale" list's items, in scale-index order. */
juce::StringArray scale_names();

/** The chord names as one line each, for the desktop. */
juce::StringArray chord_names_desktop();
/** The chord names with the longer ones broken onto two lines, for the phone and tablet grids. */
juce::StringArray chord_names_touch();

/** The process-wide chord names shown in the chord grids; empty until the first keyboard sets it
    in the form that suits the layout mode. Message thread.
*/
juce::StringArray& chord_names();

/** One chord slot of the keyboard: the chord type and its voicing. */
struct ChordSlot
{
    ChordSlot() = default;
    /** A slot holding the table row of chord (an index outside the table gives no intervals). */
    explicit ChordSlot (int chord);

    /** Raises the first 1, 2 or 3 intervals by an octave; any other value plays root position but
        is kept as given.
    */
    void chord_set_inversion (int inversion_in);

    int chord_index = 0;
    int inversion = 0;
    std::vector<int> base_intervals;
    std::vector<int> intervals;
};
} // namespace qdk_gui
