/*
 * Checks the patch browser's database: its entries, the packs they are grouped in, its filters and
 * its query results. The entries live in browserdb.xml in the data folder, while the search paths
 * are kept as XML text in an application setting. Tests either write a crafted file and load it,
 * or fill a database by calls, write it and load a second one from the result. Databases in one
 * test share the same application and folder, so what one writes the next one reads.
 */
#include "library/BrowserDB.h"
#include "app/SafeXmlTree.h"
#include "support/FakeAudioApp.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_audio_app::BrowserDB;
using Entry = qdk_app::BrowserDB_Interface::Entry;

/** An application with settings of its own and a data folder. */
class DataApp : public vx_test::FakeAudioApp
{
public:
    juce::File get_data_folder() override { return folder; }
    juce::File folder;
};

/** One entry of a crafted database file. */
struct Row
{
    const char* pack; // folder of a single-patch file
    const char* id;
    const char* name;
    int cat = -1;
    int genre = -1;
    int rating = -1;
    const char* extra = ""; // further attributes, written as they are
};

class BrowserDBTest : public ::testing::Test
{
protected:
    void SetUp() override { app.folder = home.folder(); }

    // The new database is empty until load() is called. Its "browserdb" names the file, and "db"
    // is the start of its setting, as in "db_paths". It is given the fixture's application by
    // address, so it must not outlive the test.
    std::unique_ptr<BrowserDB> make_db() { return std::make_unique<BrowserDB> (&app, nullptr, "browserdb", "db"); }

    /** Writes the rows as the database file and loads a new database from it. */
    std::unique_ptr<BrowserDB> load_rows (std::initializer_list<Row> rows, const juce::String& list_attributes = {})
    {
        juce::String text = "<BrowserDB><Patches " + list_attributes + ">";

        for (const auto& r : rows)
        {
            // A row that brings its own type in extra must not get the default one as well, since
            // XML forbids two attributes of one name. Values are written unescaped, so a row must
            // hold text that is valid inside an attribute.
            text << "<Entry " << (juce::String (r.extra).contains ("type=") ? "" : "type=\"0\" ") << "id=\"" << r.id
                 << "\" path=\"" << folder_path (r.pack) << "/p.xml\" name=\"" << r.name << "\"";
            if (r.cat != -1)
                text << " cat=\"" << r.cat << "\"";
            if (r.genre != -1)
                text << " genre=\"" << r.genre << "\"";
            if (r.rating != -1)
                text << " rating=\"" << r.rating << "\"";
            text << " " << r.extra << "/>";
        }

        home.folder().getChildFile ("browserdb.xml").replaceWithText (text + "</Patches></BrowserDB>");
        auto db = make_db();
        db->load();
        return db;
    }

    juce::String folder_path (const juce::String& pack) const
    {
        return home.folder().getChildFile ("patches").getChildFile (pack).getFullPathName();
    }

    /** "name=value" of each attribute of the element, in order, joined by spaces. */
    static juce::String attribute_text (const juce::XmlElement& element)
    {
        juce::StringArray parts;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            parts.add (element.getAttributeName (i) + "=" + element.getAttributeValue (i));
        return parts.joinIntoString (" ");
    }

    /** The attributes of the written entry with that id. */
    juce::String written_entry (const juce::String& id) const
    {
        const auto xml = juce::parseXML (home.folder().getChildFile ("browserdb.xml"));
        if (xml == nullptr || xml->getFirstChildElement() == nullptr)
            return "no file";
        for (const auto* e : xml->getFirstChildElement()->getChildIterator())
            if (e->getStringAttribute ("id") == id)
                return attribute_text (*e);
        return "no entry";
    }

    vx_test::ScopedTempHome home;
    DataApp app;
};

