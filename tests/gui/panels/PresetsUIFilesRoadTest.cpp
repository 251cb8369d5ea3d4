// The patch bar's file flows and the audition panel on the edition's own application with the
// emulated instrument: patch files reach the scratch slot byte for byte, a saved bank reads back,
// a list without a patch image is refused, and the audition panel's clicks, drops and stores.

#include "app/AppState.h"
#include "gui/panels/BarRoadFixture.h"
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/SysexProtocol.h"
#include "gui/panels/Audition.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/PreviewFileBrowserComponent.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"
#include "support/FakeDialogs.h"

#include <gtest/gtest.h>

namespace
{
// The tests read this slot of the emulated instrument with synth.get_slot to see what a load
// really sent, so the comparison is on bytes and not on the bar's own state.
constexpr int scratch_slot = 1023;
// Patch indices run through the whole list, bank after bank, so an index is bank * 128 + position.
// Bank C (2) at position 4 is 2 * 128 + 4 = 260.
constexpr int per_bank = 128;

struct Plain_Host : qdk_gui::Presets_UI::Host
{
    void refresh_browser() override { ++browser_refreshes; }
    int browser_refreshes = 0;
};

class PresetsUIFilesRoad : public vx_test::Bar_Road_Test
{
protected:
    void SetUp() override
    {
        Bar_Road_Test::SetUp();
        // The bar receives the address of a member of this class, and such members are destroyed
        // before the inherited ones. The bar therefore has to be gone by the end of TearDown,
        // while host still exists.
        set_up_bar (&host);
        zorva_app().get_app_state()->set_setting ("ignore_discard_changes", true, false);
    }

    void TearDown() override
    {
        // The audition panel goes first because open_bank hands it a raw pointer to the bar. The
        // bar must outlive it.
        audition.reset();
        bar.reset();
        // A test may have created a directory with files at this temporary path. TemporaryFile's
        // own clean-up deletes a file or an empty directory, so the contents have to be removed
        // here.
        folder.getFile().deleteRecursively();
        Bar_Road_Test::TearDown();
    }

    /** The patch's image as the scratch slot keeps it. */
    std::vector<juce::uint8> scratch_image (qdk_midi::Preset& patch) { return image_at (patch, scratch_slot); }

    /** Gives the patch at index a name and one value of its own, so its image is unlike the others. */
    qdk_midi::Preset& distinct_patch (int index, const juce::String& name, int attack)
    {
        auto* patch = bank->get (index, true);
        EXPECT_NE (patch, nullptr);
        patch->set_name (name, true);
        patch->write_to_sysex_buffer (false, false);
        // Loading the patch first fills the parameters with its values, so the store below takes
        // the patch as it was plus the one changed attack value. It also leaves the bar on this
        // index, so a test that needs another current patch must load that one afterwards.
        bar->load_preset (index, false, false, true);
        auto* p = zorva_app().get_parameters()->find_param ("/env1/attack");
        EXPECT_NE (p, nullptr);
        p->set_val (attack, true);
        patch->store_from_parameters (0, false, true);
        // The name is set again after the store, so it holds whatever the store did to it. The
        // buffer is written last, because the image must contain both the final name and the new
        // attack value.
        patch->set_name (name, true);
        patch->write_to_sysex_buffer (false, false);
        return *patch;
    }

    /** A SysEx patch file as the instrument's file format holds it: header, image, closing byte. */
    static bool write_sysex_file (qdk_midi::Preset& patch, const juce::File& file)
    {
        // The image is brought up to date first, since the bytes below are copied straight from
        // it. The file is header_length + length + 1 bytes long: 0xF0, zeros for the rest of the
        // header, the image, then 0xF7. With a header of 4, for example, it starts F0 00 00 00.
        patch.write_to_sysex_buffer (false, false);
        juce::MemoryBlock bytes;
        for (int i = 0; i < patch.image.layout.header_length; ++i)
            bytes.append (i == 0 ? "\xF0" : "\x00", 1);
        bytes.append (patch.image.data.data(), (size_t) patch.image.layout.length);
        bytes.append ("\xF7", 1);
        return file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Only builds the path. A test must create the directory itself before it writes there.
    juce::File temp (const juce::String& name) { return folder.getFile().getChildFile (name); }

    Plain_Host host;
    std::unique_ptr<qdk_gui::Audition> audition;
    juce::TemporaryFile folder;
    // Stands in for the file choosers and message boxes. A test takes the callback the bar left in
    // pending_open, pending_save or pending_answer and calls it with the user's choice.
    vx_test::ScopedFakeDialogs dialogs;
};

//==============================================================================
TEST_F (PresetsUIFilesRoad, APatchLoadedFromAnXmlOrASysexFileReachesTheScratchSlotByteForByte)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    auto& from_xml = distinct_patch (5, "From Xml", 10);
    const auto xml_file = temp ("from_xml.xml");
    qdk_midi::FileIO::write_preset_xml (xml_file.getFullPathName(), 0, &from_xml, false, {});
    ASSERT_TRUE (xml_file.existsAsFile());
    const auto xml_expected = scratch_image (from_xml);

