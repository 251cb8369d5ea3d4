/*
 * Runs bank files, folders and single dumps through the SysEx loader and saver, with fakes
 * standing in for the file choosers, questions and alerts. A test fills a bank with patches named
 * "Slot k" and writes a file whose patches are named "Bank k", so a slot's name tells whether a
 * load reached it. An operation is started first; the chosen file and, where a question is asked,
 * its answer are supplied afterwards. Completions append to a vector, which checks how often they
 * were called as well as what they reported. make_bank() has to run before a load, which needs its
 * bank.
 */
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/ZorvaWiredSet.h"
#include "library/FileIO.h"
#include "support/FakeDialogs.h"

#include <gtest/gtest.h>

namespace
{
namespace image = qdk_vx::Zorva::patch_image;
using qdk_midi::FileIO;

// A message in a bank file is the patch image and one more byte: 2786 + 1 = 2787.
constexpr int message_length = image::length + 1;

/** The edition's banks of 640 and 1024 patches over its own SysEx processor. */
class ZorvaSysexFiles : public vx_test::Zorva_Wired_Set
{
protected:
    // The wired set is built first, in its larger form only for 1024 slots. The last constructor
    // argument is the number of banks of 128: 640 / 128 = 5, 1024 / 128 = 8.
    void make_bank (int slots)
    {
        build (slots == 1024);
        bank = std::make_unique<qdk_vx::Zorva::Presets> ("Zorva", "Patch", "Patches", slots, 1, slots / 128);

        for (int i = 0; i < slots; ++i)
            bank->attach_preset (
                std::make_unique<qdk_vx::Zorva::Preset> (&engine, i, "Slot " + juce::String (i), false), false);
    }

    void TearDown() override
    {
        // The presets were given the address of engine, so they go before the base fixture takes
        // its set down.
        bank.reset();
        Zorva_Wired_Set::TearDown();
    }

