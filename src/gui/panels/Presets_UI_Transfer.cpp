/*
 * Turns a fetch or initialise command from a button or menu into questions, a MIDI request or a
 * bulk task, and afterwards refreshes names and saves. A command passes can_change_preset(), then
 * a confirmation when a bank or the whole set is meant, then a *_confirmed method that handles the
 * current patch directly or fills a Transfer_Request for start_transfer(). Answers and task
 * results may arrive after the caller has returned, so the callbacks carry a weak_ptr made from
 * alive, or a SafePointer, and test it before touching the panel. With all false, a bank of -1
 * means the current patch or, when initialising, a list of indices.
 */
#include "gui/panels/Presets_UI.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "gui/panels/BulkPresetTask.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

// Fetching and initialising patches: one at once on the message thread, several through a task.

namespace qdk_gui
{
namespace
{
using Cmd = qdk_midi::Bulk_Transfer_Job::Cmd;

/** The tuning dump request of the MIDI Tuning Standard; byte 5 names the tuning program + 1. */
constexpr juce::uint8 tuning_request[]{0xF0, 0x7E, 0x00, 0x08, 0x00, 0x00, 0xF7};
constexpr int tuning_request_program_byte = 5;

// The order of the buttons matters: callers read the answer by position, 0 being the last button,
// so "Cancel" has to stay at the end.
juce::MessageBoxOptions question (const juce::String& title, const juce::String& message,
                                  std::initializer_list<const char*> buttons)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (title)
                       .withMessage (message);
    // withButton() returns a changed copy and leaves the original as it was, so the result has to
    // be assigned back or the button is lost.
    for (auto* b : buttons)
        options = options.withButton (b);
    return options;
}
} // namespace

