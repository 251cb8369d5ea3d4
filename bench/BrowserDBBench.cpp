#include "editions/zorva/ZorvaBrowserApp.h"
#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/ZorvaWiring.h"
#include "editions/zorva/Zorva_BankArchive.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"

#include <juce_cryptography/juce_cryptography.h>

#include <benchmark/benchmark.h>

// The browser database over a folder of 100 ".zorva" bank archives (12,800 patches): a whole scan,
// the database file written at its end included, queries over the result, and loading the file the
// scan wrote, as the program does at start-up.
// Goals: the scan under 2 s, a query under 20 ms, the load at most 1.5x JUCE's parser reading the
// same file into its element tree (the baseline, which reads no entry).

namespace
{
constexpr int slots = qdk_vx::Zorva::bank_archive::slot_count;
constexpr int archive_count = 100;

/** The framework, up before anything that needs it. */
struct Framework
{
    juce::ScopedJuceInitialiser_GUI juce;
};

/** The edition's own SysEx processor under its whole table, with patch services over it, so that
    patches encode into their images as in the application.
*/
struct Browser_Rig : Framework, vx_test::Zorva_Wiring
{
    Browser_Rig()
    {
        build (true);

        bank = std::make_unique<qdk_vx::Zorva::Presets> ("ZorvaPatches", "Patch", "Patches", slots, 1, 1);
        bank->set_temp_preset (std::make_unique<qdk_vx::Zorva::Preset> (&engine, 0, "Temp Patch 1", false), 0);

        for (int i = 0; i < slots; ++i)
            bank->attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (&engine, i, "Init", false), false)
                ->store_from_parameters (0, false, false);

        root.deleteRecursively();
        archives.createDirectory();
        app.folder = root.getChildFile ("data");
        app.folder.createDirectory();
        app.presets = bank.get();

        // Every patch different: its name and category change with the archive and the slot.
        for (int a = 0; a < archive_count; ++a)
        {
            for (int i = 0; i < slots; ++i)
            {
                auto* p = bank->get (i);
                p->set_name ("Pad " + juce::String (a) + "-" + juce::String (i), true);
                p->set_value ("/patch/category", (a + i) % 12, false);
            }

            juce::MemoryOutputStream out;
            qdk_vx::Zorva::write_bank_archive (out, *bank, 0);
            archives.getChildFile ("Bank " + juce::String (a) + ".zorva")
                .replaceWithData (out.getData(), out.getDataSize());
        }
    }

    std::unique_ptr<qdk_audio_app::BrowserDB> scanned()
    {
        auto db = std::make_unique<qdk_audio_app::BrowserDB> (&app, bank->get_temp_preset (0), "browserdb", "db");
        app.database = db.get();
        qdk_vx::Zorva::install_archive_handlers (&app, *db);
        db->add_path (archives.getFullPathName());
        db->scan();
        return db;
    }

    std::unique_ptr<qdk_vx::Zorva::Presets> bank;
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vx_browser_bench");
    juce::File archives = root.getChildFile ("archives");
    vx_test::Zorva_Browser_App app;
};

/** Built once for every benchmark here: writing the archives takes seconds. Never destroyed, so
    that nothing of it outlives the framework at exit; its folder is replaced on the next run.
*/
Browser_Rig& rig()
{
    static auto* shared = new Browser_Rig();
    return *shared;
}

void BM_BrowserDB_Scan12800 (benchmark::State& state)
{
    auto& r = rig();
    int entries = 0;

    for (auto _ : state)
    {
        auto db = r.scanned();
        entries = db->get_path_entry_counts()[0];
    }

    state.counters["entries"] = entries;
}

// Baseline: opening the 100 archives, inflating every patch entry and hashing it, which any scan
// of them must do.
void BM_BrowserDB_Scan12800_BaselineUnzipAndHash (benchmark::State& state)
{
    auto& r = rig();

    for (auto _ : state)
    {
        for (const auto& f : juce::RangedDirectoryIterator (r.archives, false, "*.zorva"))
        {
            juce::ZipFile zip (f.getFile());

            for (int i = 0; i < zip.getNumEntries(); ++i)
            {
                std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
                juce::MemoryBlock bytes;
                in->readIntoMemoryBlock (bytes);
                benchmark::DoNotOptimize (juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString());
            }
        }
    }
}

void BM_BrowserDB_Load12800 (benchmark::State& state)
{
    auto& r = rig();
    r.scanned();
    int packs = 0;

    for (auto _ : state)
    {
        qdk_audio_app::BrowserDB db (&r.app, r.bank->get_temp_preset (0), "browserdb", "db");
        db.load();
        packs = db.get_pack_count();
    }

    if (packs != archive_count)
        state.SkipWithError ("the database file was not read");

    state.counters["bytes"] = (double) r.app.folder.getChildFile ("browserdb.xml").getSize();
}

void BM_BrowserDB_Load12800_BaselineJuceParser (benchmark::State& state)
{
    auto& r = rig();
    r.scanned();
    const auto file = r.app.folder.getChildFile ("browserdb.xml");

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (file.loadFileAsString()));
}

void BM_BrowserDB_Query12800_All (benchmark::State& state)
{
    auto& r = rig();
    auto db = r.scanned();
    int listed = 0;

    for (auto _ : state)
        listed = db->query (-1, -1, -1, -3, -1, {}, {}).names.size();

    state.counters["listed"] = listed;
}

void BM_BrowserDB_Query12800_TextAndCategory (benchmark::State& state)
{
    auto& r = rig();
    auto db = r.scanned();
    int listed = 0;

    for (auto _ : state)
        listed = db->query (-1, 5, -1, -3, -1, "pad 4", {}).names.size();

    state.counters["listed"] = listed;
}
} // namespace

BENCHMARK (BM_BrowserDB_Scan12800)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_BrowserDB_Scan12800_BaselineUnzipAndHash)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_BrowserDB_Load12800)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BrowserDB_Load12800_BaselineJuceParser)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_BrowserDB_Query12800_All)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BrowserDB_Query12800_TextAndCategory)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