    /** A bank file whose slot k holds the instrument's image of an untouched patch, named "Bank k",
        and whose last byte of each message is k.
    */
    juce::File bank_file (int slots, int size_change = 0)
    {
        // The block starts as zeros, so whatever is not copied below stays 0. size_change
        // lengthens or shortens the file by that many bytes without moving the messages.
        juce::MemoryBlock bytes ((size_t) (slots * message_length + size_change), true);
        auto* data = static_cast<char*> (bytes.getData());
        qdk_vx::Zorva::Preset untouched (&engine, 0, "Untouched", false);
        untouched.write_to_sysex_buffer (false, false);
        const auto& own_image = untouched.image.data;

        // The second condition keeps the writes inside a shortened file: with 640 slots and a
        // change of -1, message 639 would end at byte 1783680 of 1783679, so it is left as zeros.
        for (int k = 0; k < slots && (k + 1) * message_length <= (int) bytes.getSize(); ++k)
        {
            std::copy_n (own_image.begin(), std::min (own_image.size(), (size_t) image::length),
                         data + k * message_length);
            // Clearing the whole name field first keeps the tail of a longer old name from showing
            // behind the new one.
            std::fill_n (data + k * message_length + image::name_offset, image::name_length, 0);
            const auto name = ("Bank " + juce::String (k)).toStdString();
            std::copy (name.begin(), name.end(), data + k * message_length + image::name_offset);
            // Only seven bits are kept, so the byte stays a valid SysEx data byte and repeats per
            // 128 slots: slot 127 gives 127, slot 128 gives 0.
            data[k * message_length + image::length] = (char) (k & 0x7F);
        }

        const auto file = homeFolder().getChildFile ("bank.syx");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** What the completion has seen, kept here because the question's answer comes later. */
    const std::vector<int>& load (const juce::File& file, int target_bank)
    {
        // Returns a reference to the member, not a copy: an answer given after this call still
        // adds to what the caller sees. Clearing here limits the results to one load.
        results.clear();
        FileIO::load_sysex_bank ("syx", bank.get(), false, &engine, false, target_bank,
                                 [this] (int r) { results.push_back (r); });
        EXPECT_EQ (dialogs->requests.back().title, "Load Sysex Bank");
        dialogs->pending_open (juce::URL (file));
        return results;
    }

    // 0 means nothing has been loaded, whether the file was refused or its question is still open;
    // 1 follows a load that took place. Tests tell the two zeros apart by the recorded questions
    // and alerts.
    std::vector<int> results;

    vx_test::ScopedFakeDialogs dialogs;
    std::unique_ptr<qdk_vx::Zorva::Presets> bank;
};
} // namespace

TEST_F (ZorvaSysexFiles, BankFilesOfExactlyTheBanksSizeLoadAfterTheQuestion)
{
    struct Case
    {
        int slots;
        // Counted from 0 and shown as a letter, so 2 is bank C; with -1 the question names no
        // bank.
        int target_bank;
        const char* question;
    };

    for (const auto& c : {Case{640, -1, "Load bank.syx?"}, Case{1024, 2, "Load bank.syx into bank C?"}})
    {
        SCOPED_TRACE (c.slots);
        make_bank (c.slots);
        EXPECT_EQ (FileIO::sysex_message_length (*bank), 2787);
        // The fake dialogs outlive a round, and the exact counts below hold only if the earlier
        // round's entries are gone.
        dialogs->questions.clear();
        dialogs->alerts.clear();

        load (bank_file (c.slots), c.target_bank);
        // The completion has already been called once with 0 while the question waits for its
        // answer.
        EXPECT_EQ (results, std::vector<int> ({0}));
        ASSERT_EQ (dialogs->questions.size(), 1u);
        const auto& q = dialogs->questions[0];
        EXPECT_EQ (q.getTitle(), "Load Sysex Bank");
        EXPECT_EQ (q.getMessage(), c.question);
        EXPECT_EQ (q.getIconType(), juce::MessageBoxIconType::QuestionIcon);
        ASSERT_EQ (q.getNumButtons(), 2);
        EXPECT_EQ (q.getButtonText (0), "Ok");
        EXPECT_EQ (q.getButtonText (1), "Cancel");

        // The answer is a result code, not a button index: button 0 reads "Ok", yet 0 cancels and
        // 1 confirms.
        dialogs->pending_answer (0); // Cancel
        EXPECT_EQ (bank->get (3)->get_name (false, false), "Slot 3");

        // The cancelled question is used up, so the load starts again from the chooser. The
        // results then cover this run alone: 0 while asking, 1 once confirmed.
        load (bank_file (c.slots), c.target_bank);
        dialogs->pending_answer (1);
        EXPECT_EQ (results, std::vector<int> ({0, 1}));
        // Slots fill from 0 upward whatever the target bank.
        for (const int k : {0, 1, 639, c.slots - 1})
        {
            EXPECT_EQ (bank->get (k)->get_name (false, false), "Bank " + juce::String (k));
            // The message's extra last byte is not kept: 2787 bytes in the file become an image of
            // 2786.
            ASSERT_EQ (bank->get (k)->image.data.size(), (size_t) image::length);
        }
        EXPECT_EQ (bank->get_file_name(), "bank");
        ASSERT_FALSE (dialogs->alerts.empty());
        EXPECT_EQ (dialogs->alerts.back().getTitle(), "Load Sysex Bank");
        EXPECT_EQ (dialogs->alerts.back().getMessage(), "Loaded bank.syx");
        // make_bank() rebuilds the set before it replaces the bank, so the old presets must be
        // gone by then.
        bank.reset();
    }
}

// Bytes of the bank's exact size that are not the instrument's patches (random bytes, or one
// damaged message among good ones) are refused before the question: no slot changes.
TEST_F (ZorvaSysexFiles, ABankFileOfTheRightSizeWhoseMessagesAreNotPatchesChangesNothing)
{
    make_bank (640);
    // The fixed seed gives the same damage in each run.
    juce::Random random (75);

    // Numbers count from 1, as in the alert. The last message matters most: 639 good ones precede
    // it, and slot 0 must still be untouched, so the check has to cover the file before anything
    // is stored.
    for (const int damaged : {1, 2, 640})
    {
        SCOPED_TRACE (damaged);
        const auto file = bank_file (640);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Message 2 starts at byte 2787, message 640 at 639 * 2787 = 1780893.
        auto* message = static_cast<juce::uint8*> (bytes.getData()) + (damaged - 1) * message_length;

        // 1: every byte random; else one message's image random.
        const auto from = damaged == 1 ? static_cast<juce::uint8*> (bytes.getData()) : message;
        // For a single message the range stops before its extra last byte, so the image alone is
        // what gets it refused.
        const auto to = damaged == 1 ? from + bytes.getSize() : message + image::length;
        std::generate (from, to, [&] { return (juce::uint8) random.nextInt (256); });
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        dialogs->questions.clear();
        dialogs->alerts.clear();
        load (file, -1);
        EXPECT_EQ (results, std::vector<int> ({0}));
        // A result of 0 would look the same with a question open, so the absence of one is checked
        // separately.
        EXPECT_TRUE (dialogs->questions.empty());
        ASSERT_EQ (dialogs->alerts.size(), 1u);
        EXPECT_EQ (dialogs->alerts[0].getTitle(), "Not a valid sysex bank file");
        EXPECT_EQ (dialogs->alerts[0].getMessage(),
                   "bank.syx\n(message " + juce::String (damaged) + " is not a patch of this instrument)");
        for (const int k : {0, 1, 639})
            EXPECT_EQ (bank->get (k)->get_name (false, false), "Slot " + juce::String (k));
    }
}

TEST_F (ZorvaSysexFiles, TheBanksLoaderAppliesTheCurrentPatchOnlyAfterAConfirmedLoad)
{
    struct Recorder : qdk_midi::Preset::Listener
    {
        // Notes the announced names in order; the other arguments play no part in the test.
        bool preset_changed (int, int, const juce::String& name, bool, bool) override
        {
            names.add (name);
            return true;
        }
        juce::StringArray names;
    } listener;

    make_bank (640);
    // The bank's own loader takes no processor argument, unlike the FileIO call, so the bank is
    // given one here.
    bank->midi_processor = &engine;
    const auto file = bank_file (640);

    bank->load_sysex_bank (false, 0, &listener, -1);
    dialogs->pending_open (juce::URL (file));
    dialogs->pending_answer (0); // Cancel
    EXPECT_TRUE (listener.names.isEmpty());

    bank->load_sysex_bank (false, 0, &listener, -1);
    dialogs->pending_open (juce::URL (file));
    dialogs->pending_answer (1);
    ASSERT_FALSE (listener.names.isEmpty());
    // Only the last announcement is compared, and by contains(), so earlier ones or text around
    // the name do not matter. After the load, slot 0 holds "Bank 0".
    EXPECT_TRUE (listener.names[listener.names.size() - 1].contains ("Bank 0")) << listener.names.joinIntoString ("|");
}

TEST_F (ZorvaSysexFiles, AFileOfAnotherSizeIsRefusedWithBothSizes)
{
    make_bank (640);

    // One byte either way is enough for a refusal: 640 * 2787 = 1783680 is required, and 1783679
    // and 1783681 are both turned down.
    for (const int change : {-1, 1})
    {
        dialogs->alerts.clear();
        load (bank_file (640, change), -1);
        EXPECT_EQ (results, std::vector<int> ({0}));
        EXPECT_TRUE (dialogs->questions.empty());
        ASSERT_EQ (dialogs->alerts.size(), 1u);
        EXPECT_EQ (dialogs->alerts[0].getTitle(), "Not a valid sysex bank file");
        EXPECT_EQ (dialogs->alerts[0].getMessage(),
                   "bank.syx\n(required size: 1783680, actual size: " + juce::String (1783680 + change) + ")");
    }
}

TEST_F (ZorvaSysexFiles, SavingMakesNoDumpSoTheOldFileStaysAndTheFailureIsReported)
{
    make_bank (640);
    const auto file = homeFolder().getChildFile ("mine.syx");
    // Known content in the target shows whether a failed save has truncated or replaced it.
    file.replaceWithText ("the user's old bank");

    std::vector<bool> saved;
    FileIO::save_sysex_bank ("syx", bank.get(), false, &engine, false, -1, -1,
                             [&saved] (bool ok) { saved.push_back (ok); });
    EXPECT_EQ (dialogs->requests.back().title, "Save Sysex Bank");
    dialogs->pending_save (file);
    // Comparing the whole vector also proves that the completion ran exactly once.
    EXPECT_EQ (saved, std::vector<bool> ({false}));
    EXPECT_EQ (file.loadFileAsString(), "the user's old bank");
    ASSERT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_EQ (dialogs->alerts[0].getTitle(), "Save Sysex Bank");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), "Failed to save sysex bank.");

    // The folder form writes nothing and says so once.
    saved.clear();
    const auto folder = homeFolder().getChildFile ("folder");
    folder.createDirectory();
    FileIO::save_sysex_bank ("syx", bank.get(), true, &engine, false, 0, 4,
                             [&saved] (bool ok) { saved.push_back (ok); });
    EXPECT_EQ (dialogs->requests.back().title, "Save Sysex Folder");
    EXPECT_EQ (dialogs->requests.back().patterns, "*.syx");
    dialogs->pending_folder (folder);
    EXPECT_EQ (saved, std::vector<bool> ({false}));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ZorvaSysexFiles, FolderLoadTakesNumberedFilesOfTheRightSizeOnly)
{
    make_bank (640);
    const auto folder = homeFolder().getChildFile ("in");
    folder.createDirectory();
    // A zeroed message with only a name set; the same bytes serve the four files, so just their
    // names and lengths differ.
    juce::MemoryBlock good ((size_t) message_length, true);
    std::memcpy (static_cast<char*> (good.getData()) + image::name_offset, "From A", 6);
    // The leading number counts from 1, so this file goes to slot 0. "2 - B" has a slot but only
    // 100 bytes and raises the one alert; "notes" has no number and "641" lies past the last slot,
    // and both are passed over silently.
    folder.getChildFile ("1 - A.syx").replaceWithData (good.getData(), good.getSize());
    folder.getChildFile ("2 - B.syx").replaceWithData (good.getData(), 100);
    folder.getChildFile ("notes.syx").replaceWithData (good.getData(), good.getSize());
    folder.getChildFile ("641 - Past.syx").replaceWithData (good.getData(), good.getSize());

    FileIO::load_sysex_bank ("*.syx", bank.get(), true, &engine, false, -1, [this] (int r) { results.push_back (r); });
    EXPECT_EQ (dialogs->requests.back().title, "Load Sysex Folder");
    dialogs->pending_folder (folder);

    // The bad file does not spoil the result: the load carries on and reports 1.
    EXPECT_EQ (results, std::vector<int> ({1}));
    EXPECT_EQ (bank->get (0)->get_name (false, false), "From A");
    EXPECT_EQ (bank->get (1)->get_name (false, false), "Slot 1");
    ASSERT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_EQ (dialogs->alerts[0].getTitle(), "Cannot open for reading");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), folder.getChildFile ("2 - B.syx").getFullPathName());

    // These calls bypass load(), which would have cleared the earlier result.
    results.clear();
    FileIO::load_sysex_bank ("*.syx", bank.get(), true, &engine, false, -1, [this] (int r) { results.push_back (r); });
    // With no folder chosen the completion is still called, with 0.
    dialogs->pending_folder ({});
    EXPECT_EQ (results, std::vector<int> ({0}));
}

