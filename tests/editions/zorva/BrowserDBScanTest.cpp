/*
 * Scans folders of real patch files with the browser database and checks which entries are listed,
 * which files are reported and what loading an entry changes. The fixture gives each test a fresh
 * bank, preview patch and database. Most tests rename bank slots, write them out as XML, SysEx or
 * archive files, then call add_path() and scan() before looking entries up. load_file() brings an
 * entry back into the preview patch, and the recording services show what would have been sent.
 * Slots are shared and edited in place, so a file has to be written before its slot is renamed
 * again.
 */
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/ZorvaBrowserApp.h"
#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/ZorvaWiredSet.h"
#include "editions/zorva/Zorva_BankArchive.h"
#include "library/BrowserDB.h"
#include "library/BrowserDB_ScanJob.h"
#include "library/FileIO.h"
#include "support/FakeDialogs.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <sys/stat.h>

namespace
{
namespace image = qdk_vx::Zorva::patch_image;
using qdk_audio_app::BrowserDB;

// The extra byte is the closing 0xF7 that message_of() appends to the image. Bank offsets and file
// sizes below are multiples of this length.
constexpr int message_length = image::length + 1; // no header on this instrument

/** The edition's SysEx services, keeping what would go to the instrument's edit slot. */
struct Recording_Services : qdk_midi::Sysex_Preset_Services
{
    using Sysex_Preset_Services::Sysex_Preset_Services;

    bool send_edit_patch (const std::vector<juce::uint8>& image_bytes) override
    {
        // Stores a copy, since the argument is only borrowed for the call. The true result reports
        // a successful send, so callers carry on as if an instrument had answered.
        sent.push_back (image_bytes);
        return true;
    }

    // One element per send, in order, so its size tells how many loads reached the edit slot.
    std::vector<std::vector<juce::uint8>> sent;
};

/** The edition's main bank with its preview patch, a browser database over it and a folder of
    patch files to scan.
*/
class BrowserScan : public vx_test::Zorva_Wired_Set
{
protected:
    void SetUp() override
    {
        Zorva_Wired_Set::SetUp();
        build (true);
        // The base set-up and build() come first because the services are made from sysex and the
        // presets below need engine. The services pointer takes ownership of the object, and
        // recording stays a plain pointer for the tests to read through.
        recording = new Recording_Services (sysex);
        services.reset (recording);
        qdk_midi::Preset_Services::attach (&engine, recording);

        bank = std::make_unique<qdk_vx::Zorva::Presets> ("ZorvaPatches", "Patch", "Patches", 128, 1, 1);
        bank->set_temp_preset (std::make_unique<qdk_vx::Zorva::Preset> (&engine, 0, "Temp Patch 1", false), 0);

        // Every slot from 0 to 127 gets a preset, so patch() may rename any of them and a bank
        // archive has 128 entries to write.
        for (int i = 0; i < 128; ++i)
            bank->attach_preset (
                std::make_unique<qdk_vx::Zorva::Preset> (&engine, i, "Slot " + juce::String (i), false), false);

        // The scan stores browserdb.xml in this folder. It is kept apart from the folders that the
        // tests scan, so the database's own file is never taken for a patch file.
        app.folder = homeFolder().getChildFile ("data");
        app.folder.createDirectory();
        app.presets = bank.get();
        // The database is handed the bank's own preview preset, which is why the tests can watch
        // loads through get_temp_preset (0) and why the bank has to exist first.
        database = std::make_unique<BrowserDB> (&app, bank->get_temp_preset (0), "browserdb", "db");
        app.database = database.get();
    }

    void TearDown() override
    {
        // Reverse of the set-up: the database goes before the bank whose preview it was given, and
        // the bank before the base class clears up the engine its presets point to.
        database.reset();
        bank.reset();
        Zorva_Wired_Set::TearDown();
    }

    juce::File folder (const juce::String& name) const
    {
        auto f = homeFolder().getChildFile (name);
        f.createDirectory();
        return f;
    }

    /** Slot i renamed, with a category that makes its content its own. */
    qdk_midi::Preset& patch (int slot, const juce::String& name, int category = 1)
    {
        // Returns the bank's own preset, not a copy. Two calls for one slot inside the same
        // write_bank_xml() list would give the same pointer twice, both with the later name, so
        // such lists use a different slot for each patch.
        auto* p = bank->get (slot);
        p->set_name (name, true);
        p->set_value ("/patch/category", category, false);
        return *p;
    }

