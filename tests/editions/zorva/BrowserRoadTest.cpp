// The browser on the edition's own application with the emulated instrument: a SysEx file chosen in
// a pane's file browser reaches the scratch slot as it is, and a drop in the organiser swaps the
// auto-saved patch files on disk.

#include "EmulatedProcessorFixture.h"
#include "editions/zorva/PatchImage.h"
#include "gui/browser/PresetBrowser.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

#include <gtest/gtest.h>

namespace
{
constexpr int scratch_slot = 1023;

using BrowserRoad = vx_test::Emulated_Processor_Test;

TEST_F (BrowserRoad, AChosenSysexFileReachesTheScratchSlotByteForByte)
{
    auto& app = zorva_app();
    auto* port = app.get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);
    ASSERT_NE (port, nullptr);
    ASSERT_TRUE (runUntil ([port] { return port->is_output_open(); }, 5000));

    qdk_gui::PresetBrowser browser ("Organiser", true);
    browser.app = &app;
    browser.setSize (1400, 700);
    browser.ui_post_create();
    auto& pane = browser.left_pane;
    pane.set_source (qdk_gui::browser_rules::source_files);

    // A patch image of the bank, named so that it is told apart, written as the file a user has.
    auto* bank = app.get_main_bank();
    auto* source = bank->get (3);
    ASSERT_NE (source, nullptr);
    source->set_name ("Auditioned", true);
    source->write_to_sysex_buffer (false, false);
    auto bytes = source->image.data;
    bytes.push_back (0xF7);
    const auto file = homeFolder().getChildFile ("chosen.syx");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    ASSERT_TRUE (pane.file_browser.isFileSuitable (file));
    pane.file_browser.choose (file);
    EXPECT_EQ (bank->get_temp_preset (0)->get_name (false, false), "Auditioned");

    const auto header = juce::jmax (0, source->image.layout.header_length);
    namespace pi = qdk_vx::Zorva::patch_image;
    std::vector<juce::uint8> image (bytes.begin() + header, bytes.begin() + header + source->image.layout.length);
    // The instrument keeps its own address in the image it stores.
    image[pi::slot_patch_offset] = (juce::uint8) (scratch_slot % pi::patches_per_bank);
    image[pi::slot_bank_offset] = (juce::uint8) (scratch_slot / pi::patches_per_bank);
    ASSERT_TRUE (runUntil ([&] { return synth.get_slot (scratch_slot) == image; }, 5000));
    EXPECT_EQ (synth.get_last_uploaded_slot(), scratch_slot);
}

TEST_F (BrowserRoad, ADropOfCellTwoOnCellSevenSwapsTheAutoSavedPatchFiles)
{
    auto& app = zorva_app();
    auto* midi = app.get_midi_processor();
    ASSERT_TRUE (runUntil ([midi] { return midi->input_active.load(); }, 5000)); // auto-save waits for it
    auto* bank = app.get_main_bank();
    bank->get (2, true)->set_name ("Second Cell", false);
    bank->get (7, true)->set_name ("Seventh Cell", false);
    app.auto_save (2, false, true, false);
    app.auto_save (7, false, true, false);
    const auto file_2 = bank->get_patch_file (2), file_7 = bank->get_patch_file (7);
    ASSERT_TRUE (file_2.existsAsFile());
    ASSERT_TRUE (file_7.existsAsFile());
    const auto before_2 = file_2.loadFileAsString(), before_7 = file_7.loadFileAsString();
    ASSERT_TRUE (before_2.contains ("Second Cell"));

    qdk_gui::PresetBrowser organiser ("Organiser", true);
    organiser.app = &app;
    organiser.setSize (1400, 700);
    organiser.ui_post_create();
    organiser.set_visible_state (true);
    organiser.resized();

    auto& pane = organiser.left_pane;
    std::vector<bool> flags ((size_t) pane.grid.get_items().size(), false);
    flags[2] = true;
    pane.grid.set_selected_flags (flags);
    const auto point =
        pane.getPosition() + pane.grid.getPosition() + pane.grid.get_cell (7, true)->getBounds().getCentre();

    const juce::DragAndDropTarget::SourceDetails details ("PresetBrowser", &pane.grid, point);
    ASSERT_TRUE (organiser.isInterestedInDragSource (details));
    organiser.drop (details, false, false);

    EXPECT_TRUE (file_2.loadFileAsString().contains ("Seventh Cell"));
    EXPECT_TRUE (file_7.loadFileAsString().contains ("Second Cell"));
    EXPECT_FALSE (file_2.loadFileAsString().contains ("Second Cell"));
}
} // namespace
