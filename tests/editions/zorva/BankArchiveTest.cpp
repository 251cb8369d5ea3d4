/*
 * Exercises writing a bank of 128 patches to a zip archive and reading, scanning and loading its
 * entries back. The fixture holds four banks in one preset list; write_bank() turns one of them
 * into a file and load_bank() reads a file into another, so slot names show what arrived where.
 * Python's zipfile module serves as an independent zip implementation, as reader in one test and
 * as writer in two, and those tests skip when it reports "SKIP". Others change the archive's bytes
 * directly, to check that damaged or shared entries leave the target slots as they were.
 */
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/ZorvaBrowserApp.h"
#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/ZorvaWiredSet.h"
#include "editions/zorva/Zorva_BankArchive.h"
#include "library/BrowserDB.h"
#include "support/FakeAudioApp.h"
#include "support/FakeDialogs.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
namespace archive = qdk_vx::Zorva::bank_archive;
namespace image = qdk_vx::Zorva::patch_image;

/** Runs a Python script with arguments; its output, or "SKIP" when there is no python3. */
juce::String run_python (const juce::File& folder, const juce::String& script, const juce::StringArray& args)
{
    const auto file = folder.getChildFile ("check.py");
    file.replaceWithText (script);
    juce::StringArray command{"python3", file.getFullPathName()};
    command.addArray (args);
    juce::ChildProcess process;

    if (!process.start (command))
        return "SKIP";

    // The output is drained before the wait, since a child that prints a lot would otherwise block
    // on a full pipe. ChildProcess captures the error stream too by default, so a failed Python
    // assert comes back as text and shows up in the test's message.
    auto out = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    // Trimming drops the newline that print() adds, so the result can be compared with "made"
    // directly.
    return out.trim();
}

/** Two banks of the edition's patches, wired to its own SysEx processor. */
class BankArchive : public vx_test::Zorva_Wired_Set
{
protected:
    void SetUp() override
    {
        Zorva_Wired_Set::SetUp();
        build (true);
        bank = std::make_unique<qdk_vx::Zorva::Presets> ("Zorva", "Patch", "Patches", 4 * archive::slot_count, 1, 4);

        // Each preset is named after its index in the whole list, so an untouched slot can be
        // recognised: slot 5 of bank 1 is 128 + 5, "Slot 133".
        for (int i = 0; i < 4 * archive::slot_count; ++i)
            bank->attach_preset (
                std::make_unique<qdk_vx::Zorva::Preset> (&engine, i, "Slot " + juce::String (i), false), false);
    }

    void TearDown() override
    {
        // The presets were given a pointer to the base fixture's engine, so they go before the
        // base is torn down.
        bank.reset();
        Zorva_Wired_Set::TearDown();
    }

    juce::String name_of (int slot) const { return bank->get (slot)->get_name (false, false); }

    // The checks here are EXPECT because an ASSERT returns without a value, which a function
    // returning a File cannot do.
    juce::File write_bank (int b, const juce::String& file_name = "bank.zorva")
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (qdk_vx::Zorva::write_bank_archive (out, *bank, b));
        const auto file = homeFolder().getChildFile (file_name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    void load_bank (const juce::File& file, int b)
    {
        juce::FileInputStream in (file);
        ASSERT_TRUE (in.openedOk());
        // The result is 0 for refused archives as well, as the tests below rely on, so it does not
        // tell whether a slot changed; the callers compare names for that.
        EXPECT_EQ (qdk_vx::Zorva::read_bank_archive (nullptr, false, {}, in, -1, bank.get(), b), 0);
    }

    std::unique_ptr<qdk_vx::Zorva::Presets> bank;
};

// Expects 128 deflated patches in slot order and then "list.xml". Each patch name starts with its
// slot as two hex digits and each image inflates to 2786 bytes beginning with 0x98; zipfile also
// verifies the checksums while reading. The ids in the list must run from 0 to 127 and its names
// must match the entry names without ".patch". The entry names are printed one per line for the
// C++ side to inspect.
constexpr auto zip_check = R"(import sys, zipfile, xml.dom.minidom
z = zipfile.ZipFile(sys.argv[1])
names = [i.filename for i in z.infolist()]
assert len(names) == 129 and names[-1] == "list.xml", names[-3:]
for slot, info in enumerate(z.infolist()[:128]):
    assert info.compress_type == zipfile.ZIP_DEFLATED, info
    assert info.filename.startswith("%02x" % slot) and info.filename.endswith(".patch"), info.filename
    data = z.read(info)
    assert len(data) == 2786 and data[0] == 0x98, (info.filename, len(data), data[0])
doc = xml.dom.minidom.parseString(z.read("list.xml"))
items = doc.getElementsByTagName("patch")
assert doc.documentElement.tagName == "list" and len(items) == 128
assert [int(p.getAttribute("id")) for p in items] == list(range(128))
assert [p.getAttribute("name") + ".patch" for p in items] == names[:128]
print("\n".join(names[:128]))
)";

