/*
 * Feeds one list of named entries to juce::ZipFile::Builder and to qdk_midi::ZipArchiveWriter and
 * expects identical archives at compression levels 9, 1 and 0. The writer's archive is then opened
 * with juce::ZipFile, so names and contents are checked as well as raw bytes. A second test writes
 * to a stream with limited room and expects finish() to return false wherever the room runs out.
 * Both archives must get the same level and time, or the byte comparison means nothing.
 */
#include "library/ZipArchiveWriter.h"

#include <gtest/gtest.h>

// The archive writer against the framework's own builder: the same entries make the same bytes,
// whatever their size or name, so every reader of the one reads the other; and a target that fails
// makes the writer say so.

namespace
{
struct Entry
{
    juce::String name;
    std::string data; // an empty juce::MemoryBlock cannot be copied cleanly
};

std::vector<Entry> sample_entries()
{
    // A fixed seed gives the same noise on every run, so a mismatch can be reproduced.
    juce::Random random (7);
    std::string noise (100000, '\0');
    random.fillBitsRandomly (noise.data(), noise.size());

    std::string repeated (3000, '\0');
    for (size_t i = 0; i < repeated.size(); ++i)
        repeated[i] = (char) (i % 7);

    return {{"empty.patch", {}},
            {"000Init.patch", repeated},
            {juce::CharPointer_UTF8 ("07f B\xc3\xa4ss \xe2\x99\xaf.patch"), repeated},
            {"noise.bin", noise},
            {"list.xml", "<list><item name=\"x\"/></list>"}};
}

juce::MemoryBlock with_builder (const std::vector<Entry>& entries, int level, juce::Time time)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream, but the stream only refers to the entry's bytes
    // (the false), so the entries must outlive writeToStream().
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.data.data(), e.data.size(), false), level, e.name, time);

    juce::MemoryOutputStream out;
    EXPECT_TRUE (builder.writeToStream (out, nullptr));
    return out.getMemoryBlock();
}

juce::MemoryBlock with_writer (const std::vector<Entry>& entries, int level, juce::Time time)
{
    juce::MemoryOutputStream out;
    // writeString() also stores a terminating zero, so the lead is 8 bytes; it is cut off again
    // below before the archives are compared.
    out.writeString ("lead-in"); // the archive starts where the stream stands
    const auto lead = out.getDataSize();

    qdk_midi::ZipArchiveWriter writer (out, level);
    for (const auto& e : entries)
        EXPECT_TRUE (writer.add_entry (e.data.data(), e.data.size(), e.name, time));
    EXPECT_TRUE (writer.finish());

    return juce::MemoryBlock (static_cast<const char*> (out.getData()) + lead, out.getDataSize() - lead);
}

TEST (ZipArchiveWriter, WritesWhatTheFrameworksBuilderWritesAndReadsBack)
{
    const auto entries = sample_entries();
    const juce::Time time (2026, 11, 14, 9, 41, 36);

    for (const int level : {9, 1, 0})
    {
        SCOPED_TRACE (level);
        const auto ours = with_writer (entries, level, time);
        EXPECT_EQ (ours, with_builder (entries, level, time));

        // The zip object deletes its stream, while the stream reads from ours without copying it;
        // ours therefore has to stay alive and unchanged as long as zip is used.
        juce::ZipFile zip (new juce::MemoryInputStream (ours, false), true);
        ASSERT_EQ (zip.getNumEntries(), (int) entries.size());
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            EXPECT_EQ (zip.getEntry (i)->filename, entries[(size_t) i].name);
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            ASSERT_NE (in, nullptr);
            juce::MemoryOutputStream back;
            back.writeFromInputStream (*in, -1);
            const auto got = back.getDataSize() == 0
                                 ? std::string()
                                 : std::string (static_cast<const char*> (back.getData()), back.getDataSize());
            EXPECT_EQ (got, entries[(size_t) i].data);
        }
    }
}

/** A target that takes so many bytes and refuses the rest. */
struct Short_Stream final : juce::OutputStream
{
    explicit Short_Stream (size_t room_)
        : room (room_)
    {
    }

    // A write is taken whole or not at all, and a refusal leaves room unchanged: with 10 bytes
    // left, 30 are refused but 4 would still be accepted afterwards.
    bool write (const void*, size_t size) override
    {
        if (size > room)
            return false;
        room -= size;
        position += (juce::int64) size;
        return true;
    }

    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return position; }

    size_t room;
    juce::int64 position = 0;
};

TEST (ZipArchiveWriter, AFailingTargetIsReported)
{
    const auto entries = sample_entries();
    const auto whole = with_writer (entries, 9, {}).getSize();

    // Too little for the first entry's header, a break halfway through, and a break inside the
    // closing record of the archive.
    for (const size_t room : {(size_t) 10, whole / 2, whole - 5})
    {
        SCOPED_TRACE ((int) room);
        Short_Stream out (room);
        qdk_midi::ZipArchiveWriter writer (out, 9);
        for (const auto& e : entries)
            writer.add_entry (e.data.data(), e.data.size(), e.name, {});
        // The results of add_entry() are dropped on purpose: finish() alone has to report a
        // failure that happened in an earlier call.
        EXPECT_FALSE (writer.finish());
    }
}
} // namespace