TEST_F (ZorvaSysexFiles, OnlyWholeMessagesWithTheInstrumentsHeaderAreHandedOver)
{
    make_bank (640);
    using Bytes = std::vector<unsigned char>;
    // F0, the five header bytes 00 20 2B 00 6F, three data bytes, then the closing F7.
    const Bytes message{0xF0, 0x00, 0x20, 0x2B, 0x00, 0x6F, 0x04, 0x00, 0x01, 0xF7};
    Bytes two = message;
    // Inserting from message rather than from two itself matters, since growing a vector
    // invalidates its own iterators.
    two.insert (two.end(), message.begin(), message.end());

    struct Case
    {
        const char* what;
        Bytes bytes;
        bool accepted;
    };
    // A file is taken whole or not at all: a good first message does not save one with a stray
    // byte behind it. 90 is refused inside a message because its top bit is set, and data bytes
    // stop at 7F.
    const std::vector<Case> cases{
        {"one message", message, true},
        {"two messages", two, true},
        {"no F7", Bytes (message.begin(), message.end() - 1), false},
        {"another maker's header", {0xF0, 0x43, 0x20, 0x2B, 0x00, 0x6F, 0x01, 0xF7}, false},
        {"a status byte inside", {0xF0, 0x00, 0x20, 0x2B, 0x00, 0x6F, 0x90, 0xF7}, false},
        {"bytes after the last message",
         [&]
         {
             auto b = message;
             b.push_back (0x00);
             return b;
         }(),
         false},
        {"not SysEx at all", {'t', 'e', 'x', 't'}, false},
        {"header cut short", {0xF0, 0x00, 0x20}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialogs->alerts.clear();
        const auto file = homeFolder().getChildFile ("dump.syx");
        file.replaceWithData (c.bytes.data(), c.bytes.size());

        Bytes received;
        int calls = 0;
        FileIO::load_sysex_file ("syx", &engine, false,
                                 [&] (unsigned char* block, int size)
                                 {
                                     ++calls;
                                     if (block != nullptr)
                                         received.assign (block, block + size);
                                     // The completion owns the block and frees it with delete[],
                                     // which does nothing for a null pointer.
                                     delete[] block;
                                 });
        dialogs->pending_open (juce::URL (file));
        // Refused or accepted, the completion is called once; after a refusal received simply
        // stays empty.
        EXPECT_EQ (calls, 1);
        EXPECT_EQ (received, c.accepted ? c.bytes : Bytes());
        ASSERT_EQ (dialogs->alerts.size(), c.accepted ? 0u : 1u);

        if (!c.accepted)
        {
            EXPECT_EQ (dialogs->alerts[0].getTitle(), "Not a valid sysex file");
            EXPECT_EQ (dialogs->alerts[0].getMessage(), "dump.syx");
        }
    }
}