    static void write_single (qdk_midi::Preset& p, const juce::File& file)
    {
        qdk_midi::FileIO::write_preset_xml (file.getFullPathName(), 0, &p, false, {});
    }

    // Refreshes the preset's image from its current values first, as set_name() and set_value()
    // may have changed them since. The 0xF7 goes on a copy, which leaves the preset's own image at
    // its normal length.
    static std::vector<juce::uint8> message_of (qdk_midi::Preset& p)
    {
        p.write_to_sysex_buffer (false, false);
        auto bytes = p.image.data;
        bytes.push_back (0xF7);
        return bytes;
    }

    static void write_bank_xml (std::initializer_list<qdk_midi::Preset*> patches, const juce::File& file)
    {
        juce::XmlElement root ("Voxarelle-ZorvaPatches");

        for (auto* p : patches)
        {
            // Each patch gets a document of its own, and only its first child element is wanted.
            // That element is copied because the document deletes it at the end of the pass, while
            // root takes ownership of whatever is added to it.
            auto document = qdk_midi::FileIO::make_preset_document (*p);
            root.addChildElement (new juce::XmlElement (*document->getFirstChildElement()));
        }

        file.replaceWithText (root.toString());
    }

    /** The packs with their counts, sorted: the folder listing decides their order. */
    juce::StringArray packs() const
    {
        auto list = database->get_packs (true);
        // The false makes the sort case-sensitive, so capitals come before small letters: "Mixed
        // (2)" is expected ahead of "bank (128)".
        list.sort (false);
        return list;
    }

    // Goes through the packs one at a time, using a pack's position in the name list as the query
    // filter, and returns the first entry with exactly this name, or nullptr. The entry belongs to
    // the database, so a test that needs it across a rescan keeps its id instead.
    const qdk_app::BrowserDB_Interface::Entry* find (const juce::String& name) const
    {
        for (const auto& pack : database->get_pack_names())
            for (const auto& id :
                 database->query (-1, -1, -1, -3, database->get_pack_names().indexOf (pack), {}, {}).ids)
                if (const auto* e = database->get_entry (0, id); e != nullptr && e->name == name)
                    return e;
        return nullptr;
    }

    // Collects alerts instead of showing them, so tests can compare titles and messages. The list
    // grows until a test clears it.
    vx_test::ScopedFakeDialogs dialogs;
    // Not owned: services holds the object and this pointer only reads what it recorded.
    Recording_Services* recording = nullptr;
    std::unique_ptr<qdk_vx::Zorva::Presets> bank;
    vx_test::Zorva_Browser_App app;
    std::unique_ptr<BrowserDB> database;
};

TEST_F (BrowserScan, EveryKindOfPatchFileIsIndexedAndDamagedOnesAreNamed)
{
    const auto leads = folder ("Leads");
    write_single (patch (0, "Single"), leads.getChildFile ("single.xml"));
    write_bank_xml ({&patch (1, "B1", 2), &patch (2, "B2", 3), &patch (3, "B3", 4)}, leads.getChildFile ("Set 1.xml"));
    const auto sysex = message_of (patch (4, "From SysEx", 5));
    leads.getChildFile ("one.syx").replaceWithData (sysex.data(), sysex.size());
    // Well-formed XML with a different root element. It adds no entry and raises no alert, unlike
    // the malformed document written further down.
    leads.getChildFile ("notes.xml").replaceWithText ("<Notes><Patch name=\"x\"/></Notes>");
    write_bank_xml ({&patch (5, "Alone", 6)}, leads.getChildFile ("alone.xml"));

    database->add_path (leads.getFullPathName());
    database->scan();

    EXPECT_TRUE (dialogs->alerts.empty());
    EXPECT_FALSE (database->is_scanning());
    // One from single.xml, three from Set 1.xml, one from one.syx and one from alone.xml. Files of
    // one patch are grouped under their folder, which gives Leads three, while a file of several
    // patches forms a pack named after itself.
    EXPECT_EQ (database->get_path_entry_counts(), std::vector<int> ({6}));
    EXPECT_EQ (packs(), juce::StringArray ("Leads (3)", "Set 1 (3)"));

    const auto* single = find ("Single");
    ASSERT_NE (single, nullptr);
    EXPECT_EQ (single->type, 0);
    // A file holding one patch has no position to record, so -1 stands for the whole file. In a
    // list document the offset is the patch's place counted from zero, hence 1 for B2.
    EXPECT_EQ (single->offset, -1);
    EXPECT_EQ (single->category, 1);
    EXPECT_EQ (single->id.length(), 64);
    EXPECT_EQ (find ("Alone")->type, 0) << "a bank document of one patch is a single-patch file";
    EXPECT_EQ (find ("B2")->offset, 1);
    EXPECT_EQ (find ("B2")->category, 3);
    EXPECT_EQ (find ("From SysEx")->category, 5);
    EXPECT_EQ (find ("From SysEx")->pack, "Leads");

    EXPECT_TRUE (app.folder.getChildFile ("browserdb.xml").existsAsFile());

    // Cut off inside a tag, so it cannot be parsed. The rescan must name it in a single alert and
    // still list the six good entries.
    leads.getChildFile ("damaged.xml").replaceWithText ("<Voxarelle-ZorvaPatches><Patch");
    database->scan();
    ASSERT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_EQ (dialogs->alerts[0].getTitle(), "Scan");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), juce::String (BrowserDB::scan_alert_text) + "damaged.xml");
    EXPECT_EQ (database->get_path_entry_counts(), std::vector<int> ({6}));
}

