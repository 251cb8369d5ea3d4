/*
 * Checks how a bank is written as SysEx, into one file or one file per slot, and how the answer to
 * a downloaded installer is handled. The fake services turn a slot number into four known bytes,
 * so the expected files can be rebuilt from slot numbers alone. Tests steer these services through
 * skipped and last_slot, which keep their values until changed, so they are set again between
 * steps. Results are gathered in a list rather than a single flag, which exposes a callback that
 * runs twice.
 */
#include "library/FileIO.h"
#include "support/FakeDialogs.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

namespace
{
using qdk_midi::FileIO;

// A short image is enough because the fake dump never looks at the image bytes.
constexpr int image_length = 8;

/** Services whose SysEx processor makes a four-byte dump per slot, except for the slots it is told
    to skip; the dump of last_slot says it covers everything.
*/
class DumpServices : public vx_test::FakePresetServices
{
public:
    // Slot 2 asked for as a single file gives F0 02 01 F7, and as part of a bank F0 02 00 F7. A
    // skipped slot comes back without a block, but can still carry the mark of the last one.
    qdk_midi::Single_Dump create_single_dump (const juce::uint8*, int index, bool single) override
    {
        asked.push_back (index);
        qdk_midi::Single_Dump dump;
        dump.last = index == last_slot;

        if (skipped.count (index) == 0)
        {
            dump.length = 4;
            dump.block.reset (new unsigned char[4]{0xF0, (unsigned char) index, (unsigned char) single, 0xF7});
        }

        return dump;
    }

    std::vector<int> asked;
    std::set<int> skipped;
    // No slot has index -1, so by default no dump claims to be the last.
    int last_slot = -1;
};

class SysexFiles : public vx_test::MessageLoop
{
protected:
    void SetUp() override
    {
        MessageLoop::SetUp();
        qdk_midi::Preset_Services::attach (&params.engine, &services);

        // The second name tries to climb out of a folder, which the folder test depends on.
        for (const auto* name : {"One", "../../x", "Three"})
        {
            auto& p = *bank.attach_preset (
                std::make_unique<qdk_midi::Preset> (&params.engine, bank.get_count(), name, "Zorva Patch"), false);
            p.image.layout.configure (1, 0, image_length, 0, 4, "Init");
            p.image.data.assign ((size_t) image_length, 0);
        }
    }

    // Takes the services off the engine while both still exist, since the fixture's members are
    // destroyed only after this.
    void TearDown() override { qdk_midi::Preset_Services::attach (&params.engine, nullptr); }

    // Starts the save, answers its dialog and returns what the callback reported. The list is
    // complete on return because the save runs inside pending_save; one entry means that one
    // outcome was reported.
    std::vector<bool> save_file (const juce::File& file, int first, int count)
    {
        std::vector<bool> results;
        FileIO::save_sysex_bank ("syx", &bank, false, &params.engine, false, first, count,
                                 [&results] (bool ok) { results.push_back (ok); });
        dialogs->pending_save (file);
        return results;
    }

    // Builds the bytes the fake services make for these slots, in the given order. Each v is an
    // int of which only the first byte in memory is appended, which is its low byte on a
    // little-endian machine.
    juce::MemoryBlock bytes_of (std::initializer_list<int> slots, bool single = false)
    {
        juce::MemoryBlock b;
        for (const auto s : slots)
            for (const auto v : {0xF0, s, (int) single, 0xF7})
                b.append (&v, 1);
        return b;
    }

    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
    vx_test::SmallParameterSet params;
    DumpServices services;
    qdk_midi::Presets bank{"ZorvaPatches", "Patch", "Patches", 3, 1};
};
} // namespace

// Covers the choice of slots, the early stop, and two failures: no dumps at all, and a path that
// cannot be written.
TEST_F (SysexFiles, BankFileHoldsTheDumpsOfTheRangeAndIsReplacedOnlyWhenTheyExist)
{
    const auto file = home.folder().getChildFile ("out.syx");

    // A first slot and a count of -1 stand for the whole bank, here slots 0 to 2 and so twelve
    // bytes.
    EXPECT_EQ (save_file (file, -1, -1), std::vector<bool> ({true}));
    juce::MemoryBlock written;
    file.loadFileAsData (written);
    EXPECT_EQ (written, bytes_of ({0, 1, 2}));
    EXPECT_EQ (dialogs->alerts.back().getTitle(), "Save Sysex Bank");
    EXPECT_EQ (dialogs->alerts.back().getMessage(), "Saved out.syx successfully");
    EXPECT_EQ (bank.get_file_name(), "out");

    struct Case
    {
        int first, count, last_slot;
        std::initializer_list<int> slots;
    };
    // In order: a single slot; a count of 99 cut at the bank's end, leaving slots 1 and 2; an open
    // count that stops after slot 0 because its dump says it is the last; and a start of -5 raised
    // to 0 with the count of 2 kept, giving slots 0 and 1.
    for (const auto& c : {Case{1, 1, -1, {1}}, Case{1, 99, -1, {1, 2}}, Case{0, -1, 0, {0}}, Case{-5, 2, -1, {0, 1}}})
    {
        services.last_slot = c.last_slot;
        EXPECT_EQ (save_file (file, c.first, c.count), std::vector<bool> ({true}));
        written.reset(); // loadFileAsData appends
        file.loadFileAsData (written);
        EXPECT_EQ (written, bytes_of (c.slots)) << c.first << " " << c.count;
    }

    // No dump for any slot of the range: the old file stays whole.
    services.last_slot = -1;
    // With every slot skipped there is nothing to write, and the text put into the file next must
    // survive the attempt.
    services.skipped = {0, 1, 2};
    file.replaceWithText ("old bank");
    EXPECT_EQ (save_file (file, -1, -1), std::vector<bool> ({false}));
    EXPECT_EQ (file.loadFileAsString(), "old bank");
    EXPECT_EQ (dialogs->alerts.back().getMessage(), "Failed to save sysex bank.");

    // Dumps are available again, so the failure that follows can only come from the path.
    services.skipped.clear();
    const auto unwritable = home.folder().getChildFile ("missing").getChildFile ("deeper").getChildFile ("b.syx");
    // A plain file takes the place of the parent folder, so the folders above b.syx cannot be
    // created.
    home.folder().getChildFile ("missing").replaceWithText ("a file where a folder should be");
    EXPECT_EQ (save_file (unwritable, -1, -1), std::vector<bool> ({false}));
    EXPECT_EQ (dialogs->alerts.back().getTitle(), "Save Sysex Bank");
    EXPECT_EQ (dialogs->alerts.back().getMessage(), "Cannot open for writing:\n\n" + unwritable.getFullPathName());
}