// The name sits at byte 5 of each image, so a slot's name after loading tells which entry landed
// there. "0bShort" is cut to 12 bytes, which still covers its five letters at bytes 5 to 9, while
// "0aLong" runs far past the image length.
constexpr auto zip_make = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    def image(name, size=2786):
        b = bytearray(size)
        b[0] = 0x98
        b[5:5 + len(name)] = name.encode()
        return bytes(b)
    z.writestr("readme.txt", b"not a patch")
    z.writestr("05Five.patch", image("Five"))
    z.writestr("7fLast.patch", image("Last"))
    z.writestr("-Follows.patch", image("Follows"))
    z.writestr("80Beyond.patch", image("Beyond"))
    z.writestr("0aLong.patch", image("Long", 100000))
    z.writestr("0bShort.patch", image("Short")[:12])
    z.writestr("list.xml", "<list/>")
print("made")
)";
} // namespace

TEST_F (BankArchive, WrittenArchiveOpensInOtherZipReadersAndLoadsIntoAnotherBank)
{
    bank->get (3 * 128 + 10)->set_name ("Deep Bass", true);
    // The entry name must not carry the slashes of this patch name, or unpacking the archive could
    // place the file outside the chosen folder.
    bank->get (3 * 128 + 11)->set_name ("../../x", true);
    // Two patches of the same name must stay two entries; the slot digits in front, 0c and 0d,
    // keep them apart.
    bank->get (3 * 128 + 12)->set_name ("Twin", true);
    bank->get (3 * 128 + 13)->set_name ("Twin", true);
    bank->get (3 * 128 + 20)->set_name ("cafe Pad", true); // begins with hex digits
    // Slot 0 gets an image whose first byte is not 0x98, yet the Python check demands 0x98 in
    // every entry, so the writer has to set that byte itself.
    bank->get (3 * 128 + 0)->image.data.assign ((size_t) image::length, 0x11);

    const auto file = write_bank (3);

    const auto names = run_python (homeFolder(), zip_check, {file.getFullPathName()});
    if (names == "SKIP")
        GTEST_SKIP() << "python3 is not installed";

    const auto entries = juce::StringArray::fromLines (names);
    ASSERT_EQ (entries.size(), 128) << names;
    EXPECT_EQ (entries[10], "0aDeep Bass.patch");
    EXPECT_FALSE (entries[11].containsChar ('/')) << entries[11];
    EXPECT_EQ (entries[12].substring (2), entries[13].substring (2));
    // Slot 20 is 14 in hex. The reader has to stop after two digits, as the "cafe" that follows
    // would also parse as hex.
    EXPECT_EQ (entries[20], "14cafe Pad.patch");

    if (juce::File ("/usr/bin/unzip").existsAsFile())
    {
        juce::ChildProcess unzip;
        ASSERT_TRUE (unzip.start (juce::StringArray{"unzip", "-t", file.getFullPathName()}));
        const auto out = unzip.readAllProcessOutput();
        unzip.waitForProcessToFinish (30000);
        EXPECT_EQ (unzip.getExitCode(), 0u) << out;
    }
    else
    {
        // A message instead of GTEST_SKIP, which would return here and leave out the loading
        // checks below.
        std::cout << "[ SKIPPED  ] unzip -t: unzip is not installed\n";
    }

    // Bank 3 covers slots 384 to 511, so its slot n arrives at slot n of bank 0; the unnamed last
    // one shows up as "Slot 511" in slot 127.
    load_bank (file, 0);
    EXPECT_EQ (name_of (10), "Deep Bass");
    EXPECT_EQ (name_of (12), "Twin");
    EXPECT_EQ (name_of (13), "Twin");
    EXPECT_EQ (name_of (20), "cafe Pad");
    EXPECT_EQ (name_of (127), "Slot 511");
    EXPECT_EQ (name_of (128), "Slot 128"); // the next bank is left alone
    EXPECT_EQ (bank->get (10)->image.data[0], archive::stored_first_byte);
}