//==============================================================================
void Presets_UI::ask_transfer (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
{
    // A function set in transfer_ask replaces the window and takes over the answer callback, so it
    // has to give results with the same meaning as the window's, 0 for the last button.
    if (transfer_ask)
    {
        transfer_ask (options, std::move (answer));
        return;
    }
    // showAsync() returns at once and the answer comes later on the message thread. Code placed
    // after a call to ask_transfer() therefore runs before the user has chosen, and what depends
    // on the choice belongs in the callback.
    juce::AlertWindow::showAsync (options,
                                  [answer = std::move (answer)] (int result)
                                  {
                                      // Calling an empty std::function throws, so a question
                                      // without an answer callback is simply closed.
                                      if (answer)
                                          answer (result);
                                  });
}

// Unlike ask_transfer() this takes no callback: the caller goes on, or returns, while the message
// is still on screen.
void Presets_UI::tell_transfer (const juce::MessageBoxOptions& options)
{
    if (transfer_tell)
        transfer_tell (options);
    else
        juce::AlertWindow::showAsync (options, nullptr);
}

void Presets_UI::start_transfer (const Transfer_Request& request, Transfer_Done done)
{
    // A function set in transfer_starter gets the whole request and the callback instead of a
    // BulkPresetTask, and then decides itself when done is called.
    if (transfer_starter)
    {
        transfer_starter (request, std::move (done));
        return;
    }

    // A list of indices wins over a range: the task then gets neither count nor banks. Without a
    // list it works from the count and the two banks, where -1 stands for no particular bank.
    // upload_single() passes one slot as a list of one.
    auto* task = request.indices.empty()
                     ? new BulkPresetTask (this, request.cmd, request.count, request.title, request.part,
                                           request.first_bank, request.second_bank)
                     : new BulkPresetTask (this, request.cmd, request.title, request.part, request.indices);
    // The image goes to the job before start(), so that it is in place when the transfer begins. A
    // request without an image leaves the job as the task made it.
    if (!request.image.empty())
        task->get_job().set_image (request.image);
    // The callback reads get_current() from the task, so the task has to live until that call is
    // over. The number passed on is counted in transfers, which fetch_finished() converts to
    // patches.
    task->start (
        [task, done = std::move (done)] (bool success, Cmd)
        {
            if (done)
                done (success, task->get_current());
        });
}

// The name goes into questions and warnings. Without settings a fixed name is used, so those texts
// can be built at any time.
juce::String Presets_UI::transfer_device_name()
{
    auto* s = settings_state();
    return s != nullptr ? s->get_device_name() : juce::String ("Zorva");
}

// The value goes into Transfer_Request::part and is a kind. It is not part_index, which
// init_current() and upload_single() use to load and read the edited patch. With neither a fetched
// kind nor a set the answer is 0.
int Presets_UI::transfer_part() const
{
    // The instrument's part of the set's patches: the bar's kind once it fetched, else the set's.
    if (kind >= 0)
        return kind;
    return presets != nullptr ? presets->get_kind() : 0;
}

//============================================================================== fetching
void Presets_UI::fetch_patch (bool all, int bank)
{
    // The check on unsaved edits may answer later, by which time the panel may be gone or the set
    // changed. The weak pointer is tested before presets, because reading presets already goes
    // through this.
    can_change_preset (
        [this, all, bank, weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            if (!ok || weak.expired() || presets == nullptr)
                return;

            const auto text = all ? "All " + presets->get_list_tag() : "Bank " + presets->get_bank_letter (bank);
            // Only the "All" text is put in lower case for use inside a sentence, for instance
            // "All Patches" to "all patches". A bank text keeps its capital letter.
            const auto confirm = all ? text.toLowerCase() : text;

            // A single patch goes on without a second question, since the check on edits has
            // already been passed.
            if (!all && bank == -1)
            {
                fetch_confirmed (all, bank, text);
                return;
            }

            ask_transfer (question ("Fetch " + text,
                                    "Continuing will fetch and overwrite " + confirm + " from " +
                                        transfer_device_name() + "\nDo you wish to continue?",
                                    {"Continue", "Cancel"}),
                          [this, all, bank, text, weak] (int result)
                          {
                              // "Cancel" is the last button and answers 0, so any other result
                              // means go on. The panel may have been closed while the question was
                              // open, hence the second test of weak.
                              if (result != 0 && !weak.expired())
                                  fetch_confirmed (all, bank, text);
                          });
        });
}

// The current patch is requested straight from the processor, with no task and no call to
// fetch_finished(). A bank or the whole set runs as a task that ends there.
void Presets_UI::fetch_confirmed (bool all, int bank, const juce::String& text)
{
    if (presets == nullptr)
        return;

    // text is not read on this path, which is why fetch_menu_result() can pass an empty one.
    if (!all && bank == -1)
    {
        auto* processor = get_midi_processor();
        if (processor == nullptr)
            return;
        if (options.tuning_list)
        {
            // The table that comes back is taken by the processor's tuning handling.
            std::vector<juce::uint8> message (std::begin (tuning_request), std::end (tuning_request));
            // The mask keeps the value within the seven bits of a MIDI data byte: index 0 sends 1,
            // index 126 sends 127, and index 127 gives 128, which wraps to 0.
            message[(size_t) tuning_request_program_byte] = (juce::uint8) ((current_index + 1) & 0x7F);
            processor->send_sysex (0, message);
        }
        else
        {
            // Once kind is set, transfer_part() answers with it instead of asking the set.
            kind = presets->get_kind();
            processor->fetch_patch (false);
        }
        return;
    }

    // An option of 0 or less counts as 1, which keeps the division below from dividing by zero.
    const int per_transfer = juce::jmax (1, options.patches_per_transfer);
    // When the panel shows no banks, a bank number is ignored and the request covers the whole
    // set.
    const bool bank_given = show_banks && bank != -1;

    Transfer_Request request;
    // The first match decides: a tuning list uses its own command even with banks shown, and
    // bank_fetch_request matters only when there are no banks.
    request.cmd = options.tuning_list          ? Cmd::fetch_tuning
                  : show_banks                 ? Cmd::fetch_to_index
                  : options.bank_fetch_request ? Cmd::fetch_bank
                                               : Cmd::fetch;
    // The count is in transfers, not patches: 128 patches at 2 per transfer make 64, and 64 is
    // also the number shown in the title.
    request.count = (bank_given ? per_bank : presets->get_count()) / per_transfer;
    request.first_bank = bank_given ? bank : -1;
    request.part = transfer_part();
    request.title = "Fetching " + text + " (" + juce::String (request.count) + ")";

    // The request is captured by value because fetch_finished() needs its count, part and bank
    // long after this method has returned.
    start_transfer (request,
                    [this, request, weak = std::weak_ptr<int> (alive)] (bool success, int current)
                    {
                        if (!weak.expired())
                            fetch_finished (success, current, request);
                    });
}

void Presets_UI::fetch_finished (bool success, int current, const Transfer_Request& request)
{
    if (presets == nullptr)
        return;

    const int per_transfer = juce::jmax (1, options.patches_per_transfer);
    const auto list_tag = presets->get_list_tag();
    const auto device = transfer_device_name();

    // Progress comes in transfers and is shown in patches: with 2 per transfer and a count of 64,
    // stopping at 10 reads "20/128".
    if (!success)
    {
        // What came before the failure stays in the set; nothing is saved.
        tell_transfer (juce::MessageBoxOptions()
                           .withIconType (juce::MessageBoxIconType::WarningIcon)
                           .withTitle ("Fetch " + list_tag)
                           .withMessage ("Failed to fetch all " + list_tag + " from " + device + " (" +
                                         juce::String (current * per_transfer) + "/" +
                                         juce::String (per_transfer * request.count) + ")")
                           .withButton ("OK"));
        return;
    }

    update_names (true);
    auto* application = get_app();
    const bool browse = flag ("has_patch_browse");

    // One of three ways to save is taken. save_whole_list comes first and leaves the browser
    // alone. new_auto_save starts a second task and refreshes the browser when that ends.
    // Otherwise the save is called directly and the refresh follows it.
    if (options.save_whole_list)
    {
        if (application != nullptr)
            application->auto_save (-1, true, true, false);
    }
    else if (flag ("new_auto_save"))
    {
        // One file for each fetched patch, behind a window of its own.
        Transfer_Request save;
        save.cmd = Cmd::save;
        // Saving counts patches, so the transfers are multiplied back: 64 transfers of 2 give 128.
        // Part and first bank are copied from the fetch, so that the save covers the same range.
        save.count = per_transfer * request.count;
        save.title = "Saving " + list_tag;
        save.part = request.part;
        save.first_bank = request.first_bank;
        // The result of the save is ignored: the browser is refreshed after a failure too, as some
        // files may have been written by then.
        start_transfer (save,
                        [this, browse, weak = std::weak_ptr<int> (alive)] (bool, int)
                        {
                            if (!weak.expired() && browse)
                                if (auto* h = get_host())
                                    h->refresh_browser();
                        });
    }
    else
    {
        if (application != nullptr)
            application->auto_save (-1, false, true, false);
        if (browse)
            if (auto* h = get_host())
                h->refresh_browser();
    }
}

//============================================================================== initialising
void Presets_UI::init_current (int variant, int index)
{
    // Resets one patch of the set, loads it into the controls and sends it to the instrument. An
    // index of -1 means the current patch; if there is no set or no such patch, nothing is
    // changed.
    if (presets == nullptr)
        return;
    if (index == -1)
        index = current_index;
    auto* patch = presets->get (index, false, true, true);
    if (patch == nullptr)
        return;

    // The name is kept in current_name as well as given to the patch, because init_finished()
    // passes current_name to the listener and upload_single() names the edit buffer with it.
    current_name = "Init " + presets->get_item_tag();
    patch->reset_to_defaults (current_name, false, true, false, variant, -1);

    qdk_midi::Preset::Load_Request request;
    request.part = part_index;
    request.listener = preset_listener;
    patch->load_gui (request);
    // The buffer is written after the reset and before send_program_patch(), so that the upload
    // starts from the new contents.
    patch->write_to_sysex_buffer (false, false);

    if (auto* processor = get_midi_processor())
    {
        // The upload thread carries the image to the edit slot; the window does not wait for it.
        processor->send_program_patch (*patch, part_index);
        processor->reset_last_values (kind == 3 ? 1 : 0);
    }

    if (auto* h = get_host())
        h->update_edited_state (true);
    update_names (true);
}

// Follows the same path as fetch_patch(), with an optional list of indices and a callback for the
// end. Both are captured by value, as the answers may come after this call has returned.
void Presets_UI::init_patch (bool all, int bank, std::vector<int> indices, std::function<void()> done)
{
    can_change_preset (
        [this, all, bank, indices, done, weak = std::weak_ptr<int> (alive)] (bool ok)
        {
            if (!ok || weak.expired() || presets == nullptr)
                return;

            const bool bank_given = !all && bank != -1;
            // The order of the tests is all, then the list, then the bank: three indices give "3 "
            // and the list tag, even if a bank was passed as well.
            const auto text = all                ? "All " + presets->get_list_tag()
                              : !indices.empty() ? juce::String ((int) indices.size()) + " " + presets->get_list_tag()
                                                 : "Bank " + presets->get_bank_letter (bank);
            const auto confirm = all ? text.toLowerCase() : text;

            // Neither all nor a bank means the current patch or a list of indices. Both go on
            // without a confirmation here, so a caller passing a list has to ask beforehand if it
            // wants a question.
            if (!all && !bank_given)
            {
                init_confirmed (all, bank, indices, done, text);
                return;
            }

            ask_transfer (question ("Initialise " + text,
                                    "Continuing will initialise " + confirm + " on " + transfer_device_name() +
                                        "\nDo you wish to continue?",
                                    {"Continue", "Cancel"}),
                          [this, all, bank, indices, done, text, weak] (int result)
                          {
                              if (result != 0 && !weak.expired())
                                  init_confirmed (all, bank, indices, done, text);
                          });
        });
}

void Presets_UI::init_confirmed (bool all, int bank, std::vector<int> indices, std::function<void()> done,
                                 const juce::String& text)
{
    if (presets == nullptr)
        return;

    const bool bank_given = !all && bank != -1;

    // No range and no list leaves the current patch, which is reset here without a task.
    if (!all && !bank_given && indices.empty())
    {
        if (init_variant_hook)
        {
            // The hook may ask first: everything that follows the initialisation waits for it.
            init_variant_hook (
                [this, done, weak = std::weak_ptr<int> (alive)] (int variant)
                {
                    if (weak.expired())
                        return;
                    // current_index is read when the hook answers, not when it was called, so a
                    // patch selected in between is the one initialised.
                    init_current (variant, current_index);
                    init_finished (done);
                });
            return;
        }

        // Without a hook no variant is chosen, which is passed as -1; the second -1 becomes
        // current_index inside init_current().
        init_current (-1, -1);
        if (flag ("has_patch_browse"))
            if (auto* h = get_host())
                h->refresh_browser();
        init_finished (done);
        return;
    }

    Transfer_Request request;
    request.cmd = Cmd::init;
    request.part = transfer_part();
    // A list takes precedence over a bank: the count is its size, and first_bank keeps its
    // default.
    if (!indices.empty())
    {
        request.indices = indices;
        request.count = (int) indices.size();
    }
    else
    {
        // Here the count is in patches and is not divided by patches_per_transfer as in
        // fetch_confirmed(). A bank gives per_bank, anything else the whole set.
        request.count = show_banks && bank_given ? per_bank : presets->get_count();
        request.first_bank = show_banks && bank_given ? bank : -1;
    }
    request.title = "Initialising " + text + " (" + juce::String (request.count) + ")";

    start_transfer (request,
                    [this, done, weak = std::weak_ptr<int> (alive)] (bool success, int)
                    {
                        // After a failure nothing below runs: no save, no refresh and no done(). A
                        // caller must not count on done() being called.
                        if (!success || weak.expired())
                            return;
                        update_names (true);
                        if (options.save_whole_list)
                            if (auto* application = get_app())
                                application->auto_save (-1, true, true, false);
                        if (flag ("has_patch_browse"))
                            if (auto* h = get_host())
                                h->refresh_browser();
                        init_finished (done);
                    });
}

// The last step of both the direct and the task path: it tells the listener, updates the number
// and edit state, and calls done() at the very end, when the panel is up to date.
void Presets_UI::init_finished (std::function<void()> done)
{
    if (preset_listener != nullptr)
        preset_listener->preset_changed (kind, current_index, current_name, false, false);
    // Indices start at 0 and the label at 1, so index 0 shows "1". No notification is sent, so
    // setting the text does not count as an edit of the label.
    patch_number_label.setText (juce::String (current_index + 1), juce::dontSendNotification);
    if (auto* h = get_host())
        h->update_edited_state (true);
    if (done)
        done();
}

//============================================================================== menus
namespace
{
// Fetch and init share this layout, so both result methods decode the same ids. Without a set the
// menu stays empty.
juce::PopupMenu transfer_menu (qdk_midi::Presets* set, int current, bool banks, int bank_count)
{
    juce::PopupMenu menu;
    if (set == nullptr)
        return menu;
    menu.addItem (Presets_UI::transfer_item_current, set->get_label (current, {}));
    menu.addSeparator();
    menu.addItem (Presets_UI::transfer_item_all, "All");
    if (banks)
    {
        menu.addSeparator();
        // The id carries the bank: bank 2 gets transfer_item_bank_base + 2, and the result method
        // subtracts the base again. Other items must keep their ids out of that range.
        for (int i = 0; i < bank_count; ++i)
            menu.addItem (Presets_UI::transfer_item_bank_base + i, "Bank " + set->get_bank_letter (i));
    }
    return menu;
}
} // namespace

juce::PopupMenu Presets_UI::build_fetch_menu()
{
    return transfer_menu (presets, current_index, show_banks, bank_count);
}

juce::PopupMenu Presets_UI::build_init_menu()
{
    return transfer_menu (presets, current_index, show_banks, bank_count);
}

void Presets_UI::fetch_menu_result (int result)
{
    // The current patch skips fetch_patch() and goes directly to fetch_confirmed(), so the check
    // on unsaved edits has to be made here.
    if (result == transfer_item_current)
        can_change_preset (
            [this, weak = std::weak_ptr<int> (alive)] (bool ok)
            {
                if (ok && !weak.expired())
                    fetch_confirmed (false, -1, {});
            });
    else if (result == transfer_item_all)
        fetch_patch (true, -1); // it asks about the edits itself
    else if (result >= transfer_item_bank_base && result < transfer_item_bank_base + bank_count)
        fetch_patch (false, result - transfer_item_bank_base);
}

// init_patch() checks for unsaved edits in every case, the current patch included, so no check is
// needed here.
void Presets_UI::init_menu_result (int result)
{
    if (result == transfer_item_current)
        init_patch (false, -1, {}, {});
    else if (result == transfer_item_all)
        init_patch (true, -1, {}, {});
    else if (result >= transfer_item_bank_base && result < transfer_item_bank_base + bank_count)
        init_patch (false, result - transfer_item_bank_base, {}, {});
}

void Presets_UI::fetch_popup_menu()
{
    // The menu is asynchronous and the panel may be deleted while it is open; the SafePointer then
    // turns null and the choice is dropped.
    build_fetch_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&fetch_button),
                                      [safe = juce::Component::SafePointer<Presets_UI> (this)] (int result)
                                      {
                                          if (safe != nullptr)
                                              safe->fetch_menu_result (result);
                                      });
}

