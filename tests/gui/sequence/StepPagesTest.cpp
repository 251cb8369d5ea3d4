// The motion and step-sequencer pages: parameter choices, Send colours, Copy and Paste, Load and
// Save of side documents through the library's dialogs, and a Load whose edit buffer was replaced.

#include "StepPageFixture.h"
#include "app/SafeFileName.h"
#include "gui/sequence/StepPageSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A click as the user makes it: the button handles it on the message loop. */
void click (juce::Button& b)
{
    // The click is only posted here. Without running the loop, the caller's checks would come
    // before the button's handler.
    b.triggerClick();
    vx_test::runMessageLoopFor (20);
}

using qdk_gui::step_page::changed_colour;
using qdk_gui::step_page::sent_colour;
using vx_test::Step_Pages;

/** Writes a side document whose root is named root, with the data's own element inside. */
juce::File write_document (const juce::File& folder, const juce::String& root, qdk_app::Storage_Interface& data)
{
    // The file takes its name from the root, so a second document with the same root replaces the
    // first. A failed write marks the test as failed but still returns the file, because ASSERT
    // macros cannot be used in a function that returns a value.
    juce::XmlElement element (root);
    data.write (element);
    auto file = folder.getChildFile (root + ".xml");
    EXPECT_TRUE (file.replaceWithText (element.toString()));
    return file;
}
} // namespace

TEST_F (Step_Pages, MotionParameterChoicesComeFromThePathsOrTheTextItself)
{
    const auto& params = pages->motion.lane_bank.params;
    ASSERT_EQ (params.size(), 3u);
    auto& level = z->param ("/lfo1/level");
    // The first choice is a real parameter, so its range must be that parameter's own MIDI range.
    EXPECT_EQ (params[0].min_value, (int) level.midi.min);
    EXPECT_EQ (params[0].max_value, (int) level.midi.max);
    EXPECT_TRUE (params[0].name.isNotEmpty());
    // "Free" and "/no/such" find no parameter. Each then serves as its own name, with the range 0
    // to 127 and no offset.
    for (size_t i : {1u, 2u})
    {
        EXPECT_EQ (params[i].name, pages->motion.description.parameter_paths[(int) i]);
        EXPECT_EQ (params[i].min_value, 0);
        EXPECT_EQ (params[i].max_value, 127);
        EXPECT_EQ (params[i].raw_offset, 0);
    }
}

TEST_F (Step_Pages, MotionCopyThenEditsThenPasteRestoresTheLanesButNotTheGlobalEnables)
{
    auto& [motion, seq, host] = *pages;
    EXPECT_FALSE (motion.paste_button.isEnabled());
    // With 4 values to a step, index 4 is the first value of the second step.
    motion.lane_bank.lanes[1].data[4] = 33;
    motion.global_step_enables.assign (8, true);
    click (motion.copy_button);
    EXPECT_TRUE (motion.paste_button.isEnabled());

    motion.lane_bank.lanes[1].data[4] = 99;
    motion.lane_bank.lanes[1].param = 2;
    // Changed after Copy, so a Paste that also restored the enables would turn it back to true.
    motion.global_step_enables[0] = false;

    // Pasting twice shows that the first Paste does not use up the clipboard.
    for (int i = 0; i < 2; ++i)
    {
        click (motion.paste_button);
        EXPECT_EQ (motion.lane_bank.lanes[1].data[4], 33);
        EXPECT_EQ (motion.lane_bank.lanes[1].param, 0);
    }
    EXPECT_FALSE (motion.global_step_enables[0]) << "the global enables are not part of the clipboard";
    EXPECT_EQ (send_colour (motion.send_button), changed_colour);

    click (motion.send_button);
    // Copy and Paste work inside the page: the only call the host gets in the whole test is the
    // one from Send.
    EXPECT_EQ (host.calls.joinIntoString (", "), "send");
    EXPECT_EQ (send_colour (motion.send_button), sent_colour);
}