TEST_F (BankArchive, ArchiveFromAnotherWriterLoadsIntoTheNamedSlotsAndOutsideInputStaysBounded)
{
    const auto file = homeFolder().getChildFile ("python.zorva");
    const auto made = run_python (homeFolder(), zip_make, {file.getFullPathName()});
    if (made == "SKIP")
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ (made, "made");

    load_bank (file, 1);
    const auto base = 128;
    EXPECT_EQ (name_of (base + 5), "Five");
    // "7fLast" had filled slot 127 just before, and this entry replaced it, which is why "Last" is
    // not found here.
    EXPECT_EQ (name_of (base + 127), "Follows"); // no slot digits: the previous entry's slot again
    EXPECT_EQ (name_of (base + 10), "Long");     // surplus dropped, not written past the image
    EXPECT_EQ (bank->get (base + 10)->image.data.size(), (size_t) image::length);
    EXPECT_EQ (name_of (base + 11), "Short");
    EXPECT_EQ (bank->get (base + 11)->image.data.size(), (size_t) image::length);
    EXPECT_EQ (bank->get (base + 11)->image.data[100], 0); // a short entry leaves the rest zero

    // "80Beyond" names slot 128, which is not in the bank: refused, nothing of bank 2 changes.
    EXPECT_EQ (name_of (2 * 128), "Slot 256");
    // Slot 0 of the bank being loaded also keeps its name, so 128 was not wrapped round to 0
    // either.
    EXPECT_EQ (name_of (base + 0), "Slot 128");
}

// The prefix is taken modulo 128, so each of the 300 entries names a valid slot and the number of
// entries is what the refusal has to rest on.
constexpr auto zip_many = R"(import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(300):
        b = bytearray(2786)
        b[0] = 0x98
        b[5:9] = b"Many"
        z.writestr("%02xMany%d.patch" % (i % 128, i), bytes(b))
print("made")
)";

TEST_F (BankArchive, DamagedEntriesAreNamedAndAnArchiveOfTooManyEntriesIsRefusedUnread)
{
    vx_test::ScopedFakeDialogs dialogs;
    bank->get (5)->set_name ("Damaged", true);
    bank->get (6)->set_name ("Emptied", true);
    const auto file = write_bank (0);

    // The central directory's checksum of entry 5 no longer matches its content; entry 6's stream
    // is damaged at its first byte (a reserved block type: nothing inflates) and its checksum is 0,
    // the checksum of nothing.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    int seen = 0;
    // Looks for the signature of a central directory record, whose fixed part is 46 bytes; the
    // bound keeps the fields read below, up to offset 45, inside the buffer. Records follow the
    // order of the entries, so counting them gives the entry number.
    for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (data + i) != 0x02014b50)
            continue;
        if (const int entry = seen++; entry == 5)
        {
            // Offset 16 of the record is the checksum. Flipping all bits of one byte guarantees a
            // different value, whatever it was.
            data[i + 16] ^= 0xff;
        }
        else if (entry == 6)
        {
            std::fill_n (data + i + 16, 4, 0);
            // Offset 42 holds the position of the entry's local header, which repeats the checksum
            // at offset 14 and is changed to match.
            const auto local = (size_t) juce::ByteOrder::littleEndianInt (data + i + 42);
            ASSERT_EQ (juce::ByteOrder::littleEndianShort (data + local + 8), 8) << "a deflated entry";
            std::fill_n (data + local + 14, 4, 0);
            // The stream starts after the 30 fixed bytes, the name and the extra field, whose
            // lengths are at offsets 26 and 28. "06Emptied.patch" has 15 characters, so without an
            // extra field that is 45 bytes past the local header.
            data[local + 30 + juce::ByteOrder::littleEndianShort (data + local + 26) +
                 juce::ByteOrder::littleEndianShort (data + local + 28)] = 0xff;
        }
    }
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    load_bank (file, 1);
    EXPECT_EQ (name_of (128 + 4), "Slot 4");
    EXPECT_EQ (name_of (128 + 5), "Slot 133") << "a damaged entry does not load";
    EXPECT_EQ (name_of (128 + 6), "Slot 134") << "an entry that inflates to nothing does not load";
    // Both damaged entries are gathered into a single alert, while the intact ones around them
    // still load.
    ASSERT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_EQ (dialogs->alerts[0].getTitle(), archive::damaged_title);
    EXPECT_EQ (dialogs->alerts[0].getMessage(),
               juce::String (archive::damaged_text) + "05Damaged.patch, 06Emptied.patch");

    const auto many = homeFolder().getChildFile ("many.zorva");
    const auto made = run_python (homeFolder(), zip_many, {many.getFullPathName()});
    if (made == "SKIP")
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ (made, "made");

    load_bank (many, 2);
    for (int slot = 0; slot < archive::slot_count; ++slot)
        ASSERT_EQ (name_of (256 + slot), "Slot " + juce::String (256 + slot))
            << "300 entries: refused before any is read";
}

