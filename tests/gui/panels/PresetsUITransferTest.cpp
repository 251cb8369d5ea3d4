// The patch bar's fetch, init and upload flows on a set of plain patches: the questions they ask,
// the tasks they ask for, the menus, and what their completions do. Questions are answered and
// tasks finished by the test.

#include "app/MainGUI_Interface.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

namespace
{
using Cmd = qdk_midi::Bulk_Transfer_Job::Cmd;
using Request = qdk_gui::Presets_UI::Transfer_Request;

// Stands in for the main window and counts the calls the bar makes to it. It is the bar's parent
// component as well as its main_gui.
struct Window : juce::Component, qdk_app::MainGUI_Interface, qdk_gui::Presets_UI::Host
{
    void update_edited_state (bool) override { ++edited_updates; }
    void refresh_browser() override { ++browser_refreshes; }
    int edited_updates = 0, browser_refreshes = 0;
};

// Keeps each notification as name and index, for example "Init Patch@3", so a test can check both
// in one comparison.
struct Listener : qdk_midi::Preset::Listener
{
    bool preset_changed (int, int index, const juce::String& name, bool, bool) override
    {
        told.push_back (name + "@" + juce::String (index));
        return true;
    }
    std::vector<juce::String> told;
};

// Application state without an application. Its name "Zorva" is the one the expected messages end
// in, and set_flag is made callable so that tests can switch features on.
struct Test_State : qdk_app::AppState
{
    Test_State()
        : AppState ("Voxarelle-Zorva", "Zorva", "Zorva", 0, {})
    {
    }
    using AppState::set_flag;
};

// Replaces the bar's three outlets, asking, telling and starting a task, with recorders. No window
// opens and no task runs: a question waits in pending until answer() is called, a task waits in
// finish until the test calls it with a success flag and a number.
class PresetsUITransfer : public ::testing::Test
{
protected:
    // The sizes used give 128 patches to a bank: 640 / 5 and 1024 / 8. The expected counts and
    // slot numbers in the tests rest on that.
    qdk_gui::Presets_UI& make_bar (int size, int banks, qdk_gui::Presets_UI::Options options = {})
    {
        set = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", size, 1, banks);
        for (int i = 0; i < size; ++i)
            set->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "Name " + juce::String (i), "Patch"),
                                false);
        // The edit buffer, kept apart from the numbered patches. Uploads of the current patch take
        // their image from here.
        set->set_temp_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Edit", "Patch"), 0);
        bar = std::make_unique<qdk_gui::Presets_UI> (set.get());
        bar->main_gui = &window;
        window.setSize (1200, 800);
        window.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 900, 30);
        // Overrides whatever check the caller's options held. It says yes at once and counts, so
        // unsaved edits never block a flow under test.
        options.discard_check = [this] (std::function<void (bool)> then)
        {
            ++discard_questions;
            then (true);
            return true;
        };
        bar->set_presets (&listener, true, set.get(), 0, options, {}, false);
        // Only the newest question can be answered: each one replaces the callback of the one
        // before, while questions keeps them all.
        bar->transfer_ask = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> answer)
        {
            questions.push_back (o);
            pending = std::move (answer);
        };
        bar->transfer_tell = [this] (const juce::MessageBoxOptions& o) { told.push_back (o); };
        // Nothing is carried out; the request is noted and its completion kept. A later request
        // replaces a completion that was never called.
        bar->transfer_starter = [this] (const Request& r, qdk_gui::Presets_UI::Transfer_Done done)
        {
            requests.push_back (r);
            finish = std::move (done);
        };
        return *bar;
    }

    // Results follow JUCE's numbering: 1 is the first button, 0 the last one or Escape, and 2 the
    // middle one where there are three.
    void answer (int result)
    {
        ASSERT_TRUE (pending);
        // Pending is emptied before the callback runs, because the callback may ask the next
        // question and fill it again. Emptying it afterwards would wipe out that new question.
        std::exchange (pending, {}) (result);
    }

    /** Every item of a menu and its sub-menus: id and text. */
    static std::map<int, juce::String> items_of (const juce::PopupMenu& menu)
    {
        // Searches sub-menus too and skips id 0, which separators and plain sub-menu headings
        // carry. If an id occurs twice, the later text wins.
        std::map<int, juce::String> items;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                items[it.getItem().itemID] = it.getItem().text;
        return items;
    }

    // The order of these members matters. The scoped state is built from state, and destruction
    // runs backwards, so the bar goes before the set, listener and window it points to.
    std::shared_ptr<Test_State> state = std::make_shared<Test_State>();
    vx_test::ScopedAppState scoped_state{state};
    Window window;
    Listener listener;
    std::unique_ptr<qdk_midi::Presets> set;
    std::unique_ptr<qdk_gui::Presets_UI> bar;
    int discard_questions = 0;
    std::vector<juce::MessageBoxOptions> questions, told;
    std::function<void (int)> pending;
    std::vector<Request> requests;
    qdk_gui::Presets_UI::Transfer_Done finish;
};
} // namespace

