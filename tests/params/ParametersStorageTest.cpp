/*
 * Checks that a set's values survive being written to a "Parameters" element and read back, that
 * older or odd files still read, and that pending values pass into a preset's set. The fixture
 * starts at its defaults because writing leaves out values that equal them. The round trip reads
 * into a second set, also put at its defaults, so that a changed value found there came from the
 * XML. The last two tests push into a Preset whose engine points at the receiving set.
 */
#include "app/SafeXmlReader.h"
#include "library/Preset.h"
#include "params/Parameters.h"
#include "support/SmallParameterSet.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

// The set's values as a "Parameters" element, and pending edits pushed into a patch.

using qdk_midi::Parameter;

namespace
{
std::unique_ptr<juce::XmlElement> parse (const char* xml)
{
    // EXPECT_TRUE records a failed parse without stopping, and the element is moved out whatever
    // the outcome, so check the result for null before using it.
    auto result = qdk_app::SafeXmlReader::parse (juce::String (xml));
    EXPECT_TRUE (result.ok()) << xml << ": " << result.error;
    return std::move (result.element);
}

/** Puts every value at its default, as reading does first (set_defaults); a new set holds zeros. */
void to_defaults (qdk_midi::Parameters& set)
{
    for (auto* p : set.params)
        p->store_value (p->midi.default_value);
}
} // namespace

class ParametersStorage : public vx_test::MessageLoop
{
protected:
    void SetUp() override
    {
        vx_test::MessageLoop::SetUp();
        // Level's default is 100, for example, so a set still holding zeros would write an
        // attribute for it and the empty-element test would fail.
        to_defaults (set);
    }

    static const juce::XmlElement& stored_element (const juce::XmlElement& parent)
    {
        auto* e = parent.getChildByName ("Parameters");
        EXPECT_NE (e, nullptr);
        // Falling back to the parent keeps the reference valid when the element is missing; the
        // EXPECT_NE above has already failed the test.
        return e != nullptr ? *e : parent;
    }

    vx_test::SmallParameterSet fixture;
    // Bound to the fixture's set, so it must stay declared after fixture: members are initialised
    // in the order of their declaration.
    qdk_midi::Parameters& set = fixture.set();
};

TEST_F (ParametersStorage, AllDefaultsWriteAnEmptyElement)
{
    juce::XmlElement parent ("State");
    set.write (parent);

    ASSERT_EQ (parent.getNumChildElements(), 1);
    const auto& e = stored_element (parent);
    EXPECT_EQ (e.getNumAttributes(), 0);
    EXPECT_EQ (e.getNumChildElements(), 0);
}

// The two attack fields share the short name "Attack", and a coarse fourteen-bit value equal to its
// default x 128 looked like the default: both lost a value on the way through the file.
TEST_F (ParametersStorage, EveryValueWrittenIsReadBack)
{
    // The set that reads the file later does not get these changes, so its cutoff must receive
    // 1280 from a written attribute, although here 1280 equals the raw default (10 x 128).
    auto& cutoff = fixture.get ("/filter/cutoff");
    cutoff.midi.coarse = true;
    cutoff.midi.default_value = 10;
    ASSERT_EQ (cutoff.get_default_raw(), 1280);

    const std::pair<const char*, int> values[] = {
        {"/osc1/wave", 2},   {"/osc1/level", 0},      {"/env1/attack", 5},
        {"/env2/attack", 7}, {"/arp/stepoffset", -3}, {"/filter/cutoff", 1280},
        {"/filter/mode", 1}, {"/fx/mix", 100},        {"/patch/tempo", 300},
    };

    for (const auto& [path, v] : values)
        ASSERT_TRUE (fixture.get (path).set_val (v, false)) << path;

    juce::XmlElement parent ("State");
    set.write (parent);
    const auto& e = stored_element (parent);

    // The last of the shared names keeps the plain name, as files written before hold it.
    EXPECT_EQ (e.getStringAttribute ("Attack"), "7");
    EXPECT_EQ (e.getStringAttribute ("Attack.1"), "5");
    EXPECT_EQ (e.getNumAttributes(), (int) std::size (values));

    vx_test::SmallParameterSet fresh;
    to_defaults (fresh.set());
    fresh.set().read (parent);

    for (const auto& [path, v] : values)
        EXPECT_EQ (fresh.get (path).get_value(), v) << path;

    // Reading must leave the checksum matching the values. The weight is the index plus one, so
    // parameter 0 counts too and swapped values show: 5 and 7 at indices 2 and 3 give 15 + 28 =
    // 43, the other way round 21 + 20 = 41.
    int expected = 0;
    for (int i = 0; i < fresh.set().size(); ++i)
        expected += fresh.set().get_param (i)->get_value() * (i + 1);
    EXPECT_EQ (fresh.set().values_checksum, expected);
}

TEST_F (ParametersStorage, ParametersOutsideTheCurrentBlockOrWithoutNameAreNotWritten)
{
    // Level and mix both differ from their defaults (100 and 0), so it is the block alone that
    // keeps mix out of the element.
    fixture.get ("/osc1/level").set_val (5, false);
    fixture.get ("/fx/mix").set_val (50, false);
    fixture.get ("/fx/mix").midi.block_sub = 3;
    fixture.get ("/osc1/wave").set_val (1, false);
    fixture.get ("/osc1/wave").names.short_ident_name.clear();

    juce::XmlElement parent ("State");
    set.write (parent);

    const auto& e = stored_element (parent);
    EXPECT_EQ (e.getNumAttributes(), 1);
    EXPECT_EQ (e.getStringAttribute ("Level"), "5");
}

