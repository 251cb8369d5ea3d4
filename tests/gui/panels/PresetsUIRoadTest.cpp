// The patch bar on the edition's own application with the emulated instrument: a click on "+"
// reaches the scratch slot, a store with "auto_upload" reaches the stored patch's slot from a
// worker, the store dialog and menu, and the discard prompt on a really edited patch.

#include "app/AppState.h"
#include "gui/panels/BarRoadFixture.h"
#include "editions/zorva/SysexProtocol.h"
#include "editions/zorva/PatchImage.h"
#include "gui/controls/VoxarelleDynamicAlertWindow.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include "editions/zorva/ZorvaMIDIProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The slot that a click on "+" is expected to write. The expected image is built for this same
// number, so the upload check and the image check must change together.
constexpr int scratch_slot = 1023;

/** A window above the bar with a user list and a name field of its own. */
struct User_Host : qdk_gui::Presets_UI::Host
{
    qdk_midi::Presets* get_user_presets() override { return user; }
    // Counts the request and reports success without touching a file, so a test can tell how often
    // the bar asked for the user list to be written.
    bool store_user_bank() override
    {
        ++user_bank_writes;
        return true;
    }
    juce::String get_patch_name_text() override { return typed; }
    int get_name_limit() override { return 17; }

    // Not owned. Null by default, so a test that needs a user list lends its own before it calls
    // the bar.
    qdk_midi::Presets* user = nullptr;
    int user_bank_writes = 0;
    juce::String typed;
};

class PresetsUIRoad : public vx_test::Bar_Road_Test
{
protected:
    void SetUp() override
    {
        Bar_Road_Test::SetUp();
        set_up_bar (&host);
        // Tests here switch this setting on, and a true value answers the discard question without
        // a prompt, so each test starts from false.
        settings().set_setting ("ignore_discard_changes", false, false);
    }

    void TearDown() override
    {
        // The bar was given a pointer to host, which is a member of this derived class and dies
        // before the base's members. Dropping the bar here keeps it from outliving its host.
        bar.reset();
        Bar_Road_Test::TearDown();
    }

    qdk_app::AppState& settings() { return *zorva_app().get_app_state(); }
    qdk_midi::Parameters& parameters() { return *zorva_app().get_parameters(); }

    /** Moves one parameter off its stored value, so that the edit buffer counts as edited. */
    void edit_a_value()
    {
        // A fetch of the instrument's patch still on its way would arrive over the edit.
        auto* zorva = dynamic_cast<qdk_vx::Zorva::MIDIProcessor*> (zorva_app().get_midi_processor());
        // The ASSERT macros return from the function they stand in, so this helper must stay void.
        // A failure here ends the helper, not the test that called it.
        ASSERT_NE (zorva, nullptr);
        ASSERT_TRUE (runUntil ([zorva] { return zorva->get_zorva_sysex().get_busy() == 0; }, 5000));
        // The busy count alone says nothing about messages already queued for this thread, so the
        // loop runs a little longer to deliver them before the edit.
        vx_test::runMessageLoopFor (100);

        auto* p = parameters().find_param ("/env1/attack");
        ASSERT_NE (p, nullptr);
        // The new value must differ from the present one or nothing counts as edited. With a
        // minimum of 0, a value of 0 becomes 1 and a value of 57 becomes 0; both stay in range.
        const int lowest = p->midi.min;
        p->set_val (p->get_value() == lowest ? lowest + 1 : lowest, true);
        // Compares the parameters at once, so a caller can rely on the edited state as soon as the
        // helper returns.
        ASSERT_TRUE (parameters().update_dirty_state (false, nullptr));
    }

    /** Answers the open discard prompt as a key or a click would. */
    static void answer_prompt (int result)
    {
        auto* prompt = dynamic_cast<juce::AlertWindow*> (qdk_gui::Presets_UI::get_open_prompt());
        ASSERT_NE (prompt, nullptr);
        // -1 is this helper's own mark for Escape. It goes in as a key press, so the window's key
        // handling picks the result; other values end the modal state directly.
        if (result == -1)
            static_cast<juce::Component*> (prompt)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else
            prompt->exitModalState (result);
        // JUCE delivers the modal result from the message loop, not from within exitModalState, so
        // the callback has run only after this.
        vx_test::runMessageLoopFor (50);
    }

