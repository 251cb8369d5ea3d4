#include "ZorvaSetRig.h"
#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/Zorva_BankArchive.h"
#include "library/Presets.h"

#include <benchmark/benchmark.h>

// Writing and reading one 128-patch ".zorva" bank archive in memory, with every patch encoded into
// its image on the way out and decoded from it on the way in, as the bank save and load do.
// Goal: under 50 ms each.

namespace
{
using vx_bench::Z;
constexpr int slots = qdk_vx::Zorva::bank_archive::slot_count;

struct Archive_Rig : vx_bench::Zorva_Set_Rig
{
    Archive_Rig()
    {
        set = build();
        randomise_values (*set, 23);
        bank = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", slots, 1);

        for (int i = 0; i < slots; ++i)
        {
            auto* p = bank->attach_preset (
                std::make_unique<qdk_vx::Zorva::Preset> (&engine, i, "Archived " + juce::String (i + 1), false), false);
            p->store_from_parameters (0, false, false);
        }
    }

    std::unique_ptr<Z> set;
    std::unique_ptr<qdk_midi::Presets> bank;
};

void BM_BankArchive_Write128 (benchmark::State& state)
{
    Archive_Rig r;

    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        qdk_vx::Zorva::write_bank_archive (out, *r.bank, 0);
        benchmark::DoNotOptimize (out.getDataSize());
    }
}

// Baseline: the encoding of the 128 patches alone, which the write does before it compresses.
void BM_BankArchive_Write128_BaselineEncodeOnly (benchmark::State& state)
{
    Archive_Rig r;

    for (auto _ : state)
        for (int i = 0; i < slots; ++i)
            benchmark::DoNotOptimize (r.bank->get (i)->write_to_sysex_buffer (false, false));
}

// Baseline: the same 129 entries of the same sizes through the framework's ZIP builder, which makes
// and frees a compressor for every entry (what the archive write used before).
void BM_BankArchive_Write128_BaselineFrameworkBuilder (benchmark::State& state)
{
    Archive_Rig r;
    std::vector<juce::MemoryBlock> images;
    for (int i = 0; i < slots; ++i)
    {
        r.bank->get (i)->write_to_sysex_buffer (false, false);
        const auto& data = r.bank->get (i)->image.data;
        images.emplace_back (data.data(), data.size());
    }
    const juce::MemoryBlock list (8000, true);

    for (auto _ : state)
    {
        juce::ZipFile::Builder builder;
        for (int i = 0; i < slots; ++i)
            builder.addEntry (new juce::MemoryInputStream (images[(size_t) i], false),
                              qdk_vx::Zorva::bank_archive::compression_level, juce::String (i) + ".patch", {});
        builder.addEntry (new juce::MemoryInputStream (list, false), qdk_vx::Zorva::bank_archive::compression_level,
                          "list.xml", {});
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        benchmark::DoNotOptimize (out.getDataSize());
    }
}

void BM_BankArchive_Read128 (benchmark::State& state)
{
    Archive_Rig r;
    juce::MemoryOutputStream out;
    qdk_vx::Zorva::write_bank_archive (out, *r.bank, 0);
    const auto archive = out.getMemoryBlock();
    state.counters["archive_bytes"] = (double) archive.getSize();

    for (auto _ : state)
    {
        juce::MemoryInputStream in (archive, false);
        benchmark::DoNotOptimize (qdk_vx::Zorva::read_bank_archive (nullptr, false, {}, in, -1, r.bank.get(), 0));
    }
}
} // namespace

BENCHMARK (BM_BankArchive_Write128)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BankArchive_Write128_BaselineEncodeOnly)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_BankArchive_Write128_BaselineFrameworkBuilder)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_BankArchive_Read128)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