    auto& from_sysex = distinct_patch (6, "From Sysex", 20);
    const auto sysex_file = temp ("from_sysex.syx");
    ASSERT_TRUE (write_sysex_file (from_sysex, sysex_file));
    const auto sysex_expected = scratch_image (from_sysex);
    // If the two images were equal, the second case below would pass on the bytes the first one
    // left in the scratch slot.
    ASSERT_NE (xml_expected, sysex_expected);

    // Building the patches left the bar on index 6. Moving it to 2 gives the index check below a
    // value that neither source patch has.
    bar->load_preset (2, false, false, true);
    const struct
    {
        bool xml;
        juce::File file;
        std::vector<juce::uint8> expected;
        juce::String name;
    } cases[] = {{true, xml_file, xml_expected, "From Xml"}, {false, sysex_file, sysex_expected, "From Sysex"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared on each turn, so that the check below proves this menu choice asked for a file
        // and not the one before it.
        dialogs->pending_open = nullptr;
        bar->load_menu_result (c.xml ? qdk_gui::Presets_UI::file_item_patch
                                     : qdk_gui::Presets_UI::file_item_sysex_patch);
        vx_test::runMessageLoopFor (20);
        ASSERT_TRUE (dialogs->pending_open);
        dialogs->pending_open (juce::URL (c.file));
        // The bytes reach the emulated instrument while messages are being handled, so the slot is
        // polled for up to five seconds instead of being read once.
        ASSERT_TRUE (runUntil ([&] { return synth.get_slot (scratch_slot) == c.expected; }, 5000));
        EXPECT_EQ (bar->current_name, c.name);
        EXPECT_EQ (bar->current_index, 2) << "a loaded patch stays in the edit buffer until stored";
    }
}

TEST_F (PresetsUIFilesRoad, ASavedBankReadsBackEqualAndOnlyIntoItsBank)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    for (int i = 0; i < per_bank; ++i)
        bank->get (per_bank + i, true)->set_name ("B " + juce::String (i), true);
    // Patch 0 lies in bank A, outside the range 128 to 255 that is saved and loaded, and serves as
    // the sample that must stay as it was.
    const auto outside = bank->get (0, true)->get_name (false, true);

    const auto file = temp ("bank_b.xml");
    // The menu id is the item's base plus the bank number, so + 1 is bank B.
    bar->save_menu_result (qdk_gui::Presets_UI::file_item_bank + 1);
    ASSERT_TRUE (dialogs->pending_save);
    dialogs->pending_save (file);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (bar->current_index, 0) << "saving never moves the bar";

    // Overwrites all 128 names after the save. Without this the names would match at the end even
    // if the load did nothing.
    for (int i = 0; i < per_bank; ++i)
        bank->get (per_bank + i, true)->set_name ("Changed", true);

    bar->load_menu_result (qdk_gui::Presets_UI::file_item_bank + 1);
    vx_test::runMessageLoopFor (20);
    ASSERT_TRUE (dialogs->pending_open);
    dialogs->pending_open (juce::URL (file));
    // Loading may put a question first, and this answers it with 1. The exchange empties
    // pending_answer before the callback runs, so a further question raised from inside it would
    // not be wiped out.
    if (dialogs->pending_answer)
        std::exchange (dialogs->pending_answer, nullptr) (1);
    vx_test::runMessageLoopFor (50);

