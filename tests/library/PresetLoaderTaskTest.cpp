#include "library/PresetLoaderTask.h"
#include "support/FakeDialogs.h"
#include "support/PresetFixture.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using qdk_midi::PresetLoaderTask;

/** A bank that records what the loader asks for and lets a test act at a given patch: the real
    bank cannot hold the loader still between two patches.
*/
struct ScriptedBank final : qdk_app::Presets_Interface
{
    int get_count() const override { return count.load(); }

    qdk_app::Preset_Interface* get (int index, bool make_current, bool load, bool report) override
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            asked.push_back (index);
            EXPECT_FALSE (make_current);
            EXPECT_TRUE (load);
            EXPECT_TRUE (report);
        }
        if (on_get)
            on_get (index);
        return nullptr;
    }

    std::vector<int> asked_so_far()
    {
        const std::lock_guard<std::mutex> l (lock);
        return asked;
    }

    std::atomic<int> count{0};
    std::function<void (int)> on_get;
    std::mutex lock;
    std::vector<int> asked;
};

class PresetLoaderTaskTest : public vx_test::PresetFixture
{
protected:
    /** Starts the loader with a job that records that it ran and on which thread. */
    void start (PresetLoaderTask& loader)
    {
        loader.job = [this]
        {
            job_on_message_thread = juce::MessageManager::existsAndIsCurrentThread();
            ++job_runs;
        };
        loader.startThread();
    }

    /** A bank of the edition's patches in folder, every patch named stem and its number. */
    std::unique_ptr<qdk_midi::Presets> make_disk_bank (const juce::File& folder, int slots, const juce::String& stem)
    {
        auto b = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", slots, 1, 8);
        for (int i = 0; i < slots; ++i)
            b->attach_preset (
                std::make_unique<qdk_midi::Preset> (&params.engine, i, stem + juce::String (i + 1), "Zorva Patch"),
                false);
        b->set_folder (folder);
        return b;
    }

    /** The files as the system writes them: a bank whose folder has none writes every patch. */
    void write_bank_files (const juce::File& folder, int slots)
    {
        auto writer = make_disk_bank (folder, slots, "Stored ");
        for (int i = 0; i < slots; ++i)
            writer->get (i, false, true, false);
    }

    std::atomic<int> job_runs{0};
    std::atomic<bool> job_on_message_thread{true};
};