// An entry of a patch list document loads its own patch back into the preview, values and all.
TEST_F (BrowserScan, AnEntryOfAPatchListLoadsItsOwnPatch)
{
    const auto leads = folder ("Leads");
    write_bank_xml ({&patch (1, "B1", 2), &patch (2, "B2", 3), &patch (3, "B3", 4)}, leads.getChildFile ("Set.xml"));
    database->add_path (leads.getFullPathName());
    database->scan();
    ASSERT_TRUE (dialogs->alerts.empty());

    auto* preview = bank->get_temp_preset (0);

    // Loading the last patch first and then an earlier one shows that each load replaces what the
    // one before left in the preview.
    for (const auto* name : {"B3", "B2"})
    {
        SCOPED_TRACE (name);
        const auto* entry = find (name);
        ASSERT_NE (entry, nullptr);
        const auto copy = *entry;
        EXPECT_EQ (database->load_file (copy, false), name);
        EXPECT_EQ (preview->get_name (false, false), name);
        // The patches were written with categories 2, 3 and 4 at offsets 0, 1 and 2, so B3 at
        // offset 2 must give 4 and B2 at offset 1 must give 3.
        EXPECT_EQ (preview->get_value ("/patch/category", -1), copy.offset + 2);
    }

    EXPECT_TRUE (dialogs->alerts.empty());
}

TEST_F (BrowserScan, SameContentIsStoredOnceAndSameNamesAreNumbered)
{
    const auto pads = folder ("Pads");
    write_single (patch (0, "Bass", 1), pads.getChildFile ("a.xml"));
    // Same slot, name and category as a.xml, so the two files hold the same patch and count once.
    // The next two share only the name and stay separate because their categories differ.
    write_single (patch (0, "Bass", 1), pads.getChildFile ("copy.xml"));
    write_single (patch (1, "Bass", 2), pads.getChildFile ("b.xml"));
    write_single (patch (2, "Bass", 3), pads.getChildFile ("c.xml"));
    database->add_path (pads.getFullPathName());
    // A path that does not exist keeps its place in the list and counts zero, so the counts still
    // line up with the paths.
    database->add_path (homeFolder().getChildFile ("missing").getFullPathName());
    database->scan();

    EXPECT_EQ (database->get_path_entry_counts(), std::vector<int> ({3, 0}));
    const auto names = database->query (-1, -1, -1, -3, -1, {}, {}).names;
    EXPECT_EQ (names, juce::StringArray ("Bass", "Bass(1)", "Bass(2)"));
}

