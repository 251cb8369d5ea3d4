/*
 * Exercises saving and loading of patch banks through FileIO, both as one XML document and as a
 * folder with one file per patch. A test fills the fixture's bank, writes it below a temporary
 * home folder and, in the round trips, reads it into a second bank whose slots hold "Fresh", so an
 * untouched slot shows. File choosers, questions and alerts are faked: a call leaves a request or
 * question pending, and the test must answer it through a pending_ member before it looks at the
 * Outcome. An Outcome that still has no value means that its callback was not called.
 */
#include "app/SafeXmlReader.h"
#include "library/FileIO.h"
#include "support/AllocationCounter.h"
#include "support/FakeDialogs.h"
#include "support/PresetFixture.h"
#include "support/ScopedFileSizeLimit.h"

#include <optional>

namespace
{
using qdk_midi::FileIO;

using vx_test::Outcome;

class BankFilesTest : public vx_test::PresetFixture
{
protected:
    /** Fills the fixture's bank with count patches named "P<i>". */
    void fill (int count)
    {
        // A test calls this once on an empty bank, so the number in a name is also the slot: slot
        // 128 holds "P128". The tests rely on that to tell from a name alone where a loaded patch
        // came from.
        for (int i = 0; i < count; ++i)
            make_preset ("P" + juce::String (i));
    }

    /** A second bank of the same geometry with count patches named "Fresh". */
    std::unique_ptr<qdk_midi::Presets> fresh_bank (int count)
    {
        auto other = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", 640, 1, 5);

        for (int i = 0; i < count; ++i)
            other->attach_preset (std::make_unique<qdk_midi::Preset> (&params.engine, i, "Fresh", "Zorva Patch"),
                                  false);
        return other;
    }

    // Gives the index attribute of each Patch element in document order, with -1 for one that has
    // none. A file that cannot be read gives an empty list, so callers assert the size before they
    // use front() or back().
    static std::vector<int> entry_indices (const juce::File& file)
    {
        std::vector<int> indices;
        const auto doc = qdk_app::SafeXmlReader::read_file (file);

        if (doc.ok())
            for (auto* e : doc.element->getChildWithTagNameIterator ("Patch"))
                indices.push_back (e->getIntAttribute ("index", -1));
        return indices;
    }

    juce::StringArray names (qdk_midi::Presets& b, int first, int count)
    {
        juce::StringArray result;
        for (int i = first; i < first + count; ++i)
            result.add (b.get (i)->name);
        return result;
    }

