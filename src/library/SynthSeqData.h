#pragma once

#include "app/Storage_Interface.h"

#include <vector>

namespace qdk_midi
{
struct Seq_Step
{
    int note = 0;
    int vel = 0;
    int gate = 0;
    bool trig = false;
    bool extra_flag = false; // not stored

    bool is_empty() const noexcept { return note == 0 && vel == 0 && gate == 0 && !trig; }
};

struct Seq_Track
{
    int index = 0;
    std::vector<Seq_Step> steps;
    std::vector<bool> flags_a, flags_b; // not stored
};

/** The step sequence stored with a patch as the element "Seq": four tracks and global settings. */
class SynthSeqData : public qdk_app::Storage_Interface
{
public:
    static constexpr int track_count = 4;
    static constexpr int default_steps = 16;

    SynthSeqData();

    /** Reads the first "Seq" child of element, or element itself when it has none. len is kept. */
    void read (const juce::XmlElement& element) override;

    /** Appends a "Seq" child to parent. */
    void write (juce::XmlElement& parent) override;

    /** Gives track t n empty steps (n -1: its current count) and n set flags in both lists. */
    void reset_track (int t, int n);

    /** The patch reset: every track keeps its step count; on and active hold len set flags. */
    void reset();

    std::vector<Seq_Track> tracks;
    std::vector<bool> on;
    std::vector<bool> active;
    int len = default_steps;
    float bpm = 20.0f;
    int second_steps = default_steps; // not stored
    int res = 0;
    int swing = 0;
    int gate = 0;

private:
    /** len bounded by the steps that track t holds, so a bad len never reads past them. */
    int steps_in_use (const Seq_Track& track) const noexcept;
};
} // namespace qdk_midi