void Presets_UI::init_popup_menu()
{
    build_init_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&init_button),
                                     [safe = juce::Component::SafePointer<Presets_UI> (this)] (int result)
                                     {
                                         if (safe != nullptr)
                                             safe->init_menu_result (result);
                                     });
}

// Returns true when the button was one of those handled here, so the caller can deal with the
// others. A combo box with nothing selected gives -1, which is raised to bank 0; without banks
// shown_bank stays -1.
bool Presets_UI::transfer_button_clicked (juce::Button* button, bool long_press)
{
    // A long press on an "All" button works on the bank shown.
    const int shown_bank = show_banks ? juce::jmax (0, bank_combo.getSelectedItemIndex()) : -1;

    // For the "All" buttons, a long press with bank 2 shown calls fetch_patch (false, 2). A short
    // press, or a long one without banks, gives (true, -1) and so the whole set.
    if (button == &fetch_button)
        fetch_popup_menu();
    else if (button == &init_button)
        init_popup_menu();
    else if (button == &upload_button)
        upload_popup_menu();
    else if (button == &fetch_all_button)
        // fetch_patch asks about the edits itself: asked once, not again here.
        fetch_patch (!(long_press && shown_bank != -1), long_press ? shown_bank : -1);
    else if (button == &init_all_button)
        init_patch (!(long_press && shown_bank != -1), long_press ? shown_bank : -1, {}, {});
    else if (button == &upload_all_button)
        upload_patch (!(long_press && shown_bank != -1), -1, long_press ? shown_bank : -1, -1, {});
    else
        return false;
    return true;
}
} // namespace qdk_gui
