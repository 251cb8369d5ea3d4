#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace qdk_app
{
/** How a patch's motion data is laid out; every patch copies it from the feature record. */
struct Motion_Description
{
    int bank_count = 0;
    int steps_per_lane = 0;
    int max_value = 127;
    int lane_count = 4;
    int values_per_step = 4;
    bool flag_a = false, flag_b = false, flag_c = false, flag_d = false;
    bool flag_e = true;
    int mode = 0;
    juce::Colour colour_a{juce::Colours::black}, colour_b{juce::Colours::white}, colour_c{juce::Colours::red};
    bool flag_f = true;
    juce::StringArray lane_names;
};

/** The feature record an edition and its panels read through get_features. Only
    tuning_table_count has a fixed meaning here; the readers define the rest.
*/
struct Features
{
    struct Entry
    {
        int value = 0;
    };

    struct Extra
    {
        std::intptr_t handle = 0;
        int value_a = 0, value_b = 127, value_c = 0, value_d = 20, value_e = 240;
        float scale = 1.0f;
        int value_f = 50, value_g = 75;
        juce::StringArray names;
        std::intptr_t handle_b = 0;
        std::vector<Entry> entries;
    };

    bool flag_a = false;
    int tuning_table_count = 0;
    int value_a = -2, value_b = 0, value_c = 0;
    Motion_Description motion;
    Extra extra;
    bool flag_b = false;
};
} // namespace qdk_app