TEST_F (BankArchive, EntriesThatShareTheirBytesAreRefusedUnread)
{
    vx_test::ScopedFakeDialogs dialogs;
    bank->get (0)->set_name ("Shared", true);
    const auto file = write_bank (0);

    // Entry 2's directory record points at entry 1's local header: one stream, listed twice (a
    // file of a few kilobytes can list one large stream hundreds of times, each inflated in turn).
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    // Positions of the directory records in entry order, so headers[1] belongs to entry 1.
    std::vector<size_t> headers;
    for (size_t i = 0; i + 46 < bytes.getSize(); ++i)
        if (juce::ByteOrder::littleEndianInt (data + i) == 0x02014b50)
            headers.push_back (i);
    ASSERT_GT (headers.size(), 2u);
    // Copies the four-byte local header position, so both records now lead to the same compressed
    // bytes.
    std::copy_n (data + headers[1] + 42, 4, data + headers[2] + 42);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    load_bank (file, 1);
    // Entry 0 is intact and shares nothing, so its slot staying as it was shows that the whole
    // archive is refused and not just the pair.
    EXPECT_EQ (name_of (128 + 0), "Slot 128") << "refused before any entry is read";
    EXPECT_EQ (name_of (128 + 1), "Slot 129");

    juce::FileInputStream in (file);
    // Loading a single entry follows the same rule, even when the one asked for is not among those
    // that share.
    EXPECT_FALSE (qdk_vx::Zorva::load_archive_entry (in, *bank->get (128 + 5), 0));
    EXPECT_EQ (name_of (128 + 5), "Slot 133");
}

TEST_F (BankArchive, EntrySlotsFollowTheFirstTwoCharacters)
{
    struct Case
    {
        const char* name;
        int slot;
    };
    // Up to two leading hex digits count: "a.patch" stops at the dot and gives 10, "3Gx" stops at
    // G and gives 3. No digit at all gives -1, and a number past the bank gives -2, as 80 is 128.
    for (const auto& c :
         {Case{"00Init.patch", 0}, Case{"7fLast.patch", 127}, Case{"80Next.patch", -2}, Case{"ffBad.patch", -2},
          Case{"a.patch", 10}, Case{"3Gx.patch", 3}, Case{"Gx.patch", -1}, Case{"", -1}, Case{"0aDeep Bass.patch", 10}})
        EXPECT_EQ (qdk_vx::Zorva::archive_entry_slot (c.name), c.slot) << c.name;
}

TEST_F (BankArchive, LoadHandlerReportsWhetherAnEntryWasLoaded)
{
    bank->get (7)->set_name ("Seventh", true);
    const auto file = write_bank (0);
    qdk_app::BrowserDB_Interface::Entry entry;
    entry.path = file.getFullPathName();
    // The target stands outside the bank, so its name can change to "Seventh" only through the
    // handler.
    qdk_vx::Zorva::Preset target (&engine, 0, "Target", false);

    EXPECT_TRUE (qdk_vx::Zorva::archive_load_handler (&entry, &target, 7));
    EXPECT_EQ (target.get_name (false, false), "Seventh");

    // An index counts entries of the archive, not slots: 128 exists but is no patch, and 129 is
    // one past the end.
    for (const int index : {-1, 128 /* list.xml */, 129, 5000})
        EXPECT_FALSE (qdk_vx::Zorva::archive_load_handler (&entry, &target, index)) << index;

    EXPECT_FALSE (qdk_vx::Zorva::archive_load_handler (nullptr, &target, 7));

    entry.path = homeFolder().getChildFile ("missing.zorva").getFullPathName();
    EXPECT_FALSE (qdk_vx::Zorva::archive_load_handler (&entry, &target, 7));

    const auto text = homeFolder().getChildFile ("not.zorva");
    text.replaceWithText ("not a zip archive");
    entry.path = text.getFullPathName();
    EXPECT_FALSE (qdk_vx::Zorva::archive_load_handler (&entry, &target, 0));
}

