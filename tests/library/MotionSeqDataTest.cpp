/*
 * Checks how motion lanes and a step sequence are written as XML below a parent element and read
 * back. A round trip fills one model, calls write() on the parent and then read() on a second
 * model, which often holds other values beforehand, so that what a read leaves alone can be told
 * from what it sets. Hand-written documents add indexes out of range, texts that are too short and
 * attributes that are absent.
 */
#include "library/MotionData.h"
#include "library/SynthSeqData.h"

#include <gtest/gtest.h>

namespace
{
using qdk_midi::Motion_Config;
using qdk_midi::MotionData;
using qdk_midi::SynthSeqData;

// A lane built from this holds steps times values_per_step values, so the defaults with 3 steps
// give 12.
Motion_Config config_of (int steps, int lanes = 4, int values_per_step = 4)
{
    Motion_Config c;
    c.motion_flag = 1;
    c.steps = steps;
    c.lanes = lanes;
    c.values_per_step = values_per_step;
    return c;
}

TEST (MotionDataTest, ConstructionResetsEveryLane)
{
    MotionData m (config_of (3));

    ASSERT_EQ (m.lanes.size(), 4u);
    EXPECT_EQ (m.on, std::vector<bool> (3, false));

    for (int i = 0; i < 4; ++i)
    {
        const auto& lane = m.lanes[(size_t) i];
        EXPECT_EQ (lane.index, i);
        EXPECT_EQ (lane.param, 0);
        EXPECT_TRUE (lane.on && lane.smooth);
        // The values lie flat, step after step: 3 steps of 4 values.
        EXPECT_EQ (lane.values, std::vector<int> (12, 0));
        EXPECT_EQ (lane.steps_on, std::vector<bool> (3, false));
    }
}

TEST (MotionDataTest, SmoothLaneWritesOnlyTheFirstValueOfEachStepWithAClosingColon)
{
    MotionData m (config_of (3));
    auto& lane = m.lanes[1];
    lane.param = 17;
    // One group of four per step: 3 1 1 1, then 0 2 2 2, then 7 3 3 3. The lane is smooth from
    // construction, so only positions 0, 4 and 8 are written, which gives "3:0:7:".
    lane.values = {3, 1, 1, 1, 0, 2, 2, 2, 7, 3, 3, 3};
    lane.steps_on = {true, false, true};
    m.on = {true, false, false};

    juce::XmlElement parent ("Patch");
    m.write (parent);

    auto* motion = parent.getChildByName ("Motion");
    ASSERT_NE (motion, nullptr);
    EXPECT_EQ (motion->getStringAttribute ("on"), "100");
    ASSERT_EQ (motion->getNumChildElements(), 4);

    auto* slot = motion->getChildElement (1);
    EXPECT_EQ (slot->getIntAttribute ("index"), 1);
    EXPECT_EQ (slot->getIntAttribute ("param"), 17);
    EXPECT_EQ (slot->getStringAttribute ("steps_on"), "101");
    ASSERT_EQ (slot->getNumChildElements(), 1);
    EXPECT_EQ (slot->getChildElement (0)->getIntAttribute ("index"), 0);
    EXPECT_EQ (slot->getChildElement (0)->getStringAttribute ("data"), "3:0:7:");

    // Reading back fills value 0 of every step and leaves values 1 to 3 as they were.
    MotionData back (config_of (3));
    back.lanes[1].values = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // The slot written for lane 2 would set this to 0, so the 5 survives only if a lane without a
    // slot is left alone.
    back.lanes[2].param = 5;
    parent.getChildByName ("Motion")->removeChildElement (motion->getChildElement (2), true);
    back.read (parent); // lane 2 is not in the document: kept

    EXPECT_EQ (back.lanes[1].values, (std::vector<int>{3, 9, 9, 9, 0, 9, 9, 9, 7, 9, 9, 9}));
    EXPECT_EQ (back.lanes[1].steps_on, lane.steps_on);
    EXPECT_EQ (back.lanes[2].param, 5);
    EXPECT_EQ (back.on, m.on);
}

TEST (MotionDataTest, SteppedLaneRoundTripsEveryValueAndAMotionElementReadsDirectly)
{
    MotionData m (config_of (2, 2, 3));
    auto& lane = m.lanes[0];
    lane.param = 4;
    // Turned off so that all values are written: one Data child per position within a step, the
    // first of them carrying 1 and 4.
    lane.smooth = false;
    lane.on = false;
    lane.values = {1, 2, 3, 4, 5, 6};

    juce::XmlElement parent ("Patch");
    m.write (parent);
    EXPECT_EQ (parent.getChildByName ("Motion")->getChildElement (0)->getNumChildElements(), 3);

    MotionData back (config_of (2, 2, 3));
    // read() is given the Motion element itself here, while the other round trips hand it the
    // parent; it accepts both.
    back.read (*parent.getChildByName ("Motion"));

    EXPECT_EQ (back.lanes[0].values, lane.values);
    EXPECT_FALSE (back.lanes[0].on);
    EXPECT_FALSE (back.lanes[0].smooth);
    EXPECT_EQ (back.lanes[0].param, 4);
}

TEST (MotionDataTest, EveryLaneRoundTripsTheFirstParameterIncluded)
{
    // The lane editor numbers its parameters from 0: a lane on the first one holds param 0.
    MotionData m (config_of (2, 3, 2));
    for (int i = 0; i < 3; ++i)
    {
        auto& lane = m.lanes[(size_t) i];
        // Lanes 0 and 1 hold parameter 0. If 0 were treated as "nothing set" on writing or
        // reading, those lanes would keep the 3 that the second model starts with.
        lane.param = i == 2 ? 7 : 0;
        lane.smooth = false;
        lane.on = i != 1;
        lane.values = {i + 1, 10, 20, i + 30};
        lane.steps_on = {true, i == 0};
    }

    juce::XmlElement parent ("Patch");
    m.write (parent);

    MotionData back (config_of (2, 3, 2));
    for (auto& lane : back.lanes)
    {
        // Differs from every value written above, as does the 99, so a field that the read skips
        // cannot pass unnoticed.
        lane.param = 3; // whatever the patch held before
        lane.values.assign (4, 99);
    }
    back.read (parent);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto &a = m.lanes[(size_t) i], &b = back.lanes[(size_t) i];
        EXPECT_EQ (b.param, a.param);
        EXPECT_EQ (b.on, a.on);
        EXPECT_EQ (b.smooth, a.smooth);
        EXPECT_EQ (b.values, a.values);
        EXPECT_EQ (b.steps_on, a.steps_on);
    }
}

