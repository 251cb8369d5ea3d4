/*
 * Keeps the per-step motion values of a patch in memory and converts them to and from XML. The
 * constructor clamps the configuration and sizes the lanes from it. Reading then writes into those
 * arrays without growing them, so a document with more steps or lanes than configured loses the
 * surplus. A lane that has no Slot in the document keeps what it held, so reset has to come first
 * when old data must not show through.
 */
#include "library/MotionData.h"

#include "library/PatchXmlHelpers.h"

namespace qdk_midi
{
namespace
{
// Negative or oversized counts from a configuration must never size the arrays.
Motion_Config sanitised (Motion_Config c)
{
    c.steps = juce::jmax (0, c.steps);
    c.lanes = juce::jmax (0, c.lanes);
    c.values_per_step = juce::jlimit (0, Motion_Config::max_values_per_step, c.values_per_step);
    c.sequencer_flag = 0; // the motion data does not carry it
    return c;
}
} // namespace

// Sizes both arrays from the lane's config, so config has to be set before the call, as the
// constructor does.
void Motion_Lane::reset()
{
    on = true;
    smooth = true;
    param = 0;
    values.clear();
    steps_on.clear();

    for (int s = 0; s < config.steps; ++s)
    {
        values.insert (values.end(), (size_t) config.values_per_step, 0);
        steps_on.push_back (false);
    }
}

MotionData::MotionData (const Motion_Config& c)
    : config (sanitised (c))
{
    for (int i = 0; i < config.lanes; ++i)
    {
        Motion_Lane lane;
        lane.index = i;
        lane.config = config;
        lane.reset();
        lanes.push_back (std::move (lane));
    }

    on.assign ((size_t) config.steps, false);
}

void MotionData::reset()
{
    for (auto& lane : lanes)
        lane.reset();

    on.assign ((size_t) config.steps, false);
}

void MotionData::write (juce::XmlElement& parent)
{
    auto* motion = parent.createNewChildElement ("Motion");

    if (!on.empty())
        motion->setAttribute ("on", patch_xml::flags_to_text (on));

    const int vps = config.values_per_step;

    for (size_t i = 0; i < lanes.size(); ++i)
    {
        // Every lane is written: the lane editor numbers parameters from 0, so a lane on the first
        // parameter holds param 0 and would otherwise come back empty.
        const auto& lane = lanes[i];
        auto* slot = motion->createNewChildElement ("Slot");
        slot->setAttribute ("index", (int) i);
        slot->setAttribute ("on", lane.on ? 1 : 0);
        slot->setAttribute ("smooth", lane.smooth ? 1 : 0);
        slot->setAttribute ("param", lane.param);
        slot->setAttribute ("steps_on", patch_xml::flags_to_text (lane.steps_on));

        if (config.steps == 0)
            continue;

        // A smooth lane stores value 0 of each step alone, in one Data element. Other lanes get
        // one Data element per value index, so 4 values per step give the indices 0 to 3.
        const int last_j = lane.smooth ? 0 : vps - 1;

        for (int j = 0; j <= last_j; ++j)
        {
            juce::String text;

            for (int s = 0; s < config.steps; ++s)
            {
                // With 4 values per step, value 2 of step 3 sits at 3 * 4 + 2 = 14. A place past
                // the end is written as 0, which keeps the later steps at their positions.
                const auto at = (size_t) (s * vps + j);
                text << (at < lane.values.size() ? lane.values[at] : 0) << ":";
            }

            auto* data = slot->createNewChildElement ("Data");
            data->setAttribute ("index", j);
            data->setAttribute ("data", text);
        }
    }
}

void MotionData::read (const juce::XmlElement& element)
{
    const auto* found = patch_xml::find_child (element, "Motion");
    const auto& motion = found != nullptr ? *found : element;
    const int steps = config.steps;
    const int vps = config.values_per_step;

    if (motion.hasAttribute ("on"))
    {
        const auto text = motion.getStringAttribute ("on");

        for (int s = 0; s < steps && s < (int) on.size(); ++s)
            on[(size_t) s] = patch_xml::flag_at (text, s);
    }

    for (auto* slot : motion.getChildIterator())
    {
        if (!slot->getTagName().equalsIgnoreCase ("Slot"))
            continue;

        // A Slot without an index is read into lane 0.
        const int i = slot->getIntAttribute ("index", 0);

        if (i < 0 || i >= (int) lanes.size())
            continue;

        auto& lane = lanes[(size_t) i];
        // A missing flag reads as 0 and turns the lane off, although reset turns it on.
        lane.on = slot->getIntAttribute ("on") == 1;
        lane.smooth = slot->getIntAttribute ("smooth", 0) == 1;
        lane.param = slot->getIntAttribute ("param", 0);

        const auto steps_on = slot->getStringAttribute ("steps_on");

        for (int s = 0; s < steps && s < (int) lane.steps_on.size(); ++s)
            lane.steps_on[(size_t) s] = patch_xml::flag_at (steps_on, s);

        for (auto* data : slot->getChildIterator())
        {
            if (!data->getTagName().equalsIgnoreCase ("Data"))
                continue;

            const int j = data->getIntAttribute ("index", 0);

            // Depends on the smooth flag just taken from this Slot, so the attributes must be read
            // before the Data children.
            if (j < 0 || j >= vps || (lane.smooth && j != 0))
                continue;

            const auto tokens = patch_xml::split_colons (data->getStringAttribute ("data"));

            for (int s = 0; s < steps; ++s)
            {
                const auto at = (size_t) (s * vps + j);

                if (at < lane.values.size())
                    lane.values[at] = patch_xml::token_at (tokens, s);
            }
        }
    }
}
} // namespace qdk_midi
