/*
 * Exercises a file writer on real files under a temporary home: whole writes that create or
 * replace a target, writes that must fail without damage, and the append meant for signal
 * handlers. The fixture counts the files in a folder, so a forgotten temporary file shows up
 * beside the target.
 */
#include "platform/SafeFileWriter.h"
#include "support/TestFixtures.h"

namespace
{
using qdk_app::SafeFileWriter;

class SafeFileWriterTest : public vx_test::TempHome
{
protected:
    int files_in (const juce::File& folder) const
    {
        // Dot files are hidden on Linux, so the first count skips them and the second adds them;
        // one left beside the target would raise the total to 2.
        return folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*") +
               folder.getNumberOfChildFiles (juce::File::findFiles, ".*");
    }
};

TEST_F (SafeFileWriterTest, WritesAndReplacesWithoutLeavingTemporaryFiles)
{
    const auto target = homeFolder().getChildFile ("new/folder/patch.xml");

    ASSERT_TRUE (SafeFileWriter::write (target, juce::String ("first")));
    EXPECT_EQ (target.loadFileAsString(), "first");

    ASSERT_TRUE (SafeFileWriter::write (target, juce::String (juce::CharPointer_UTF8 ("zweit\xc3\xa9"))));
    // Five ASCII letters plus two bytes for the accented one: the size is in UTF-8 bytes, without
    // a terminator.
    EXPECT_EQ (target.getSize(), 7);

    // Null with length 0 is a valid write that empties the file.
    ASSERT_TRUE (SafeFileWriter::write (target, nullptr, 0));
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (files_in (target.getParentDirectory()), 1);
}

TEST_F (SafeFileWriterTest, FailureLeavesTheOldFileAlone)
{
    const auto blocker = homeFolder().getChildFile ("blocker");
    blocker.replaceWithText ("a file, not a folder");
    EXPECT_FALSE (SafeFileWriter::write (blocker.getChildFile ("x.txt"), juce::String ("x")));

    const auto folder = homeFolder().getChildFile ("folder");
    folder.createDirectory();
    EXPECT_FALSE (SafeFileWriter::write (folder, juce::String ("x"))) << "a folder is never replaced";
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
}

TEST_F (SafeFileWriterTest, SignalHandlerAppendKeepsEarlierContent)
{
    const auto target = homeFolder().getChildFile ("crash.txt");
    const auto temp = homeFolder().getChildFile (".crash.txt.tmp");

    // The first pass finds no target, so the append has to create it as well.
    for (auto* part : {"one\n", "two\n"})
        ASSERT_TRUE (SafeFileWriter::append_from_signal_handler (
            target.getFullPathName().toRawUTF8(), temp.getFullPathName().toRawUTF8(), part, strlen (part)));

    EXPECT_EQ (target.loadFileAsString(), "one\ntwo\n");
    EXPECT_FALSE (temp.exists());

    EXPECT_FALSE (
        SafeFileWriter::append_from_signal_handler ("/nonexistent-folder/x", "/nonexistent-folder/.x", "a", 1));
}
} // namespace