// The pack of a single-patch file (type 0) is the name of its folder, and that of a bank file
// (type 1) is its own name without the last extension: "a.b.syx" gives "a.b". A bank file called
// just ".syx" keeps its whole name, a single-patch path without a folder gives the file's own
// name, and a single-patch file directly in the root has an empty pack.
TEST_F (BrowserDBTest, PackNamesComeFromThePlatformsPathRules)
{
    struct Case
    {
        int type;
        juce::String path, pack;
    };
    const auto root = juce::File::getSeparatorString();
    const Case cases[] = {
        {0, root + "music" + root + "Leads" + root + "anything.xml", "Leads"},
        {1, root + "music" + root + "Set 1.syx", "Set 1"},
        {1, root + "music" + root + "Bank", "Bank"},
        {1, root + "music" + root + ".syx", ".syx"},
        {1, root + "music" + root + "a.b.syx", "a.b"},
        {0, "loose.xml", "loose.xml"},
        {1, "loose.syx", "loose"},
        {0, root + "top.xml", ""},
    };

    for (const auto& c : cases)
    {
        Entry e;
        e.type = c.type;
        e.path = c.path;
        EXPECT_EQ (e.get_file_name(), c.pack) << c.path;
        // get_file_name() also stores its result in pack, so the order of these two checks
        // matters.
        EXPECT_EQ (e.pack, c.pack);
    }

    Entry kept;
    kept.pack = "Given";
    kept.path = root + "x" + root + "y.xml";
    EXPECT_EQ (kept.get_file_name(), "Given");
}

TEST_F (BrowserDBTest, EntriesAreFoundByPackNumberAndAttributesChangeEveryCopyOfAnId)
{
    auto db = load_rows ({{"Pads", "a", "Pad A", 3},
                          {"Leads", "a", "Lead A", 4},
                          {"Leads", "b", "Lead B"},
                          {"[All]", "c", "In a pack called [All]"}});

    // Pack names are listed in the order first met, and pack numbers count from 1 in that order: 1
    // is Pads, 2 Leads and 3 [All]. A search over all packs goes by name instead, so Leads answers
    // before Pads.
    EXPECT_EQ (db->get_pack_names(), juce::StringArray ("Pads", "Leads", "[All]"));
    EXPECT_EQ (db->get_pack_count(), 3);
    EXPECT_EQ (db->get_entry (0, "a")->name, "Lead A") << "pack 0 searches in pack-name order";
    EXPECT_EQ (db->get_entry (1, "a")->name, "Pad A");
    EXPECT_EQ (db->get_entry (1, "b"), nullptr);
    EXPECT_EQ (db->get_entry (3, "b")->name, "Lead B") << "a pack named [All] is searched like pack 0";
    EXPECT_EQ (db->get_entry (4, "a"), nullptr);
    EXPECT_EQ (db->get_entry (-1, "a"), nullptr);

    db->set_rating ("a", 4, false);
    EXPECT_EQ (db->get_entry (1, "a")->rating, 4);
    EXPECT_EQ (db->get_entry (2, "a")->rating, 4);
    // Writing through the returned pointer changes the copy in Pads alone, while set_rating
    // changed both. The next check can therefore tell which copy answers.
    db->get_entry (1, "a")->rating = 2;
    EXPECT_EQ (db->get_rating ("a"), 4) << "the first in pack-name order answers";
    EXPECT_EQ (db->get_attribute (7, "a"), -1);
    EXPECT_EQ (db->get_rating ("none"), -1);

    for (const bool flag : {false, true})
    {
        db->set_flags (flag, false);
        EXPECT_EQ (db->get_category ("none"), -1);
    }
    // The first flag selects which of two categories get_category answers with. While it is off,
    // the 9 is stored but the file's 4 is returned; switching it on brings the 9 to light. The
    // genre set here is returned with the flags off as well.
    db->set_flags (false, false);
    EXPECT_EQ (db->get_category ("a"), 4);
    db->set_category ("a", 9, false);
    db->set_genre ("a", 2, false);
    EXPECT_EQ (db->get_category ("a"), 4);
    EXPECT_EQ (db->get_genre ("a"), 2) << "the genre is always the assigned one";
    db->set_flags (true, false);
    EXPECT_EQ (db->get_category ("a"), 9);

    EXPECT_EQ (db->get_packs (true), juce::StringArray ("Pads (1)", "Leads (2)", "[All] (1)"));
}