TEST_F (Step_Pages, SaveStoresTheLanesFirstAndProposesASafeName)
{
    auto& [motion, seq, host] = *pages;
    // These edits are made in the page only. They can reach the patch only if Save copies the
    // lanes over before it asks for a file.
    motion.lane_bank.lanes[2].param = 1;
    motion.lane_bank.lanes[2].data[0] = 42;

    click (motion.save_button);
    ASSERT_EQ ((*dialogs)->requests.size(), 1u);
    // The name is built from the index plus one, the patch name and a suffix: index 4 and "Pad"
    // give "5-Pad_motion".
    EXPECT_EQ ((*dialogs)->requests[0].initial.getFileName(), "5-Pad_motion");
    EXPECT_EQ ((*dialogs)->requests[0].patterns, "*.xml");
    (*dialogs)->pending_save (juce::File()); // cancelled
    EXPECT_EQ (edit_buffer()->motion->lanes[2].values[0], 42) << "the patch has the lanes anyway";
    // The copy into the patch does not depend on how the dialog ends, as a cancelled save has made
    // it too.
    EXPECT_EQ (host.calls.joinIntoString (", "), "motion to Pad");

    // A name from outside never leaves the folder; the sequencer page names its own documents.
    replace_edit_buffer ("../Init", 0);
    (*dialogs)->requests.clear();
    click (motion.save_button);
    const auto proposed = (*dialogs)->requests[0].initial.getFileName();
    // The expected text comes from the same helper the name should have passed through, so the
    // next check looks for slashes and double dots independently of it.
    EXPECT_EQ (proposed, qdk_app::safe_file_name ("1-../Init") + "_motion");
    EXPECT_FALSE (proposed.contains ("/") || proposed.contains (".."));
    EXPECT_EQ ((*dialogs)->requests[0].initial.getParentDirectory(), qdk_midi::FileIO::last_save_folder());

    replace_edit_buffer ("Init", 0);
    (*dialogs)->requests.clear();
    click (seq.save_button);
    EXPECT_EQ ((*dialogs)->requests[0].initial.getFileName(), "1-Init_seq");
    (*dialogs)->pending_save (homeFolder().getChildFile ("1-Init_seq.xml"));
    // The alerts are not cleared in this test, so this single title also shows that the cancelled
    // motion save raised none.
    EXPECT_EQ ((*dialogs)->alert_titles(), juce::StringArray ({"Save Seq"}));
}

TEST_F (Step_Pages, LoadRefusesDocumentsOfAnotherTypeOrCollectionAndLeavesThePatch)
{
    auto& [motion, seq, host] = *pages;
    qdk_midi::MotionData other_motion (vx_test::motion_config());
    other_motion.lanes[0].param = 3;
    qdk_midi::SynthSeqData other_seq;
    // The edit buffer's note is 0, so a document taken by mistake would show up as 60.
    other_seq.tracks[0].steps[0].note = 60;

    // The root name carries the collection and the kind of data. This file has the right
    // collection but the wrong kind, the next the right kind but another collection, so each is
    // refused for one reason only.
    const auto motion_file = write_document (homeFolder(), "Voxarelle-ZorvaPatches-Motion", other_motion);
    const auto foreign_file = write_document (homeFolder(), "Voxarelle-OtherBank-Seq", other_seq);

    for (const auto& file : {motion_file, foreign_file})
    {
        (*dialogs)->alerts.clear();
        click (seq.load_button);
        (*dialogs)->pending_open (juce::URL (file));
        EXPECT_EQ ((*dialogs)->alert_titles(), juce::StringArray ({"Invalid Patch File"})) << file.getFileName();
        EXPECT_EQ (edit_buffer()->sequence->tracks[0].steps[0].note, 0);
    }
    // A refused document must not make the host refresh the page either.
    EXPECT_TRUE (host.calls.isEmpty());

    // Its own kind of document is taken: dirty mark, the patch shown, Send dark grey.
    const auto seq_file = write_document (homeFolder(), "Voxarelle-ZorvaPatches-Seq", other_seq);
    click (seq.load_button);
    (*dialogs)->pending_open (juce::URL (seq_file));
    EXPECT_EQ (edit_buffer()->sequence->tracks[0].steps[0].note, 60);
    // The note travels from the file into the edit buffer, and from there the host copies it to
    // the page. That is why both hold 60 and the host has one "seq from" call.
    EXPECT_EQ (seq.current_seq.tracks[0].steps[0].note, 60);
    EXPECT_EQ (host.calls.joinIntoString (", "), "seq from Pad");
    EXPECT_EQ (send_colour (seq.send_button), sent_colour);
}