TEST_F (ParametersStorage, FilesWrittenBeforeStillRead)
{
    // One attribute per shared name, holding the later parameter's number; an odd tag case.
    const auto parent = parse ("<State><parameters Attack=\"9\" Level=\"42\"/></State>");
    ASSERT_NE (parent, nullptr);
    set.read (*parent);

    EXPECT_EQ (fixture.get ("/env2/attack").get_value(), 9);
    // The plain name goes to the later parameter; with no "Attack.1" in the file, the earlier one
    // stays at its default of 0.
    EXPECT_EQ (fixture.get ("/env1/attack").get_value(), 0);
    EXPECT_EQ (fixture.get ("/osc1/level").get_value(), 42);
}

TEST_F (ParametersStorage, ReadPassesOverWhatMatchesNothing)
{
    struct Case
    {
        const char* xml;
        int level;
        // False where the element gives Level no value; the dirty flag is then not checked. With a
        // default of 100, a result of 0 shows that the text was read as a number and not passed
        // over.
        bool read = true;
    };

    const Case cases[] = {
        {"<State/>", 100, false},                                                 // no element: the defaults
        {"<State><Parameters Unknown=\"5\" Level.9=\"5\"/></State>", 100, false}, // no such parameters
        {"<State><Parameters Level=\"abc\"/></State>", 0},                        // no digits read as 0
        {"<State><Parameters Level=\"12abc\"/></State>", 12},                     // leading digits
        {"<State><Parameters Level=\"99999999999999999999\"/></State>", 0},       // saturates: out of range
        {"<State><Other Level=\"7\"/><Parameters Level=\"8\"/><Parameters Level=\"9\"/></State>", 8},
    };

    for (const auto& c : cases)
    {
        vx_test::SmallParameterSet s;
        to_defaults (s.set());
        const auto parent = parse (c.xml);
        ASSERT_NE (parent, nullptr) << c.xml;
        s.set().read (*parent);

        EXPECT_EQ (s.get ("/osc1/level").get_value(), c.level) << c.xml;
        if (c.read)
        {
            // A value that came from the file does not count as an edit.
            EXPECT_FALSE (s.get ("/osc1/level").dirty.load()) << c.xml;
        }
    }
}

TEST_F (ParametersStorage, UnmatchedNamesAreLookedUpUnderThePrefixOfTheBlockKey)
{
    // Identifiers whose first word is a block's prefix, in a block that is not the current one.
    set.add_sysex_template (4, 0, "Other");
    for (int key : {2, 3})
        set.add_sysex_template (key, 0, "Block " + juce::String (key));
    // Set before the volumes are added, so that they belong to block 4, which none of the cases
    // selects. The attribute "Volume" can then reach one only through the prefix of the selected
    // key: key 2 leads to /session/volume.
    set.set_default_block_keys (4, 0);
    for (const char* path : {"/synth/volume", "/session/volume", "/mono/volume"})
        Parameter (path).set_max (127).add_to (set);

    struct Case
    {
        int block_key;
        const char* receives;
    };

    const Case cases[] = {{1, "/synth/volume"}, {2, "/session/volume"}, {3, "/mono/volume"}};

    for (const auto& c : cases)
    {
        // Loaded after the templates and volumes were added, so that the processor knows the
        // blocks selected next.
        fixture.sysex.load_buffers (set);
        ASSERT_TRUE (fixture.engine.select_sysex_part (c.block_key, 0));
        set.read (*parse ("<State><Parameters Volume=\"5\"/></State>"));
        EXPECT_EQ (fixture.get (c.receives).get_value(), 5) << c.block_key;

        // Back to 0, so that a 5 seen in the next case comes from its own read and not from a
        // value this one left behind.
        for (const char* path : {"/synth/volume", "/session/volume", "/mono/volume"})
            fixture.get (path).set_val (0, false);
    }
}

TEST_F (ParametersStorage, PendingValuesReachThePatchOnce)
{
    vx_test::SmallParameterSet other;
    to_defaults (other.set());
    qdk_midi::Preset preset (&other.engine, 0, "Target", "Zorva Patch");
    ASSERT_EQ (preset.get_parameters(), &other.set());

    fixture.get ("/osc1/level").set_val (33, false);
    fixture.get ("/fx/mix").set_val (60, false);
    fixture.get ("/fx/mix").midi.block_sub = 3; // another block: not pushed

    // Setting values with set_val (v, false) did not raise pending_changes, so this push copies
    // nothing and the target's level keeps its default of 100.
    set.push_pending_values (preset);
    EXPECT_EQ (other.get ("/osc1/level").get_value(), 100); // nothing pending yet

    set.pending_changes = true;
    set.push_pending_values (preset);
    EXPECT_EQ (other.get ("/osc1/level").get_value(), 33);
    EXPECT_EQ (other.get ("/fx/mix").get_value(), 0);
    // The push clears the flag, so the same edits are not pushed a second time.
    EXPECT_FALSE (set.has_pending_changes());
}

TEST_F (ParametersStorage, PushingIntoASmallerSetIsRefused)
{
    qdk_midi::Parameters smaller ("Smaller");
    qdk_midi::MIDIProcessor engine;
    // The preset reaches its receiving set through the engine. This one has no parameters at all,
    // so the first index to be pushed is already out of range.
    engine.parameters = &smaller;
    qdk_midi::Preset preset (&engine, 0, "Target", "Zorva Patch");

    // Needed for the throw: without pending changes the push does nothing, as the test above
    // shows.
    set.pending_changes = true;
    EXPECT_THROW (set.push_pending_values (preset), std::out_of_range);
}