TEST_F (BankArchive, ScanHandlerAddsEveryPatchEntryWithItsPositionAndDigestAndHandlesOnlyArchives)
{
    bank->get (3)->set_name ("Third", true);
    bank->get (3)->set_value ("/patch/category", 7, false);
    const auto file = write_bank (0);
    bank->set_temp_preset (std::make_unique<qdk_vx::Zorva::Preset> (&engine, 0, "work", false), 0);
    vx_test::Zorva_Browser_App app;
    app.presets = bank.get();
    qdk_audio_app::BrowserDB database (&app, bank->get_temp_preset (0), "browserdb", "db");
    app.database = &database;

    // The first value tells whether the file was recognised as an archive, the second how many
    // entries were new to the database.
    const auto [handled, added] = qdk_vx::Zorva::archive_scan_handler (&app, file, nullptr, 2);
    EXPECT_TRUE (handled);
    // The archive has 129 entries; "list.xml" is not counted.
    EXPECT_EQ (added, 128);
    EXPECT_EQ (database.get_packs (true), juce::StringArray ("bank (128)"));

    // Reads the entry again through ZipFile and hashes the inflated bytes, so the lookup confirms
    // that the digest is taken over the patch's content and not over the compressed data.
    juce::ZipFile zip (file);
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (3));
    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock (bytes);
    const auto digest = juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString();
    const auto* entry = database.get_entry (1, digest);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->name, "Third");
    // The offset is the entry's position in the archive, while the index below is the last
    // argument of the scan call.
    EXPECT_EQ (entry->offset, 3);
    EXPECT_EQ (entry->type, 1);
    EXPECT_EQ (entry->index, 2);
    EXPECT_EQ (entry->path, file.getFullPathName());
    EXPECT_EQ (entry->category, 7);
    EXPECT_EQ (entry->genre, -1);

    // The same content again is not a new entry.
    EXPECT_EQ (qdk_vx::Zorva::archive_scan_handler (&app, file, nullptr, 2), std::make_pair (true, 0));

    // Anything else is left to the database's own readers.
    const auto other = homeFolder().getChildFile ("text.zorva");
    other.replaceWithText ("plain text");
    EXPECT_EQ (qdk_vx::Zorva::archive_scan_handler (&app, other, nullptr, 2), std::make_pair (false, 0));
    EXPECT_EQ (qdk_vx::Zorva::archive_scan_handler (&app, homeFolder().getChildFile ("none.zorva"), nullptr, 2),
               std::make_pair (false, 0));
}

TEST_F (BankArchive, DialogsSaveOverAnOldArchiveAndReportAFailedSave)
{
    vx_test::ScopedFakeDialogs dialogs;
    const auto file = homeFolder().getChildFile ("old.zorva");
    // This makes 800,000 bytes, more than 128 images of 2786 bytes (356,608) take even
    // uncompressed, so a save that wrote over the start without truncating would leave old text
    // behind the archive.
    file.replaceWithText (juce::String::repeatedString ("old ", 200000));
    bank->get (2)->set_name ("Saved", true);

    // True comes back once the dialog is open; the file is written when pending_save delivers the
    // choice, so a failure can show up only then, as an alert.
    EXPECT_TRUE (qdk_vx::Zorva::save_bank_dialog (bank.get(), 0));
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].title, "Save Zorva Bank");
    EXPECT_EQ (dialogs->requests[0].patterns, "*.zorva");
    EXPECT_EQ (dialogs->requests[0].initial.getFileName(), "patches");
    dialogs->pending_save (file);
    EXPECT_EQ (juce::ZipFile (file).getNumEntries(), 129); // replaced entirely, nothing of the old file left

    // A folder that cannot be written to: the user is told, nothing is written.
    const auto blocked = homeFolder().getChildFile ("blocked");
    blocked.replaceWithText ("a file, not a folder");
    EXPECT_TRUE (qdk_vx::Zorva::save_bank_dialog (bank.get(), 0));
    dialogs->pending_save (blocked.getChildFile ("bank.zorva"));
    ASSERT_EQ (dialogs->alerts.size(), 1u);
    EXPECT_EQ (dialogs->alerts[0].getTitle(), "Cannot open for writing");

    // Renamed after the save, so that "Saved" at the end can come only from the file.
    bank->get (2)->set_name ("Changed", true);
    EXPECT_TRUE (qdk_vx::Zorva::load_bank_dialog (bank.get(), 0));
    EXPECT_EQ (dialogs->requests.back().title, "Load Zorva Bank");
    EXPECT_EQ (dialogs->requests.back().patterns, "*.zorva");
    dialogs->pending_open (juce::URL (file));
    EXPECT_EQ (name_of (2), "Saved");
}
