/*
 * Builds oversized or repetitive documents and archives in memory and times the XML reader and the
 * bank archive reader on them. The inputs are generated before the timed loops, and each benchmark
 * reports its input's size in bytes, so that time can be set against size. The XML benchmarks need
 * only the text, while the archive benchmark also needs a bank of 128 patches to read into.
 */
#include "ZorvaSetRig.h"
#include "app/SafeXmlReader.h"
#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/Zorva_BankArchive.h"
#include "library/Presets.h"

#include <benchmark/benchmark.h>

// Readers whose cost must follow the size of their input, not a power of it: one element with many
// attributes through the safe XML reader, an ordinary large browser database beside it (the
// baseline: its time must not change), and a ".zorva" archive whose central directory lists one
// large entry many times over.

namespace
{
juce::MemoryBlock utf8 (const juce::String& text)
{
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

// A count of 3 gives one Entry with a0="0" a1="1" a2="2". The names all differ, so the document
// stays well formed at any count.
juce::MemoryBlock many_attributes (int count)
{
    juce::MemoryOutputStream text;
    text << "<BrowserDB><Entry";

    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"" << i << "\"";

    text << "/></BrowserDB>";
    return text.getMemoryBlock();
}

juce::MemoryBlock browser_entries (int count)
{
    juce::MemoryOutputStream text;
    text << "<BrowserDB>";

    for (int i = 0; i < count; ++i)
    {
        // Going through XmlElement escapes the "&" in the path, so the reader has an entity to
        // decode in every entry.
        juce::XmlElement entry ("Entry");
        entry.setAttribute ("path", "/home/user/Documents/Quillmere/Voxarelle-Zorva/Bank " + juce::String (i / 128) +
                                        "/" + juce::String (i) + " - Patch & Co.xml");
        entry.setAttribute ("name", "Patch " + juce::String (i));
        // The product is unsigned and wraps at 32 bits. The multiplier is odd, so different
        // indexes still give different ids, spread over the range instead of counting up.
        entry.setAttribute ("id", juce::String::toHexString (i * 2654435761u).paddedLeft ('0', 64));
        entry.setAttribute ("category", i % 17);
        entry.setAttribute ("genre", i % 11);
        entry.setAttribute ("rating", i % 6);
        entry.setAttribute ("user_category", -1);
        entry.setAttribute ("user_genre", -1);
        entry.setAttribute ("offset", -1);
        entry.setAttribute ("path_index", 0);
        text << entry.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    text << "</BrowserDB>";
    return text.getMemoryBlock();
}

void BM_SafeReader_ManyAttributesOnOneElement (benchmark::State& state)
{
    const auto document = many_attributes ((int) state.range (0));
    state.counters["bytes"] = (double) document.getSize();

    // The parse result is a temporary, so destroying it is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize (qdk_app::SafeXmlReader::parse (document.getData(), document.getSize()).element);
}

// Baseline: 100,000 ordinary entries of about 200 bytes each.
void BM_SafeReader_BrowserEntries100k (benchmark::State& state)
{
    static const auto document = browser_entries (100000);
    state.counters["bytes"] = (double) document.getSize();

    for (auto _ : state)
        benchmark::DoNotOptimize (qdk_app::SafeXmlReader::parse (document.getData(), document.getSize()).element);
}

/** An archive with one 1 MB entry (a few kilobytes compressed) that its central directory lists
    `count` times over, every copy pointing at the same data.
*/
juce::MemoryBlock overlapping_archive (int count)
{
    juce::MemoryOutputStream zipped;
    {
        juce::ZipFile::Builder builder;
        juce::MemoryBlock zeros ((size_t) qdk_vx::Zorva::bank_archive::max_entry_bytes, true);
        builder.addEntry (new juce::MemoryInputStream (zeros, true), 9, "00Overlap.patch", juce::Time());
        builder.writeToStream (zipped, nullptr);
    }

    const auto* data = static_cast<const juce::uint8*> (zipped.getData());
    const auto size = zipped.getDataSize();
    // A ZIP file without a comment ends in a 22-byte end record, and the directory's offset is
    // stored 16 bytes into it.
    const auto end_at = size - 22;
    const auto directory_at = (size_t) juce::ByteOrder::littleEndianInt (data + end_at + 16);
    // With a single entry, everything between the directory's start and the end record is that
    // entry's header: 46 fixed bytes and the 15-character name, 61 in all.
    const auto header_size = end_at - directory_at;

    juce::MemoryOutputStream out;
    // The local header and compressed data keep their position at the front, so the data offset
    // inside each copied directory header stays valid, and so does directory_at.
    out.write (data, directory_at);

    for (int i = 0; i < count; ++i)
        out.write (data + directory_at, header_size);

    // The first 8 bytes, the signature and two disk numbers, are kept. The rest is rewritten in
    // the record's order: entries on this disk, entries in total, directory size, directory
    // offset, comment length.
    out.write (data + end_at, 8);
    // The field has 16 bits, so count must not exceed 65535. That value becomes -1 as a short but
    // is written as the bytes FF FF, which read back as 65535; 65536 would be written as 0.
    out.writeShort ((short) count);
    out.writeShort ((short) count);
    // For 25 copies of a 61-byte header this is 1525.
    out.writeInt ((int) (header_size * (size_t) count));
    out.writeInt ((int) directory_at);
    out.writeShort (0);
    return out.getMemoryBlock();
}

// The patches take a pointer to the base's engine, which outlives the bank because members are
// destroyed before bases. Their values are not filled in, as the bank serves only as the target of
// the read.
struct Archive_Rig : vx_bench::Zorva_Set_Rig
{
    Archive_Rig()
    {
        set = build();
        bank = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", 128, 1);

        for (int i = 0; i < 128; ++i)
            bank->attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (&engine, i, "P" + juce::String (i), false),
                                 false);
    }

    std::unique_ptr<vx_bench::Z> set;
    std::unique_ptr<qdk_midi::Presets> bank;
};

void BM_BankArchive_OverlappingEntries (benchmark::State& state)
{
    Archive_Rig r;
    const auto archive = overlapping_archive ((int) state.range (0));
    state.counters["bytes"] = (double) archive.getSize();

    for (auto _ : state)
    {
        // A new stream for every pass, since reading moves its position. It does not copy the
        // archive, which outlives it.
        juce::MemoryInputStream in (archive, false);
        benchmark::DoNotOptimize (qdk_vx::Zorva::read_bank_archive (nullptr, false, {}, in, -1, r.bank.get(), 0));
    }
}
} // namespace

// From 5000 to 20000 attributes the input grows about fourfold: a linear reader takes about 4
// times as long, a quadratic one about 16 times.
BENCHMARK (BM_SafeReader_ManyAttributesOnOneElement)
    ->Arg (5000)
    ->Arg (10000)
    ->Arg (20000)
    ->Arg (80000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
BENCHMARK (BM_SafeReader_BrowserEntries100k)->Unit (benchmark::kMillisecond)->Iterations (3);
// The counts lie on both sides of the bank's 128 slots. Inflating the 1 MB entry once per listing
// would mean about 4 GB at 4096 and 64 GB at 65535, so time that climbs in step with those figures
// shows repeated inflation.
BENCHMARK (BM_BankArchive_OverlappingEntries)
    ->Arg (2)
    ->Arg (25)
    ->Arg (256)
    ->Arg (1024)
    ->Arg (4096)
    ->Arg (65535)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
