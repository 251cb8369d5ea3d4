/*
 * Checks how PatchLists fills the main bank and the two favourites lists, writes the first patch
 * files and later reads them back. The fixture gives it a temporary home folder, application flags
 * and a maker callback that logs each preset asked for and can refuse one by name. A test calls
 * make_lists, then prepare_patch_lists, and must run the message loop until the worker's files
 * have arrived before it touches the patches folder. The file also replaces fsync for the whole
 * program, so that a test can count syncs.
 */
#include "app/ProcessFlags.h"
#include "audio_app/PatchLists.h"
#include "support/FakeAudioApp.h"
#include "support/FakeDialogs.h"
#include "support/PresetFixture.h"

#include <dlfcn.h>

#include <atomic>

namespace
{
// Atomic because the patch files are written on a worker while the test reads the count on its own
// thread.
std::atomic<int> fsync_calls{0};
} // namespace

// Counts every sync of a single file in this program (the code under test is linked in).
extern "C" int fsync (int fd)
{
    ++fsync_calls;
    using Real = int (*) (int);
    // RTLD_NEXT finds the next definition after this one, so the call reaches the C library and
    // does not recurse. The lookup is done once, on the first call.
    static const auto real = reinterpret_cast<Real> (dlsym (RTLD_NEXT, "fsync"));
    return real != nullptr ? real (fd) : 0;
}

namespace
{
using qdk_audio_app::PatchLists;

class PatchListsTest : public vx_test::PresetFixture
{
protected:
    void TearDown() override
    {
        // The lists hold addresses of the bank and the state and a callback into this fixture, so
        // they go before the base class tears down.
        lists.reset();
        // This flag is global to the process. Clearing it here keeps it from reaching the next
        // test even when a failed ASSERT ends a test early.
        qdk_app::layout_tablet = false;
        PresetFixture::TearDown();
    }

    void make_lists (const juce::StringArray& flags)
    {
        state = std::make_shared<vx_test::FlagAppState> (flags);
        // PatchLists receives plain pointers, so the fixture's own members must outlive it.
        lists = std::make_unique<PatchLists> (
            PatchLists::Collections{&bank, &favourites, &plugin_favourites}, home.folder(), state.get(),
            [this] (int index, const juce::String& name, bool)
            {
                // Logged before the refusal below, so a refused preset still takes a place in the
                // log.
                made.add (juce::String (index) + " " + name);
                if (name == refused_name)
                    return std::unique_ptr<qdk_midi::Preset>();
                return std::make_unique<qdk_midi::Preset> (&params.engine, index, name, "Zorva Patch");
            });
    }

    juce::File patches() const { return home.folder().getChildFile ("patches"); }