    juce::File file_with (const juce::String& name, const juce::String& text)
    {
        auto f = home.folder().getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
    vx_test::ScopedAppState state{std::make_shared<vx_test::FlagAppState> (juce::StringArray{"new_auto_save"})};
};

// A saved range keeps the bank's numbering: start 128 and count 128 give entries 128 to 255, not 0
// to 127. A load then either moves them into a chosen bank of 128 slots or, with -1, puts each
// back at its own index.
TEST_F (BankFilesTest, RangeSavesKeepTheirIndicesAndLoadIntoTheTargetBank)
{
    fill (640);
    const auto whole = home.folder().getChildFile ("Banks/whole.xml");
    const auto range = home.folder().getChildFile ("Banks/range.xml");

    Outcome saved_whole, saved_range;
    // Start and count of -1 save the whole bank. Without a file dialog the callback has run by the
    // time save_bank returns, so the result can be checked at once.
    FileIO::save_bank (whole.getFullPathName(), nullptr, &bank, false, false, -1, -1, saved_whole.callback(), false);
    FileIO::save_bank (range.getFullPathName(), nullptr, &bank, false, false, 128, 128, saved_range.callback(), false);
    EXPECT_EQ (saved_whole.result, true);
    EXPECT_EQ (saved_range.result, true);
    EXPECT_TRUE (dialogs->alerts.empty());
    EXPECT_EQ (bank.get_file_name(), "range");
    EXPECT_EQ (qdk_app::SafeXmlReader::read_file (whole).element->getTagName(), "Voxarelle-ZorvaPatches");

    const auto whole_indices = entry_indices (whole);
    ASSERT_EQ (whole_indices.size(), 640u);
    EXPECT_EQ (whole_indices.front(), 0);
    EXPECT_EQ (whole_indices.back(), 639);
    const auto range_indices = entry_indices (range);
    ASSERT_EQ (range_indices.size(), 128u);
    EXPECT_EQ (range_indices.front(), 128);
    EXPECT_EQ (range_indices.back(), 255);

    // Into bank D: index 128 + k lands in slot 3 x 128 + k; nothing is stored or announced.
    auto target = fresh_bank (640);
    Outcome into_d;
    FileIO::load_bank (range.getFullPathName(), nullptr, target.get(), false, false, 3, into_d.callback(), false);
    EXPECT_EQ (into_d.result, true);
    EXPECT_EQ (target->get (384)->name, "P128");
    EXPECT_EQ (target->get (511)->name, "P255");
    // Slot 128 is the first patch's own index and must stay untouched when a bank is chosen. Slots
    // 383 and 512 are the neighbours on either side of bank 3, which spans 384 to 511.
    EXPECT_EQ (target->get (128)->name, "Fresh");
    EXPECT_EQ (target->get (383)->name, "Fresh");
    EXPECT_EQ (target->get (512)->name, "Fresh");
    EXPECT_EQ (target->target_bank, -1);
    // A load by path keeps the whole path without its extension as the file name, whereas the load
    // through a dialog further down leaves just "Pads".
    EXPECT_EQ (target->get_file_name(), range.getFullPathName().upToLastOccurrenceOf (".", false, false));
    EXPECT_TRUE (services.auto_saved.empty());

    Outcome as_saved;
    FileIO::load_bank (range.getFullPathName(), nullptr, target.get(), false, false, -1, as_saved.callback(), false);
    EXPECT_EQ (as_saved.result, true);
    EXPECT_EQ (names (*target, 128, 2).joinIntoString (","), "P128,P129");
    EXPECT_TRUE (dialogs->alerts.empty());
}

// A bank document's stored values are read from the checked document itself, and its patches
// share their defaults and each name's parameter: a load makes no allocation per stored value,
// however many each patch names.
TEST_F (BankFilesTest, ABankDocumentsStoredValuesAreReadWithoutAnAllocationEach)
{
    constexpr int patches = 64, later_values = 300;
    const vx_test::ScopedAppState full_names{std::make_shared<vx_test::FlagAppState> (
        juce::StringArray{"new_auto_save", "preset_storage_use_full_xml_name"})};
    fill (patches);
    for (int i = 0; i < patches; ++i)
        bank.get (i)->set_value ("/osc1/level", i, false);

    const auto file = home.folder().getChildFile ("Many.xml");
    Outcome saved;
    FileIO::save_bank (file.getFullPathName(), nullptr, &bank, false, false, 0, patches, saved.callback(), false);
    ASSERT_EQ (saved.result, true);

    // Values no parameter of this set has, as a later edition's file holds them.
    const auto document = qdk_app::SafeXmlReader::read_file (file).element;
    ASSERT_NE (document, nullptr);
    for (auto* patch : document->getChildWithTagNameIterator ("Patch"))
    {
        auto* values = patch->getChildByName ("Parameters");
        ASSERT_NE (values, nullptr);
        for (int k = 0; k < later_values; ++k)
            values->setAttribute ("Patch_Later_" + juce::String (k), k);
    }
    ASSERT_TRUE (document->writeTo (file));

    auto target = fresh_bank (640);
    Outcome loaded;
    {
        const vx_test::Thread_Allocation_Counter counter;
        FileIO::load_bank (file.getFullPathName(), nullptr, target.get(), false, false, -1, loaded.callback(), false);
        // The bound is 64 x 300 / 2 = 9600 allocations. One for each of the 19200 added values
        // would break it, while about 150 per patch remain for the rest of the work.
        EXPECT_LT (counter.allocations(), patches * later_values / 2);
    }

    EXPECT_EQ (loaded.result, true);
    for (const int i : {0, 1, patches - 1})
    {
        EXPECT_EQ (target->get (i)->name, "P" + juce::String (i));
        EXPECT_EQ (target->get (i)->get_value ("/osc1/level", -1), i);
    }
    EXPECT_EQ (target->get (patches)->name, "Fresh");
}

// One saved file is loaded twice through the dialog, first with the question cancelled and then
// confirmed. The order matters: alerts are not cleared between rounds, so the cancelled round can
// expect none only because it runs first.
TEST_F (BankFilesTest, ConfirmedLoadsAskNameTheBankStoreEachSlotAndCanBeCancelled)
{
    fill (640);
    bank.get (0)->set_name ("", false); // an entry without a name loads as "<Empty>"
    const auto file = home.folder().getChildFile ("Pads.xml");
    Outcome saved;
    FileIO::save_bank (file.getFullPathName(), nullptr, &bank, false, false, 0, 2, saved.callback(), false);
    ASSERT_EQ (saved.result, true);

    // These are the answer codes, not the button positions: 1 stands for Ok, which is button 0,
    // and 0 for Cancel, which is button 1.
    for (const int answer : {0, 1})
    {
        SCOPED_TRACE (answer == 1 ? "Ok" : "Cancel");
        auto target = fresh_bank (640);
        dialogs->requests.clear();
        Outcome loaded;
        // With the dialog flag set, the first argument is the file type to offer and not a path.
        // Bank 2 is shown to the user as "bank C".
        FileIO::load_bank ("xml", nullptr, target.get(), false, true, 2, loaded.callback(), true);
        ASSERT_EQ (dialogs->requests.size(), 1u);
        EXPECT_EQ (dialogs->requests[0].title, "Load Bank");
        EXPECT_EQ (dialogs->requests[0].patterns, "*.xml;*.xml");

        dialogs->pending_open (juce::URL (file));
        ASSERT_EQ (dialogs->questions.size(), 1u);
        EXPECT_EQ (dialogs->questions[0].getTitle(), "Load Bank");
        EXPECT_EQ (dialogs->questions[0].getMessage(), "Load Pads.xml into bank C?");
        EXPECT_EQ (dialogs->questions[0].getButtonText (0), "Ok");
        EXPECT_EQ (dialogs->questions[0].getButtonText (1), "Cancel");
        EXPECT_FALSE (loaded.result.has_value()) << "nothing happens before the answer";

        dialogs->pending_answer (answer);
        EXPECT_EQ (loaded.result, answer == 1);
        // Entries 0 and 1 go to bank 2, so they land in slots 2 x 128 = 256 and 257. After Cancel
        // both slots keep their old patches.
        EXPECT_EQ (target->get (256)->name, answer == 1 ? "<Empty>" : "Fresh");
        EXPECT_EQ (target->get (257)->name, answer == 1 ? "P1" : "Fresh");
        // A confirmed load stores the slots it filled and no others, in slot order; a cancelled
        // one stores nothing.
        EXPECT_EQ (services.auto_saved, answer == 1 ? std::vector<int> ({256, 257}) : std::vector<int>());
        EXPECT_FALSE (target->auto_save_on_read);
        EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), answer == 1 ? "Load Bank" : "");
        if (answer == 1)
        {
            EXPECT_EQ (dialogs->alerts[0].getMessage(), "Loaded Pads.xml successfully");
            EXPECT_EQ (target->get_file_name(), "Pads");
        }
        dialogs->questions.clear();
    }