TEST (MotionDataTest, OutsideIndexesAndShortTextsAreIgnored)
{
    MotionData m (config_of (3, 2, 2));
    // With 2 lanes and 2 values per step, Slot index 5 and Data index 2 lie outside and must
    // change nothing. The texts for "on" and "steps_on" have one character for 3 steps.
    auto doc = juce::parseXML ("<Motion on=\"1\"><Slot index=\"5\" param=\"9\"/>"
                               "<Slot index=\"1\" on=\"1\" param=\"8\" steps_on=\"1\">"
                               "<Data index=\"2\" data=\"5:5:5:\"/><Data index=\"0\" data=\"4\"/></Slot></Motion>");
    m.read (*doc);

    EXPECT_EQ (m.on, (std::vector<bool>{true, false, false}));
    EXPECT_EQ (m.lanes[1].param, 8);
    EXPECT_EQ (m.lanes[1].steps_on, (std::vector<bool>{true, false, false}));
    // The "4" counts for step 0 although no ":" closes it; the steps it does not reach are 0. None
    // of the fives has landed anywhere.
    EXPECT_EQ (m.lanes[1].values, (std::vector<int>{4, 0, 0, 0, 0, 0}));
}

TEST (MotionDataTest, BadConfigurationCountsSizeNothing)
{
    // Negative counts are taken as none, so no vector is given a huge size, and 9 values per step
    // are cut down to the maximum.
    MotionData m (config_of (-3, -1, 9));
    EXPECT_TRUE (m.lanes.empty());
    EXPECT_TRUE (m.on.empty());
    EXPECT_EQ (m.get_values_per_step(), Motion_Config::max_values_per_step);
}

//==============================================================================
TEST (SynthSeqDataTest, FreshSequenceWritesItsDefaultAttributesAndNoTrack)
{
    SynthSeqData s;
    juce::XmlElement parent ("Patch");
    s.write (parent);

    auto* seq = parent.getChildByName ("Seq");
    ASSERT_NE (seq, nullptr);

    // The loop below compares by position, so the order in which write() adds the attributes is
    // fixed as well.
    struct Attribute
    {
        const char* name;
        const char* value;
    } expected[] = {{"on", "1111111111111111"},
                    {"active", "1111111111111111"},
                    {"len", "16"},
                    {"gate", "0"},
                    {"bpm", "20.0"},
                    {"swing", "0"},
                    {"res", "0"}};

    ASSERT_EQ (seq->getNumAttributes(), 7);

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (seq->getAttributeName (i), expected[i].name);
        EXPECT_EQ (seq->getAttributeValue (i), expected[i].value);
    }

    // A track whose steps are all empty is left out of the document.
    EXPECT_EQ (seq->getNumChildElements(), 0);
}