TEST_F (BrowserDBTest, RandomEntryNeedsAPackAndPathsSettleTheirCounts)
{
    auto db = make_db();
    EXPECT_EQ (db->load_random_entry(), nullptr);

    db->add_path ("/one");
    db->add_path ("/two");
    db->remove_path (5);
    db->remove_path (-1);
    EXPECT_EQ (db->get_paths(), juce::StringArray ("/one", "/two"));
    db->remove_path (0);
    EXPECT_EQ (db->get_paths(), juce::StringArray ("/two"));
    EXPECT_EQ (db->get_path_entry_counts(), std::vector<int> ({0}));
    // No write was asked for here, so the changes to the paths wrote the file themselves.
    EXPECT_TRUE (home.folder().getChildFile ("browserdb.xml").existsAsFile());

    db->set_user_filter (-1, {});
    db->add_user_filter ("Mood", 3, 1, {}, "mood");
    db->add_user_filter ("Use", 0, 1, {}, "use");
    EXPECT_EQ (db->get_user_filters()[0].values, juce::StringArray ("[All]", "User 1", "User 2", "User 3"));
    // Index 5 lies past the two filters, so one nameless filter is appended at index 2; the list
    // is not padded up to 5. An index in range, as 0 below, replaces the values and keeps the
    // name.
    db->set_user_filter_values (5, {"[All]", "x"});
    ASSERT_EQ (db->get_user_filters().size(), 3u);
    EXPECT_EQ (db->get_user_filters()[2].name, "");
    EXPECT_EQ (db->get_user_filters()[2].values, juce::StringArray ("[All]", "x"));
    db->set_user_filter_values (0, {"[All]", "Calm"});
    EXPECT_EQ (db->get_user_filters()[0].name, "Mood");

    db->set_sources ({"Internal", "Disk"}, {});
    EXPECT_EQ (db->get_source(), "Internal");
    db->set_sources ({}, {});
    EXPECT_EQ (db->get_source(), "");
}

TEST_F (BrowserDBTest, FilesKeepTheirAttributeOrderAndReadBackTheRules)
{
    auto db = make_db();
    db->add_path ("/first");
    db->add_path ("/second");
    EXPECT_TRUE (db->add_preset_entry (nullptr, 1, folder_path ("Leads") + "/one.xml", "One", -1, "id1"));
    EXPECT_TRUE (db->add_preset_entry (nullptr, 2, folder_path ("Bank") + ".syx", "Two", 3, "id2"));
    auto* two = db->get_entry (0, "id2");
    two->category = 5;
    two->genre = 2;
    // Rating 0 is a real rating and is written, whereas -1 means unrated and leaves no attribute.
    two->rating = 0;
    two->user_values[3] = 7;
    // The set flag marks the field as present, apart from its value, so that even a negative one
    // such as -2 is written and read back.
    two->user_set[3] = true;
    two->user_values[15] = -2;
    two->user_set[15] = true;
    db->write_xml();

    const auto paths = juce::parseXML (app.state.get_setting ("db_paths").toString());
    ASSERT_NE (paths, nullptr);
    EXPECT_EQ (attribute_text (*paths->getChildByName ("Paths")),
               "path_0=/first path_0_entries=0 path_1=/second path_1_entries=0");

    const auto text = home.folder().getChildFile ("browserdb.xml").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (written_entry ("id2"), "type=1 id=id2 index=2 path=" + folder_path ("Bank") +
                                          ".syx name=Two cat=5 genre=2 rating=0 offset=3 user_3=7 user_15=-2");
    EXPECT_EQ (written_entry ("id1"), "type=0 id=id1 index=1 path=" + folder_path ("Leads") + "/one.xml name=One");

    auto back = make_db();
    back->load();
    EXPECT_EQ (back->get_paths(), juce::StringArray ("/first", "/second"));
    const auto* one = back->get_entry (0, "id1");
    ASSERT_NE (one, nullptr);
    EXPECT_EQ (one->type, 0);
    EXPECT_EQ (one->offset, -1);
    EXPECT_EQ (one->category, -1);
    EXPECT_EQ (one->rating, -1);
    EXPECT_EQ (one->pack, "Leads");
    const auto* read_two = back->get_entry (0, "id2");
    ASSERT_NE (read_two, nullptr);
    EXPECT_EQ (read_two->type, 1);
    EXPECT_EQ (read_two->offset, 3);
    EXPECT_EQ (read_two->index, 2);
    EXPECT_EQ (read_two->rating, 0);
    EXPECT_EQ (read_two->user_values[3], 7);
    EXPECT_TRUE (read_two->user_set[15]);
    EXPECT_FALSE (read_two->user_set[0]);

    // A gap in the stored paths, a type without an offset, an offset of -1 and a repeated id.
    app.state.set_setting ("db_paths",
                           "<Paths><Paths path_0=\"/a\" path_0_entries=\"12\" path_2=\"/c\" "
                           "path_2_entries=\"x\"/></Paths>",
                           false);
    // Path 1 is missing, yet path 2 is still read and moves up to second place; its count "x"
    // reads as 0. Among the rows, the later "same" replaces the earlier, a bank file without an
    // offset gets 0, and an offset of -1 turns type 1 into type 0.
    auto gaps = load_rows ({{"P", "same", "First"},
                            {"P", "same", "Later"},
                            {"P", "t1", "T", -1, -1, -1, "type=\"1\""},
                            {"P", "minus", "M", -1, -1, -1, "type=\"1\" offset=\"-1\""}});
    EXPECT_EQ (gaps->get_paths(), juce::StringArray ("/a", "/c"));
    EXPECT_EQ (gaps->get_path_entry_counts(), std::vector<int> ({12, 0}));
    EXPECT_EQ (gaps->get_entry (0, "same")->name, "Later");
    EXPECT_EQ (gaps->get_entry (0, "t1")->type, 1);
    EXPECT_EQ (gaps->get_entry (0, "t1")->offset, 0);
    EXPECT_EQ (gaps->get_entry (0, "minus")->type, 0);
    EXPECT_EQ (gaps->get_entry (0, "minus")->offset, -1);
    // Folder pack P holds "same" once and "minus". Entry t1 is a bank file, so its pack is the
    // file name p.xml without the extension, and the two packs differ by case.
    EXPECT_EQ (gaps->get_packs (true), juce::StringArray ("P (2)", "p (1)"));
}