    // Without a target bank the question names none.
    FileIO::load_bank (file.getFullPathName(), nullptr, &bank, false, false, -1, {}, true);
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_EQ (dialogs->questions[0].getMessage(), "Load " + file.getFullPathName() + "?");
}

// A refused document raises one alert and leaves the callback uncalled. Callers cannot wait for a
// false here, unlike with bank folders, which do report false.
TEST_F (BankFilesTest, RefusedBankFilesSayWhyAndChangeNothing)
{
    fill (2);
    struct Case
    {
        const char* what;
        const char* text;
        const char* title;
        const char* message_tail;
    } cases[] = {
        {"not XML", "Pads", "Cannot parse XML", nullptr},
        {"another bank's file", "<Voxarelle-Mods><Patch index=\"0\" name=\"X\"/></Voxarelle-Mods>",
         "Invalid Patch File", " (ZorvaPatches)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = file_with ("Pads.xml", c.text);
        Outcome loaded;
        FileIO::load_bank ("xml", nullptr, &bank, false, true, -1, loaded.callback(), false);
        dialogs->pending_open (juce::URL (file));

        EXPECT_FALSE (loaded.result.has_value());
        // The second case offers a patch "X" for index 0, so "P0" still in slot 0 shows that
        // nothing was taken from the file.
        EXPECT_EQ (bank.get (0)->name, "P0");
        ASSERT_EQ (dialogs->alert_titles().joinIntoString (","), c.title);
        const auto message = dialogs->alerts[0].getMessage();
        if (c.message_tail != nullptr)
            EXPECT_EQ (message, juce::String ("Pads.xml") + c.message_tail);
        else
            EXPECT_TRUE (message.startsWith ("Pads.xml: ")) << message;
        dialogs->alerts.clear();
    }

    // A cancelled file dialog and a null bank call nothing.
    Outcome cancelled;
    // All three calls share one Outcome, so a callback from any of them would give it a value.
    FileIO::load_bank ("xml", nullptr, &bank, false, true, -1, cancelled.callback(), true);
    dialogs->pending_open (juce::URL());
    FileIO::load_bank ("xml", nullptr, nullptr, false, false, -1, cancelled.callback(), true);
    FileIO::save_bank ("xml", nullptr, &bank, false, true, -1, -1, cancelled.callback(), true);
    dialogs->pending_save (juce::File());
    EXPECT_FALSE (cancelled.result.has_value());
    EXPECT_TRUE (dialogs->alerts.empty());
    EXPECT_TRUE (dialogs->questions.empty());
}

// A save through the dialog proposes a name, announces success and names the bank after the file.
// The second half makes writes fail and checks that an existing file keeps its content and that a
// new one leaves nothing behind.
TEST_F (BankFilesTest, BankFileSavesAnnounceOrKeepTheOldFile)
{
    fill (2);
    const auto file = home.folder().getChildFile ("bank.xml");
    Outcome saved;
    FileIO::save_bank ("xml", nullptr, &bank, false, true, -1, -1, saved.callback(), true);
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].title, "Save Bank");
    EXPECT_EQ (dialogs->requests[0].initial.getFileName(), "zorvapatches");
    dialogs->pending_save (file);
    EXPECT_EQ (saved.result, true);
    EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), "Save Bank");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), "Saved bank.xml successfully");
    EXPECT_EQ (bank.get_file_name(), "bank");

    const auto before = file.loadFileAsString();
    dialogs->alerts.clear();
    {
        vx_test::ScopedFileSizeLimit limit;
        ASSERT_TRUE (limit.is_active());
        // The Outcome still holds true from the first save, so false shows that the callback ran
        // again. The second failure also gives false, so the two alerts checked below are what
        // proves that each save reported its own.
        FileIO::save_bank (home.folder().getChildFile ("other.xml").getFullPathName(), nullptr, &bank, false, false, -1,
                           -1, saved.callback(), true);
        EXPECT_EQ (saved.result, false);
        FileIO::save_bank (file.getFullPathName(), nullptr, &bank, false, false, -1, -1, saved.callback(), true);
        EXPECT_EQ (saved.result, false);
    }
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_FALSE (home.folder().getChildFile ("other.xml").exists());
    EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), "Cannot open for writing,Cannot open for writing");
    EXPECT_EQ (dialogs->alerts[1].getMessage(), file.getFullPathName());
}

