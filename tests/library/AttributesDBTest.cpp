/*
 * Checks how the ratings, categories, genres and extra keys of patches are kept in an XML file,
 * under the patch's name. Tests fill the records of one AttributesDB, write them, and look at the
 * result through the XML reader or a second AttributesDB, or they write the XML by hand and read
 * that. A second object is needed because read works once per object. The last test takes the same
 * road through a bank of presets, which finds its file by folder and name.
 */
#include "app/SafeXmlReader.h"
#include "library/AttributesDB.h"
#include "library/Presets.h"
#include "support/AllocationCounter.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_midi::AttributesDB;

class AttributesDBTest : public ::testing::Test
{
protected:
    // The default name is the one a bank called "ZorvaPatches" gives its own file, which the last
    // test depends on.
    juce::File file (const juce::String& name = "ZorvaPatches_custom.xml") const
    {
        return home.folder().getChildFile (name);
    }

    AttributesDB read_back() const
    {
        AttributesDB db;
        db.file = file().getFullPathName();
        db.read();
        return db;
    }

    vx_test::ScopedTempHome home;
};

TEST_F (AttributesDBTest, WritesOnlyWhatDiffersFromTheDefaultsAndReadsItBack)
{
    AttributesDB db;
    db.file = file().getFullPathName();
    db.records["Default"] = {};
    // A rating of 0 is a real rating and differs from the unrated default, so it has to be
    // written.
    db.records["One star"].rating = 0;
    db.records["Coloured"].category = 3;
    db.records["Coloured"].genre = 2;
    db.records["Coloured"].extras = {{"/patch/colour", "red"}, {"/had_underscore", "u"}};
    ASSERT_TRUE (db.write());

    const auto parsed = qdk_app::SafeXmlReader::read_file (file());
    ASSERT_TRUE (parsed.ok()) << parsed.error;
    const auto* list = parsed.element->getChildByName ("Patches");
    ASSERT_NE (list, nullptr);
    // Three records make two elements, as "Default" holds nothing but default values.
    ASSERT_EQ (list->getNumChildElements(), 2);
    // Elements follow the sorted order of the names, so "Coloured" comes first although "One star"
    // was added before it.
    const auto* coloured = list->getChildElement (0);
    EXPECT_EQ (coloured->getAttributeName (0), "name");
    EXPECT_EQ (coloured->getAttributeName (1), "cat");
    EXPECT_EQ (coloured->getAttributeName (2), "genre");
    // Extras come after the fixed attributes in key order, with each slash turned into an
    // underscore. The unset rating takes no place between them.
    EXPECT_EQ (coloured->getAttributeName (3), "_had_underscore");
    EXPECT_EQ (coloured->getAttributeName (4), "_patch_colour");
    const auto* one_star = list->getChildElement (1);
    EXPECT_EQ (one_star->getNumAttributes(), 2);
    EXPECT_EQ (one_star->getStringAttribute ("rating"), "0");

    const auto back = read_back();
    EXPECT_TRUE (back.loaded);
    EXPECT_FALSE (back.has_record ("Default"));
    EXPECT_EQ (back.records.at ("One star").rating, 0);
    EXPECT_EQ (back.records.at ("One star").category, 0);
    EXPECT_TRUE (back.has_extra_key ("Coloured", "/patch/colour"));
    // The conversion cannot be undone exactly: "/had_underscore" is written as "_had_underscore"
    // and read as "/had/underscore".
    EXPECT_TRUE (back.has_extra_key ("Coloured", "/had/underscore")) << "an underscore comes back as a slash";
    EXPECT_FALSE (back.has_extra_key ("None", "/patch/colour"));
}

TEST_F (AttributesDBTest, KeysThatMakeNoAttributeNameStayOutOfTheFile)
{
    AttributesDB db;
    db.file = file().getFullPathName();
    auto& record = db.records["Pad"];
    record.rating = 2;

    // Ten keys that must not be written: some break the rules for attribute names, and "name",
    // "cat", "genre" and "rating" would clash with the record's own attributes.
    for (const auto* key : {"has space", "1st", "-dash", "na\xc3\xafve", "name", "cat", "genre", "rating", "<b>", ""})
        record.extras[juce::String::fromUTF8 (key)] = "x";

    // This one becomes "_ok.key-1:x", a valid name, and comes back unchanged because it had no
    // underscore of its own.
    record.extras["/ok.key-1:x"] = "kept";
    ASSERT_TRUE (db.write());

    const auto back = read_back();
    ASSERT_TRUE (back.has_record ("Pad")) << "the file still reads";
    EXPECT_EQ (back.records.at ("Pad").rating, 2);
    EXPECT_EQ (back.records.at ("Pad").extras.size(), 1u);
    EXPECT_TRUE (back.has_extra_key ("Pad", "/ok.key-1:x"));
    EXPECT_EQ (db.records.at ("Pad").extras.size(), 11u) << "memory keeps them";
}