TEST_F (BrowserScan, AssignedRatingsFollowTheContentThroughARescan)
{
    const auto first = folder ("First");
    const auto second = folder ("Second");
    write_single (patch (0, "Keeper", 7), first.getChildFile ("keeper.xml"));
    database->add_path (first.getFullPathName());
    database->add_path (second.getFullPathName());
    database->scan();
    // Copied by value, because the rescan rebuilds the entries while the id, which follows the
    // content, stays the same.
    const auto id = find ("Keeper")->id;
    database->set_rating (id, 3, true);
    database->set_genre (id, 2, true);
    database->get_entry (0, id)->user_values[0] = 1;
    database->get_entry (0, id)->user_set[0] = true;

    // Both folder and file name change but not the content. The entry must therefore turn up under
    // path 1 with the same id, and the rating and genre set on that id must come with it.
    first.getChildFile ("keeper.xml").moveFileTo (second.getChildFile ("renamed.xml"));
    database->scan();

    const auto* moved = database->get_entry (0, id);
    ASSERT_NE (moved, nullptr);
    EXPECT_EQ (moved->index, 1);
    EXPECT_EQ (moved->rating, 3);
    EXPECT_EQ (moved->user_genre, 2);
    EXPECT_FALSE (moved->user_set[0]) << "user fields do not survive a rescan";
    EXPECT_EQ (database->get_path_entry_counts(), std::vector<int> ({0, 1}));

    // A second database with the same names reads back what the first one stored, without
    // scanning, which shows that the rating and both paths reached the file.
    BrowserDB restarted (&app, bank->get_temp_preset (0), "browserdb", "db");
    restarted.load();
    EXPECT_EQ (restarted.get_rating (id), 3);
    EXPECT_EQ (restarted.get_paths().size(), 2);
}

TEST_F (BrowserScan, SysexBanksListEveryWholeMessageAndLoadBackIntoThePreview)
{
    std::vector<juce::uint8> bytes;

    for (int i = 0; i < 128; ++i)
    {
        // Messages follow each other with nothing between them, so message i starts at i *
        // message_length.
        const auto m = message_of (patch (i, "Bank " + juce::String (i), i % 12));
        bytes.insert (bytes.end(), m.begin(), m.end());
    }

    const auto banks = folder ("Banks");
    const auto file = banks.getChildFile ("Set 1.syx");
    file.replaceWithData (bytes.data(), bytes.size());
    database->add_path (banks.getFullPathName());
    database->scan();

    EXPECT_EQ (packs(), juce::StringArray ("Set 1 (128)"));
    EXPECT_TRUE (dialogs->alerts.empty());
    const auto* tenth = find ("Bank 10");
    ASSERT_NE (tenth, nullptr);
    // For SysEx banks the offset counts bytes, not patches as in XML lists and archives.
    EXPECT_EQ (tenth->offset, 10 * message_length);
    EXPECT_EQ (tenth->type, 1);

    auto entry = *tenth;
    auto* preview = bank->get_temp_preset (0);
    // With false the patch reaches the preview only. The call with true below also sends it, so
    // exactly one message is recorded after both loads.
    EXPECT_EQ (database->load_file (entry, false), "");
    EXPECT_EQ (preview->get_name (false, false), "Bank 10");
    EXPECT_TRUE (recording->sent.empty());

    EXPECT_EQ (database->load_file (entry, true), "Bank 10");
    ASSERT_EQ (recording->sent.size(), 1u);

    // A bank that changed size since the scan is not read; a whole single-patch file is.
    bytes.resize ((size_t) (127 * message_length));
    file.replaceWithData (bytes.data(), bytes.size());
    // The entry's offset, 10 * message_length, still lies inside the shortened file, so a check of
    // the offset alone would not notice the change. Refusal has to come from the size.
    EXPECT_EQ (database->load_file (entry, true), "");
    EXPECT_EQ (dialogs->alert_titles(), juce::StringArray ("Cannot open for reading"));

    const auto one = message_of (patch (3, "Lonely", 2));
    banks.getChildFile ("lonely.syx").replaceWithData (one.data(), one.size());
    // Only the path is filled in, which shows that a single-patch file loads without any data from
    // a scan.
    qdk_app::BrowserDB_Interface::Entry single;
    single.path = banks.getChildFile ("lonely.syx").getFullPathName();
    EXPECT_EQ (database->load_file (single, true), "Lonely");
    EXPECT_EQ (preview->get_name (false, false), "Lonely");
}

