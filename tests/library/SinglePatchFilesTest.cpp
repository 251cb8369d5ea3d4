/*
 * Runs the loads and saves of single patches, motion and sequence documents and SysEx images
 * through fake dialogs, with real files in a temporary folder. A FileIO call only files a dialog
 * request; the test then answers it through open_with or pending_save, and the outcome, the alerts
 * and the patch can be checked as soon as that answer returns. So the order is request, answer,
 * checks, and then clear_alerts before another round reads alerts[0]. Refused input must leave the
 * patch as it was, and loops therefore set known values before each load.
 */
#include "app/SafeXmlReader.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/FileIO.h"
#include "support/FakeDialogs.h"
#include "support/PresetFixture.h"

#include <optional>

namespace
{
using qdk_midi::FileIO;

// The accepted SysEx file is one byte longer than this, 2787 bytes, as the size message in the
// loader test spells out.
constexpr int zorva_image_length = 2786;

using vx_test::Outcome;

/** Patch services whose engine makes single-patch dumps: the image behind one status byte. */
class DumpingServices : public vx_test::FakePresetServices
{
public:
    // Reads four bytes from image whatever its real length, so a patch saved through this class
    // needs at least four bytes of image data. An image of 1, 2, 3, 4 comes back as F0 01 02 03
    // 04, which is why length and block are both 5.
    qdk_midi::Single_Dump create_single_dump (const juce::uint8* image, int index, bool own_file) override
    {
        asked = {index, own_file};
        qdk_midi::Single_Dump dump;
        dump.length = 5;
        dump.block = std::make_unique<unsigned char[]> (5);
        dump.block[0] = 0xf0;
        std::copy (image, image + 4, dump.block.get() + 1);
        return dump;
    }

    // The starting pair cannot equal the expected one, whose flag is true, so a save that never
    // asks for a dump fails the comparison.
    std::pair<int, bool> asked{-1, false};
};

// Holds the fake dialogs and the temporary folder next to the preset fixture, and the helpers that
// answer an open request.
class SinglePatchFilesTest : public vx_test::PresetFixture
{
protected:
    // The config is filled before the base SetUp runs, so whatever the base prepares from the
    // services already finds these values.
    void SetUp() override
    {
        services.with_config = true;
        services.config.motion_flag = 1;
        services.config.steps = 8;
        services.config.sequencer_flag = 1;
        PresetFixture::SetUp();
    }

    /** Answers the pending open dialog with a file of that name and content. */
    void open_with (const juce::String& name, const juce::MemoryBlock& content)
    {
        // The file has to be on disk before the dialog is answered, because the load runs inside
        // that answer. A load call must already have filed its request when this is called.
        const auto file = home.folder().getChildFile (name);
        file.replaceWithData (content.getData(), content.getSize());
        dialogs->pending_open (juce::URL (file));
    }