// In a bank folder the number at the start of a file name is the slot plus one: slot 0 is written
// as "1 - P0.xml" and read back from it. That number, not the order in which files are found,
// decides where a patch goes.
TEST_F (BankFilesTest, BankFoldersRoundTripByTheNumberAtTheStartOfEachName)
{
    fill (3);
    bank.get (1)->set_name ("Init P2", false);
    const auto folder = home.folder().getChildFile ("Folder");
    Outcome saved;
    FileIO::save_bank (folder.getFullPathName(), nullptr, &bank, true, false, 0, 3, saved.callback(), false);
    EXPECT_EQ (saved.result, true);

    juce::StringArray files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        files.add (f.getFileName());
    files.sort (false);
    EXPECT_EQ (files.joinIntoString (","), "1 - P0.xml,2 - Init P2.xml,3 - P2.xml");

    auto target = fresh_bank (640);
    Outcome loaded;
    FileIO::load_bank (folder.getFullPathName(), nullptr, target.get(), true, false, -1, loaded.callback(), true);
    EXPECT_EQ (loaded.result, true);
    EXPECT_EQ (names (*target, 0, 4).joinIntoString (","), "P0,Init P2,P2,Fresh");
    // The last argument, which makes the load of a single file ask first, was true, yet this
    // folder load asks nothing, announces nothing and stores nothing.
    EXPECT_TRUE (dialogs->alerts.empty());
    EXPECT_TRUE (dialogs->questions.empty());
    EXPECT_TRUE (services.auto_saved.empty());

    // Names are read as atoi reads them; a number past the bank, none, zero or below is skipped.
    const auto numbered = home.folder().getChildFile ("Numbered");
    auto& source = *bank.get (0);
    // The number is the wanted slot, with -1 for a file to be skipped. "  7" gives slot 6 since
    // leading blanks are passed over, "12abc" gives 11 since reading stops at the first letter,
    // and "+5" gives 4. 999 and 99999999999 lie past the 640 slots.
    const std::pair<const char*, int> cases[] = {
        {"0 - x.xml", -1},           {"x.xml", -1},      {"-3 - x.xml", -1}, {"999 - x.xml", -1},
        {"99999999999 - x.xml", -1}, {"  7 - x.xml", 6}, {"12abc.xml", 11},  {"+5 - x.xml", 4},
    };
    for (const auto& [name, slot] : cases)
    {
        // One patch is renamed and written for each case, so the name found in a slot later tells
        // which file filled it. The folder does not exist before the first write, which has to
        // create it.
        source.set_name (name, false);
        FileIO::write_preset_xml (numbered.getChildFile (name).getFullPathName(), 0, &source, false, {});
    }
    target = fresh_bank (640);
    FileIO::load_bank (numbered.getFullPathName(), nullptr, target.get(), true, false, -1, loaded.callback(), false);
    EXPECT_EQ (loaded.result, true);
    for (int i = 0; i < 640; ++i)
    {
        const auto expected = i == 6 ? "  7 - x.xml" : i == 11 ? "12abc.xml" : i == 4 ? "+5 - x.xml" : "Fresh";
        ASSERT_EQ (target->get (i)->name, expected) << "slot " << i;
    }
}