TEST_F (PresetsUITransfer, FetchAllLongPressedOnBankCAsksOnceThenFetchesThatBank)
{
    auto& b = make_bar (1024, 8);
    // Selects Bank C, index 2, without a change callback, so that the long press alone sets off
    // what follows.
    b.bank_combo.setSelectedItemIndex (2, juce::dontSendNotification);
    b.long_press_clicked_at (&b.fetch_all_button);

    // A fetch overwrites patches, so the discard check comes before the question; it is asked once
    // for the whole flow.
    EXPECT_EQ (discard_questions, 1);
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].getTitle(), "Fetch Bank C");
    EXPECT_EQ (questions[0].getMessage(),
               "Continuing will fetch and overwrite Bank C from Zorva\nDo you wish to continue?");
    EXPECT_EQ (questions[0].getButtonText (0), "Continue");
    EXPECT_EQ (questions[0].getButtonText (1), "Cancel");
    answer (1);

    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].cmd, Cmd::fetch_to_index);
    // One bank of 1024 / 8 patches. The request names the bank by its index from 0, so Bank C is
    // 2.
    EXPECT_EQ (requests[0].count, 128);
    EXPECT_EQ (requests[0].first_bank, 2);
    EXPECT_EQ (requests[0].title, "Fetching Bank C (128)");

    // Cancel in the question ends it.
    b.fetch_patch (false, 1);
    // The count of requests stays at the one from the first fetch, so the cancelled one started no
    // task.
    answer (0);
    EXPECT_EQ (requests.size(), 1u);
}

TEST_F (PresetsUITransfer, AFailedFetchOfAllReportsWhereItStoppedAndSavesNothing)
{
    make_bar (640, 5);
    // True asks for the whole set; the bank of -1 then names none and is passed on unchanged in
    // the request.
    bar->fetch_patch (true, -1);
    EXPECT_EQ (questions.back().getMessage(),
               "Continuing will fetch and overwrite all patches from Zorva\nDo you wish to continue?");
    answer (1);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].cmd, Cmd::fetch_to_index);
    EXPECT_EQ (requests[0].count, 640);
    EXPECT_EQ (requests[0].first_bank, -1);
    EXPECT_EQ (requests[0].title, "Fetching All Patches (640)");

    // Plays the part of a task that stopped at 300. That number appears in the message against the
    // 640 requested.
    std::exchange (finish, {}) (false, 300);
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].getTitle(), "Fetch Patches");
    EXPECT_EQ (told[0].getMessage(), "Failed to fetch all Patches from Zorva (300/640)");
    EXPECT_EQ (told[0].getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (requests.size(), 1u) << "no save after a failure";
}

TEST_F (PresetsUITransfer, ASuccessfulFetchSavesOneFilePerPatchWithNewAutoSave)
{
    // With these two flags on, a successful fetch is followed by a save task. They are set before
    // the bar is built.
    state->set_flag ("new_auto_save", true);
    state->set_flag ("has_patch_browse", true);
    make_bar (640, 5);
    bar->fetch_patch (false, 2);
    answer (1);
    // The completion itself starts the save, which puts a new completion into finish. Taking the
    // old one out first keeps the new one from being lost.
    std::exchange (finish, {}) (true, 127);

    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].cmd, Cmd::save);
    EXPECT_EQ (requests[1].title, "Saving Patches");
    // The save covers just the bank that was fetched, 128 patches from bank index 2, not all 640.
    EXPECT_EQ (requests[1].count, 128);
    EXPECT_EQ (requests[1].first_bank, 2);
    EXPECT_TRUE (told.empty());
    std::exchange (finish, {}) (false, 3);
    EXPECT_EQ (window.browser_refreshes, 1) << "the browser follows whatever the save's result";
}