TEST (SynthSeqDataTest, TrigOnlyTrackWritesOnlyTrigsAndReadsBackZeros)
{
    SynthSeqData s;
    s.tracks[1].steps[2].trig = true;

    juce::XmlElement parent ("Patch");
    s.write (parent);
    auto* track = parent.getChildByName ("Seq")->getChildByName ("Track");
    ASSERT_NE (track, nullptr);
    EXPECT_EQ (track->getIntAttribute ("index"), 1);
    EXPECT_EQ (track->getStringAttribute ("trigs"), "0010000000000000");
    EXPECT_FALSE (track->hasAttribute ("notes") || track->hasAttribute ("vels") || track->hasAttribute ("gates"));

    SynthSeqData back;
    // All steps get numbers other than 0 and no trig. Track 1 is in the document without notes,
    // vels and gates, so these must come back as 0; a track that is absent altogether, like track
    // 3, keeps what it had.
    for (auto& step : back.tracks[1].steps)
        step = {60, 100, 50, false};
    back.tracks[3].steps[0].note = 40; // not in the document: kept

    back.read (parent);

    EXPECT_TRUE (back.tracks[1].steps[2].trig);
    EXPECT_TRUE (back.tracks[1].steps[0].is_empty());
    EXPECT_EQ (back.tracks[1].steps[15].note, 0);
    EXPECT_EQ (back.tracks[3].steps[0].note, 40);
}

TEST (SynthSeqDataTest, ReadingKeepsLenAndTakesTheSettings)
{
    SynthSeqData s;
    // Track index 9 lies outside the sequence and is passed over; "res" is absent.
    auto doc = juce::parseXML ("<Patch><Seq on=\"0101\" active=\"\" len=\"8\" gate=\"3\" bpm=\"132.25\" swing=\"4\">"
                               "<Track index=\"9\" notes=\"1:\"/><Track index=\"0\" notes=\"61:62\" vels=\"5\"/>"
                               "</Seq></Patch>");
    s.read (*doc);

    // The document says 8, but read() does not take the length over.
    EXPECT_EQ (s.len, 16);
    EXPECT_EQ (s.gate, 3);
    EXPECT_FLOAT_EQ (s.bpm, 132.25f);
    EXPECT_EQ (s.swing, 4);
    EXPECT_EQ (s.res, 0);
    EXPECT_FALSE (s.on[0]);
    EXPECT_TRUE (s.on[1]);
    // "on" has only four characters. The step after them reads as off, although a fresh sequence
    // has it on.
    EXPECT_FALSE (s.on[4]);
    EXPECT_FALSE (s.active[0]);
    EXPECT_EQ (s.tracks[0].steps[0].note, 61);
    // The last number counts without a closing ":". The vels text is shorter, so step 1 gets a
    // velocity of 0.
    EXPECT_EQ (s.tracks[0].steps[1].note, 62);
    EXPECT_EQ (s.tracks[0].steps[0].vel, 5);
    EXPECT_EQ (s.tracks[0].steps[1].vel, 0);
}

TEST (SynthSeqDataTest, ResetTrackAndPatchReset)
{
    SynthSeqData s;
    // Gives this one track 8 steps; its flags_a are sized to match and all set.
    s.reset_track (2, 8);
    EXPECT_EQ (s.tracks[2].steps.size(), 8u);
    EXPECT_EQ (s.tracks[2].flags_a, std::vector<bool> (8, true));

    s.tracks[2].steps[1].note = 50;
    s.reset_track (2, -1); // keeps its step count
    EXPECT_EQ (s.tracks[2].steps.size(), 8u);
    EXPECT_TRUE (s.tracks[2].steps[1].is_empty());

    // len past a track's steps is bounded when written, never read past them.
    s.len = 12;
    s.reset();
    // reset() sizes the step flags from len, not from the tracks.
    EXPECT_EQ (s.on, std::vector<bool> (12, true));
    juce::XmlElement parent ("Patch");
    s.tracks[2].steps[7].gate = 1;
    s.write (parent);
    // len is 12 but track 2 has 8 steps, so the text stops after eight parts, the last being the
    // gate of step 7. The other tracks are empty and not written, which makes this the first Track
    // element.
    EXPECT_EQ (parent.getChildByName ("Seq")->getChildByName ("Track")->getStringAttribute ("gates"),
               "0:0:0:0:0:0:0:1:");
}
} // namespace
