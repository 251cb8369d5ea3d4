#include "ZorvaSetRig.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/PresetLoaderTask.h"
#include "library/Presets.h"

#include <benchmark/benchmark.h>

// Loading the instrument's 1024-patch bank from its patch files, as the background loader does
// after start-up: a fresh bank whose patches have not been read, and files as the system writes
// them (every parameter of the edition set to a random value). Goal: under 100 ms and at most 5x
// the baseline, which reads the same files' bytes and nothing more.

namespace
{
using vx_bench::Z;
constexpr int slots = 1024;

struct Bank_Rig : vx_bench::Zorva_Set_Rig
{
    Bank_Rig()
    {
        set = build();
        randomise_values (*set, 17);
        folder = juce::File::createTempFile ("bank");
        folder.createDirectory();

        // The files as the system writes them: a bank whose folder has none writes every patch.
        auto writer = make_bank ("Stored ");
        for (int i = 0; i < slots; ++i)
        {
            auto* p = writer->get (i);
            p->store_from_parameters (0, false, false); // the edition has one part
            p->set_name ("Stored " + juce::String (i + 1), false);
            writer->get (i, false, true, false);
        }
    }

    ~Bank_Rig() { folder.deleteRecursively(); }

    std::unique_ptr<qdk_midi::Presets> make_bank (const juce::String& stem)
    {
        auto bank = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", slots, 1, 8);
        for (int i = 0; i < slots; ++i)
            bank->attach_preset (
                std::make_unique<qdk_vx::Zorva::Preset> (&engine, i, stem + juce::String (i + 1), false), false);
        bank->set_folder (folder);
        return bank;
    }

    std::unique_ptr<Z> set;
    juce::File folder;
};

void BM_PresetBankLoad_1024FromDisk (benchmark::State& state)
{
    Bank_Rig r;
    std::int64_t bytes = 0;

    for (const auto& f : r.folder.findChildFiles (juce::File::findFiles, false))
        bytes += f.getSize();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto bank = r.make_bank ("Init P");
        juce::WaitableEvent done;
        qdk_midi::PresetLoaderTask loader (bank.get());
        loader.job = [&done] { done.signal(); };
        state.ResumeTiming();

        loader.startThread();
        done.wait (-1);
        loader.waitForThreadToExit (-1);

        state.PauseTiming();
        if (bank->get (slots - 1)->name != "Stored " + juce::String (slots))
            state.SkipWithError ("the bank was not read from its files");
        bank.reset();
        state.ResumeTiming();
    }

    state.counters["file_bytes"] = (double) bytes;
}
BENCHMARK (BM_PresetBankLoad_1024FromDisk)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);

void BM_PresetBankLoad_1024FromDisk_BaselineRawRead (benchmark::State& state)
{
    Bank_Rig r;

    for (auto _ : state)
        for (int i = 0; i < slots; ++i)
        {
            juce::MemoryBlock m;
            r.folder.getChildFile ("Patch_" + juce::String (i) + ".xml").loadFileAsData (m);
            benchmark::DoNotOptimize (m.getData());
        }
}
BENCHMARK (BM_PresetBankLoad_1024FromDisk_BaselineRawRead)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations (10);
} // namespace