    User_Host host;
};

//==============================================================================
TEST_F (PresetsUIRoad, AClickOnPlusLoadsTheNextPatchIntoTheScratchSlot)
{
    bar->load_preset (3, false, false, true);
    auto* next = bank->get (4, true);
    ASSERT_NE (next, nullptr);
    // A name set just before the click shows that the bar reads the list's present entry and not a
    // text it kept from earlier.
    next->set_name ("Next Patch", true);

    // triggerClick only posts a message; the click is handled once the loop runs.
    bar->next_button.triggerClick();
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (bar->current_index, 4);
    EXPECT_EQ (bar->current_name, "Next Patch");

    // The patch comes from index 4, but its image is built for the scratch slot, because that is
    // where the instrument must hold it.
    const auto expected = image_at (*next, scratch_slot);
    ASSERT_TRUE (runUntil ([&] { return synth.get_slot (scratch_slot) == expected; }, 5000));
    EXPECT_EQ (synth.get_last_uploaded_slot(), scratch_slot);
}

TEST_F (PresetsUIRoad, AStoreWithAutoUploadSendsTheStoredPatchFromAWorker)
{
    settings().set_setting ("auto_upload", true, false);
    bar->load_preset (5, false, false, true); // the current patch is not the one stored
    edit_a_value();

    // The instrument answers the start late: the store must come back while the transfer still waits.
    synth.set_late_delay_ms (400);
    synth.add_fault (qdk_platform::EmulatedZorvasynth::Fault::late_answer, qdk_platform::EmulatedZorvasynth::any_answer,
                     1);
    // Index 130 is neither the loaded patch 5 nor the scratch slot, so an upload aimed at either
    // of those would leave slot 130 with the wrong content.
    bar->do_store_preset ("Stored Patch", 130, false);
    EXPECT_EQ (bar->get_upload_count(), 1);
    // A timeout of 0 makes the wait a plain poll: false means the worker is still busy. This holds
    // because the late answer keeps the transfer open for 400 ms.
    EXPECT_FALSE (bar->wait_for_uploads (0)) << "the upload runs on after the store returned";

    auto* stored = bank->get (130, false);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->get_name (false, true), "Stored Patch");
    EXPECT_EQ (bar->current_name, "Stored Patch");
    // The slot may be read only after the worker has finished; until then it can still hold its
    // old content.
    ASSERT_TRUE (bar->wait_for_uploads (20000));
    synth.clear_faults();
    EXPECT_EQ (synth.get_slot (130), image_at (*stored, 130)) << "the stored patch, not the current one";
}

TEST_F (PresetsUIRoad, AStoreIntoTheUserListWritesItsFileOnly)
{
    // Switched on so that the upload count of 0 below means something: a store into the user list
    // must not upload even when automatic upload is enabled.
    settings().set_setting ("auto_upload", true, false);
    qdk_midi::Presets user ("User", "Patch", "Patches", 8, 1, 1);
    for (int i = 0; i < 8; ++i)
        user.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "User " + juce::String (i), "Patch"),
                            false);
    host.user = &user;
    bar->load_preset (2, false, false, true);
    const auto own_name = bank->get (2, false)->get_name (false, true);
    const auto own_file = bank->get_patch_file (2);
    const auto own_bytes = own_file.loadFileAsString();

    // The name shows in three places: current_name, the combo box and the name parameter. The last
    // two are noted here, before any store, to prove later that none of them follows the copy.
    const auto own_entry = bar->name_combo.getText();
    auto* name_parameter = parameters().find_param ("/patch/name");
    ASSERT_NE (name_parameter, nullptr);
    const auto own_parameter_name = name_parameter->get_text();

    // Index 2 exists in both lists and is the loaded patch in the bar's own set, so a store into
    // the wrong list would show in the checks of name and file below.
    bar->do_store_preset ("Into User", 2, true);
    EXPECT_EQ (user.get (2, false)->get_name (false, true), "Into User");
    EXPECT_EQ (host.user_bank_writes, 1);
    EXPECT_EQ (bar->get_upload_count(), 0);
    EXPECT_EQ (own_file.loadFileAsString(), own_bytes) << "the bar's own set is not auto-saved";
    EXPECT_EQ (bank->get (2, false)->get_name (false, true), own_name);

    // The copy put aside takes its own name; the patch being edited keeps its name everywhere, so
    // that storing it afterwards does not rename it after the copy. The dialog's road is the same.
    bar->store_dialog_done (1, "Lead X", 1, true);
    EXPECT_EQ (user.get (1, false)->get_name (false, true), "Lead X");
    EXPECT_EQ (bar->current_name, own_name);
    EXPECT_EQ (bar->name_combo.getText(), own_entry);
    EXPECT_EQ (name_parameter->get_text(), own_parameter_name);
    // Stores the edited patch into the bar's own set under its current name. Had the copy's name
    // leaked into the bar, index 2 would now be called "Lead X".
    bar->store_menu_result (qdk_gui::Presets_UI::store_item_current);
    EXPECT_EQ (bank->get (2, false)->get_name (false, true), own_name);
    // This last store went to the bar's own set with automatic upload on, so a worker may be
    // running; it must end before the test goes on.
    EXPECT_TRUE (bar->wait_for_uploads (20000));

    // The store menu offers the user list as a sub-menu of its own.
    const auto menu = bar->build_store_menu();
    bool has_user = false;
    // The iterator keeps a reference: the menu must outlive it.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        has_user = has_user || (it.getItem().text == "User" && it.getItem().subMenu != nullptr);
    EXPECT_TRUE (has_user);
}