TEST_F (BrowserDBTest, ManySinglePatchFilesEachListTheirPackOnceInTheOrderFirstMet)
{
    // Each single-patch file in a folder of its own is a pack of its own; a folder met again later
    // is not listed twice, through a load, a scan's additions and a write read back.
    const int count = 3000;
    juce::String text = "<BrowserDB><Patches>";
    for (int i = 0; i < count; ++i)
        text << "<Entry type=\"0\" id=\"id" << i << "\" path=\"" << folder_path ("F" + juce::String (i))
             << "/p.xml\" name=\"N\"/>";
    text << "<Entry type=\"0\" id=\"again\" path=\"" << folder_path ("F7") << "/q.xml\" name=\"N\"/>";
    home.folder().getChildFile ("browserdb.xml").replaceWithText (text + "</Patches></BrowserDB>");

    auto db = make_db();
    db->load();
    EXPECT_TRUE (db->add_preset_entry (nullptr, 0, folder_path ("F9") + "/r.xml", "R", -1, "added"));
    EXPECT_TRUE (db->add_preset_entry (nullptr, 0, folder_path ("New") + "/s.xml", "S", -1, "new"));

    // F9 is already listed and New is not, so the two additions raise the 3000 packs by one. F7
    // counts its own first file and the later q.xml, which gives 2.
    const auto packs = db->get_packs (false);
    ASSERT_EQ (packs.size(), count + 1);
    EXPECT_EQ (packs[0], "F0");
    EXPECT_EQ (packs[count - 1], "F" + juce::String (count - 1));
    EXPECT_EQ (packs[count], "New");
    EXPECT_EQ (db->get_packs (true)[7], "F7 (2)");

    db->write_xml();
    auto back = make_db();
    back->load();
    EXPECT_EQ (back->get_packs (false).size(), count + 1);
    EXPECT_NE (back->get_entry (0, "again"), nullptr);
    EXPECT_NE (back->get_entry (0, "added"), nullptr);
}

TEST_F (BrowserDBTest, AssignedCategoryAndGenreSurviveARestartThoughTheFlagsAreSetAfterLoading)
{
    {
        auto db = load_rows ({{"Pads", "a", "Pad", 3, 4}});
        db->set_flags (true, true); // as the edition does once the database has been loaded
        db->set_category ("a", 8, false);
        db->set_genre ("a", 5, true);
        EXPECT_TRUE (written_entry ("a").contains ("cat=8 genre=5")) << written_entry ("a");
    }

    auto restarted = make_db();
    restarted->load();
    restarted->set_flags (true, true);
    EXPECT_EQ (restarted->get_category ("a"), 8);
    EXPECT_EQ (restarted->get_genre ("a"), 5);

    // A file that says nothing of its meaning is read by the flags in force, as before.
    auto old = load_rows ({{"Pads", "a", "Pad", 3, 4}});
    old->set_flags (false, true);
    EXPECT_EQ (old->get_genre ("a"), 0);
    EXPECT_EQ (old->get_entry (0, "a")->genre, 4);
}

