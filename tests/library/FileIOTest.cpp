/*
 * Drives loading, saving and folder choice through a fake set of dialogs, then the byte-level
 * reads and writes beneath them. The fake collects requests and alerts; a test answers a request
 * by calling pending_open, pending_save or pending_folder with a location, or with an empty one to
 * cancel, and the callbacks run only after that answer. Calls made without a dialog run their
 * callbacks straight away. The later tests call write_file_bytes(), read_file_bytes() and
 * read_patch_image() directly, on files in a temporary home folder and on streams in memory.
 */
#include "library/FileIO.h"
#include "support/FakeDialogs.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TestFixtures.h"

#include <cstring>

namespace
{
using qdk_midi::FileIO;
using Bytes = std::vector<unsigned char>;
using vx_test::FakeDialogs;

class FileIOTest : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last, so the fake dialogs are installed
        // only while the temporary home exists.
        TempHome::SetUp();
        FileIO::set_dialogs (fake);
    }
    void TearDown() override
    {
        // Done while the fake is still installed. An alert left open can make a later write
        // failure go unreported, as the test of failed writes below shows.
        fake->dismiss_all();
        FileIO::set_dialogs (nullptr);
        TempHome::TearDown();
    }

    juce::File file_with (const juce::String& name, const Bytes& bytes)
    {
        auto f = homeFolder().getChildFile (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    // A file that cannot be loaded gives an empty vector, so a comparison with expected content
    // fails instead of passing by chance.
    static Bytes bytes_of (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return {m.begin(), m.end()};
    }

    std::shared_ptr<FakeDialogs> fake = std::make_shared<FakeDialogs>();
};

TEST_F (FileIOTest, PatternsAreNormalisedAndRequestsCarryTheRightModes)
{
    // Text that already starts with "*." is kept, upper case included; anything else gets "*." put
    // in front. That is why an empty text becomes "*." and "*xml" becomes "*.*xml".
    const std::pair<const char*, const char*> cases[] = {
        {"syx", "*.syx"}, {"*.xml", "*.xml"}, {"", "*."}, {"*xml", "*.*xml"}, {"*.XML", "*.XML"}};
    for (auto [in, out] : cases)
        EXPECT_EQ (FileIO::normalise_pattern (in), out) << in;

    using FB = juce::FileBrowserComponent;
    const auto open = FileIO::open_request ("Load", "xml");
    EXPECT_EQ (open.title, "Load");
    EXPECT_EQ (open.patterns, "*.xml");
    EXPECT_EQ (open.flags, FB::openMode | FB::canSelectFiles);

    // The pattern comes from the last argument and not from the suggested file, whose extension
    // differs here on purpose.
    const auto save = FileIO::save_request ("Save", juce::File ("/tmp/a.xml"), "syx");
    EXPECT_EQ (save.patterns, "*.syx");
    EXPECT_EQ (save.flags, FB::saveMode | FB::canSelectFiles | FB::warnAboutOverwriting);

    // Blank text counts as no pattern: a folder request then shows everything with "*", where
    // normalise_pattern() would give "*." for an empty text.
    EXPECT_EQ (FileIO::folder_request ("Dir", "  ").patterns, "*");
    EXPECT_EQ (FileIO::folder_request ("Dir", "*.syx").flags, FB::openMode | FB::canSelectDirectories);

    const auto alert = FileIO::alert_options ("T", "M");
    EXPECT_EQ (alert.getTitle(), "T");
    EXPECT_EQ (alert.getMessage(), "M");
    EXPECT_EQ (alert.getIconType(), juce::MessageBoxIconType::InfoIcon);
    ASSERT_EQ (alert.getNumButtons(), 1);
    EXPECT_EQ (alert.getButtonText (0), "OK");
    EXPECT_EQ (alert.getAssociatedComponent(), nullptr);
}

TEST_F (FileIOTest, LoadGivesTheDisplayNameThroughADialogAndTheFullPathWithout)
{
    // A "+" can be mistaken for an escaped space when a name is taken from a URL, so this name
    // contains one.
    const auto file = file_with ("A+B.xml", {1, 2, 3});
    std::vector<std::pair<juce::String, Bytes>> got;
    // Records name and content of every call, so that the size of got also reveals a call that
    // should not have happened.
    auto reader = [&] (juce::InputStream* in, const juce::String& name)
    {
        juce::MemoryBlock m;
        in->readIntoMemoryBlock (m);
        got.push_back ({name, {m.begin(), m.end()}});
    };

    FileIO::choose_file_to_load ("Load", "xml", true, reader);
    ASSERT_EQ (fake->requests.size(), 1u);
    EXPECT_EQ (fake->requests[0].patterns, "*.xml");
    EXPECT_TRUE (got.empty()) << "nothing before the user answers";
    fake->pending_open (juce::URL (file));

    FileIO::choose_file_to_load ("Load", "xml", true, reader);
    fake->pending_open (juce::URL()); // cancelled

    // With false the second argument is a path instead of a pattern, and the reader runs before
    // the call returns. The missing file in the next call leads to neither a reader call nor an
    // alert.
    FileIO::choose_file_to_load ("", file.getFullPathName(), false, reader);
    FileIO::choose_file_to_load ("", homeFolder().getChildFile ("missing.xml").getFullPathName(), false, reader);

    // Four requests, two entries: the answered dialog and the direct path. The cancelled dialog
    // and the missing file add nothing.
    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (got[0].first, "A+B.xml");
    EXPECT_EQ (got[0].second, (Bytes{1, 2, 3}));
    EXPECT_EQ (got[1].first, file.getFullPathName());
    EXPECT_TRUE (fake->alerts.empty());

    // A chosen location that cannot be opened is reported by name; the reader is not called.
    FileIO::choose_file_to_load ("Load", "xml", true, reader);
    fake->pending_open (juce::URL (homeFolder().getChildFile ("gone.xml")));
    EXPECT_EQ (got.size(), 2u);
    ASSERT_EQ (fake->alerts.size(), 1u);
    EXPECT_EQ (fake->alerts[0].getTitle(), "Cannot open for reading");
    EXPECT_EQ (fake->alerts[0].getMessage(), "gone.xml");
}

TEST_F (FileIOTest, SaveDialogsRememberTheLastFolderAndCancelCallsNothing)
{
    // The folder is remembered for the process's life: the Documents folder until a first save,
    // or wherever an earlier test saved.
    const auto remembered = FileIO::last_save_folder();
    std::vector<juce::String> written;
    std::vector<bool> results;
    // Reports failure for one file name, so that both outcomes can be seen to reach the
    // completion.
    auto writer = [&] (const juce::File& f)
    {
        written.push_back (f.getFullPathName());
        return f.getFileName() != "fails.xml";
    };
    auto completion = [&] (bool ok) { results.push_back (ok); };

    FileIO::choose_file_to_save ("Save", "xml", true, "Bank.xml", completion, writer);
    EXPECT_EQ (fake->requests.back().initial, remembered.getChildFile ("Bank.xml"));
    fake->pending_save (juce::File()); // cancelled
    EXPECT_TRUE (written.empty());
    EXPECT_TRUE (results.empty());

    // The test does not create this folder. The writer only notes paths, and the folder remembered
    // is the parent of the chosen file.
    const auto banks = homeFolder().getChildFile ("Banks");
    FileIO::choose_file_to_save ("Save", "xml", true, "Bank.xml", completion, writer);
    fake->pending_save (banks.getChildFile ("fails.xml"));
    EXPECT_EQ (FileIO::last_save_folder(), banks) << "kept even when the writer fails";

    // A null completion is allowed: the writer still runs, and this save adds nothing to results.
    FileIO::choose_file_to_save ("Save", "syx", true, "Patch.syx", nullptr, writer);
    EXPECT_EQ (fake->requests.back().initial, banks.getChildFile ("Patch.syx"));
    fake->pending_save (banks.getChildFile ("Patch.syx"));

    // This request is left unanswered, so it shows up in neither written nor results.
    FileIO::choose_file_to_save ("Save", "xml", true, "", completion, writer);
    EXPECT_EQ (fake->requests.back().initial, banks) << "an empty name gives the folder";

    const auto direct = homeFolder().getChildFile ("elsewhere/direct.xml");
    FileIO::choose_file_to_save ("", direct.getFullPathName(), false, "", completion, writer);
    EXPECT_EQ (FileIO::last_save_folder(), banks) << "a save without a dialog does not move it";

    EXPECT_EQ (written, (std::vector<juce::String>{banks.getChildFile ("fails.xml").getFullPathName(),
                                                   banks.getChildFile ("Patch.syx").getFullPathName(),
                                                   direct.getFullPathName()}));
    // Three files were written but only two results came: false for fails.xml and true for
    // direct.xml. Patch.syx had no completion to call.
    EXPECT_EQ (results, (std::vector<bool>{false, true}));
}

TEST_F (FileIOTest, FolderChooserAlwaysAnswers)
{
    std::vector<juce::String> got;
    FileIO::choose_dir ("Folder", "", [&] (const juce::String& s) { got.push_back (s); });
    EXPECT_EQ (fake->requests.back().patterns, "*");
    fake->pending_folder (homeFolder());
    FileIO::choose_dir ("Folder", "*.syx", [&] (const juce::String& s) { got.push_back (s); });
    // A cancelled folder choice still calls back, with an empty text, unlike a cancelled save,
    // which calls nothing. A caller has to test for the empty text.
    fake->pending_folder (juce::File());
    EXPECT_EQ (got, (std::vector<juce::String>{homeFolder().getFullPathName(), ""}));
}

TEST_F (FileIOTest, WriteReplacesTheWholeFileAndAFailureKeepsTheOldOne)
{
    // The file starts with 100 bytes, so writing 3 bytes over it without cutting it short would
    // leave 97 old ones behind them.
    const auto file = file_with ("bank.bin", Bytes (100, 7));
    const Bytes shorter{1, 2, 3};
    ASSERT_TRUE (FileIO::write_file_bytes (file, shorter.data(), (int) shorter.size()));
    EXPECT_EQ (bytes_of (file), shorter) << "never the old content after the new";

    // A write error part-way: the process may not write files longer than a few bytes.
    const Bytes longer (1000, 9);
    bool ok = true;
    {
        // The limit applies to the whole process, so it is held for this block only and the
        // outcome is checked after it has ended.
        vx_test::ScopedFileSizeLimit limit;
        // Without the limit the write would simply succeed and the checks below would say nothing
        // about failures.
        ASSERT_TRUE (limit.is_active());
        ok = FileIO::write_file_bytes (file, longer.data(), (int) longer.size());
    }

    EXPECT_FALSE (ok);
    // The three old bytes are intact, so the new content must not touch the existing file before
    // it has been written completely.
    EXPECT_EQ (bytes_of (file), shorter);

    // A path that cannot be created: the second failure is dropped while the first alert is open.
    const auto blocker = file_with ("blocker", {1});
    // blocker is a plain file, so nothing can be created beneath it.
    EXPECT_FALSE (FileIO::write_file_bytes (blocker.getChildFile ("x.bin"), shorter.data(), 3));
    ASSERT_EQ (fake->alerts.size(), 1u) << "one alert for the two failures";
    EXPECT_EQ (fake->alerts[0].getTitle(), "Cannot open for writing");
    // The alert that stayed is the one from the size limit, so it names that file and not the path
    // under blocker.
    EXPECT_EQ (fake->alerts[0].getMessage(), file.getFullPathName());

    fake->dismiss_all();
    // The same failure as before, but with no alert open it now gets its own.
    EXPECT_FALSE (FileIO::write_file_bytes (blocker.getChildFile ("x.bin"), shorter.data(), 3));
    ASSERT_EQ (fake->alerts.size(), 2u);
    EXPECT_EQ (fake->alerts[1].getMessage(), blocker.getChildFile ("x.bin").getFullPathName());
}

TEST_F (FileIOTest, AlertsFromAnotherThreadArriveOnTheMessageThread)
{
    const auto blocker = file_with ("blocker", {1});
    // Starts as true, so the false checked below can only come from the worker.
    std::atomic<bool> result{true};
    std::thread worker ([&] { result = FileIO::write_file_bytes (blocker.getChildFile ("x"), "a", 1); });
    // Once joined, the worker has had its failure, yet no alert is there: it is handed to the
    // message thread and appears only while runUntil() waits for it.
    worker.join();
    EXPECT_FALSE (result);
    EXPECT_TRUE (fake->alerts.empty());
    EXPECT_TRUE (runUntil ([&] { return fake->alerts.size() == 1; }));
}

TEST_F (FileIOTest, ReadFileBytesChecksTheSize)
{
    const auto file = file_with ("p.bin", {1, 2, 3, 4});
    auto data = FileIO::read_file_bytes (file, 4, {}, true, nullptr);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (Bytes (data.get(), data.get() + 4), (Bytes{1, 2, 3, 4}));

    // The fourth argument decides about alerts: with false, asking for 5 bytes of a 4-byte file
    // just gives null.
    EXPECT_EQ (FileIO::read_file_bytes (file, 5, {}, false, nullptr), nullptr);
    EXPECT_TRUE (fake->alerts.empty());

    // These alerts stack: each failure shows its own.
    EXPECT_EQ (FileIO::read_file_bytes (file, 3, {}, true, nullptr), nullptr);
    // A missing file is a failure even when 0 bytes are asked for.
    EXPECT_EQ (FileIO::read_file_bytes (homeFolder().getChildFile ("none"), 0, {}, true, nullptr), nullptr);
    ASSERT_EQ (fake->alerts.size(), 2u);
    EXPECT_EQ (fake->alerts[0].getTitle(), "Cannot open for reading");
    EXPECT_EQ (fake->alerts[0].getMessage(), file.getFullPathName());
    EXPECT_EQ (fake->alerts[1].getMessage(), homeFolder().getChildFile ("none").getFullPathName());
}

TEST_F (FileIOTest, ReadPatchImageChecksHeaderLengthAndOffset)
{
    const Bytes sysex{0xF0, 0x12, 0x34, 0x56, 0x00, 0xF7};
    // At the place of 0xFF the 0x12 of sysex passes, and 0xFE ends the comparison, so the 0x00
    // behind it is not held against 0x56.
    const Bytes pattern{0xF0, 0xFF, 0xFE, 0x00};
    struct Case
    {
        Bytes data;
        Bytes header;
        // With offset -1 the image starts at the first byte. Otherwise offset plus expected has to
        // stay within the data: 2 + 3 = 5 fits into the 6 bytes of sysex, 2 + 5 = 7 does not.
        int expected, offset;
        Bytes result; // empty: refused
    };
    const Case cases[] = {
        {sysex, pattern, 6, -1, sysex},
        {{0xF0}, pattern, 1, -1, {0xF0}},           // the comparison ends at 0xFE
        {sysex, pattern, 3, 2, {0x34, 0x56, 0x00}}, // cut from the offset
        {{0xF1, 0, 0}, pattern, 3, -1, {}},         // wrong first byte
        {sysex, pattern, 5, 2, {}},                 // the cut runs past the data
        {sysex, pattern, 1, 7, {}},                 // offset past the data
        {{}, {0xF0}, 0, -1, {}},                    // shorter than the header
        {sysex, {}, 6, -1, sysex},                  // no header: exact size
        {sysex, {}, 5, -1, {}},
        {sysex, {}, 7, -1, {}},
    };
    for (const auto& c : cases)
    {
        // The false makes the stream refer to c.data without copying it; the case outlives the
        // stream, so that holds.
        juce::MemoryInputStream in (c.data.data(), c.data.size(), false);
        const auto image = FileIO::read_patch_image (in, c.expected, c.header, c.offset, nullptr);
        if (c.result.empty())
            EXPECT_EQ (image, nullptr) << c.data.size() << " bytes, offset " << c.offset;
        else
        {
            ASSERT_NE (image, nullptr) << c.data.size() << " bytes, offset " << c.offset;
            // The image carries no length of its own; a successful read promises exactly the
            // expected number of bytes.
            EXPECT_EQ (Bytes (image.get(), image.get() + c.expected), c.result);
        }
    }
}

/** A stream of filler bytes that need not fit in memory; counts what was read of it. */
class Huge_Stream : public juce::InputStream
{
public:
    Huge_Stream (juce::int64 size_in, bool tells_length_in)
        : size (size_in)
        , tells_length (tells_length_in)
    {
    }

    // -1 is how a JUCE stream says that its length is not known.
    juce::int64 getTotalLength() override { return tells_length ? size : -1; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 p) override
    {
        position = juce::jlimit ((juce::int64) 0, size, p);
        return true;
    }

    int read (void* dest, int wanted) override
    {
        // The minimum is taken in 64 bits and cannot exceed wanted, so the cast to int loses
        // nothing. A negative wanted counts as 0, and at the end of the stream n is 0 too.
        const auto n = (int) juce::jmin ((juce::int64) juce::jmax (0, wanted), size - position);
        std::memset (dest, 0x11, (size_t) n);
        position += n;
        return n;
    }

    // Public so that the test can see how far the reading went.
    juce::int64 position = 0;

private:
    juce::int64 size;
    bool tells_length;
};

// A patch file the user picks may be of any size: one that cannot be a patch is refused without
// being read whole, whether or not its stream tells its length beforehand.
TEST_F (FileIOTest, AnOversizedPatchFileIsRefusedWithoutBeingReadWhole)
{
    constexpr int message = 2787;
    constexpr juce::int64 huge = 256 * 1024 * 1024;
    struct Case
    {
        juce::int64 size;
        bool tells_length;
        bool taken;
    };
    // When the length is not told, only reading on can reveal a file that is too long. Asking for
    // one byte more than 2787 is enough: the 2788-byte stream delivers it and is refused, the
    // 2787-byte stream does not and is taken.
    for (const auto& c : {Case{huge, true, false}, Case{huge, false, false}, Case{message, true, true},
                          Case{message, false, true}, Case{message + 1, false, false}})
    {
        SCOPED_TRACE (juce::String (c.size) + (c.tells_length ? " told" : " untold"));
        Huge_Stream in (c.size, c.tells_length);
        const auto image = FileIO::read_patch_image (in, message, {}, -1, nullptr);
        EXPECT_EQ (image != nullptr, c.taken);
        EXPECT_LE (in.position, (juce::int64) message + 1) << "read no further than one byte past a patch";
    }
}

TEST_F (FileIOTest, AConverterGetsWholeFilesOfAnySize)
{
    std::vector<int> seen_sizes;
    // The reference parameters arrive with fixed starting values, -1, false and an empty text,
    // which a converter may rely on.
    qdk_midi::Sysex_Converter converter = [&] (const unsigned char* d, int n, bool flag, int& a, int& b, int& c,
                                               bool& f, juce::String& s) -> unsigned char*
    {
        EXPECT_FALSE (flag);
        EXPECT_EQ (a, -1);
        EXPECT_EQ (b, -1);
        EXPECT_EQ (c, -1);
        EXPECT_FALSE (f);
        EXPECT_TRUE (s.isEmpty());
        seen_sizes.push_back (n);
        if (n < 2)
            return nullptr;
        // The result is an array made with new[] that passes to the caller, here the two first
        // bytes swapped.
        return new unsigned char[2]{d[1], d[0]};
    };

    const Bytes other_format{5, 6, 7};
    juce::MemoryInputStream in (other_format.data(), other_format.size(), false);
    // The 10 is not enforced when there is a converter: all 3 bytes go in and an array of 2 comes
    // out, so reading 10 bytes from this image would run past its end.
    const auto image = FileIO::read_patch_image (in, 10, {}, -1, converter);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image[0], 6);
    EXPECT_EQ (image[1], 5);

    // One byte makes the converter return null, and that null becomes the result.
    juce::MemoryInputStream one (other_format.data(), 1, false);
    EXPECT_EQ (FileIO::read_patch_image (one, 10, {}, -1, converter), nullptr);

    // A header mismatch refuses before the converter sees anything.
    juce::MemoryInputStream wrong (other_format.data(), other_format.size(), false);
    EXPECT_EQ (FileIO::read_patch_image (wrong, 3, {0xF0}, -1, converter), nullptr);
    // Only the first two streams were converted, with 3 bytes and 1 byte. The third starts with 5
    // where the header wants 0xF0.
    EXPECT_EQ (seen_sizes, (std::vector<int>{3, 1}));
}
} // namespace