TEST_F (PresetsUIRoad, TheStoreDialogAndMenuTexts)
{
    bar->load_preset (130, false, false, true);
    // Set directly, so that it differs from the stored name and shows which of the two the dialog
    // offers.
    bar->current_name = "A Name";

    auto numbered = bar->build_store_dialog (130, false);
    // With 128 patches to a bank, index 130 is 1 * 128 + 2: the second bank, B, and its third
    // patch, counted from 1.
    EXPECT_EQ (numbered->getName(), "Store Patch B003");
    auto plain = bar->build_store_dialog (-1, false);
    EXPECT_EQ (plain->getName(), "Store Patch");
    auto* editor = plain->getTextEditor ("Patchname");
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "A Name");
    // The caret stands behind the last of the six characters of "A Name", ready for typing on.
    EXPECT_EQ (editor->getCaretPosition(), 6);
    editor->setText ({});
    // Inserts 21 characters at the caret as typing would. JUCE applies the input filter here but
    // not in setText, so the limit can only be tested this way.
    editor->insertTextAtCaret ("123456789012345678901");
    EXPECT_EQ (editor->getText().length(), 17) << "the instrument keeps 17 characters";

    auto items = [&]
    {
        juce::StringArray texts;
        const auto menu = bar->build_store_menu();
        // Keeps the ids 1 to 3, the store and rename entries. Separators carry id 0 and drop out.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID > 0 && it.getItem().itemID <= 3)
                texts.add (it.getItem().text);
        return texts;
    };
    const auto label = bank->get_label (130, {});
    // Typed and stored name agree, so a second store entry would only repeat the first and is left
    // out.
    host.typed = bank->get (130, false)->get_name (false, true);
    EXPECT_EQ (items(), juce::StringArray (juce::String ("Store: ") + label, juce::String ("Rename")))
        << "the same name offers one store";
    host.typed = "Typed Name";
    EXPECT_EQ (items(), juce::StringArray (juce::String ("Store: ") + label,
                                           juce::String ("Store: ") + bank->get_label (130, "Typed Name"),
                                           juce::String ("Rename")));

    // Result 0 is a cancelled dialog: the name passed along with it must not reach the set.
    bar->store_dialog_done (0, "Cancelled", 130, false);
    EXPECT_NE (bank->get (130, false)->get_name (false, true), "Cancelled");
    // Takes the name from the host's field, "Typed Name", and the index from the bar's loaded
    // patch, 130.
    bar->store_menu_result (qdk_gui::Presets_UI::store_item_typed);
    EXPECT_EQ (bank->get (130, false)->get_name (false, true), "Typed Name");
}