// A file whose name is not valid UTF-8 cannot be opened by its name: the load goes on without it
// and says which file it left out, as it says of any file it cannot read.
TEST_F (BankFilesTest, BankFoldersReportFilesWhoseNamesAreNotText)
{
    fill (1);
    const auto folder = home.folder().getChildFile ("Folder");
    Outcome saved;
    FileIO::save_bank (folder.getFullPathName(), nullptr, &bank, true, false, 0, 1, saved.callback(), false);
    ASSERT_EQ (saved.result, true);
    // The byte C0 never occurs in valid UTF-8, so this name cannot be turned into text. It sits
    // beside the valid "1 - P0.xml" written above.
    const vx_test::ScopedRawFile overlong (folder, "2 - \xC0\xBA\xC0\xBA.xml");

    auto target = fresh_bank (640);
    Outcome loaded;
    FileIO::read_bank_folder (folder.getFullPathName(), target.get(), loaded.callback());
    // Gives messages that the load may have posted a chance to arrive before the alerts are
    // checked.
    vx_test::runMessageLoopFor (20);
    EXPECT_EQ (loaded.result, true);
    EXPECT_EQ (target->get (0)->name, "P0");
    ASSERT_EQ (dialogs->alert_titles().joinIntoString (","), "Cannot open for reading");
    EXPECT_EQ (dialogs->alerts[0].getMessage(),
               folder.getChildFile ("2 - ????.xml").getFullPathName() + " (name is not valid UTF-8)");
}