    for (int i = 0; i < per_bank; ++i)
        ASSERT_EQ (bank->get (per_bank + i, true)->get_name (false, true), "B " + juce::String (i)) << i;
    EXPECT_EQ (bank->get (0, true)->get_name (false, true), outside);
}

TEST_F (PresetsUIFilesRoad, ABankLoadIntoAListWithoutAPatchImageIsRefusedBeforeAnyDialog)
{
    int edition_loads = 0;
    qdk_gui::Presets_UI::Options options;
    options.show_sysex = false;
    // Only counts its calls. The count has to stay at zero, which shows that the refusal comes
    // before the edition's loader is reached.
    options.load_bank_fn = [&] (qdk_midi::Presets*, int)
    {
        ++edition_loads;
        return true;
    };
    bar->set_presets (nullptr, true, bank, 0, options, {}, false);
    bar->kind = 77; // a list the instrument keeps no image for

    for (const int id : {qdk_gui::Presets_UI::file_item_sysex_bank + 2, qdk_gui::Presets_UI::file_item_sysex_folder})
    {
        // Requests and alerts are cleared for each id because the title list is compared as a
        // whole. An alert left from the first turn would make it two entries long in the second.
        dialogs->dismiss_all();
        dialogs->alerts.clear();
        bar->load_menu_result (id);
        vx_test::runMessageLoopFor (20);
        EXPECT_EQ (dialogs->alert_titles(), juce::StringArray (qdk_gui::Presets_UI::no_patch_image_title)) << id;
    }
    EXPECT_EQ (edition_loads, 0);
    EXPECT_TRUE (dialogs->requests.empty());
}

//==============================================================================
class AuditionRoad : public PresetsUIFilesRoad
{
protected:
    // Here current is an index into the whole list, while bank_index is a bank number that is
    // multiplied to give the first patch shown: bank 2 starts at 256. The panel belongs to the
    // fixture, so a second call would invalidate the reference returned by the first.
    qdk_gui::Audition& open_bank (int bank_index, int current)
    {
        zorva_app().get_midi_processor()->refresh_osc(); // the start-up command: auto-saves from now on
        vx_test::runMessageLoopFor (300);                // and fetches the edited patch: let it land
        audition = std::make_unique<qdk_gui::Audition> (per_bank);
        audition->midi_processor = zorva_app().get_midi_processor();
        audition->bank_count = bank->get_bank_count();
        audition->setSize (960, 380);
        audition->set_presets (bank, bar.get(), current, bank_index * per_bank, {});
        return *audition;
    }

