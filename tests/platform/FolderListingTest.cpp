/*
 * Checks folder listing, file opening and the clean-up of temporary files against real entries on
 * disk, including names that are not valid UTF-8, subfolders and named pipes. Listing sorts
 * entries into usable files, temporary files and skipped names, while opening gives null for
 * whatever is not a regular file. The last test covers how a temporary name is recognised and when
 * such a file may be deleted. Each test works in a temporary home of its own.
 */
#include "platform/FolderListing.h"
#include "platform/SafeFileWriter.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{
// Builds 4 + 40 * 2 + 4 = 88 bytes, of which the 80 in the middle are invalid.
std::string overlong_name()
{
    std::string name = "1 - ";
    for (int i = 0; i < 40; ++i)
        name += "\xC0\xBA"; // ":" written in two bytes, which UTF-8 forbids
    return name + ".xml";
}

// Sorted, because a directory gives its entries in no fixed order and the tests compare whole
// lists.
juce::StringArray names_of (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

TEST (FolderListing, ListsRegularFilesWithTextNamesAndSetsTheRestApart)
{
    vx_test::ScopedTempHome home;
    const auto folder = home.folder().getChildFile ("patches");
    folder.createDirectory();

    // Two names to list, two to skip as invalid text, one that the pattern leaves out and one
    // temporary file.
    const vx_test::ScopedRawFile files[] = {
        {folder, "1 - Lead.xml"},  {folder, "2 - B\xC3\xA4ss.xml"},
        {folder, overlong_name()}, {folder, "3 - \xED\xA0\x80.xml"}, // a surrogate
        {folder, "notes.txt"},     {folder, ".1 - Lead_temp3f2a91c0.xml"},
    };
    // The folder and the pipe below both match *.xml, so only their kind can keep them out of the
    // list.
    folder.getChildFile ("Sub.xml").createDirectory();
    ASSERT_EQ (::mkfifo (folder.getChildFile ("4 - Pipe.xml").getFullPathName().toRawUTF8(), 0644), 0);

    const auto listing = qdk_platform::list_files (folder, "*.xml;*.syx");

    EXPECT_EQ (names_of (listing.files),
               juce::StringArray ("1 - Lead.xml", juce::String::fromUTF8 ("2 - B\xC3\xA4ss.xml")));
    EXPECT_EQ (names_of (listing.temporary_files), juce::StringArray (".1 - Lead_temp3f2a91c0.xml"));
    // Exactly two: the text file, the folder and the pipe are passed over without being reported.
    ASSERT_EQ (listing.skipped.size(), 2);
    // Each invalid byte shows as one question mark: 80 for the 40 pairs, and three for the
    // surrogate on the next line.
    EXPECT_TRUE (listing.skipped.contains ("1 - " + juce::String::repeatedString ("??", 40) + ".xml"));
    EXPECT_TRUE (listing.skipped.contains ("3 - ???.xml"));

    EXPECT_EQ (names_of (qdk_platform::list_subfolders (folder)), juce::StringArray ("Sub.xml"));
    // A folder that does not exist gives an empty listing.
    EXPECT_TRUE (qdk_platform::list_files (folder.getChildFile ("missing")).files.isEmpty());
}

TEST (FolderListing, OnlyRegularFilesAreOpenedAndAPipeNeverBlocks)
{
    vx_test::ScopedTempHome home;
    const auto folder = home.folder();
    folder.getChildFile ("patch.xml").replaceWithText ("<x/>");
    const auto pipe = folder.getChildFile ("Patch_0.xml");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);

    // A pipe without a writer: the framework's stream would wait in open() for ever.
    EXPECT_EQ (qdk_platform::open_regular_file (pipe), nullptr);
    EXPECT_FALSE (qdk_platform::is_regular_file (pipe));
    EXPECT_EQ (qdk_platform::open_regular_file (folder), nullptr);
    EXPECT_EQ (qdk_platform::open_regular_file (folder.getChildFile ("missing.xml")), nullptr);

    const auto in = qdk_platform::open_regular_file (folder.getChildFile ("patch.xml"));
    ASSERT_NE (in, nullptr);
    EXPECT_EQ (in->getTotalLength(), 4);
    EXPECT_EQ (in->readEntireStreamAsString(), "<x/>");
    EXPECT_TRUE (in->isExhausted());
    // Going back after the end was reached must work: byte 1 of "<x/>" is the x.
    EXPECT_TRUE (in->setPosition (1));
    EXPECT_EQ (in->readByte(), 'x');
}

TEST (SafeFileWriterTemporaries, OwnTemporaryNamesAreKnownAndStaleOnesRemoved)
{
    // A temporary name needs the leading dot and "_temp" followed by hexadecimal digits; the
    // extension may be absent.
    const struct
    {
        const char* name;
        bool temporary;
    } cases[] = {
        {".Patch_0_temp1a2b3c4d.xml", true},
        {".favourites_temp0.xml", true},
        {".Voxarelle-Zorva_tempffffffff.properties", true},
        {".noext_temp12", true},
        {"Patch_0_temp1a2b.xml", false}, // not hidden
        {".Patch_0_temp.xml", false},    // no number
        {".Patch_0_tempXYZ.xml", false},
        {".Patch_0.xml", false},
        {".hidden", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qdk_app::SafeFileWriter::is_temporary_name (c.name), c.temporary) << c.name;

    vx_test::ScopedTempHome home;
    const auto folder = home.folder();
    const auto stale = folder.getChildFile (".Patch_1_temp5e.xml");
    const auto fresh = folder.getChildFile (".Patch_2_temp6f.xml");
    const auto kept = folder.getChildFile ("Patch_1.xml");

    for (const auto& f : {stale, fresh, kept})
        ASSERT_TRUE (f.replaceWithText ("x"));

    // The stale file shares its age with the kept one and its form of name with the fresh one, so
    // deletion has to depend on both.
    ASSERT_TRUE (stale.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));
    ASSERT_TRUE (kept.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2)));

    // The limit of ten minutes lies between the two hours set above and the file just written; the
    // result counts the files removed.
    EXPECT_EQ (qdk_app::SafeFileWriter::remove_stale_temporary_files (folder, juce::RelativeTime::minutes (10)), 1);
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (fresh.exists()) << "a save may be writing it right now";
    EXPECT_TRUE (kept.exists());
}
} // namespace
