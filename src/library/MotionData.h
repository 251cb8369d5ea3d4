#pragma once

#include "app/Storage_Interface.h"

#include <vector>

namespace qdk_midi
{
/** The application's motion and sequencer configuration, as patches and their side data read it. */
struct Motion_Config
{
    int motion_flag = 0; // non-zero: every new patch gets motion data
    int steps = 0;       // steps per lane
    int third = 127;     // copied only
    int lanes = 4;
    int values_per_step = 4; // at most max_values_per_step
    bool flag_a = false, flag_b = false, flag_c = false, flag_d = false, flag_e = false;
    int int_a = 0, int_b = 0, int_c = 0, int_d = 0;
    bool flag_f = false;
    juce::StringArray names;
    int sequencer_flag = 0; // non-zero: every new patch gets step-sequence data

    static constexpr int max_values_per_step = 5;
};

/** One recorded parameter of the motion data: values per step, with a step on-flag each. */
struct Motion_Lane
{
    int index = 0;
    int param = 0; // index of the recorded parameter in the lane editor's list
    bool on = true;
    bool smooth = true;
    std::vector<int> values; // value j of step s at [s * values_per_step + j]
    std::vector<bool> steps_on;
    Motion_Config config;

    void reset();
};

/** Motion lanes stored with a patch as the element "Motion". */
class MotionData : public qdk_app::Storage_Interface
{
public:
    explicit MotionData (const Motion_Config& config);

    /** Reads the first "Motion" child of element, or element itself when it has none. */
    void read (const juce::XmlElement& element) override;

    /** Appends a "Motion" child to parent. */
    void write (juce::XmlElement& parent) override;

    /** Resets every lane and clears the step on-flags. */
    void reset();

    int get_steps() const noexcept { return config.steps; }
    int get_values_per_step() const noexcept { return config.values_per_step; }

    Motion_Config config;
    std::vector<bool> on;
    std::vector<Motion_Lane> lanes;
};
} // namespace qdk_midi