//==============================================================================
TEST_F (PresetsUIRoad, TheDiscardPromptAsksOnceAndEscapeCancels)
{
    bar->load_preset (0, false, false, true);
    edit_a_value();

    std::vector<bool> answers;
    auto record = [&] (bool ok) { answers.push_back (ok); };

    bar->can_change_preset (record);
    auto* prompt = dynamic_cast<qdk_app::VoxarelleDynamicAlertWindow*> (qdk_gui::Presets_UI::get_open_prompt());
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getName(), "Discard Changes - Patch");
    juce::StringArray buttons;
    for (auto* child : prompt->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons.add (b->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ({"Ok", "Cancel", "Don't show this again"}));

    // The dropped question's callback is never called, not even when the open prompt is answered:
    // the next check finds one answer, not two.
    bar->can_change_preset (record);
    EXPECT_TRUE (answers.empty()) << "a second question while the prompt is open is dropped";

    answer_prompt (-1);
    EXPECT_EQ (answers, std::vector<bool> ({false})) << "Escape is Cancel";
    EXPECT_FALSE ((bool) settings().get_setting_or ("ignore_discard_changes", false));

    bar->can_change_preset (record);
    answer_prompt (qdk_gui::Presets_UI::discard_ok);
    EXPECT_EQ (answers, std::vector<bool> ({false, true}));
    EXPECT_FALSE ((bool) settings().get_setting_or ("ignore_discard_changes", false));

    bar->can_change_preset (record);
    answer_prompt (qdk_gui::Presets_UI::discard_never_ask);
    // The third button also counts as a yes for the question at hand; besides that, it stores the
    // setting.
    EXPECT_EQ (answers, std::vector<bool> ({false, true, true}));
    EXPECT_TRUE ((bool) settings().get_setting_or ("ignore_discard_changes", false));

    // The patch still counts as edited, yet the callback runs before can_change_preset returns: no
    // message loop runs between here and the count of 4.
    bar->can_change_preset (record);
    EXPECT_EQ (qdk_gui::Presets_UI::get_open_prompt(), nullptr) << "never asked again";
    EXPECT_EQ (answers.size(), 4u);
}

// An unedited patch is let go at once. For an edited one the ignore setting comes first, then the
// owner's check, and the prompt only when neither applies.
TEST_F (PresetsUIRoad, TheDiscardRulesInTheirOrder)
{
    bar->load_preset (0, false, false, true);
    std::vector<juce::String> answers;
    auto ask = [&] { bar->can_change_preset ([&] (bool ok) { answers.push_back (ok ? "yes" : "no"); }); };

    ask(); // not edited
    EXPECT_EQ (answers, std::vector<juce::String> ({"yes"}));
    EXPECT_EQ (qdk_gui::Presets_UI::get_open_prompt(), nullptr);

    edit_a_value();
    int checks = 0;
    bar->discard_check = [&] (std::function<void (bool)> then)
    {
        ++checks;
        then (false);
        return false;
    };
    ask();
    EXPECT_EQ (checks, 1) << "the owner's check replaces the prompt";
    EXPECT_EQ (answers.back(), "no");

    // The owner's check is still installed and would say no. The yes, with checks still at 1,
    // shows that the setting is looked at before it.
    settings().set_setting ("ignore_discard_changes", true, false);
    ask();
    EXPECT_EQ (checks, 1);
    EXPECT_EQ (answers.back(), "yes");
}

TEST_F (PresetsUIRoad, SendAndReload)
{
    bar->load_preset (6, false, false, true);
    auto* processor = zorva_app().get_midi_processor();
    // Setting up and loading may already have counted uploads, so the checks compare with this
    // value and not with 0.
    const int before = processor->get_patch_upload_count();
    bar->button_clicked (&bar->send_button, juce::ModifierKeys::shiftModifier);
    // Gives a send started by mistake time to show up in the count.
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (processor->get_patch_upload_count(), before) << "Shift+Send sends nothing";

    // Marks the button first; otherwise the check of send_marked below would also pass if sending
    // never cleared the mark.
    bar->show_dirty_colour (true);
    bar->button_clicked (&bar->send_button, {});
    ASSERT_TRUE (processor->wait_for_patch_uploads (5000));
    EXPECT_EQ (processor->get_patch_upload_count(), before + 1);
    EXPECT_FALSE (bar->send_marked);

    // A tuning bar's load leaves the instrument alone.
    bar->options.tuning_list = true;
    bar->load_preset (7, true, false, false);
    // An upload started by mistake would run in the background, so the count is read only after
    // waiting for it.
    ASSERT_TRUE (processor->wait_for_patch_uploads (5000));
    EXPECT_EQ (processor->get_patch_upload_count(), before + 1);
}
} // namespace