    void open_with (const juce::String& name, const juce::String& text)
    {
        // The byte count leaves out the terminating zero, so the file holds the text alone.
        open_with (name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    // Both steps matter: one dismisses what is still open, the other empties the record, so that
    // alerts[0] and alerts.size() in the next round speak of that round only.
    void clear_alerts()
    {
        dialogs->dismiss_all();
        dialogs->alerts.clear();
    }

    // Declared before the dialogs, so it is destroyed after them and the folder outlives the
    // dialog state.
    vx_test::ScopedTempHome home;
    vx_test::ScopedFakeDialogs dialogs;
};

// Runs one patch through five documents. The root must name this bank, with or without the item
// tag and in any letter case, and the first patch element wins when there are two.
TEST_F (SinglePatchFilesTest, PatchDocumentsLoadFromEitherRootAndOnlyFromTheirBank)
{
    auto& p = make_preset ("Init");
    const auto doc = [] (const char* root, const char* children)
    { return juce::String ("<") + root + ">" + children + "</" + root + ">"; };

    // One document and what must follow from it: the callback's result, the alert titles joined by
    // commas, the start of the message, and the patch name afterwards. An empty alert means that
    // no alert may appear, which is the case for a right root without a patch element.
    struct Case
    {
        const char* what;
        juce::String text;
        std::optional<bool> result;
        const char* alert;
        juce::String message;
        const char* name;
    } cases[] = {
        {"root with item tag, any case",
         doc ("voxarelle-zorvapatches-patch", "<Patch name=\"First\"/><Patch name=\"Second\"/>"), true, "Load Patch",
         "Loaded p.xml successfully", "First"},
        {"plain root", doc ("Voxarelle-ZorvaPatches", "<patch name=\"Plain\"/>"), true, "Load Patch",
         "Loaded p.xml successfully", "Plain"},
        {"another bank", doc ("Voxarelle-Mods", "<Patch name=\"X\"/>"), false, "Invalid Patch File",
         "p.xml (Expected:ZorvaPatches)", "Init"},
        {"no patch element", doc ("Voxarelle-ZorvaPatches", "<Other/>"), false, "", "", "Init"},
        {"not XML", "<Voxarelle-ZorvaPatches>", false, "Cannot parse XML", "p.xml: ", "Init"},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A successful round changes the name, so name and level are set again each time. The
        // level of 3 is the mark that a failed load must not touch.
        p.set_name ("Init", false);
        p.values["/osc1/level"] = 3;
        Outcome loaded;
        // Nothing is read yet at this point; the call only leaves a request whose title and
        // pattern can be checked before the answer.
        FileIO::load_single ("xml", &p, false, loaded.callback());
        EXPECT_EQ (dialogs->requests.back().title, "Load");
        EXPECT_EQ (dialogs->requests.back().patterns, "*.xml");
        open_with ("p.xml", c.text);

        EXPECT_EQ (loaded.result, c.result);
        EXPECT_EQ (p.name, c.name);
        if (c.result != true)
        {
            EXPECT_EQ (p.get_value ("/osc1/level", -1), 3) << "a failed load leaves the patch alone";
        }
        EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), c.alert);
        if (!dialogs->alerts.empty())
        {
            // Only the start is compared, since the parser's own words follow "p.xml: " in the
            // case that is not XML.
            EXPECT_TRUE (dialogs->alerts[0].getMessage().startsWith (c.message)) << dialogs->alerts[0].getMessage();
        }
        clear_alerts();
    }
}

// Tries 2786, 2787 and 2788 bytes, of which only the middle size is accepted; the size check is
// exact, not a minimum.
TEST_F (SinglePatchFilesTest, SysexPatchFilesMustHoldTheImageAndOneMoreByte)
{
    auto& p = make_preset ("Init");
    p.image.layout.configure (1, 0, zorva_image_length, -1, -1, "Init");
    // The accepted load must give the patch this name in place of "Init".
    services.image_name = "From Image";

    for (const int size : {zorva_image_length, zorva_image_length + 1, zorva_image_length + 2})
    {
        SCOPED_TRACE (size);
        // Values and image start empty and zeroed in each round. Otherwise the 2788 round, which
        // follows the accepted one, would find the earlier image and could not show that a refusal
        // changes nothing.
        p.values.clear();
        p.image.data.assign ((size_t) zorva_image_length, 0);
        // MemoryBlock does not clear its bytes unless asked to, so the test relies only on the two
        // it writes below.
        juce::MemoryBlock content ((size_t) size);
        content[0] = (char) 0x2a;
        // This is index 2785, the last byte of the image. In the 2787-byte file one more byte
        // follows it, so finding 0x55 at the image's end later shows that the extra byte is the
        // trailing one.
        content[zorva_image_length - 1] = (char) 0x55;

        Outcome loaded;
        FileIO::load_single_sysex ("syx", &p, false, loaded.callback());
        EXPECT_EQ (dialogs->requests.back().title, "Load Sysex");
        EXPECT_EQ (dialogs->requests.back().patterns, "*.syx");
        open_with ("s.syx", content);

        const bool fits = size == zorva_image_length + 1;
        EXPECT_EQ (loaded.result, fits);
        // Fatal on purpose, because both branches read alerts[0].
        ASSERT_EQ (dialogs->alerts.size(), 1u);
        if (fits)
        {
            EXPECT_EQ (dialogs->alerts[0].getTitle(), "Load Single Sysex");
            EXPECT_EQ (dialogs->alerts[0].getMessage(), "Loaded s.syx successfully");
            // The file had 2787 bytes, but the image keeps its 2786.
            ASSERT_EQ (p.image.data.size(), (size_t) zorva_image_length);
            EXPECT_EQ (p.image.data.front(), 0x2a);
            EXPECT_EQ (p.image.data.back(), 0x55);
            // The values were cleared above, so without decoding this would return the fallback of
            // -1.
            EXPECT_EQ (p.get_value ("/osc1/level", -1), 11) << "the image was decoded";
            EXPECT_EQ (p.name, "From Image");
        }
        else
        {
            EXPECT_EQ (dialogs->alerts[0].getTitle(), "Not a valid sysex patch file");
            EXPECT_EQ (dialogs->alerts[0].getMessage(),
                       "s.syx\n(required size: 2787, actual size: " + juce::String (size) + ")");
            // A wrong size is refused before anything is copied: the first byte is still 0 and not
            // 0x2a, and no value has appeared.
            EXPECT_EQ (p.image.data.front(), 0);
            EXPECT_TRUE (p.values.empty());
        }
        clear_alerts();
    }
}

// The bank's own loader works on a temporary patch, so that patch needs its layout and a
// full-sized image before the file arrives. The name callback and the send to the instrument must
// happen only for a file of the right size.
TEST_F (SinglePatchFilesTest, TheBanksSysexLoaderFillsWorkPatchZeroAndSendsItToTheEditSlot)
{
    bank.set_temp_preset (std::make_unique<qdk_midi::Preset> (&params.engine, 0, "Temp Patch 1", "Patch"), 0);
    auto* work = bank.get_temp_preset (0);
    work->image.layout.configure (1, 0, zorva_image_length, -1, -1, "Init");
    work->image.data.assign ((size_t) zorva_image_length, 0);
    services.image_name = "From Image";
    bank.midi_processor = &params.engine;

    // The refused size comes first because edit_patches is not emptied between rounds: it must
    // hold 0 entries after the first round and 1 after the second.
    for (const int size : {zorva_image_length, zorva_image_length + 1})
    {
        SCOPED_TRACE (size);
        juce::String name = "untouched";
        // The callback keeps a reference to a variable of this round, so the dialog has to be
        // answered before the round ends, which open_with does.
        bank.load_single_sysex (
            0, [&name] (const juce::String& n) { name = n; }, nullptr);
        juce::MemoryBlock content ((size_t) size);
        content[0] = (char) 0x2a;
        open_with ("s.syx", content);

        const bool fits = size == zorva_image_length + 1;
        EXPECT_EQ (name, fits ? "From Image" : "untouched");
        ASSERT_EQ (services.edit_patches.size(), fits ? 1u : 0u) << "only a loaded patch goes to the instrument";
        if (fits)
        {
            // The image goes out without the file's extra byte, 2786 bytes and not 2787.
            EXPECT_EQ (services.edit_patches[0].size(), (size_t) zorva_image_length);
            EXPECT_EQ (services.patch_states, (std::vector<std::pair<bool, bool>>{{false, true}}))
                << "the window's patch state follows the send";
        }
        clear_alerts();
    }
}

// Saves once with services that make no dump and once with services that do. The first must leave
// no file behind, not even an empty one, and the second must write exactly the bytes of the dump.
TEST_F (SinglePatchFilesTest, SysexSavesNeedTheEnginesDump)
{
    auto& zorva =
        *bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (nullptr, 0, "Pad/Strings", false), false);
    Outcome saved;
    FileIO::save_single_sysex ("syx", &params.engine, &zorva, false, saved.callback());
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].title, "Save Sysex");
    // The slash in the patch name becomes an underscore, so the suggestion stays one file name and
    // does not point into a folder called Pad.
    EXPECT_EQ (dialogs->requests[0].initial.getFileName(), "A001-Pad_Strings");

    // This edition's engine makes no dump: nothing is written and the user is told.
    const auto file = home.folder().getChildFile ("p.syx");
    dialogs->pending_save (file);
    EXPECT_EQ (saved.result, false);
    EXPECT_FALSE (file.exists());
    ASSERT_EQ (dialogs->alert_titles().joinIntoString (","), "Save Single Sysex");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), "Failed to save sysex file.");
    clear_alerts();

    DumpingServices dumping;
    // attach is given the address of a local object, so these services may stay attached only
    // while this test runs.
    qdk_midi::Preset_Services::attach (&params.engine, &dumping);
    auto& p = make_preset ("Lead");
    // Four bytes are just what the dump copies after its status byte.
    p.image.data = {1, 2, 3, 4};
    FileIO::save_single_sysex ("syx", &params.engine, &p, false, saved.callback());
    dialogs->pending_save (file);
    // The same Outcome held false from the first save, so true here can only come from the second
    // callback.
    EXPECT_EQ (saved.result, true);
    EXPECT_EQ (dumping.asked, (std::pair<int, bool> (p.index, true)));
    juce::MemoryBlock written;
    file.loadFileAsData (written);
    // The explicit length of 5 keeps the literal's terminating zero out of the comparison.
    EXPECT_EQ (written, juce::MemoryBlock ("\xf0\x01\x02\x03\x04", 5));
    ASSERT_EQ (dialogs->alert_titles().joinIntoString (","), "Save Single Sysex");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), "Saved p.syx successfully");
    // Puts the fixture's services back before the local ones are destroyed; otherwise the engine
    // would be left with a dangling pointer.
    qdk_midi::Preset_Services::attach (&params.engine, &services);
}

