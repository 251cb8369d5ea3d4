#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** The edition's motion recorder: lanes of steps x values_per_step values, the switches the lane
    bank shows and the parameters lanes may record. No lanes means the edition has none.
*/
struct MotionDescription
{
    int lanes = 0;
    int steps = 0;
    int max_value = 127;
    int slots = 4;
    int values_per_step = 4;
    bool show_lane_switches = false;
    bool show_step_enables = false;
    bool show_global_switch = false;
    bool per_lane_smooth = false;
    bool flag_a = true;
    int int_a = 0;
    juce::Colour colour_a{0xff000000}, colour_b{0xffffffff}, colour_c{0xffff0000};
    bool flag_b = true;
    juce::StringArray parameter_paths;
};
} // namespace qdk_gui
