/*
 * Keeps a patch's step sequence in memory and converts it to and from the "Seq" XML element. The
 * public field len decides how many steps are stored and read, while the vectors keep their own
 * sizes; the loops therefore bound len by the size of the vector they index. Writing leaves out
 * tracks and attributes that hold only zeros, and reading changes only the tracks that the element
 * names.
 */
#include "library/SynthSeqData.h"

#include "library/PatchXmlHelpers.h"

namespace qdk_midi
{
SynthSeqData::SynthSeqData()
{
    for (int t = 0; t < track_count; ++t)
    {
        Seq_Track track;
        track.index = t;
        // The track must be in the list before reset_track runs, because that method ignores an
        // index beyond tracks.size().
        tracks.push_back (std::move (track));
        reset_track (t, default_steps);
    }

    on.assign (default_steps, true);
    active.assign (default_steps, true);
}

void SynthSeqData::reset_track (int t, int n)
{
    if (t < 0 || t >= (int) tracks.size())
        return;

    auto& track = tracks[(size_t) t];

    // A negative n keeps the current step count, which reset uses to blank the steps without
    // resizing the track.
    if (n < 0)
        n = (int) track.steps.size();

    track.steps.assign ((size_t) n, Seq_Step{});
    track.flags_a.assign ((size_t) n, true);
    track.flags_b.assign ((size_t) n, true);
}

void SynthSeqData::reset()
{
    on.clear();
    active.clear();

    for (int t = 0; t < (int) tracks.size(); ++t)
        reset_track (t, -1);

    // len is a public int and may be negative; cast straight to size_t it would ask for an
    // enormous vector. With len -1 both lists end up empty.
    const auto n = (size_t) juce::jmax (0, len);
    on.assign (n, true);
    active.assign (n, true);
}

int SynthSeqData::steps_in_use (const Seq_Track& track) const noexcept
{
    // Clamps at both ends: with 16 steps held, len 20 gives 16, len 8 gives 8 and len -3 gives 0.
    return juce::jlimit (0, (int) track.steps.size(), len);
}

void SynthSeqData::write (juce::XmlElement& parent)
{
    auto* seq = parent.createNewChildElement ("Seq");
    seq->setAttribute ("on", patch_xml::flags_to_text (on));
    seq->setAttribute ("active", patch_xml::flags_to_text (active));
    seq->setAttribute ("len", len);
    seq->setAttribute ("gate", gate);
    seq->setAttribute ("bpm", (double) bpm);
    seq->setAttribute ("swing", swing);
    seq->setAttribute ("res", res);

    for (const auto& track : tracks)
    {
        juce::String notes, vels, gates, trigs;
        bool any_note = false, any_vel = false, any_gate = false, any_trig = false;

        for (int s = 0; s < steps_in_use (track); ++s)
        {
            const auto& step = track.steps[(size_t) s];
            // Numbers vary in width, so each one ends in a colon, while a trigger is one character
            // found by its position. Three steps with notes 60, 0, 62 and triggers on, off, on
            // give "60:0:62:" and "101".
            notes << step.note << ":";
            vels << step.vel << ":";
            gates << step.gate << ":";
            trigs << (step.trig ? "1" : "0");
            any_note = any_note || step.note != 0;
            any_vel = any_vel || step.vel != 0;
            any_gate = any_gate || step.gate != 0;
            any_trig = any_trig || step.trig;
        }

        // Checked before the child is created, so a track with nothing set leaves no element
        // behind. Zero steps in use end here too.
        if (!(any_note || any_vel || any_gate || any_trig))
            continue;

        auto* element = seq->createNewChildElement ("Track");
        element->setAttribute ("index", track.index);

        if (any_note)
            element->setAttribute ("notes", notes);
        if (any_vel)
            element->setAttribute ("vels", vels);
        if (any_gate)
            element->setAttribute ("gates", gates);
        if (any_trig)
            element->setAttribute ("trigs", trigs);
    }
}

void SynthSeqData::read (const juce::XmlElement& element)
{
    const auto* found = patch_xml::find_child (element, "Seq");
    const auto& seq = found != nullptr ? *found : element;

    const auto on_text = seq.getStringAttribute ("on");
    const auto active_text = seq.getStringAttribute ("active");

    for (int s = 0; s < len; ++s)
    {
        // len can exceed the lists, since changing it does not resize them. With len 32 and 16
        // flags, positions 16 to 31 are skipped.
        if (s < (int) on.size())
            on[(size_t) s] = patch_xml::flag_at (on_text, s);
        if (s < (int) active.size())
            active[(size_t) s] = patch_xml::flag_at (active_text, s);
    }

    gate = seq.getIntAttribute ("gate", 0);
    bpm = (float) seq.getDoubleAttribute ("bpm", 0.0);
    swing = seq.getIntAttribute ("swing", 0);
    res = seq.getIntAttribute ("res", 0);

    for (auto* child : seq.getChildIterator())
    {
        if (!child->getTagName().equalsIgnoreCase ("Track"))
            continue;

        // Tracks are matched by this number, not by their order in the element. A child without it
        // counts as track 0, and a number outside the list is skipped.
        const int t = child->getIntAttribute ("index", 0);

        if (t < 0 || t >= (int) tracks.size())
            continue;

        auto& track = tracks[(size_t) t];
        const auto trigs = child->getStringAttribute ("trigs");
        const auto notes = patch_xml::split_colons (child->getStringAttribute ("notes"));
        const auto vels = patch_xml::split_colons (child->getStringAttribute ("vels"));
        const auto gates = patch_xml::split_colons (child->getStringAttribute ("gates"));

        for (int s = 0; s < steps_in_use (track); ++s)
        {
            auto& step = track.steps[(size_t) s];
            step.trig = patch_xml::flag_at (trigs, s);
            step.note = patch_xml::token_at (notes, s);
            step.vel = patch_xml::token_at (vels, s);
            step.gate = patch_xml::token_at (gates, s);
        }
    }
}
} // namespace qdk_midi