// Values from a file are used as positions in count lists, so those out of range must be dropped,
// neither clamped nor used to enlarge a list. The entries themselves stay in the result.
TEST_F (BrowserDBTest, CraftedValuesNeitherWriteOutOfBoundsNorGrowTheCounts)
{
    auto db = load_rows (
        {{"P", "a", "A", 2147483647, -2147483647, 2147483647, "user_0=\"99999999999\" user_1=\"-5\" index=\"-9\""},
         {"P", "b", "B", 17, 14, 5, "user_0=\"1\""},
         {"P", "c", "C", 1, 1, -7, "user_0=\"-2147483648\""}});
    db->add_user_filter ("F", 2, 0, {{"f", 0, {}}, {"g", 1, {}}, {"bad", 99, {}}, {"neg", -1, {}}}, "f");

    const auto result = db->query (-1, -1, -1, -3, -1, {}, {});
    EXPECT_EQ (result.names, juce::StringArray ("A", "B", "C"));
    // Entry A has category 2147483647 and is left out; B's 17 is the highest counted and sets the
    // length to 18. Ratings are counted one place up, with place 0 for unrated, so B's 5 would
    // need place 6 and falls outside the six.
    EXPECT_EQ (result.category_counts, std::vector<int> ({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ (result.genre_counts, std::vector<int> ({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ (result.rating_counts, std::vector<int> ({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ (result.filter_counts, std::vector<std::vector<int>> ({{0, 1, 0}}));

    const auto chosen = db->query (-1, -1, -1, -3, -1, {}, {{"F", 2}});
    EXPECT_EQ (chosen.names, juce::StringArray ("B"));
    EXPECT_EQ (db->query (-1, -1, -1, -3, 7, {}, {}).names.size(), 0);
}

// The database can be read from the checked document or from the framework's XML tree, and both
// must build the same content. The same text is read each way; then the packs, the written
// document and a query are compared.
TEST_F (BrowserDBTest, TheCheckedDocumentReadsAsTheFrameworksTree)
{
    // Ids out of order and repeated across a pack's run, two files of one folder, a pack that comes
    // back after another, near-misses of the user fields and a repeated attribute name.
    const auto leads = folder_path ("Leads"), bank = folder_path ("Bank");
    juce::String text = "<BrowserDB><Patches user_genre=\"1\">";
    const juce::String rows[] = {
        "type='1' offset='2' id='m' path='" + bank + ".syx' name='Mid' user_1='4' user_01='9' user_16='9'",
        "type='1' offset='0' id='z' path='" + bank + ".syx' name='Last' cat='3' genre='2'",
        "type='1' offset='1' id='a' path='" + bank + ".syx' name='Mid' user_15='-1' User_2='5' user_='7'",
        "type='0' id='x' path='" + leads + "/one.xml' name='One' rating='2' index='1'",
        "type='0' id='y' path='" + leads + "/two.xml' name='Two'",
        "type='1' offset='3' id='m' path='" + bank + ".syx' name='Again' cat='bad'",
        "type='1' offset='-1' id='b' path='" + bank + ".syx' name='Loose'",
        "type='1' offset='4' id='c' path='" + bank + ".syx' name='Odd' name='Second'",
    };
    for (const auto& r : rows)
        text << "<Entry " << r.replaceCharacter ('\'', '"') << "/>";
    text << "</Patches></BrowserDB>";

    // The checked reader refuses a repeated attribute, as any XML reader must: the last row is
    // left out of the comparison when it does.
    const auto tree = qdk_app::SafeXmlTree::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (!tree.ok())
    {
        // This must equal the last row exactly as written above, after its single quotes became
        // double ones. A mismatch would leave the row in and the second parse would fail.
        text = text.replace ("<Entry type=\"1\" offset=\"4\" id=\"c\" path=\"" + bank +
                                 ".syx\" name=\"Odd\" name=\"Second\"/>",
                             {});
    }
    const auto checked = qdk_app::SafeXmlTree::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE (checked.ok());
    const auto framework = juce::parseXML (text);
    ASSERT_NE (framework, nullptr);

    auto from_view = make_db(), from_tree = make_db();
    ASSERT_TRUE (from_view->read_db_document (checked.root()));
    ASSERT_TRUE (from_tree->read_db_document (*framework));

    EXPECT_EQ (from_view->get_pack_names(), from_tree->get_pack_names());
    EXPECT_EQ (from_view->get_packs (true), from_tree->get_packs (true));
    EXPECT_EQ (from_view->make_db_document()->toString(), from_tree->make_db_document()->toString());
    EXPECT_EQ (from_view->query (-1, -1, -1, -3, -1, {}, {}).names, from_tree->query (-1, -1, -1, -3, -1, {}, {}).names);

    // What the rows say, read either way.
    EXPECT_EQ (from_view->get_pack_names(),
               juce::StringArray ("Bank", "Leads", home.folder().getChildFile ("patches").getFileName()));
    const auto* m = from_view->get_entry (0, "m");
    ASSERT_NE (m, nullptr);
    EXPECT_EQ (m->name, "Again") << "a repeated id takes the later entry";
    EXPECT_EQ (m->offset, 3);
    EXPECT_EQ (m->category, 0) << "an unreadable number reads as 0";
    EXPECT_FALSE (m->user_set[1]) << "the later entry replaces the whole of the earlier";
    const auto* a = from_view->get_entry (0, "a");
    ASSERT_NE (a, nullptr);
    EXPECT_TRUE (a->user_set[15]);
    EXPECT_EQ (a->user_values[15], -1);
    EXPECT_EQ (std::count (a->user_set.begin(), a->user_set.end(), true), 1) << "only exact user field names count";
    const auto* z = from_view->get_entry (0, "z");
    ASSERT_NE (z, nullptr);
    // The list is marked user_genre="1", so the genre attribute is read as the assigned genre, and
    // genre keeps 0.
    EXPECT_EQ (z->user_genre, 2);
    EXPECT_EQ (z->genre, 0);
    EXPECT_EQ (z->pack, "Bank");
    const auto* b = from_view->get_entry (0, "b");
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (b->type, 0) << "offset -1 makes a single-patch file, whose pack is its folder";
    EXPECT_EQ (b->pack, home.folder().getChildFile ("patches").getFileName());
    if (const auto* c = from_view->get_entry (0, "c"))
        EXPECT_EQ (c->name, "Odd") << "of a repeated attribute, the first counts";
}

// Query results are sorted by the displayed name with capitals before small letters. A second
// entry of the same name is marked "[DUPL] " and sorts by that mark, and a third is left out of
// both names and counts.
TEST_F (BrowserDBTest, QueryFiltersListsMarksDuplicatesAndCounts)
{
    auto db = load_rows ({{"A", "1", "Pad One", 3, 2, 0},
                          {"B", "2", "Pad One", 3, 2, 1},
                          {"C", "3", "Pad One", 3, 2, 2},
                          {"A", "4", "Warm PAD", 5, -1, -1},
                          {"A", "5", "padlock", 3, 1, 4},
                          {"A", "6", "bass", -1, -1, -1}});

    const auto all = db->query (-1, -1, -1, -3, -1, {}, {});
    EXPECT_EQ (all.names, juce::StringArray ("Pad One", "Warm PAD", "[DUPL] Pad One", "bass", "padlock"));
    EXPECT_EQ (all.ids, juce::StringArray ("1", "4", "2", "6", "5"));
    EXPECT_EQ (all.notes[0], "Pack: A");
    EXPECT_EQ (all.notes[2], "Pack: B");
    EXPECT_EQ (all.category_counts, std::vector<int> ({0, 0, 0, 3, 0, 1})) << "the third Pad One is not counted";
    EXPECT_EQ (all.genre_counts, std::vector<int> ({0, 1, 2}));
    // Place 0 counts the two unrated entries, and rating r counts at place r + 1: rating 4 is in
    // place 5.
    EXPECT_EQ (all.rating_counts, std::vector<int> ({2, 1, 1, 0, 0, 1}));

    struct Case
    {
        int category, genre, rating, pack;
        juce::String text;
        juce::StringArray names;
    };
    // For the rating, -3 admits all, -2 any rated entry, -1 the unrated ones, and 4 that very
    // rating. Text is matched without regard to case. Packs count from 0 here, so 2 is C, unlike
    // in get_entry(), where 0 searches all packs and the first pack is 1.
    const Case cases[] = {
        {3, -1, -3, -1, {}, {"Pad One", "[DUPL] Pad One", "padlock"}},
        {-1, 1, -3, -1, {}, {"padlock"}},
        {-1, -1, -2, -1, {}, {"Pad One", "[DUPL] Pad One", "padlock"}},
        {-1, -1, -1, -1, {}, {"Warm PAD", "bass"}},
        {-1, -1, 4, -1, {}, {"padlock"}},
        {-1, -1, -3, -1, "pad", {"Pad One", "Warm PAD", "[DUPL] Pad One", "padlock"}},
        {-1, -1, -3, 2, {}, {"Pad One"}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (db->query (-1, c.category, c.genre, c.rating, c.pack, c.text, {}).names, c.names)
            << c.category << " " << c.genre << " " << c.rating << " " << c.pack << " " << c.text;

    // Pack 0 is A, which holds two entries of category 3 and one of category 5. The latter is
    // counted though the category filter keeps it out of the names.
    const auto pads = db->query (-1, 3, -1, -3, 0, {}, {});
    EXPECT_EQ (pads.category_counts, std::vector<int> ({0, 0, 0, 2, 0, 1})) << "every visited entry is counted";

    // With the first flag on, categories are counted by the assigned value, and entry 6 alone has
    // one. The filter for category 3 still goes by the category from the file, so the counts and
    // the names speak of different values.
    db->set_flags (true, false);
    db->set_category ("6", 7, false);
    qdk_app::BrowserDB_Interface::Query q;
    q.category = 3;
    const auto assigned = db->query (q);
    EXPECT_EQ (assigned.category_counts, std::vector<int> ({0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ (assigned.names, juce::StringArray ("Pad One", "[DUPL] Pad One", "padlock"));
}

// For choice n above 0 a filter looks for the value n - 1 in its fields, in their given order, and
// the first field that is set decides. Entry 2 has user_0 = 1 and user_1 = 0, so it passes choice
// 2 and fails choice 1.
TEST_F (BrowserDBTest, UserFiltersAdmitByTheirFirstSetField)
{
    auto db = load_rows ({{"A", "1", "one", -1, -1, -1, "user_0=\"0\""},
                          {"A", "2", "two", -1, -1, -1, "user_0=\"1\" user_1=\"0\""},
                          {"A", "3", "three", -1, -1, -1, "user_1=\"0\""},
                          {"A", "4", "four", -1, -1, -1, ""}});
    db->add_user_filter ("Mood", 2, 0, {{"a", 0, {}}, {"b", 1, {}}}, "mood");
    db->add_user_filter ("Empty", 2, 0, {}, "empty");

    const auto counts = db->query (-1, -1, -1, -3, -1, {}, {{"Mood", 0}, {"Empty", 0}});
    EXPECT_EQ (counts.names, juce::StringArray ("four", "one", "three", "two"));
    // Counting looks at each set field and not just the first: entry 2 adds to both the value 1
    // and the value 0, which makes 3 and 1 from three entries.
    EXPECT_EQ (counts.filter_counts, std::vector<std::vector<int>> ({{3, 1, 0}, {0, 0, 0}}));

    EXPECT_EQ (db->query (-1, -1, -1, -3, -1, {}, {{"Mood", 1}, {"Empty", 0}}).names,
               juce::StringArray ("one", "three"))
        << "a first set field that differs rejects before a later one can match";
    EXPECT_EQ (db->query (-1, -1, -1, -3, -1, {}, {{"Mood", 2}, {"Empty", 0}}).names, juce::StringArray ("two"));
    // A filter without fields has nothing that could match, so choosing a value in it admits no
    // entry.
    EXPECT_TRUE (db->query (-1, -1, -1, -3, -1, {}, {{"Mood", 0}, {"Empty", 1}}).names.isEmpty());
}
} // namespace