    static juce::Colour background (const qdk_gui::MyLabel& label)
    {
        return label.findColour (juce::Label::backgroundColourId);
    }
};

TEST_F (AuditionRoad, AClickOnTheFifthLabelOfBankCLoadsPatch260AndHighlightsIt)
{
    auto& panel = open_bank (2, 256);
    EXPECT_EQ (panel.title_label.getText(), "Audition " + bank->get_list_tag());
    EXPECT_EQ (panel.bank_selector.getSelectedItemIndex(), 2);
    EXPECT_TRUE (panel.bank_selector.isVisible());

    // The expected image is taken before the click. Building the patch also moves the bar to 260,
    // so the next line goes back to 256; otherwise the index check after the click would hold
    // without it.
    const auto expected = scratch_image (distinct_patch (260, "Fifth Of C", 30));
    bar->load_preset (256, false, false, true);
    // The panel was filled before patch 260 got its new name, so the label texts have to be
    // rebuilt.
    panel.refresh_labels();
    EXPECT_TRUE (panel.labels[4]->getText().endsWith (": Fifth Of C"));

    // The label index is the position within the bank shown, so labels[4] in bank C stands for
    // patch 256 + 4 = 260.
    EXPECT_TRUE (panel.control_selected (panel.labels[4], (qdk_app::Mapping_Interface::MappingMode) 8, 4, 0));
    EXPECT_EQ (bar->current_index, 260);
    EXPECT_EQ (background (*panel.labels[4]), juce::Colour (qdk_gui::Audition::highlight_colour));
    EXPECT_EQ (background (*panel.labels[3]), juce::Colour (qdk_gui::Audition::label_colour));
    ASSERT_TRUE (runUntil ([&] { return synth.get_slot (scratch_slot) == expected; }, 5000));

    // Another mode, or a control that is not a patch label, is not taken.
    EXPECT_FALSE (panel.control_selected (panel.labels[4], (qdk_app::Mapping_Interface::MappingMode) 5, 4, 0));
    EXPECT_FALSE (panel.control_selected (&panel.title_label, (qdk_app::Mapping_Interface::MappingMode) 8, 4, 0));
}

TEST_F (AuditionRoad, DraggingLabel3OntoLabel7InBankBSwapsPatches131And135AndSavesBoth)
{
    auto& panel = open_bank (1, 128);
    bank->get (131, true)->set_name ("Three", true);
    bank->get (135, true)->set_name ("Seven", true);
    panel.refresh_labels();

    // A drop off the labels, or onto the source itself, does nothing.
    EXPECT_FALSE (panel.swap_positions (3, -1));
    EXPECT_FALSE (panel.swap_positions (3, 3));

    // Positions count from the start of the bank shown: 3 and 7 in bank B are patches 128 + 3 =
    // 131 and 128 + 7 = 135. The highlight ends on 7, the place where the dragged patch was
    // dropped.
    ASSERT_TRUE (panel.swap_positions (3, 7));
    EXPECT_EQ (bank->get (131, true)->get_name (false, true), "Seven");
    EXPECT_EQ (bank->get (135, true)->get_name (false, true), "Three");
    EXPECT_TRUE (panel.labels[3]->getText().endsWith (": Seven"));
    EXPECT_TRUE (panel.labels[7]->getText().endsWith (": Three"));
    EXPECT_EQ (panel.highlighted, 7);
    EXPECT_EQ (background (*panel.labels[7]), juce::Colour (qdk_gui::Audition::highlight_colour));

    // Both places are kept on disk, as a store keeps them.
    EXPECT_TRUE (bank->get_patch_file (131).loadFileAsString().contains ("Seven"));
    EXPECT_TRUE (bank->get_patch_file (135).loadFileAsString().contains ("Three"));
}

TEST_F (AuditionRoad, StoreTakesThePanelsValuesNotTheStaleEditBuffer)
{
    auto& panel = open_bank (0, 0);
    bar->load_preset (0, false, false, true);
    auto* edit = bank->get_temp_preset (0);
    ASSERT_NE (edit, nullptr);
    // Gives the edit buffer the old values on purpose. The parameters are changed after this, so
    // the two disagree and the stored result tells which one the store used.
    edit->copy_from (*bank->get (0, true), true); // what the buffer held when it was loaded

    auto* attack = zorva_app().get_parameters()->find_param ("/env1/attack");
    ASSERT_NE (attack, nullptr);
    // Picks a value that differs from the present one: 40 as a rule, 41 if the attack is already
    // 40. The edit is thus a real change.
    const int edited = attack->get_value() == 40 ? 41 : 40;
    attack->set_val (edited, true);
    bar->current_name = "Edited";

    // The highlighted label is the target of the store. The panel shows bank A, so position 9 is
    // also patch 9.
    panel.highlight (9);
    panel.buttonClicked (&panel.store_button);

    auto* stored = bank->get (9, true);
    EXPECT_EQ (stored->get_name (false, true), "Edited");
    EXPECT_EQ (bar->current_index, 9);
    // The parameter still holds the edit from set_val, so reading it at once would prove nothing.
    // Loading patch 1 and then 9 makes the value come from the stored patch.
    bar->load_preset (1, false, false, true);
    bar->load_preset (9, false, false, true);
    EXPECT_EQ (attack->get_value(), edited) << "the stored patch carries the edit";
    EXPECT_TRUE (bank->get_patch_file (9).loadFileAsString().contains ("Edited"));
}

TEST_F (AuditionRoad, TheBankSelectorShowsBankDAndLoadsItsFirstPatch)
{
    auto& panel = open_bank (0, 0);
    // The synchronous notification runs the selector's handler before the call returns, so the
    // checks can follow directly. Bank D starts at 3 * 128 = 384, and its last label, 127, shows
    // patch 511.
    panel.bank_selector.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (panel.first_index, 384);
    EXPECT_EQ (bar->current_index, 384);
    EXPECT_TRUE (panel.labels[0]->getText().startsWith (bank->get (384, false)->get_number_text (-1)));
    EXPECT_TRUE (panel.labels[127]->getText().startsWith (bank->get (511, false)->get_number_text (-1)));
}

TEST_F (AuditionRoad, TheFileListAuditionsOnlyThisInstrumentsFilesAndRemembersFolders)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    auto& panel = open_bank (0, 0);
    ASSERT_NE (panel.file_list, nullptr);
    // Binds the list to the real set but hands back the size the panel had already worked out, so
    // the size checks below test the panel's own figure.
    panel.file_list->bind (bank, bank->get_name() + "-" + bank->get_item_tag(), panel.file_list->expected_size);
    ASSERT_GT (panel.file_list->expected_size, 0);

