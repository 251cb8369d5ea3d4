/*
 * Checks a patch bank: loading one XML file per patch, finding attributes by name while another
 * thread holds the lock, reading entry lists, and building names, labels and menus. The bank
 * starts empty and patches are attached with make_preset, so a patch's index is the order in which
 * it was attached. The folder tests also point the bank at a temporary folder and look at the
 * alerts gathered by fake dialogs. Many expected numbers rest on 640 slots in five banks, which
 * gives 128 slots to a bank.
 */
#include "library/FileIO.h"
#include "app/SafeXmlReader.h"
#include "support/FakeDialogs.h"
#include "support/PresetFixture.h"

#include "platform/FolderListing.h"

#include <optional>
#include <thread>
#include <sys/stat.h>

namespace
{
class PresetsTest : public vx_test::PresetFixture
{
protected:
    // Names count from 1 while indices count from 0, so the patch at index 130 is "Init P131".
    // Later checks rely on this offset to tell which slot a name came from.
    void fill (int count)
    {
        for (int i = 0; i < count; ++i)
            make_preset ("Init P" + juce::String (i + 1));
    }

    // A missing file or a folder gives an empty vector, because loadFileAsData then leaves the
    // block empty.
    static std::vector<char> bytes_of (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return {m.begin(), m.end()};
    }