    /** The first patch files are written on a worker; their folder arrives on the message thread. */
    bool wait_for_init_files()
    {
        // Call this on the message thread: sleeping instead of running the loop would keep the
        // folder from ever arriving.
        return vx_test::runMessageLoopUntil ([this] { return !lists->writing_init_files(); }, 20000);
    }

    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
    qdk_midi::Presets favourites{"Favourites", "Favourite", "Favourites", 16, 1, 1, 0};
    qdk_midi::Presets plugin_favourites{"Favourites", "Favourite", "Favourites", 16, 1, 1, 0};
    std::shared_ptr<qdk_app::AppState> state;
    std::unique_ptr<PatchLists> lists;
    juce::StringArray made;
    juce::String refused_name;
};

TEST_F (PatchListsTest, LimitedPlaceholdersWriteTheFirstFilesOnceAndResetTheFavourites)
{
    make_lists ({"debug_limit_init_patches"});
    refused_name = "Init P7";
    // The counter covers the whole program and is never reset, so only the difference counts.
    const int syncs_before = fsync_calls;
    lists->prepare_patch_lists (false);

    // The files are written off the message thread; until they are all there the bank keeps its
    // placeholders in memory and has no folder to read from.
    EXPECT_TRUE (lists->writing_init_files());
    EXPECT_FALSE (patches().exists());
    EXPECT_EQ (bank.get_folder(), juce::File());
    ASSERT_TRUE (wait_for_init_files());
    // One sync per file would add at least 127 here.
    EXPECT_LT (fsync_calls - syncs_before, 3) << "files made again from defaults need no sync of their own";
    EXPECT_FALSE (patches().getSiblingFile ("patches.new").exists());

    EXPECT_EQ (bank.get_temp_preset (0)->name, "Temp Patch 1");
    EXPECT_EQ (bank.get_temp_preset (1)->name, "Temp Patch 2");
    EXPECT_EQ (made[0], "0 Temp Patch 1");
    EXPECT_EQ (made[1], "0 Temp Patch 2");
    EXPECT_EQ (made[2], "0 Init P1");
    // The two temp patches come first, so index n is logged at n + 2: 127 + 2 = 129. The refused
    // Init P7 is counted too.
    EXPECT_EQ (made[129], "127 Init P128");
    EXPECT_EQ (bank.get_count(), 127) << "a slot whose patch could not be made stays out";
    // Refusing Init P7, index 6, leaves no hole: Init P8 moves down into slot 6, and the files run
    // from Patch_0 to Patch_126.
    EXPECT_EQ (bank.get (6)->name, "Init P8");
    EXPECT_EQ (patches().getNumberOfChildFiles (juce::File::findFiles), 127);
    EXPECT_TRUE (patches().getChildFile ("Patch_0.xml").existsAsFile());
    EXPECT_TRUE (patches().getChildFile ("Patch_126.xml").existsAsFile());
    EXPECT_EQ (bank.get_folder(), patches());

    for (auto* list : {&favourites, &plugin_favourites})
    {
        ASSERT_EQ (list->get_count(), 16);
        EXPECT_EQ (list->get (15)->name, "<Empty>");
    }
    EXPECT_EQ (made[made.size() - 1], "15 <Empty>");

    // A second run finds the folder and writes nothing; the favourites are reset again.
    const auto file = patches().getChildFile ("Patch_5.xml");
    file.replaceWithText ("<Voxarelle-ZorvaPatches><Patch name=\"Mine\"/></Voxarelle-ZorvaPatches>");
    favourites.get (0)->set_name ("Kept?", false);
    // With nothing refused the bank now gets all 128 patches, while the folder stays at 127 files,
    // which shows that the second run wrote none.
    refused_name = {};
    lists->prepare_patch_lists (true);

    EXPECT_EQ (bank.get_count(), 128);
    EXPECT_EQ (patches().getNumberOfChildFiles (juce::File::findFiles), 127);

    // Reset together, the bank's patches hold what a patch reset on its own holds.
    qdk_midi::Preset alone (&params.engine, 0, "Alone", "Zorva Patch");
    alone.reset_to_defaults ({}, false, false, false, -1, -1);
    // Two empty sets of values would compare equal and prove nothing.
    ASSERT_FALSE (alone.values.empty());
    // The first slot, the slot whose file was just replaced, and the last.
    for (const int slot : {0, 5, 127})
        EXPECT_EQ (bank.get (slot, false)->values, alone.values) << slot;
    EXPECT_TRUE (file.loadFileAsString().contains ("Mine"));
    EXPECT_EQ (favourites.get (0)->name, "<Empty>");
    EXPECT_TRUE (dialogs->alerts.empty());
}

TEST_F (PatchListsTest, TheTabletLayoutKeepsTheFavouritesAndTheBrowserHookRunsWhenAsked)
{
    make_lists ({"has_patch_browse"});
    int browser_calls = 0;
    lists->create_browser_databases = [&] { ++browser_calls; };
    lists->prepare_patch_lists (false);
    // Without the limit flag the bank gets 640 patches instead of 128.
    EXPECT_EQ (bank.get_count(), 640);
    EXPECT_EQ (browser_calls, 1);

    favourites.get (0)->set_name ("Keep", false);
    // Set only after the first run, which had to fill the favourites.
    qdk_app::layout_tablet = true;
    lists->prepare_patch_lists (false);
    EXPECT_EQ (favourites.get (0)->name, "Keep");
    EXPECT_EQ (favourites.get_count(), 16);
}

TEST_F (PatchListsTest, TheBrowserHookCreatesALoadedDatabaseThatPreviewsInTheFirstWorkPatch)
{
    struct DataApp : vx_test::FakeAudioApp
    {
        juce::File get_data_folder() override { return folder; }
        juce::File folder;
    } app;
    app.folder = home.folder();
    app.state.set_setting ("db_paths", "<Paths><Paths path_0=\"/music\" path_0_entries=\"1\"/></Paths>", false);

    make_lists ({"has_patch_browse"});
    std::unique_ptr<qdk_audio_app::BrowserDB> database;
    // Runs inside prepare_patch_lists and needs the bank already filled, since it renames and
    // writes slot 0. A database that is not null afterwards proves that the hook ran.
    lists->create_browser_databases = [&]
    {
        const auto patch_file = home.folder().getChildFile ("Browsed.xml");
        bank.get (0)->set_name ("Browsed", false);
        qdk_midi::FileIO::write_preset_xml (patch_file.getFullPathName(), 0, bank.get (0), false, {});
        home.folder()
            .getChildFile ("browserdb.xml")
            .replaceWithText ("<BrowserDB><Patches><Entry type=\"0\" id=\"x\" path=\"" + patch_file.getFullPathName() +
                              "\" name=\"Browsed\"/></Patches></BrowserDB>");
        database = PatchLists::create_browser_db (&app, &bank, PatchLists::browser_db_name, PatchLists::browser_db_key);
    };
    lists->prepare_patch_lists (false);

    ASSERT_NE (database, nullptr);
    EXPECT_EQ (database->get_name(), "browserdb");
    EXPECT_EQ (database->get_paths(), juce::StringArray ("/music"));
    EXPECT_EQ (database->get_path_entry_counts(), std::vector<int> ({1}));
    // The database lists a single entry, so the random choice has one outcome. The preset returned
    // is the bank's temp slot itself, not a copy.
    EXPECT_EQ (database->load_random_entry(), bank.get_temp_preset (0));
    EXPECT_EQ (bank.get_temp_preset (0)->name, "Browsed");
}

TEST_F (PatchListsTest, BackgroundLoadingReadsTheBankAndTellsTheWindowOnlyWhenAsked)
{
    make_lists ({"debug_limit_init_patches"});
    lists->prepare_patch_lists (false);
    // Patch_3.xml can be replaced only once the worker's folder is in place.
    ASSERT_TRUE (wait_for_init_files());
    patches()
        .getChildFile ("Patch_3.xml")
        .replaceWithText ("<Voxarelle-ZorvaPatches><Patch name=\"From disk\"/></Voxarelle-ZorvaPatches>");

    for (const bool notify : {false, true})
    {
        SCOPED_TRACE (notify ? "notify" : "quiet");
        lists->prepare_patch_lists (false); // fresh placeholders, not loaded yet
        std::atomic<int> told{0};
        // The hook refers to this round's counter, so every round sets it anew.
        lists->presets_loaded = [&told] { ++told; };
        lists->load_presets_in_bg (notify);
        // This wait does not run the message loop, so the count checked below must already be
        // raised when the loader thread ends.
        ASSERT_TRUE (lists->get_preset_loader()->waitForThreadToExit (20000));

        EXPECT_EQ (bank.get (3)->name, "From disk");
        // The last slot being loaded shows that the loader went through to the end of the bank.
        EXPECT_TRUE (bank.get (127)->loaded);
        EXPECT_EQ (told, notify ? 1 : 0);
    }
}
} // namespace