    auto& source = distinct_patch (12, "Heard", 50);
    const auto expected = scratch_image (source);
    const auto xml = temp ("heard.xml");
    qdk_midi::FileIO::write_preset_xml (xml.getFullPathName(), 0, &source, false, {});
    const auto syx = temp ("heard.syx");
    ASSERT_TRUE (write_sysex_file (source, syx));
    ASSERT_EQ (syx.getSize(), (juce::int64) panel.file_list->expected_size);

    // The same patch with one extra closing byte. It has the right extension and start, so only
    // its length can rule it out.
    auto longer = temp ("longer.syx");
    ASSERT_TRUE (syx.copyFileTo (longer));
    ASSERT_TRUE (longer.appendData ("\xF7", 1));
    auto foreign = temp ("foreign.xml");
    ASSERT_TRUE (foreign.replaceWithText ("<Voxarelle-Other><Patch/></Voxarelle-Other>"));
    // The file has the right bytes but no extension, and the only dot in this part of the path
    // belongs to the folder. Taking everything after the last dot of the full path would give
    // "dots/plainsyx", which even ends in "syx".
    auto dotted_folder = folder.getFile().getChildFile ("with.dots");
    ASSERT_TRUE (dotted_folder.createDirectory());
    auto no_extension = dotted_folder.getChildFile ("plainsyx");
    ASSERT_TRUE (syx.copyFileTo (no_extension));

    const struct
    {
        juce::File file;
        bool suitable;
    } cases[] = {{xml, true}, {syx, true}, {longer, false}, {foreign, false}, {no_extension, false}};
    for (const auto& c : cases)
        EXPECT_EQ (panel.file_list->isFileSuitable (c.file), c.suitable) << c.file.getFileName();

    bar->load_preset (3, true, false, true);
    for (const auto& file : {xml, syx})
    {
        panel.file_list->choose (file);
        ASSERT_TRUE (runUntil ([&] { return synth.get_slot (scratch_slot) == expected; }, 5000)) << file.getFileName();
        EXPECT_EQ (bank->get_temp_preset (0)->get_name (false, true), "Heard");
        // Both files hold the same patch, so the slot must first be seen to hold something else.
        // Otherwise the second file would pass on the bytes left by the first.
        bar->load_preset (3, true, false, true);
        ASSERT_TRUE (runUntil ([&] { return synth.get_slot (scratch_slot) != expected; }, 5000));
    }

    // Choosing a folder auditions nothing that is checked here; it records the path in the
    // application state, and start_folder reads it back from there.
    panel.file_list->choose (dotted_folder);
    EXPECT_EQ (zorva_app().get_app_state()->get_setting ("audition_path").toString(), dotted_folder.getFullPathName());
    EXPECT_EQ (qdk_gui::PreviewFileBrowserComponent::start_folder (zorva_app().get_app_state()), dotted_folder);
}

TEST_F (AuditionRoad, LabelsFillEightOrFourColumnsAndAtLeastOne)
{
    // The column count depends on the size of the set as well as on the number of labels: 128
    // labels give 8, 4 or 1 columns for sets of 1024, 64 and 10. No labels at all still give 1, so
    // the result can be used as a divisor.
    const struct
    {
        int labels, set_size, columns;
    } cases[] = {{128, 1024, 8}, {128, 64, 4}, {128, 10, 1}, {16, 1024, 1}, {0, 1024, 1}};
    for (const auto& c : cases)
        EXPECT_EQ (qdk_gui::Audition::column_count (c.labels, c.set_size), c.columns) << c.labels << " " << c.set_size;

    auto& panel = open_bank (0, 0);
    // Labels run down a column before the next one begins. With 128 labels in 8 columns each holds
    // 16, so label 15 ends the first column and label 16 starts the second, further right.
    EXPECT_EQ (panel.labels[16]->getX() > panel.labels[15]->getX(), true);
    // One pixel of difference is allowed for rounding when the width is shared among the columns.
    EXPECT_NEAR (panel.labels[0]->getWidth(), panel.labels[127]->getWidth(), 1);
    EXPECT_TRUE (panel.labels[127]->isVisible());
    EXPECT_EQ (panel.bank_selector.getX(), panel.labels[0]->getX());
}
} // namespace