    // Gives null for malformed text. Callers dereference the result at once, so they must pass a
    // well-formed document.
    static std::unique_ptr<juce::XmlElement> xml (const juce::String& text) { return juce::parseXML (text); }
};

/** The per-patch files of a bank folder, read the first time each patch is asked for. */
class PresetsFolderTest : public PresetsTest
{
protected:
    // The base class is set up first because the bank is used right after it. The folder is named
    // here but not created; the test creates it before it puts files there.
    void SetUp() override
    {
        PresetsTest::SetUp();
        folder = home.folder().getChildFile ("patches");
        bank.set_folder (folder);
    }

    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
    juce::File folder;
};

TEST_F (PresetsFolderTest, OnlyAMissingFileIsWrittenAndAnUnreadableOneIsLeftAndReported)
{
    const juce::String good = "<Voxarelle-ZorvaPatches><Patch name=\"Read\"/></Voxarelle-ZorvaPatches>";

    // One state of a patch file before it is first read, with the name and alert expected
    // afterwards.
    struct Case
    {
        const char* what;
        std::optional<juce::String> content; // none: no file; "/": a folder in its place; "|": a named pipe
        // Passed on as the last argument of the load. With false, a damaged file must raise no
        // alert.
        bool report;
        const char* name_after; // null: keeps the name it had
        // Expected alert title; null means that no alert may appear at all.
        const char* alert;
    } cases[] = {
        {"missing: written from memory, silently", std::nullopt, true, nullptr, nullptr},
        {"a patch document", good, true, "Read", nullptr},
        {"damaged", "<Voxarelle-ZorvaPatches><Patch name=\"X\">", true, nullptr, "Invalid Patch File"},
        {"damaged, not reported", "<Voxarelle-ZorvaPatches><Patch", false, nullptr, nullptr},
        {"a newer kind of document", "<Voxarelle-ZorvaPatches2><Patch name=\"X\"/></Voxarelle-ZorvaPatches2>", true,
         nullptr, "Invalid Patch File"},
        {"cannot be opened", juce::String ("/"), true, nullptr, "Cannot open for reading"},
        {"a named pipe, which must not block the bank", juce::String ("|"), true, nullptr, "Cannot open for reading"},
    };
    const int count = (int) std::size (cases);
    // Seven cases give 15 patches: 0 to 6 are asked for one by one, 7 to 13 are read ahead, and 14
    // stays unread. Fresh patches are needed in the second pass because a loaded one is not read
    // again.
    fill (2 * count + 1); // and one for the read-ahead checks below
    folder.createDirectory();

    // Once asked for one by one, once with each file read beforehand as the background loader does.
    for (const bool read_ahead : {false, true})
    {
        for (int k = 0; k < count; ++k)
        {
            const auto& c = cases[k];
            const int i = k + (read_ahead ? count : 0);
            SCOPED_TRACE (juce::String (c.what) + (read_ahead ? ", read ahead" : ""));
            const auto file = bank.get_patch_file (i);
            EXPECT_EQ (file.getFileName(), "Patch_" + juce::String (i) + ".xml");

            // An empty optional is unequal to any string, so the missing case matches neither
            // marker and its content is not dereferenced.
            const bool pipe = c.content == juce::String ("|");

            if (c.content == juce::String ("/"))
                file.createDirectory();
            else if (pipe)
                ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
            else if (c.content)
                file.replaceWithText (*c.content);

            // Reading a pipe here would block the test itself.
            const auto before = pipe ? std::vector<char>() : bytes_of (file);
            // Both routes must end alike. The first parses the file outside the bank and hands
            // over the result; the second lets the bank read the file itself without making the
            // patch current.
            auto* p = read_ahead ? bank.load_parsed (i, qdk_midi::FileIO::parse_preset_file (file), c.report)
                                 : bank.get (i, false, true, c.report);
            ASSERT_EQ (p, bank.get (i));
            // Expected even for a damaged or unopenable file: a failed attempt also counts as the
            // one read, and the patch keeps its name from memory.
            EXPECT_TRUE (p->loaded);
            EXPECT_EQ (p->name, c.name_after != nullptr ? c.name_after : "Init P" + juce::String (i + 1));

            // A pipe exists and is no folder, so existsAsFile alone can't tell it from a normal
            // file; is_regular_file decides whether it was replaced.
            if (pipe)
                EXPECT_FALSE (file.existsAsFile() && qdk_platform::is_regular_file (file)) << "left as it was";
            else if (c.content)
                EXPECT_EQ (bytes_of (file), before) << "an existing file is never written over";
            else
                EXPECT_EQ (qdk_app::SafeXmlReader::read_file (file).element->getTagName(), "Voxarelle-ZorvaPatches");

            ASSERT_EQ (dialogs->alerts.size(), c.alert != nullptr ? 1u : 0u);
            if (c.alert != nullptr)
            {
                EXPECT_EQ (dialogs->alerts[0].getTitle(), c.alert);
                EXPECT_EQ (dialogs->alerts[0].getMessage(), file.getFullPathName());
            }
            // Empties the list so that the next case again finds its own alert at index 0 and the
            // count stays 0 or 1.
            dialogs->dismiss_all();
            dialogs->alerts.clear();
        }
    }

    // A file read ahead is used only while it is still the patch's own file and the patch unread.
    const int last = 2 * count;
    // The new folder holds a file for patch 14 alone, with a name that differs from the one in the
    // old folder, so the resulting name shows which document was used.
    const auto moved = home.folder().getChildFile ("moved");
    moved.createDirectory();
    moved.getChildFile ("Patch_" + juce::String (last) + ".xml").replaceWithText (good.replace ("Read", "Moved"));
    const auto early = qdk_midi::FileIO::parse_preset_file (bank.get_patch_file (1)); // holds "Read"
    bank.set_folder (moved);
    // The parsed document came from patch 1's file in the old folder, so it doesn't belong to
    // patch 14. The bank must drop it and read Patch_14.xml from the current folder.
    EXPECT_EQ (bank.load_parsed (last, early, true)->name, "Moved");
    // Patch 1 was loaded in the first pass, so it keeps its name although the moved folder has no
    // file for it.
    EXPECT_EQ (bank.load_parsed (1, early, true)->name, "Read");
    // The checks below change files through get_patch_file, which follows the current folder, so
    // the original one has to be back first.
    bank.set_folder (folder);

    // Each file is read at most once per run.
    bank.get_patch_file (0).deleteFile();
    // Patch 0 loses its file and patch 1 gets new text. As both are already loaded, the file must
    // not be written again and "Again" must not show up.
    bank.get_patch_file (1).replaceWithText (good.replace ("Read", "Again"));
    bank.get (0, false, true, true);
    EXPECT_EQ (bank.get (1, true)->name, "Read");
    EXPECT_FALSE (bank.get_patch_file (0).exists());
    // With 15 patches attached, 99 and -1 lie outside the list and give null instead of a patch.
    EXPECT_EQ (bank.get (99, false, true, true), nullptr);
    EXPECT_EQ (bank.get (-1, false, true, true), nullptr);
}

/** The bank's own lock, which the background loader holds while it reads and renames a patch. */
struct Bank_Lock : qdk_midi::Presets
{
    // Naming the member through the derived class gives access to a protected member, while the
    // pointer's type still belongs to Presets. It therefore applies to a bank that is no Bank_Lock
    // object, without a cast.
    static const juce::CriticalSection& of (const qdk_midi::Presets& bank) { return bank.*(&Bank_Lock::lock); }
};

// Attributes applied by patch name read every patch's name; the loader renames patches as it reads
// them, so each lookup waits while the loader holds the bank.
TEST_F (PresetsTest, AttributesByNameWaitWhileTheLoaderHoldsTheBank)
{
    fill (4);
    bank.get (2)->set_name ("Pad", false);
    // Category 5 is already recorded; -1 marks the values not yet set. The checks at the end
    // depend on this start.
    bank.name_attributes["Pad"] = {5, -1, -1};

    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"category", [this] { bank.set_category_for_name ("Pad", 3, false, false); }},
        {"genre", [this] { bank.set_genre_for_name ("Pad", 4, false, false); }},
        {"rating", [this] { bank.set_rating_for_name ("Pad", 2, false); }},
        {"name attributes", [this] { bank.get (2)->apply_name_attributes(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both flags are new for each case, so a result can't carry over from the case before.
        std::atomic<bool> released{false}, finished_after_release{false};
        juce::WaitableEvent started;
        std::thread other;
        {
            // The lookup needs a thread of its own: a CriticalSection can be entered again by the
            // thread that holds it, so a call from here would not wait.
            const juce::ScopedLock loader_holds_the_bank (Bank_Lock::of (bank));
            other = std::thread (
                [&]
                {
                    started.signal();
                    c.call();
                    // Copies the flag as it stands when the call returns. A lookup that ignored
                    // the lock would return during the sleep and store false.
                    finished_after_release = released.load();
                });
            // An EXPECT rather than an ASSERT, since returning early would destroy a thread that
            // is still joinable and end the program.
            EXPECT_TRUE (started.wait (5000));
            juce::Thread::sleep (50); // room for a lookup that does not wait to finish first
            // Set while the lock is still held, so a lookup that waited is certain to see true.
            released = true;
        }
        // Joined after the block has given up the lock; joining inside it would deadlock with the
        // waiting lookup.
        other.join();
        EXPECT_TRUE (finished_after_release);
    }

    const auto* record = bank.find_attributes ("Pad");
    ASSERT_NE (record, nullptr);
    // The call with 3 leaves the recorded 5 alone, while genre and rating go from -1 to 4 and 2.
    EXPECT_EQ (record->category, 5);
    EXPECT_EQ (record->genre, 4);
    EXPECT_EQ (record->rating, 2);
}

TEST_F (PresetsTest, GetCountsOnlyAttachedPatchesAndMakesCurrentOnRequest)
{
    EXPECT_EQ (bank.get_count(), 0);
    EXPECT_EQ (bank.get (0, false, false, false), nullptr);

    fill (3);
    // Index 3 is within the bank's slots, but just three patches are attached, so there is nothing
    // to return.
    EXPECT_EQ (bank.get (3, false, false, false), nullptr);
    EXPECT_EQ (bank.get (2, true, false, false), bank.get (2));
    EXPECT_EQ (bank.get_current_index(), 2);
    EXPECT_EQ (bank.get_current (false)->name, "Init P3");
    // Without the second argument set, fetching patch 1 leaves patch 2 current.
    bank.get (1, false, true, false);
    EXPECT_EQ (bank.get_current_index(), 2);

    bank.clear_attached();
    EXPECT_EQ (bank.get_count(), 0);
    // The cached names are rebuilt after the patches are gone; the empty result is checked on the
    // rebuilt list.
    bank.refresh_names();
    EXPECT_TRUE (bank.get_cached_names().isEmpty());
}

TEST_F (PresetsTest, NamesAndMenusOfAShortBankCoverWhatItHolds)
{
    fill (300); // of 640 slots in five banks

    juce::PopupMenu menu;
    // 1000 is the ID of patch 0, so patch 130 has the ID 1130. It sits in Bank B, which starts at
    // 128.
    bank.add_bank_menus (menu, 1000);
    juce::StringArray titles;
    std::vector<int> counts;
    std::optional<juce::PopupMenu::Item> item_130;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& sub = it.getItem();
        titles.add (sub.text);
        // Added before the inner walk, so a bank without patches still contributes a 0. The 300
        // patches split into 128, 128 and 44.
        counts.push_back (0);
        for (juce::PopupMenu::MenuItemIterator inner (*sub.subMenu); inner.next();)
        {
            ++counts.back();
            if (inner.getItem().itemID == 1130)
                item_130 = inner.getItem();
        }
    }
    EXPECT_EQ (titles.joinIntoString (","), "Bank A,Bank B,Bank C,Bank D,Bank E");
    EXPECT_EQ (counts, (std::vector<int>{128, 128, 44, 0, 0}));
    ASSERT_TRUE (item_130.has_value());
    EXPECT_EQ (item_130->text, "130: Init P131");
    EXPECT_TRUE (item_130->isEnabled);
    EXPECT_FALSE (item_130->isTicked);

    EXPECT_EQ (bank.get_names (1, false).size(), 128);
    EXPECT_EQ (bank.get_names (2, false).size(), 44);
    // The third bank starts at 2 * 128 = 256, and the number shown is the index in the whole list,
    // not in the bank.
    EXPECT_EQ (bank.get_names (2, true)[0], "256: Init P257");
    EXPECT_TRUE (bank.get_names (4, true).isEmpty());
    // A negative bank asks for the names of the whole list.
    EXPECT_EQ (bank.get_names (-1, false).size(), 300);

    // A list with a single bank gets one menu called "Presets" instead of a bank letter.
    qdk_midi::Presets list ("Favourites", "Favourite", "Favourites", 16, 1, 1, 0);
    juce::PopupMenu one;
    list.add_bank_menus (one, 1);
    juce::PopupMenu::MenuItemIterator it (one);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Presets");
}

TEST_F (PresetsTest, ReadingEntriesMapsIndicesNamesAndLayouts)
{
    qdk_midi::Presets empty ("ZorvaPatches", "Patch", "Patches", 640, 1, 5);
    // With no patches attached there is nothing to fill, yet the read still reports success.
    EXPECT_TRUE (empty.read_entries (*xml ("<L><Patch index=\"0\" name=\"A\"/></L>")));

    fill (640);
    // Covers a blank name, a missing name, a missing index and the indices just outside 0 to 639,
    // which must be passed over without stopping the read.
    const auto entries = juce::String ("<Patch index=\"0\" name=\"Zero\"/><Patch index=\"130\" name=\"\"/>"
                                       "<Patch index=\"639\"/><Patch index=\"640\" name=\"Past\"/>"
                                       "<Patch index=\"-1\" name=\"Before\"/><Patch name=\"NoIndex\"/>");

    // The list sits in a child named after the bank, or directly under the root.
    for (const auto& document : {"<Favourites><ZorvaPatches>" + entries + "</ZorvaPatches></Favourites>",
                                 "<Favourites>" + entries + "</Favourites>"})
    {
        bank.read (*xml (document));
        EXPECT_EQ (bank.get (0)->name, "NoIndex") << "no index counts as 0, in document order";
        EXPECT_EQ (bank.get (130)->name, "<Empty>");
        EXPECT_EQ (bank.get (639)->name, "<Empty>");
        EXPECT_EQ (bank.get (1)->name, "Init P2");
        EXPECT_EQ (services.sysex_part, (std::pair<int, int> (1, 0)));
        // Puts the name back so that the second document has to set it again, and so that patch 0
        // is known to be "Init P1" for the target bank check.
        bank.get (0)->set_name ("Init P1", false);
    }

    // A bank document saved from another bank loads into the target bank slot for slot.
    bank.target_bank = 3;
    bank.auto_save_on_read = true;
    bank.read (*xml ("<L><Patch index=\"0\" name=\"Moved\"/><Patch index=\"130\" name=\"Moved too\"/></L>"));
    EXPECT_EQ (bank.get (384)->name, "Moved");
    EXPECT_EQ (bank.get (386)->name, "Moved too");
    EXPECT_EQ (bank.get (0)->name, "Init P1");
    EXPECT_EQ (services.auto_saved, (std::vector<int>{384, 386}));
    // Back to -1, so that later entries are placed by their full index again.
    bank.target_bank = -1;
    bank.auto_save_on_read = false;

    // Patches of a kind the SysEx processor has no image layout for are refused, not half-read.
    bank.set_kind (2);
    EXPECT_FALSE (bank.read_entries (*xml ("<L><Patch index=\"5\" name=\"Sub\"/></L>")));
    EXPECT_EQ (bank.get (5)->name, "Init P6");
}

TEST_F (PresetsTest, RepeatedNamesPointToTheLatestEarlierPatch)
{
    for (auto* n : {"Pad", "Init P2", "Pad", "[Empty]", "Init P2", "Pad"})
        make_preset (n);

    // The last "Pad" points to 2, not to 0, as 2 is the nearest earlier one. The second "Init P2"
    // gets -1: a generic name doesn't count as a repeat. The other form lists the indices of the
    // repeats, 2 and 5.
    EXPECT_EQ (bank.get_display_names (true), (std::vector<int>{-1, -1, 0, -1, -1, 2}));
    EXPECT_EQ (bank.get_display_names (false), (std::vector<int>{2, 5}));

    // Names compare exactly, and a rename shows once the cache is marked dirty.
    make_preset ("pad");
    bank.get (0)->set_name ("Lead", false);
    bank.set_names_dirty (true);
    EXPECT_EQ (bank.get_cached_names()[0], "Lead");
    // With patch 0 now "Lead", patch 2 is the first "Pad" and patch 5 still points to it. The new
    // "pad" differs in case and gets -1.
    EXPECT_EQ (bank.get_display_names (true), (std::vector<int>{-1, -1, -1, -1, -1, 2, -1}));
}

TEST_F (PresetsTest, GeometryAndBankLetters)
{
    EXPECT_EQ (bank.get_per_bank_count(), 128);
    EXPECT_EQ (bank.get_bank_letter (0), "A");
    // Letters follow from the bank number alone: 7 gives H although this bank has five.
    EXPECT_EQ (bank.get_bank_letter (7), "H");

    qdk_midi::Presets favourites ("Favourites", "Favourite", "Favourites", 16, 1, 1, 0);
    EXPECT_EQ (favourites.get_per_bank_count(), 16);
}

TEST_F (PresetsTest, SlotLabelsAndPatchLabels)
{
    EXPECT_EQ (bank.get_slot_label (2, 5, false), "Bank C, 5");
    // A negative bank leaves out the bank part of the label.
    EXPECT_EQ (bank.get_slot_label (-1, 5, false), "5");
    // The plain number is counted over the whole list: 1 * 128 + 3 = 131.
    EXPECT_EQ (bank.get_slot_label (1, 3, true), "131") << "no work patch yet: the plain slot number";

    auto temp = std::make_unique<qdk_midi::Preset> (&params.engine, 0, "Temp Patch 1", "Zorva Patch");
    // The bank takes ownership, marks the patch as temporary and makes itself its owner. Places
    // that were not filled give null.
    bank.set_temp_preset (std::move (temp), 0);
    ASSERT_NE (bank.get_temp_preset (0), nullptr);
    EXPECT_TRUE (bank.get_temp_preset (0)->temporary);
    EXPECT_EQ (bank.get_temp_preset (0)->get_owner(), &bank);
    EXPECT_EQ (bank.get_temp_preset (1), nullptr);
    EXPECT_EQ (bank.get_temp_preset (2), nullptr);
    EXPECT_EQ (bank.get_slot_label (1, 3, true), "131");

    for (int i = 0; i < 130; ++i)
        make_preset ("Init P" + juce::String (i + 1));

    EXPECT_EQ (bank.get_label (129, {}), "129: Init P130") << "the number text of a generic patch";

    qdk_midi::Presets list ("Favourites", "Favourite", "Favourites", 16, 1, 1, 0);
    // The given text is used as it is, even though no patch sits at index 3.
    EXPECT_EQ (list.get_label (3, "Lead"), "3: Lead");
    EXPECT_EQ (list.get_label (3, {}), "3: ") << "no patch at the index: no name, no crash";
}
TEST_F (PresetsTest, ResizeDropsPatchesOnlyForFewerBanks)
{
    EXPECT_EQ (bank.get_bank_count2(), 5);
    for (int i = 0; i < 640; ++i)
        make_preset ("Init P" + juce::String (i + 1));

    // 1024 slots in 8 banks keep 128 to a bank. Growing adds room but no patches, so the count
    // stays 640.
    bank.resize (1024, 8);
    EXPECT_EQ (bank.get_count(), 640);
    EXPECT_EQ (bank.get_size(), 1024);
    EXPECT_EQ (bank.get_per_bank_count(), 128);
    EXPECT_EQ (bank.get_bank_count2(), 8);

    bank.refresh_names();
    EXPECT_EQ (bank.get_cached_names().size(), 640);
    // Cuts the list to its first 256 places. The third argument sets the second bank count, here
    // 0; the call above leaves it out and gets 8, the number of banks.
    bank.resize (256, 2, 0);
    EXPECT_EQ (bank.get_count(), 256);
    EXPECT_EQ (bank.get_bank_count2(), 0);
    bank.refresh_names();
    EXPECT_EQ (bank.get_cached_names().size(), 256);

    bank.resize (4096, 1);
    EXPECT_EQ (bank.get_count(), 256) << "a size past the list keeps every patch";
}
TEST_F (PresetsTest, ValueListsMatchEveryEntryAndCountAbsentValuesAsZero)
{
    auto& p = make_preset ("Bass");
    p.values["/osc/1/wave"] = 3;

    // Each entry is a path and a value split by a comma, and all of them must match, so an empty
    // list matches any patch. A path the patch lacks reads as 0: "/missing,0" matches and
    // "/missing,1" fails the whole list. "3x" matches 3 because the number at the start of the
    // text counts.
    const std::pair<juce::StringArray, bool> cases[] = {
        {{}, true},
        {{"/osc/1/wave,3"}, true},
        {{"/osc/1/wave,3", "/missing,0"}, true},
        {{"/osc/1/wave,3", "/missing,1"}, false},
        {{"/osc/1/wave,4"}, false},
        {{"/missing"}, true}, // no value text reads as 0
        {{"/osc/1/wave,3x"}, true},
    };
    for (const auto& [entries, expected] : cases)
        EXPECT_EQ (qdk_midi::Presets::matches_value_list (p, entries), expected) << entries.joinIntoString (";");
}
} // namespace