// The scan lists SysEx patches only as the browser can load them back: one patch of this
// instrument, or a whole bank of them. Every other ".syx" file is named in the "Scan" alert instead
// of giving entries that fail to open or hold another instrument's bytes.
TEST_F (BrowserScan, EverySysexEntryTheScanListsLoads)
{
    std::vector<std::vector<juce::uint8>> messages;
    for (int i = 0; i < 128; ++i)
        messages.push_back (message_of (patch (i, "Slot " + juce::String (i), i % 12)));

    const auto join = [&messages] (int from, int count)
    {
        std::vector<juce::uint8> bytes;
        for (int i = from; i < from + count; ++i)
            bytes.insert (bytes.end(), messages[(size_t) i].begin(), messages[(size_t) i].end());
        return bytes;
    };

    // Another maker's dumps: well-formed SysEx messages of the sizes this instrument's files have.
    const auto foreign = [] (size_t size)
    {
        std::vector<juce::uint8> bytes (size, 0x11);
        // Puts a start, a maker byte and an end on every stretch of message_length bytes: one
        // message for a patch-sized buffer, 128 for a bank-sized one. The minimum keeps the end
        // byte inside the buffer if the last stretch is short.
        for (size_t at = 0; at < size; at += (size_t) message_length)
        {
            bytes[at] = 0xF0;
            bytes[at + 1] = 0x43;
            bytes[juce::jmin (size, at + (size_t) message_length) - 1] = 0xF7;
        }
        return bytes;
    };

    auto with_a_stranger = join (0, 128);
    const auto stranger = foreign ((size_t) message_length);
    // Overwrites message 5 exactly, so the other 127 stay aligned. The scan is expected to list
    // those and still name the file.
    std::copy (stranger.begin(), stranger.end(), with_a_stranger.begin() + 5 * message_length);

    // 127 whole messages and 100 filler bytes, so the size matches neither one patch nor a full
    // bank.
    auto cut_short = join (0, 127);
    cut_short.resize (cut_short.size() + 100, 0x11);

    struct Case
    {
        const char* file;
        std::vector<juce::uint8> bytes;
        int entries;
        // Whether the file must appear in the "Scan" alert. This is separate from entries, as a
        // file can both give entries and be named.
        bool named;
    };
    const Case cases[] = {
        {"two whole patches.syx", join (0, 2), 0, true},
        {"partial.syx", cut_short, 0, true},
        {"foreign patch.syx", foreign ((size_t) message_length), 0, true},
        {"foreign bank.syx", foreign ((size_t) (128 * message_length)), 0, true},
        {"with a stranger.syx", with_a_stranger, 127, true},
        {"whole bank.syx", join (0, 128), 128, false},
        {"one.syx", join (7, 1), 1, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        dialogs->alerts.clear();
        // Each case has its own folder, database and cleared alert list, so neither files nor
        // alerts from an earlier case can affect its counts.
        const auto own = folder (juce::String (c.file).upToLastOccurrenceOf (".", false, false));
        own.getChildFile (c.file).replaceWithData (c.bytes.data(), c.bytes.size());

        BrowserDB scanned (&app, bank->get_temp_preset (0), "browserdb", "db");
        scanned.add_path (own.getFullPathName());
        scanned.scan();

        EXPECT_EQ (scanned.get_path_entry_counts(), std::vector<int> ({c.entries}));
        EXPECT_EQ (dialogs->alerts.size(), c.named ? 1u : 0u);
        if (c.named && !dialogs->alerts.empty())
        {
            EXPECT_EQ (dialogs->alerts[0].getTitle(), "Scan");
            EXPECT_EQ (dialogs->alerts[0].getMessage(), juce::String (BrowserDB::scan_alert_text) + c.file);
        }

        // Drops the scan's alert, so the final check sees only alerts raised by loading.
        dialogs->alerts.clear();
        int loaded = 0;
        const auto all = scanned.query (-1, -1, -1, -3, -1, {}, {});
        for (const auto& id : all.ids)
        {
            const auto* e = scanned.get_entry (0, id);
            ASSERT_NE (e, nullptr);
            const auto listed = e->name;
            if (scanned.load_file (*e, true) == listed)
                ++loaded;
        }
        EXPECT_EQ (loaded, c.entries) << "every listed entry loads, by the name it is listed under";
        EXPECT_TRUE (dialogs->alerts.empty());
    }
}

TEST_F (BrowserScan, ArchivesAndPlainPatchFilesAreIndexedSideBySide)
{
    // Has to come before the scan, since the handlers are what let the database read ".zorva"
    // files.
    qdk_vx::Zorva::install_archive_handlers (&app, *database);
    const auto mixed = folder ("Mixed");
    patch (9, "In Archive", 9);
    juce::MemoryOutputStream archive;
    ASSERT_TRUE (qdk_vx::Zorva::write_bank_archive (archive, *bank, 0));
    mixed.getChildFile ("bank.zorva").replaceWithData (archive.getData(), archive.getDataSize());
    mixed.getChildFile ("broken.zorva").replaceWithText ("no archive");
    write_single (patch (0, "Plain", 11), mixed.getChildFile ("plain.xml"));
    const auto sysex = message_of (patch (1, "Plain SysEx", 10));
    mixed.getChildFile ("plain.syx").replaceWithData (sysex.data(), sysex.size());

    database->add_path (mixed.getFullPathName());
    database->scan();

    EXPECT_EQ (packs(), juce::StringArray ("Mixed (2)", "bank (128)"));
    // 128 from the archive, one from plain.xml and one from plain.syx. The broken archive adds
    // none.
    EXPECT_EQ (database->get_path_entry_counts(), std::vector<int> ({130}));
    ASSERT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_TRUE (dialogs->alerts[0].getMessage().endsWith ("broken.zorva"));

    const auto* in_archive = find ("In Archive");
    ASSERT_NE (in_archive, nullptr);
    EXPECT_EQ (in_archive->offset, 9);
    EXPECT_EQ (in_archive->category, 9);
    EXPECT_EQ (database->load_file (*in_archive, true), "In Archive");

    const auto* plain = find ("Plain");
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (database->load_file (*plain, true), "Plain") << "the archive handler leaves other files alone";
    EXPECT_EQ (recording->sent.size(), 2u);

    EXPECT_EQ (database->load_random_entry(), bank->get_temp_preset (0));

    // A randomiser's draws come from its own seeded generator: the pack, then the entry in it,
    // and the process-wide generator is left alone.
    std::vector<int> asked;
    // Seeding with 5 gives a known first value, and seeding again rewinds to it. If
    // load_random_entry() took even one number from std::rand(), the comparison below would see a
    // later value.
    std::srand (5);
    const int expected_next = std::rand();
    std::srand (5);
    // Notes the range it is asked for and returns the highest index allowed. With two packs it
    // answers 1, which selects the bank, and is then asked to choose among 128.
    const auto last_of = [&asked] (int n)
    {
        asked.push_back (n);
        return n - 1;
    };
    EXPECT_EQ (database->load_random_entry (last_of), bank->get_temp_preset (0));
    EXPECT_EQ (asked, std::vector<int> ({2, 128}));
    EXPECT_EQ (std::rand(), expected_next);

    // An XML bank entry whose patch is gone.
    auto gone = *plain;
    gone.offset = 5;
    EXPECT_EQ (database->load_file (gone, true), "");
    // One alert from the broken archive during the scan and one from this failed load.
    EXPECT_EQ (dialogs->alert_titles().size(), 2);
}

// A scan runs on a copy of the database with a working patch of its own: stopped part-way it leaves
// the database, its file and the preview patch as they were, archives included; a completed run
// changes nothing until it is finished, which keeps what was assigned in the meantime.
TEST_F (BrowserScan, AScanJobBuildsApartAndOnlyACompletedRunIsSwappedIn)
{
    qdk_vx::Zorva::install_archive_handlers (&app, *database);
    const auto archives = folder ("Archives");
    const auto plain = folder ("Plain");
    write_single (patch (0, "First", 2), plain.getChildFile ("first.xml"));
    database->add_path (archives.getFullPathName());
    database->add_path (plain.getFullPathName());
    database->scan();
    const auto file = app.folder.getChildFile ("browserdb.xml");
    // The stored file after the first scan, compared later to show that nothing is written before
    // a run is finished.
    const auto stored = file.loadFileAsString();
    const auto first_id = find ("First")->id;

    patch (9, "In Archive", 9);
    juce::MemoryOutputStream archive;
    ASSERT_TRUE (qdk_vx::Zorva::write_bank_archive (archive, *bank, 0));
    archives.getChildFile ("bank.zorva").replaceWithData (archive.getData(), archive.getDataSize());
    write_single (patch (1, "Second", 3), plain.getChildFile ("second.xml"));

    auto* preview = bank->get_temp_preset (0);
    // A recognisable name and a copy of the image, so that any patch read into the preview during
    // the scan would show up as a difference.
    preview->set_name ("Preview", false);
    const auto preview_image = preview->image.data;

    {
        // Stopped once the archive, the first folder's only file, has been read.
        qdk_audio_app::BrowserDB_Scan_Job job (*database);
        EXPECT_TRUE (database->is_scanning());
        int files = 0;
        // The progress callback counts files and the stop callback asks to end after the first. A
        // stopped run returns false and its finish() must refuse as well. The enclosing block then
        // destroys the job, after which the database no longer counts as scanning.
        EXPECT_FALSE (job.run ([&files] { return files >= 1; }, [&files] (double) { ++files; }));
        EXPECT_EQ (files, 1);
        EXPECT_FALSE (job.finish());
    }
    EXPECT_FALSE (database->is_scanning());
    EXPECT_EQ (packs(), juce::StringArray ("Plain (1)"));
    EXPECT_EQ (database->get_path_entry_counts(), std::vector<int> ({0, 1}));
    EXPECT_EQ (file.loadFileAsString(), stored);
    EXPECT_EQ (preview->get_name (false, false), "Preview");
    EXPECT_EQ (preview->image.data, preview_image);

    qdk_audio_app::BrowserDB_Scan_Job job (*database);
    std::vector<double> shares;
    EXPECT_TRUE (job.run ({}, [&shares] (double share) { shares.push_back (share); }));
    // Progress moves by files, not patches: bank.zorva, first.xml and second.xml are a third each,
    // although the archive alone holds 128 entries.
    EXPECT_EQ (shares, std::vector<double> ({1.0 / 3, 2.0 / 3, 1.0}));
    EXPECT_EQ (packs(), juce::StringArray ("Plain (1)"));
    EXPECT_EQ (file.loadFileAsString(), stored);

    // Set after the job has built its result but before the swap, so finish() has to carry this
    // rating over instead of replacing it with the state from when the job began.
    database->set_rating (first_id, 4, false);
    EXPECT_TRUE (job.finish());
    EXPECT_FALSE (job.finish()) << "a result is swapped in once";
    EXPECT_FALSE (database->is_scanning());
    EXPECT_EQ (packs(), juce::StringArray ("Plain (2)", "bank (128)"));
    EXPECT_EQ (database->get_path_entry_counts(), std::vector<int> ({128, 2}));
    EXPECT_EQ (database->get_rating (first_id), 4);
    EXPECT_EQ (find ("In Archive")->category, 9);
    EXPECT_TRUE (file.loadFileAsString().contains ("In Archive"));
    EXPECT_EQ (preview->get_name (false, false), "Preview");
    EXPECT_TRUE (dialogs->alerts.empty());
}

/** The archive's bytes with the central directory's checksum of entry `index` changed. */
juce::MemoryBlock with_wrong_checksum (const juce::MemoryBlock& archive, int index)
{
    auto bytes = archive;
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    int seen = 0;

    // Looks for the signature of a central directory header, whose checksum starts 16 bytes in.
    // The count rises only on a match, so index 3 means the fourth header. XOR with a non-zero
    // value is certain to change the byte, and the loop bound keeps the whole checksum field
    // inside the block.
    for (size_t i = 0; i + 20 < bytes.getSize(); ++i)
        if (juce::ByteOrder::littleEndianInt (data + i) == 0x02014b50 && seen++ == index)
            data[i + 16] ^= 0x5a;

    return bytes;
}

/** The archive with its central directory's entry 0 listed `count` times, every copy pointing at
    the same data.
*/
juce::MemoryBlock with_repeated_entries (const juce::MemoryBlock& archive, int count)
{
    const auto* data = static_cast<const juce::uint8*> (archive.getData());
    // A ZIP end record is 22 bytes long when the archive has no comment, so this finds it only in
    // such archives.
    const auto end_at = archive.getSize() - 22;
    const auto directory_at = (size_t) juce::ByteOrder::littleEndianInt (data + end_at + 16);
    // A header is 46 fixed bytes plus the file name, so a 12-byte name gives 58. Extra fields and
    // entry comments are not counted, which means entry 0 must have neither.
    const auto first_header = 46 + juce::ByteOrder::littleEndianShort (data + directory_at + 28);

    juce::MemoryOutputStream out;
    out.write (data, directory_at);
    for (int i = 0; i < count; ++i)
        out.write (data + directory_at, first_header);
    // Keeps the end record's signature and disk numbers, then writes new values in the order the
    // format requires: entry count for this disk, total count, directory size, directory offset
    // and comment length. The offset is unchanged because everything before the directory was
    // copied as it was.
    out.write (data + end_at, 8);
    out.writeShort ((short) count);
    out.writeShort ((short) count);
    out.writeInt ((int) (first_header * (size_t) count));
    out.writeInt ((int) directory_at);
    out.writeShort (0);
    return out.getMemoryBlock();
}

TEST_F (BrowserScan, HostileFolderEntriesNeitherCrashNorBlockAndAreNamed)
{
    qdk_vx::Zorva::install_archive_handlers (&app, *database);
    const auto hostile = folder ("Hostile");
    write_single (patch (0, "Good", 3), hostile.getChildFile ("good.xml"));

    // A name in overlong UTF-8, which the framework's own folder listing overruns its buffer on.
    std::string overlong = "1 - ";
    for (int i = 0; i < 40; ++i)
        overlong += "\xC0\xBA";
    const vx_test::ScopedRawFile unreadable (hostile, overlong + ".xml", "<x/>");

    // Named pipes, which open() waits on for ever.
    ASSERT_EQ (::mkfifo (hostile.getChildFile ("pipe.xml").getFullPathName().toRawUTF8(), 0644), 0);
    // The results are asserted because without the pipes the test would prove nothing. One pipe
    // per extension covers each kind of file reader, and a scan that opened one would hang here.
    ASSERT_EQ (::mkfifo (hostile.getChildFile ("pipe.syx").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ (::mkfifo (hostile.getChildFile ("pipe.zorva").getFullPathName().toRawUTF8(), 0644), 0);

    juce::MemoryOutputStream archive;
    patch (3, "Damaged Entry", 5);
    ASSERT_TRUE (qdk_vx::Zorva::write_bank_archive (archive, *bank, 0));
    // Index 3 matches slot 3, renamed just above, so the bad checksum belongs to "Damaged Entry".
    // The other 127 patches must still be listed.
    const auto damaged = with_wrong_checksum (archive.getMemoryBlock(), 3);
    hostile.getChildFile ("damaged.zorva").replaceWithData (damaged.getData(), damaged.getSize());
    const auto repeated = with_repeated_entries (archive.getMemoryBlock(), 300);
    hostile.getChildFile ("repeated.zorva").replaceWithData (repeated.getData(), repeated.getSize());

    // What a save killed half-way leaves beside its target.
    write_single (patch (1, "Half Written", 4), hostile.getChildFile (".good_temp4e1f03a2.xml"));

    database->add_path (hostile.getFullPathName());
    database->scan();

    EXPECT_NE (find ("Good"), nullptr);
    // Slot 1 was renamed only after the archives were built, so this name exists in the temporary
    // file alone. Its content is a valid patch, which leaves the file name as the reason to skip
    // it.
    EXPECT_EQ (find ("Half Written"), nullptr) << "a temporary file is no patch of the folder";
    EXPECT_EQ (find ("Damaged Entry"), nullptr);
    EXPECT_EQ (packs(), juce::StringArray ("Hostile (1)", "damaged (127)"));

    const auto titles = dialogs->alert_titles();
    ASSERT_TRUE (titles.contains (qdk_vx::Zorva::bank_archive::damaged_title)) << titles.joinIntoString ("|");
    ASSERT_TRUE (titles.contains ("Scan"));

    // The two kinds of report are kept apart: files that could not be used share the "Scan" alert,
    // while an archive with a bad entry has its own title and lists that entry by its name in the
    // archive.
    for (const auto& alert : dialogs->alerts)
    {
        if (alert.getTitle() == "Scan")
        {
            EXPECT_TRUE (alert.getMessage().contains ("1 - " + juce::String::repeatedString ("??", 40) +
                                                      ".xml (name is not valid UTF-8)"));
            EXPECT_TRUE (alert.getMessage().contains ("repeated.zorva")) << "an archive of 300 entries is refused";
        }
        else
        {
            EXPECT_EQ (alert.getMessage(), "damaged.zorva\n" +
                                               juce::String (qdk_vx::Zorva::bank_archive::damaged_text) +
                                               "03Damaged Entry.patch");
        }
    }
}
} // namespace
