#pragma once

#include "gui/sequence/SeqDescription.h"

namespace vx_test
{
/** A step sequencer of 4 tracks x 16 steps with a trig row, a note lane and a velocity slider lane. */
inline qdk_gui::SeqDescription sequencer_description()
{
    qdk_gui::SeqDescription d;
    d.track_count = 4;
    d.step_count = 16;
    d.note_min = 24;
    d.note_max = 96;
    d.resolution_names = {"1/4", "1/8", "1/16", "1/32"};
    d.has_on_row = d.has_active_row = d.has_bpm = d.has_swing = d.has_gate = d.has_resolution = true;

    qdk_gui::SeqLaneDescription trig;
    trig.kind = qdk_gui::SeqLaneDescription::toggle_row;
    trig.field = qdk_gui::SeqLaneDescription::field_trig;
    trig.name = "Trig";
    qdk_gui::SeqLaneDescription note;
    note.kind = qdk_gui::SeqLaneDescription::note_lane;
    note.field = qdk_gui::SeqLaneDescription::field_note;
    qdk_gui::SeqLaneDescription velocity;
    velocity.kind = qdk_gui::SeqLaneDescription::slider_lane;
    velocity.field = qdk_gui::SeqLaneDescription::field_velocity;
    d.lanes = {trig, note, velocity};
    return d;
}
} // namespace vx_test
