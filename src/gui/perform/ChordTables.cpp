// The keyboard's chord and scale tables.

#include "gui/perform/ChordTables.h"

namespace qdk_gui
{
const std::array<std::vector<int>, chord_count> chord_intervals{{
    {0, 4, 7},     // Major
    {0, 3, 7},     // Minor
    {0, 4, 8},     // Aug
    {0, 3, 6},     // Dim
    {0, 2, 7},     // Sus2
    {0, 5, 7},     // Sus4
    {0, 4, 7, 9},  // Major 6
    {0, 3, 7, 9},  // Minor 6
    {0, 4, 7, 11}, // Major 7
    {0, 3, 7, 10}, // Minor 7
    {0, 2, 7, 11}, // Maj 7 Sus2
    {0, 5, 7, 11}, // Maj 7 Sus4
    {0, 3, 7, 11}, // Min-Maj 7
    {0, 4, 8, 10}, // Aug 7
    {0, 4, 8, 11}, // Aug Maj 7
    {0, 3, 6, 9},  // Dim 7
    {0, 3, 6, 10}, // Half Dim 7
    {0, 4, 7, 10}, // Dom 7
    {0, 5, 7, 10}, // Dom 7 Sus4
}};

const std::array<std::vector<int>, scale_count> scale_intervals{{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, // Chromatic
    {0, 2, 4, 5, 7, 9, 11, 12},             // Major
    {0, 2, 3, 5, 7, 8, 10, 12},             // Nat Minor
    {0, 2, 3, 5, 7, 8, 11, 12},             // Harm Minor
    {0, 2, 3, 5, 7, 9, 11, 12},             // Mel Minor
    {0, 2, 3, 5, 7, 9, 10, 12},             // Dorian
    {0, 1, 3, 5, 7, 8, 10, 12},             // Phrygian
    {0, 2, 4, 6, 7, 9, 11, 12},             // Lydian
    {0, 2, 4, 5, 7, 9, 10, 12},             // Mixolydian
    {0, 2, 3, 5, 7, 8, 10, 12},             // Aeolian
    {0, 1, 3, 5, 6, 8, 10, 12},             // Locrian
    {0, 1, 3, 5, 7, 9, 10, 12},             // Dorian b2
    {0, 2, 4, 6, 8, 9, 11, 12},             // Lydian #5
    {0, 2, 4, 6, 7, 9, 10, 12},             // Lydian b7
    {0, 2, 4, 5, 7, 8, 10, 12},             // Mixolydian b6
    {0, 2, 3, 5, 6, 8, 10, 12},             // Locrian #2
    {0, 1, 3, 4, 6, 8, 10, 12},             // Super Locrian
    {0, 2, 4, 7, 9, 12},                    // Pent Major
    {0, 3, 5, 7, 10, 12},                   // Pent Minor
    {},                                     // Custom
}};

juce::StringArray scale_names()
{
    return {"Chromatic",     "Major",      "Nat Minor",     "Harm Minor", "Mel Minor",  "Dorian",    "Phrygian",
            "Lydian",        "Mixolydian", "Aeolian",       "Locrian",    "Dorian b2",  "Lydian #5", "Lydian b7",
            "Mixolydian b6", "Locrian #2", "Super Locrian", "Pent Major", "Pent Minor", "Custom"};
}

juce::StringArray chord_names_touch()
{
    return {"Major",     "Minor",    "Aug",        "Dim",         "Sus2",        "Sus4",       "Major\n6",
            "Minor\n6",  "Major\n7", "Minor\n7",   "Maj 7\nSus2", "Maj 7\nSus4", "Min-Maj\n7", "Aug 7",
            "Aug Maj 7", "Dim 7",    "Half Dim 7", "Dom 7",       "Dom 7\nSus4"};
}

juce::StringArray chord_names_desktop()
{
    auto names = chord_names_touch();
    for (auto& name : names)
        name = name.replaceCharacter ('\n', ' ');
    return names;
}

juce::StringArray& chord_names()
{
    static juce::StringArray names;
    return names;
}

ChordSlot::ChordSlot (int chord)
    : chord_index (chord)
{
    if (chord >= 0 && chord < chord_count)
        base_intervals = chord_intervals[(size_t) chord];
    intervals = base_intervals;
}

void ChordSlot::chord_set_inversion (int inversion_in)
{
    intervals = base_intervals;
    inversion = inversion_in;

    if (inversion < 1 || inversion > highest_inversion)
        return;

    for (size_t i = 0; i < (size_t) inversion && i < intervals.size(); ++i)
        intervals[i] += 12;
}
} // namespace qdk_gui