// Writes one file per slot straight into a folder, without a dialog, and counts the callbacks
// after a full, a partial and an impossible run.
TEST_F (SysexFiles, FolderFilesStayInsideTheFolderAndTheOutcomeIsReportedOnce)
{
    // Two levels below the temporary home, so that a file which climbed up by "../.." would still
    // land where the recursive search further down finds it.
    const auto folder = home.folder().getChildFile ("a").getChildFile ("b");
    folder.createDirectory();
    std::vector<bool> results;
    auto done = [&results] (bool ok) { results.push_back (ok); };

    FileIO::write_sysex_folder (folder.getFullPathName(), &bank, &params.engine, -1, -1, done);
    EXPECT_EQ (results, std::vector<bool> ({true}));

    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (files.size(), 3);
    EXPECT_TRUE (folder.getChildFile ("1 - One.syx").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("3 - Three.syx").existsAsFile());
    // Exactly one file for the second slot exists anywhere under the home; with the parent check
    // in the loop, that places it inside the folder.
    EXPECT_EQ (home.folder().findChildFiles (juce::File::findFiles, true, "*x.syx").size(), 1);
    for (const auto& f : files)
    {
        EXPECT_EQ (f.getParentDirectory(), folder);
        EXPECT_EQ (f.getSize(), 4);
    }

    juce::MemoryBlock written;
    folder.getChildFile ("3 - Three.syx").loadFileAsData (written);
    // File names count from 1 and slots from 0, so "3 - Three" holds slot 2. The third byte is 1
    // here, as these dumps are requested as single files.
    EXPECT_EQ (written, bytes_of ({2}, true));

    // One slot without a dump: the others are written, and the caller hears false once.
    results.clear();
    services.skipped = {1};
    FileIO::write_sysex_folder (folder.getFullPathName(), &bank, &params.engine, 0, 3, done);
    EXPECT_EQ (results, std::vector<bool> ({false}));

    results.clear();
    FileIO::write_sysex_folder (home.folder().getChildFile ("none").getFullPathName(), &bank, &params.engine, 0, 3,
                                done);
    EXPECT_EQ (results, std::vector<bool> ({false}));
}

// Gives installer_answer four answers, and expects false each time and a message only for a
// successful result whose file really exists.
TEST_F (SysexFiles, ADownloadedInstallerIsNeverStartedHereOnlyShown)
{
    const auto installer = home.folder().getChildFile ("Setup.exe");
    installer.replaceWithText ("#!/bin/sh\ntouch started\n");
    // The file is a runnable script that would leave a file named "started" in its working
    // directory, so starting it would be visible at the end.
    installer.setExecutePermission (true);
    int quits = 0, verified = 0;
    // Answers true, so a flow that did ask for verification would not be held back by it; the zero
    // count below shows that it is not asked.
    auto verify = [&verified] (const juce::File&)
    {
        ++verified;
        return true;
    };
    auto quit = [&quits] { ++quits; };

    struct Case
    {
        int result;
        juce::String path;
        bool shown;
    };
    // The cases are a failed result with a good file, a good result with no path, one with a path
    // to no file, and one with an existing file. Only the last may show where the installer was
    // saved.
    for (const auto& c : {Case{0, installer.getFullPathName(), false}, Case{1, {}, false},
                          Case{1, home.folder().getChildFile ("gone.exe").getFullPathName(), false},
                          Case{1, installer.getFullPathName(), true}})
    {
        dialogs->alerts.clear();
        EXPECT_FALSE (FileIO::installer_answer (c.result, c.path, true, verify, quit));
        ASSERT_EQ (dialogs->alerts.size(), c.shown ? 1u : 0u) << c.path;

        if (c.shown)
        {
            EXPECT_EQ (dialogs->alerts[0].getTitle(), "Update Downloaded");
            EXPECT_EQ (dialogs->alerts[0].getMessage(), "The installer was saved here:\n\n" + c.path);
        }
    }

    EXPECT_EQ (quits, 0);
    EXPECT_EQ (verified, 0);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("started").exists());
}