TEST_F (AttributesDBTest, ReadsOnceTakesTheLaterOfTwoNamesAndShrugsOffBadFiles)
{
    // The list is called "List" and one element "Other", yet both are read: below the root,
    // element names do not matter. The root's name does, as the last loop shows.
    file().replaceWithText ("<AttributesDB><List><Patch name=\"Bass\" cat=\"2\" _a=\"1\"/>"
                            "<Other name=\"Bass\" rating=\"4x\" _b=\"2\"/><Patch cat=\"99999999999\"/></List>"
                            "</AttributesDB>");
    auto db = read_back();
    // The two Bass elements make one record, and the element without a name makes another under
    // the empty name.
    ASSERT_EQ (db.records.size(), 2u);
    EXPECT_EQ (db.records.at ("Bass").category, 0) << "the later element replaces the record whole";
    // Only the leading digits of "4x" count. The oversized category below ends at the largest int
    // instead of wrapping round.
    EXPECT_EQ (db.records.at ("Bass").rating, 4);
    EXPECT_FALSE (db.has_extra_key ("Bass", "/a"));
    EXPECT_TRUE (db.has_extra_key ("Bass", "/b"));
    EXPECT_EQ (db.records.at ("").category, 2147483647);

    // The object has already read one file, so pointing it at another has no effect.
    db.file = file ("other.xml").getFullPathName();
    file ("other.xml").replaceWithText ("<AttributesDB><Patches><Patch name=\"New\"/></Patches></AttributesDB>");
    db.read();
    EXPECT_FALSE (db.has_record ("New")) << "read runs once";

    for (const auto* text : {"", "<AttributesDB><Patches>", "<Other><Patches><Patch name=\"X\"/></Patches></Other>"})
    {
        file().replaceWithText (text);
        const auto bad = read_back();
        // A file that cannot be used still counts as loaded, with no records: here an empty one,
        // one cut off in the middle and one with the wrong root.
        EXPECT_TRUE (bad.loaded);
        EXPECT_TRUE (bad.records.empty()) << text;
    }
}

// The file is read from the checked document itself: a record costs its name and its place in the
// map, not an element and a copy of every attribute first.
TEST_F (AttributesDBTest, AFileIsReadWithoutACopyOfItsAttributes)
{
    constexpr int count = 2000;
    juce::MemoryOutputStream text;
    text << "<AttributesDB><Patches>";
    // Adding 1 keeps category and genre away from their default of 0. For i = 1999 the values are
    // category 11, genre 5 and rating 1.
    for (int i = 0; i < count; ++i)
        text << "<Patch name=\"P" << i << "\" cat=\"" << i % 17 + 1 << "\" genre=\"" << i % 5 + 1 << "\" rating=\""
             << i % 6 << "\"/>";
    text << "</Patches></AttributesDB>";
    ASSERT_TRUE (file().replaceWithText (text.toString()));

    AttributesDB db;
    db.file = file().getFullPathName();
    {
        // The counter lives in its own block around read, so building the text is not counted. The
        // limit is 8000 allocations for 2000 records, fewer than 4 each with the parsing included.
        const vx_test::Thread_Allocation_Counter counter;
        db.read();
        EXPECT_LT (counter.allocations(), 4 * count);
    }

    ASSERT_EQ (db.records.size(), (size_t) count);
    const auto& last = db.records.at ("P1999");
    EXPECT_EQ (last.category, 1999 % 17 + 1);
    EXPECT_EQ (last.genre, 1999 % 5 + 1);
    EXPECT_EQ (last.rating, 1999 % 6);
    EXPECT_TRUE (last.extras.empty());
}

TEST_F (AttributesDBTest, ABanksRatingsAndCategoriesSurviveInItsFile)
{
    {
        // This bank is gone before the second one is made, so the values found later can come only
        // from the file.
        qdk_midi::Presets bank ("ZorvaPatches", "Patch", "Patches", 2, 1);
        bank.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Warm Pad", "Zorva Patch"), false);
        bank.bind_attributes_file (home.folder());
        bank.get (0)->set_category (8, false, false, false);
        bank.get (0)->set_rating (3, false, true);
    }

    EXPECT_TRUE (file().existsAsFile());
    qdk_midi::Presets bank ("ZorvaPatches", "Patch", "Patches", 2, 1);
    auto* patch =
        bank.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Warm Pad", "Zorva Patch"), false);
    EXPECT_EQ (patch->get_rating(), -1);
    // The patch is already in the bank, so binding has to apply the stored values to presets that
    // are there: the rating goes from -1, unrated, to 3.
    bank.bind_attributes_file (home.folder());
    EXPECT_EQ (patch->get_rating(), 3);
    EXPECT_EQ (patch->get_category (false), 8);
}
} // namespace