// Saves a motion and a sequence from one patch, wipes both, and loads them back. Afterwards it
// feeds the loaders a document of the other kind and one with no content.
TEST_F (SinglePatchFilesTest, MotionAndSequenceDocumentsRoundTripAndRefuseEachOther)
{
    auto& p = make_preset ("Init");
    // Both are dereferenced straight away, so a missing one must end the test here.
    ASSERT_NE (p.motion, nullptr);
    ASSERT_NE (p.sequence, nullptr);
    p.motion->on[2] = true;
    p.sequence->swing = 7;

    const auto motion_file = home.folder().getChildFile ("m.xml");
    const auto seq_file = home.folder().getChildFile ("s.xml");
    Outcome saved;
    FileIO::save_single_motion ("xml", &p, false, saved.callback());
    EXPECT_EQ (dialogs->requests.back().title, "Save");
    EXPECT_EQ (dialogs->requests.back().initial.getFileName(), "1-Init_motion");
    dialogs->pending_save (motion_file);
    EXPECT_EQ (saved.result, true);
    FileIO::save_single_synth_seq ("xml", &p, false, saved.callback());
    EXPECT_EQ (dialogs->requests.back().initial.getFileName(), "1-Init_seq");
    dialogs->pending_save (seq_file);
    EXPECT_EQ (saved.result, true);
    EXPECT_EQ (dialogs->alert_titles().joinIntoString (","), "Save Motion,Save Seq");
    EXPECT_EQ (dialogs->alerts[0].getMessage(), "Saved m.xml successfully");
    // The root tags differ only in their suffix, and this is what lets one loader turn down the
    // other's file.
    EXPECT_EQ (qdk_app::SafeXmlReader::read_file (motion_file).element->getTagName(), "Voxarelle-ZorvaPatches-Motion");
    EXPECT_EQ (qdk_app::SafeXmlReader::read_file (seq_file).element->getTagName(), "Voxarelle-ZorvaPatches-Seq");
    clear_alerts();

    // Wiped so that the loads below have something to restore; without this the checks would pass
    // on the old values.
    p.motion->on[2] = false;
    p.sequence->swing = 0;
    Outcome loaded;
    FileIO::load_single_motion ("xml", &p, false, loaded.callback());
    dialogs->pending_open (juce::URL (motion_file));
    EXPECT_EQ (loaded.result, true);
    EXPECT_TRUE (p.motion->on[2]);
    FileIO::load_single_synth_seq ("xml", &p, false, loaded.callback());
    dialogs->pending_open (juce::URL (seq_file));
    EXPECT_EQ (loaded.result, true);
    EXPECT_EQ (p.sequence->swing, 7);
    // Unlike a patch load, a successful motion or sequence load says nothing to the user.
    EXPECT_TRUE (dialogs->alerts.empty());

    // A motion file on the step-sequence page, and a document of the right root without its element.
    const auto empty_motion = home.folder().getChildFile ("e.xml");
    empty_motion.replaceWithText ("<Voxarelle-ZorvaPatches-Motion/>");
    // Each entry gives the file, whether it is loaded as motion or as sequence, and the expected
    // title and message. The first sends a motion file to the sequence loader.
    const std::tuple<juce::File, bool, const char*, juce::String> cases[] = {
        {motion_file, false, "Invalid Patch File", "m.xml (ZorvaPatches)"},
        {empty_motion, true, "Invalid XML for Motion", "e.xml"},
    };
    for (const auto& [file, as_motion, title, message] : cases)
    {
        SCOPED_TRACE (title);
        // 3 is neither the saved 7 nor the cleared 0, so a refused load that writes either one is
        // noticed.
        p.sequence->swing = 3;
        Outcome refused;
        if (as_motion)
            FileIO::load_single_motion ("xml", &p, false, refused.callback());
        else
            FileIO::load_single_synth_seq ("xml", &p, false, refused.callback());
        dialogs->pending_open (juce::URL (file));
        EXPECT_EQ (refused.result, false);
        EXPECT_EQ (p.sequence->swing, 3);
        ASSERT_EQ (dialogs->alert_titles().joinIntoString (","), title);
        EXPECT_EQ (dialogs->alerts[0].getMessage(), message);
        clear_alerts();
    }

    // Default names are single safe file names.
    p.set_name ("../Pad/Strings", false);
    // No callback is needed as the dialog is never answered; only the suggested path matters. A
    // name with "../" must neither move the suggestion out of the last save folder nor leave a
    // separator in it.
    FileIO::save_single_motion ("xml", &p, false, {});
    EXPECT_EQ (dialogs->requests.back().initial.getParentDirectory(), FileIO::last_save_folder());
    EXPECT_FALSE (dialogs->requests.back().initial.getFileName().containsAnyOf ("/\\"));
}
} // namespace