TEST_F (PresetLoaderTaskTest, WalksEveryPatchOfAGrowingBankAndThenRunsItsJob)
{
    for (const int initial : {0, 3})
    {
        SCOPED_TRACE (initial);
        ScriptedBank bank_fake;
        bank_fake.count = initial;
        bank_fake.on_get = [&] (int i)
        {
            if (i == 1)
                bank_fake.count = 5; // patches attached while the walk runs
        };
        job_runs = 0;

        PresetLoaderTask loader (&bank_fake);
        EXPECT_EQ (loader.getThreadName(), "Load Presets");
        start (loader);
        ASSERT_TRUE (loader.waitForThreadToExit (5000));

        EXPECT_EQ (bank_fake.asked_so_far(), initial == 0 ? std::vector<int>{} : (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ (job_runs, 1);
        EXPECT_FALSE (job_on_message_thread) << "the job runs on the loader's thread";
    }
}

TEST_F (PresetLoaderTaskTest, AStopFinishesThePatchBeingReadAndSkipsTheJob)
{
    ScriptedBank bank_fake;
    bank_fake.count = 100;
    juce::WaitableEvent reached, release;
    bank_fake.on_get = [&] (int i)
    {
        if (i == 3)
        {
            reached.signal();
            release.wait (5000);
        }
    };

    PresetLoaderTask loader (&bank_fake);
    start (loader);
    ASSERT_TRUE (reached.wait (5000));
    loader.signalThreadShouldExit();
    release.signal();
    ASSERT_TRUE (loader.waitForThreadToExit (5000));

    EXPECT_EQ (bank_fake.asked_so_far(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ (job_runs, 0);
}

TEST_F (PresetLoaderTaskTest, LoadsAWholeBankFromDiskWhileTheMessageThreadUsesIt)
{
    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
    const auto folder = home.folder().getChildFile ("patches");
    static constexpr int slots = 1024;

    write_bank_files (folder, slots);
    ASSERT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), slots);
    const auto damaged = folder.getChildFile ("Patch_700.xml");
    damaged.replaceWithText ("<Voxarelle-ZorvaPatches><Patch");

    auto disk_bank = make_disk_bank (folder, slots, "Init P");
    std::atomic<bool> completed{false};
    PresetLoaderTask loader (disk_bank.get());
    loader.job = [&completed] { juce::MessageManager::callAsync ([&completed] { completed = true; }); };
    loader.startThread();

    // The message thread keeps reading the bank's names and patches meanwhile, and applies
    // attributes by name while the loader renames the patches it reads.
    disk_bank->name_attributes["Stored 3"] = {4, 5, 2};
    ASSERT_TRUE (runUntil (
        [&]
        {
            disk_bank->set_names_dirty (true);
            disk_bank->get (512, true);
            disk_bank->set_rating_for_name ("Stored 900", 3, false);
            disk_bank->set_category_for_name ("Stored 900", 2, false, false);
            disk_bank->set_genre_for_name ("Stored 900", 1, false, false);
            disk_bank->get (2)->apply_name_attributes();
            return completed.load();
        },
        60000));

    for (int i = 0; i < slots; ++i)
    {
        auto* p = disk_bank->get (i);
        ASSERT_TRUE (p->loaded) << i;
        ASSERT_EQ (p->name, i == 700 ? "Init P701" : "Stored " + juce::String (i + 1)) << i;
    }
    EXPECT_EQ (damaged.loadFileAsString(), "<Voxarelle-ZorvaPatches><Patch");
    ASSERT_NE (disk_bank->find_attributes ("Stored 900"), nullptr);
    EXPECT_EQ (disk_bank->find_attributes ("Stored 900")->rating, 3);
    ASSERT_NE (disk_bank->find_attributes ("Stored 3"), nullptr);
    EXPECT_EQ (disk_bank->find_attributes ("Stored 3")->rating, 2);
    ASSERT_TRUE (runUntil ([&] { return dialogs->alerts.size() == 1; }));
    EXPECT_EQ (dialogs->alerts[0].getTitle(), "Invalid Patch File");
    EXPECT_EQ (dialogs->alerts_off_message_thread, 0);
}

/** Notes on which thread each block of the XML reader's documents was made and counts the blocks
    freed on another. The reader's memory functions are the process's own: set for one test only.
*/
struct Document_Memory_Threads
{
    Document_Memory_Threads()
    {
        current() = this;
        pugi::set_memory_management_functions (&allocate, &deallocate);
    }

    ~Document_Memory_Threads()
    {
        pugi::set_memory_management_functions (&std::malloc, &std::free);
        current() = nullptr;
    }

    std::mutex lock;
    std::map<void*, std::thread::id> made_on;
    int freed = 0;
    int freed_elsewhere = 0;

private:
    static Document_Memory_Threads*& current()
    {
        static Document_Memory_Threads* c = nullptr;
        return c;
    }

    static void* allocate (size_t size)
    {
        auto* block = std::malloc (size);
        const std::lock_guard<std::mutex> l (current()->lock);
        current()->made_on[block] = std::this_thread::get_id();
        return block;
    }

    static void deallocate (void* block)
    {
        {
            auto& m = *current();
            const std::lock_guard<std::mutex> l (m.lock);

            if (const auto it = m.made_on.find (block); it != m.made_on.end())
            {
                ++m.freed;
                m.freed_elsewhere += it->second != std::this_thread::get_id() ? 1 : 0;
                m.made_on.erase (it);
            }
        }
        std::free (block);
    }
};

TEST_F (PresetLoaderTaskTest, TheReadersFreeTheDocumentsTheyReadThemselves)
{
    if (PresetLoaderTask::reading_threads() == 0)
        GTEST_SKIP() << "one core: the loader reads its files itself";

    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
    const auto folder = home.folder().getChildFile ("patches");
    static constexpr int slots = 256;

    write_bank_files (folder, slots);
    auto disk_bank = make_disk_bank (folder, slots, "Init P");
    Document_Memory_Threads memory;
    {
        PresetLoaderTask loader (disk_bank.get());
        start (loader);
        ASSERT_TRUE (runUntil ([this] { return job_runs.load() == 1; }, 60000));
    }

    EXPECT_EQ (disk_bank->get (slots - 1)->name, "Stored " + juce::String (slots));

    // Freed by the filling thread, a document's memory goes back to its reader's heap, which
    // hands the free pages back to the system there and then. Only the last few runs of files,
    // which no reader reads after, are left to the filling thread.
    const std::lock_guard<std::mutex> l (memory.lock);
    EXPECT_GE (memory.freed, slots);
    EXPECT_LT (memory.freed_elsewhere, memory.freed / 2);
}
} // namespace