TEST_F (PresetsUITransfer, InitFlowsAskForBanksAndAllButNotForAListOrOnePatch)
{
    make_bar (640, 5);
    // A list of indices was picked by hand, so it starts without a question. The indices go into
    // the request in the order given.
    bar->init_patch (false, -1, {4, 9, 11}, {});
    EXPECT_TRUE (questions.empty());
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Initialising 3 Patches (3)");
    EXPECT_EQ (requests[0].indices, (std::vector<int>{4, 9, 11}));

    bar->init_patch (true, -1, {}, {});
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].getTitle(), "Initialise All Patches");
    EXPECT_EQ (questions[0].getMessage(), "Continuing will initialise all patches on Zorva\nDo you wish to continue?");
    answer (1);
    EXPECT_EQ (requests.back().title, "Initialising All Patches (640)");

    // A finished init tells the listener and runs what waited for it; a failed one does nothing.
    bool done = false;
    bar->init_patch (false, 1, {}, [&] { done = true; });
    answer (1);
    EXPECT_EQ (requests.back().first_bank, 1);
    EXPECT_EQ (requests.back().count, 128);
    // Drops anything told before the task ended, so what is found below must come from the
    // completion.
    listener.told.clear();
    auto end = std::exchange (finish, {});
    end (true, 127);
    EXPECT_TRUE (done);
    EXPECT_FALSE (listener.told.empty());
}

TEST_F (PresetsUITransfer, TheInitHookTellsTheListenerOnlyOnceThePatchIsInitialised)
{
    make_bar (640, 5);
    std::function<void (int)> continuation;
    // Keeps the continuation instead of calling it, which holds the flow at the point where a user
    // would still be choosing.
    bar->init_variant_hook = [&] (std::function<void (int)> c) { continuation = std::move (c); };
    bar->current_index = 3;
    bool done = false;
    // Neither all, nor a bank, nor a list: this means the current patch, index 3.
    bar->init_patch (false, -1, {}, [&] { done = true; });

    // The hook is still asking: nothing has happened yet.
    ASSERT_TRUE (continuation);
    EXPECT_TRUE (listener.told.empty());
    EXPECT_FALSE (done);

    continuation (1);
    ASSERT_FALSE (listener.told.empty());
    EXPECT_EQ (listener.told.back(), "Init Patch@3");
    EXPECT_EQ (set->get (3)->get_name (false, false), "Init Patch");
    // The label counts from 1, so index 3 shows as 4.
    EXPECT_EQ (bar->patch_number_label.getText(), "4");
    EXPECT_TRUE (done);
}

TEST_F (PresetsUITransfer, FetchAndInitMenusOfferThePatchAllAndEachBank)
{
    make_bar (640, 5);
    bar->current_index = 4;
    for (auto menu : {bar->build_fetch_menu(), bar->build_init_menu()})
    {
        const auto items = items_of (menu);
        // One entry for the patch, one for all and five banks make 7. Banks start at id 3, so Bank
        // A is 3 and Bank E is 7.
        EXPECT_EQ (items.size(), 7u);
        EXPECT_EQ (items.at (1), set->get_label (4, {}));
        EXPECT_EQ (items.at (2), "All");
        EXPECT_EQ (items.at (3), "Bank A");
        EXPECT_EQ (items.at (7), "Bank E");
    }
    bar->init_menu_result (5);
    answer (1);
    // Menu id 5 less the first bank's id 3 gives bank index 2, Bank C.
    EXPECT_EQ (requests.back().first_bank, 2);
}

