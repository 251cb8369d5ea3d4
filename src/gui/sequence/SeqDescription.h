#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace qdk_gui
{
/** One lane of the sequencer's lane editor: what kind of row it is and which step field it edits. */
struct SeqLaneDescription
{
    enum Kind
    {
        toggle_row = 0,
        note_lane = 2,
        slider_lane = 3
    };

    /** The step fields a lane can edit. */
    enum Field
    {
        field_note = 0,
        field_velocity = 1,
        field_gate = 2,
        field_extra_flag = 3,
        field_trig = 4
    };

    /** May replace an edited value: (step, value, the lane's row) -> (replace, new value). */
    using Filter = std::function<std::pair<bool, int> (int step, int value, juce::Component* row)>;

    int kind = toggle_row;
    int field = field_note;
    juce::String name; // the text of every cell of a toggle row
    int int_a = 0, int_b = 0;
    Filter filter;
    std::function<void (int, int)> second_callback; // not called by the step editors
};

/** The edition's step sequencer: tracks, steps, the rows and settings shown, their ranges and the
    lanes of the lane editor. No tracks means the edition has no step sequencer.
*/
struct SeqDescription
{
    int track_count = 0;
    int step_count = 0;
    int note_min = 0;
    int note_max = 127;
    int octave_offset = 0;
    int bpm_min = 20;
    int bpm_max = 240;
    float bpm_interval = 1.0f;
    int swing_min = 50;
    int swing_max = 75;
    juce::StringArray resolution_names;
    bool flag_0 = false;
    bool has_on_row = false;
    bool has_active_row = false;
    bool has_bpm = false;
    bool has_swing = false;
    bool has_gate = false;
    bool has_resolution = false;
    bool flag_7 = false;
    juce::Array<SeqLaneDescription> lanes;
};
} // namespace qdk_gui