// Bank folders report false for a folder without patches and for a cancelled dialog, and show no
// alert for either. This differs from single bank files, where a cancelled dialog leaves the
// callback uncalled.
TEST_F (BankFilesTest, BankFoldersWithoutPatchesOrWithoutAnAnswerReportFalse)
{
    fill (2);
    const auto syx_only = home.folder().getChildFile ("Syx");
    syx_only.getChildFile ("1 - A.syx").replaceWithText ("x");
    const auto empty = home.folder().getChildFile ("Empty");
    empty.createDirectory();

    for (const auto& folder : {syx_only, empty, home.folder().getChildFile ("Missing")})
    {
        Outcome loaded;
        FileIO::load_bank (folder.getFullPathName(), nullptr, &bank, true, false, -1, loaded.callback(), false);
        EXPECT_EQ (loaded.result, false) << folder.getFullPathName();
    }

    Outcome load_cancelled, save_cancelled;
    FileIO::load_bank ("xml", nullptr, &bank, true, true, -1, load_cancelled.callback(), false);
    ASSERT_EQ (dialogs->requests.back().title, "Load Folder");
    EXPECT_EQ (dialogs->requests.back().patterns, "*.xml");
    dialogs->pending_folder (juce::File());
    FileIO::save_bank ("xml", nullptr, &bank, true, true, -1, -1, save_cancelled.callback(), false);
    ASSERT_EQ (dialogs->requests.back().title, "Save Folder");
    dialogs->pending_folder (juce::File());
    EXPECT_EQ (load_cancelled.result, false);
    EXPECT_EQ (save_cancelled.result, false);
    EXPECT_TRUE (dialogs->alerts.empty());

    // A folder chosen in the dialog is written and read like a given one.
    const auto chosen = home.folder().getChildFile ("Chosen");
    Outcome saved, loaded;
    FileIO::save_bank ("xml", nullptr, &bank, true, true, -1, -1, saved.callback(), false);
    dialogs->pending_folder (chosen);
    FileIO::load_bank ("xml", nullptr, &bank, true, true, -1, loaded.callback(), false);
    dialogs->pending_folder (chosen);
    EXPECT_EQ (saved.result, true);
    EXPECT_EQ (loaded.result, true);
    EXPECT_EQ (chosen.getNumberOfChildFiles (juce::File::findFiles), 2);
}

// Patch names become part of file names in a folder save, so they are altered for that use. The
// patch keeps its real name in the document, which is why the read at the end returns it
// unchanged.
TEST_F (BankFilesTest, PatchNamesCannotLeaveTheBankFolderAndFailedWritesAreReported)
{
    fill (3);
    bank.get (0)->set_name ("../../x", false);
    bank.get (1)->set_name ("a/b\\c:d", false);
    // This name is 200 characters but 400 bytes long, since each character takes two bytes in
    // UTF-8.
    bank.get (2)->set_name (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 200), false);
    const auto parent = home.folder().getChildFile ("Outer");
    // Neither this folder nor its two parents exist yet. It lies three levels below home, so a
    // name that climbed two levels would still end inside home, where the recursive search finds
    // it.
    const auto folder = parent.getChildFile ("Inner/Bank");
    Outcome saved;
    FileIO::write_bank_folder (folder.getFullPathName(), &bank, 0, 3, saved.callback());
    EXPECT_EQ (saved.result, true);

    // Every file is a direct child of the folder, and nothing else appeared anywhere.
    const auto everything = home.folder().findChildFiles (juce::File::findFiles, true);
    ASSERT_EQ (everything.size(), 3);
    for (const auto& f : everything)
    {
        EXPECT_EQ (f.getParentDirectory(), folder) << f.getFullPathName();
        EXPECT_LE (f.getFileName().getNumBytesAsUTF8(), 204u);
        EXPECT_TRUE (f.getFileName().endsWith (".xml"));
        if (f.getFileName().startsWith ("3 - ")) // cut between characters, never inside one
        {
            // Drops the leading "3 - ". A character cut in half would make the stem differ from a
            // plain run of the same letter.
            const auto stem = f.getFileNameWithoutExtension().substring (4);
            EXPECT_EQ (stem, juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), stem.length()));
        }
    }

    // Read back, each name returns to its own slot.
    auto target = fresh_bank (3);
    Outcome loaded;
    FileIO::read_bank_folder (folder.getFullPathName(), target.get(), loaded.callback());
    EXPECT_EQ (loaded.result, true);
    EXPECT_EQ (target->get (0)->name, "../../x");
    EXPECT_EQ (target->get (1)->name, "a/b\\c:d");

    // A write that fails part-way is reported, once, with its path.
    const auto second = home.folder().getChildFile ("Second");
    {
        vx_test::ScopedFileSizeLimit limit;
        ASSERT_TRUE (limit.is_active());
        FileIO::write_bank_folder (second.getFullPathName(), &bank, 0, 3, saved.callback());
    }
    EXPECT_EQ (saved.result, false);
    ASSERT_EQ (dialogs->alert_titles().joinIntoString (","), "Cannot open for writing");
    EXPECT_TRUE (dialogs->alerts[0].getMessage().startsWith (second.getFullPathName()));
}
} // namespace