//============================================================================== uploads
// The upload menu names the patch once as an entry (to the slot the pickers show) and once as the
// sub-menu of slots to choose from: a person can tell the two apart.
TEST_F (PresetsUITransfer, TheUploadMenuNamesEachOfItsEntriesApart)
{
    make_bar (640, 5);
    bar->current_index = 4;
    const auto menu = bar->build_upload_menu();
    juce::StringArray texts;
    // Looks at the top level only; entries inside different sub-menus may share a text.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.add (it.getItem().text);
    auto unique = texts;
    unique.removeDuplicates (false);
    EXPECT_EQ (texts, unique) << texts.joinIntoString (" | ");
    EXPECT_EQ (texts[0], set->get_label (4, {}));
    // The second text only has to begin with the label. As the texts are already known to differ,
    // it must carry something more.
    EXPECT_TRUE (texts[1].startsWith (set->get_label (4, {}))) << texts[1];
}

TEST_F (PresetsUITransfer, AnUnwritableBankIsRefusedBeforeAnything)
{
    make_bar (1024, 8);
    bar->writable_banks = 5;
    // With five writable banks the indices 0 to 4, A to E, are allowed. Index 5 is the first one
    // refused.
    bar->upload_bank_combo.setSelectedItemIndex (5, juce::dontSendNotification);
    bar->upload_patch (false, -1, -1, -1, {});
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].getMessage(), "Only banks A to E are writable on Zorva");
    EXPECT_TRUE (questions.empty()) << "neither the notice nor the question";

    // A bank uploaded onto itself is checked as the bank it writes, whatever the picker shows.
    bar->upload_bank_combo.setSelectedItemIndex (0, juce::dontSendNotification);
    // Bank index 6 is the source and no target is given, so it is its own target. The picker now
    // shows Bank A, which is writable, and must not be what is checked.
    bar->upload_patch (false, -1, 6, -1, {});
    EXPECT_EQ (told.size(), 2u);
    EXPECT_TRUE (requests.empty());
}

TEST_F (PresetsUITransfer, TheNoticeComesFirstUntilTheUserAsksNotToSeeItAgain)
{
    make_bar (640, 5);
    bar->upload_patch (true, -1, -1, -1, {});
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].getTitle(), "Patch Upload");
    EXPECT_EQ (questions[0].getButtonText (1), "Don't show this again");
    answer (1); // "Ok": shown again next time
    EXPECT_EQ (questions.back().getTitle(), "Upload All Patches");
    // Cancels the upload itself. The notice was answered with "Ok", so nothing was stored and it
    // comes back on the next call.
    answer (0);

    bar->upload_patch (true, -1, -1, -1, {});
    EXPECT_EQ (questions.back().getTitle(), "Patch Upload");
    // With two buttons the second one returns 0, the same as Escape. Here that does not cancel the
    // upload: its question still follows and is answered separately below.
    answer (0); // "Don't show this again", or Escape
    EXPECT_TRUE ((bool) state->get_setting ("zorva_upload_shown"));
    answer (0);

    const auto before = questions.size();
    bar->upload_patch (true, -1, -1, -1, {});
    // Exactly one more question than before: the upload's own, with no notice ahead of it.
    EXPECT_EQ (questions.size(), before + 1);
    EXPECT_EQ (questions.back().getTitle(), "Upload All Patches");
}