TEST_F (Step_Pages, ALoadWhoseEditBufferWasReplacedMeanwhileIsDropped)
{
    auto& [motion, seq, host] = *pages;
    qdk_midi::MotionData other (vx_test::motion_config());
    other.lanes[0].param = 3;
    other.lanes[0].values[0] = 77;
    const auto file = write_document (homeFolder(), "Voxarelle-ZorvaPatches-Motion", other);

    // Load happens in two parts: the click opens the dialog, and pending_open delivers the answer
    // later. The patch that was current at the click may be gone by then.
    click (motion.load_button);
    replace_edit_buffer ("Lead", 5); // the old edit buffer is deleted while the dialog is open
    (*dialogs)->pending_open (juce::URL (file));
    EXPECT_TRUE (host.calls.isEmpty());
    // The new patch must not receive a document that was asked for on behalf of the old one.
    EXPECT_EQ (edit_buffer()->motion->lanes[0].values[0], 0);

    // With the edit buffer as it was, the document arrives in it and in the page.
    click (motion.load_button);
    (*dialogs)->pending_open (juce::URL (file));
    // The same file is accepted once the patch stays in place, so the earlier drop was due to the
    // replacement and not to the document.
    EXPECT_EQ (host.calls.joinIntoString (", "), "motion from Lead");
    EXPECT_EQ (edit_buffer()->motion->lanes[0].values[0], 77);
    EXPECT_EQ (motion.lane_bank.lanes[0].data[0], 77);
    EXPECT_EQ (send_colour (motion.send_button), sent_colour);
}

TEST_F (Step_Pages, SequenceCopyThenEditsThenPasteRestoresTracksAndSettings)
{
    auto& [motion, seq, host] = *pages;
    // These values are written straight into the page's sequence, so they tell nobody. They are
    // what Copy has to keep.
    seq.current_seq.tracks[1].steps[2].vel = 10;
    seq.current_seq.bpm = 99.0f;
    click (seq.copy_button);

    auto& bank = seq.step_bank;
    // The tempo is changed through its slider with a synchronous notification, so the page hears
    // of this edit. The velocity written directly below cannot turn Send to the changed colour, so
    // the slider edit must do it.
    bank.slider_of (bank.bpm_slider).setValue (140, juce::sendNotificationSync);
    seq.current_seq.tracks[1].steps[2].vel = 90;
    EXPECT_EQ (send_colour (seq.send_button), changed_colour);

    click (seq.paste_button);
    // Both kinds of data come back: 10 replaces the 90 in the track, and the tempo returns from
    // 140 to 99.
    EXPECT_EQ (seq.current_seq.tracks[1].steps[2].vel, 10);
    EXPECT_EQ (seq.current_seq.bpm, 99.0f);
    EXPECT_EQ (bank.slider_of (bank.bpm_slider).getValue(), 99.0) << "the bank shows it at once";

    // Edits after Paste leave the clipboard alone.
    seq.current_seq.tracks[1].steps[2].vel = 11;
    click (seq.paste_button);
    EXPECT_EQ (seq.current_seq.tracks[1].steps[2].vel, 10);
}
