/*
 * Generates two XML inputs in memory and times how fast each reader parses them. The builders
 * write elements with juce::XmlElement and turn them into UTF-8 bytes, the accessors build their
 * input on the first call and keep it, and every benchmark fetches its input before its timed
 * loop, so generation is not timed. Values are computed from indices, so each run parses the same
 * text. After the loop each benchmark reports its input size, which gives a throughput next to the
 * time.
 */
#include "app/SafeXmlTree.h"
#include "app/SafeXmlReader.h"

#include <benchmark/benchmark.h>

// The safe reader against JUCE's own parser on the same valid documents: the 1024 single-patch
// documents of a full bank, and one browser-database-sized document of 12,800 entries. Both start
// from the file's bytes (the framework's parser also has to turn them into a string first).
// "SafeView" is the checked document that readers which only read walk (goal: at most 1.5x the
// framework's parser); "SafeReader" also builds the framework's element tree from it.

namespace
{
juce::MemoryBlock utf8 (const juce::String& text)
{
    // The block copies the bytes, since the pointer belongs to the string; the count leaves out
    // the terminating null, so readers must rely on the length.
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

/** A patch document of the size the instrument's patches have: a few hundred stored values, one
    raw SysEx chunk, XY assignments and macro names.
*/
juce::MemoryBlock patch_document (int index)
{
    juce::XmlElement root ("Voxarelle-ZorvaPatches");
    auto* patch = root.createNewChildElement ("Patch");
    patch->setAttribute ("index", index);
    // The ampersand is written as an entity, so every document makes the parsers decode an escape.
    patch->setAttribute ("name", "Patch " + juce::String (index) + " & Co");
    patch->setAttribute ("version", 1);

    auto* values = patch->createNewChildElement ("Parameters");
    // The number p keeps each attribute name unique; a repeated name would overwrite the earlier
    // value. With index 3, p = 45 gives Section2_Param45 = (1665 + 3) % 128 = 4.
    for (int p = 0; p < 600; ++p)
        values->setAttribute ("Section" + juce::String (p / 20) + "_Param" + juce::String (p), (p * 37 + index) % 128);

    juce::MemoryBlock raw (2786);
    // The block starts uninitialised, so every byte has to be set for the text to be repeatable.
    // The mask keeps values below 128, as SysEx data bytes must be.
    for (size_t i = 0; i < raw.getSize(); ++i)
        raw[i] = (char) ((i * 13 + (size_t) index) & 0x7f);

    auto* data = patch->createNewChildElement ("Sysex")->createNewChildElement ("Data");
    data->setAttribute ("start", 100);
    data->setAttribute ("data", raw.toBase64Encoding());

    auto* xy = patch->createNewChildElement ("XY");
    for (int k = 0; k < 8; ++k)
    {
        xy->setAttribute ("id_" + juce::String (k), k + 1);
        xy->setAttribute ("min_" + juce::String (k), 0);
        xy->setAttribute ("max_" + juce::String (k), 127);
        xy->setAttribute ("inv_" + juce::String (k), k % 2);
    }

    patch->createNewChildElement ("VMacros")->setAttribute ("name_0", "Bright");
    return utf8 (root.toString());
}

const std::vector<juce::MemoryBlock>& bank_documents()
{
    // Built once, on the first call; later benchmarks and repetitions get the same blocks by
    // reference.
    static const auto documents = []
    {
        std::vector<juce::MemoryBlock> all;
        for (int i = 0; i < 1024; ++i)
            all.push_back (patch_document (i));
        return all;
    }();
    return documents;
}

const juce::MemoryBlock& browser_database()
{
    static const auto document = []
    {
        juce::XmlElement root ("BrowserDB");
        // 128 entries share a bank, which makes 100 banks; entry 300 gets the path "Zorva/Bank
        // 2/300 - Patch.xml", category 11 and genre 3.
        for (int i = 0; i < 12800; ++i)
        {
            auto* entry = root.createNewChildElement ("Entry");
            entry->setAttribute ("path",
                                 "Zorva/Bank " + juce::String (i / 128) + "/" + juce::String (i) + " - Patch.xml");
            entry->setAttribute ("name", "Patch " + juce::String (i));
            entry->setAttribute ("category", i % 17);
            entry->setAttribute ("genre", i % 11);
            entry->setAttribute ("rating", i % 6);
            entry->setAttribute ("favourite", i % 2);
            entry->setAttribute ("modified", "2026-12-13 23:59:" + juce::String (i % 60));
        }
        return utf8 (root.toString());
    }();
    return document;
}

// Takes the bytes of one iteration and must be called after the loop, when the iteration count is
// final.
void report_bytes (benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes);
}

size_t total_size (const std::vector<juce::MemoryBlock>& documents)
{
    size_t n = 0;
    for (auto& d : documents)
        n += d.getSize();
    return n;
}

void BM_BankDocuments_SafeReader (benchmark::State& state)
{
    const auto& documents = bank_documents();
    // One iteration parses the whole bank. Each result is a temporary, so freeing it is timed too.
    for (auto _ : state)
        for (auto& d : documents)
            benchmark::DoNotOptimize (qdk_app::SafeXmlReader::parse (d.getData(), d.getSize()).element);
    report_bytes (state, total_size (documents));
}

void BM_BankDocuments_SafeView (benchmark::State& state)
{
    const auto& documents = bank_documents();
    // Reading the root's tag uses the result without walking the document.
    for (auto _ : state)
        for (auto& d : documents)
            benchmark::DoNotOptimize (qdk_app::SafeXmlTree::parse (d.getData(), d.getSize()).root().tag());
    report_bytes (state, total_size (documents));
}

void BM_BankDocuments_JuceParser (benchmark::State& state)
{
    const auto& documents = bank_documents();
    for (auto _ : state)
        for (auto& d : documents)
            benchmark::DoNotOptimize (juce::parseXML (d.toString()));
    report_bytes (state, total_size (documents));
}

void BM_BrowserDatabase_SafeReader (benchmark::State& state)
{
    const auto& d = browser_database();
    for (auto _ : state)
        benchmark::DoNotOptimize (qdk_app::SafeXmlReader::parse (d.getData(), d.getSize()).element);
    report_bytes (state, d.getSize());
}

void BM_BrowserDatabase_SafeView (benchmark::State& state)
{
    const auto& d = browser_database();
    for (auto _ : state)
        benchmark::DoNotOptimize (qdk_app::SafeXmlTree::parse (d.getData(), d.getSize()).root().tag());
    report_bytes (state, d.getSize());
}

void BM_BrowserDatabase_JuceParser (benchmark::State& state)
{
    const auto& d = browser_database();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (d.toString()));
    report_bytes (state, d.getSize());
}
} // namespace

// The five repetitions are reported only as aggregates such as mean, median and deviation.
BENCHMARK (BM_BankDocuments_SafeReader)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BankDocuments_SafeView)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BankDocuments_JuceParser)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BrowserDatabase_SafeReader)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BrowserDatabase_SafeView)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (BM_BrowserDatabase_JuceParser)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