TEST_F (PresetsUITransfer, TheEditBufferGoesToTheSlotPickedAsAOneItemTask)
{
    // Marks the notice as seen, so the first question recorded is the one about the upload.
    state->set_setting ("zorva_upload_shown", true, false);
    qdk_gui::Presets_UI::Options options;
    options.offer_burn = true;
    make_bar (1024, 8, options);
    // The pickers count from 0: patch 2 in bank 1 is slot 1 * 128 + 2 = 130, the index expected in
    // the request.
    bar->upload_patch_combo.setSelectedItemIndex (2, juce::dontSendNotification);
    bar->upload_bank_combo.setSelectedItemIndex (1, juce::dontSendNotification);
    bar->upload_menu_result (qdk_gui::Presets_UI::transfer_item_current);

    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].getTitle(), "Upload Patch");
    // Bank B, slot 3: the set names it (the edition's main bank as B003).
    EXPECT_EQ (questions[0].getMessage(), "Continuing will upload and overwrite " + set->get_slot_label (1, 2, true) +
                                              " on Zorva with the current contents of the edit buffer. Do you "
                                              "wish to proceed?");
    EXPECT_EQ (questions[0].getButtonText (1), "Upload & Burn");
    // Three buttons are offered here, so 2 is "Upload & Burn" and 1 would be a plain upload.
    answer (2);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].cmd, Cmd::upload_burn);
    EXPECT_EQ (requests[0].indices, std::vector<int>{130});
    EXPECT_EQ (requests[0].image, set->get_temp_preset (0)->image.data) << "the edit buffer's image";
    // The edit buffer carries the name shown in the bar by the time it is handed over.
    EXPECT_EQ (set->get_temp_preset (0)->get_name (false, false), bar->current_name);

    // The slot sub-menu writes the edit buffer into that slot, not the bank holding it.
    bar->upload_menu_result (qdk_gui::Presets_UI::upload_item_slot_base + 300);
    // Slot 300 is 2 * 128 + 44, so the label is asked for with bank 2 and slot 44, both counted
    // from 0.
    EXPECT_EQ (questions.back().getMessage().upToFirstOccurrenceOf (" on", false, false),
               "Continuing will upload and overwrite " + set->get_slot_label (2, 44, true));
    answer (1);
    EXPECT_EQ (requests.back().cmd, Cmd::upload);
    EXPECT_EQ (requests.back().indices, std::vector<int>{300});
}

TEST_F (PresetsUITransfer, UploadAndBurnHonoursToBankAndNamesTheBanksInOrder)
{
    state->set_setting ("zorva_upload_shown", true, false);
    for (const bool burn_offered : {false, true})
    {
        qdk_gui::Presets_UI::Options options;
        options.offer_burn = burn_offered;
        make_bar (1024, 8, options);
        // The bar is built anew in each round, but the fixture's lists live on; without clearing,
        // the counts of 1 would fail in the second round.
        questions.clear();
        requests.clear();

        const auto items = items_of (bar->build_upload_menu());
        EXPECT_EQ (items.at (100), "To Bank A");
        EXPECT_EQ (items.at (300), "To Bank A");
        EXPECT_EQ (items.at (102), "To Bank C");
        // The id holds both banks: 102 is source Bank A, index 0, and target index 2. Ids 100 and
        // 300 share a target, hence the same text above.
        bar->upload_menu_result (102); // Bank A, To Bank C
        ASSERT_EQ (questions.size(), 1u);
        EXPECT_EQ (questions[0].getMessage(),
                   "Continuing will upload and overwrite Bank C with Bank A on Zorva\n\nDo you wish to proceed?");
        // Burning is the middle button when it is offered. Without it the dialog has two buttons,
        // and 1 is the plain upload.
        answer (burn_offered ? 2 : 1);
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].cmd, burn_offered ? Cmd::upload_burn : Cmd::upload);
        EXPECT_EQ (requests[0].first_bank, 0);
        EXPECT_EQ (requests[0].second_bank, 2);
        EXPECT_EQ (requests[0].count, 128);
        EXPECT_EQ (requests[0].title, "Uploading patches (128)");

        std::exchange (finish, {}) (false, 5);
        EXPECT_EQ (told.back().getMessage(), "Failed to upload all Patches to Zorva");
    }
}

TEST_F (PresetsUITransfer, AListFromAPaneIsOneTaskWritingEachPatchToItsSlot)
{
    state->set_setting ("zorva_upload_shown", true, false);
    make_bar (640, 5);
    // The list runs across banks, since 200 is 128 + 72 in Bank B, and is not sorted. It still
    // becomes one request with the order kept.
    bar->upload_patch (false, -1, -1, -1, {3, 200, 7});
    EXPECT_EQ (questions.back().getTitle(), "Upload 3 Patches");
    answer (1);
    EXPECT_EQ (requests.back().title, "Uploading patches (3)");
    EXPECT_EQ (requests.back().indices, (std::vector<int>{3, 200, 7}));
    // No target bank: each index in the list is both the patch to send and the slot to write.
    EXPECT_EQ (requests.back().second_bank, -1);
}
