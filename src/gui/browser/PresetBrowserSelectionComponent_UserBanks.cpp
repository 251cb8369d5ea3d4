/*
 * Keeps user banks as .xml files in one folder inside the application's data folder, and moves
 * them between that folder, the bank box and user_bank. One method turns a bank name into a path
 * and returns an empty File when the folder or the name is unusable; loading and writing both go
 * through it. loaded_user_bank holds the name last loaded or written, so that a later store goes
 * back to the same file. A save must write before it refreshes the box, because a refresh loads
 * the shown bank from its file. Callbacks that change the component first check that it still
 * exists.
 */
#include "gui/browser/PresetBrowserSelectionComponent.h"

#include "app/AudioApp_Interface.h"
#include "app/SafeFileName.h"
#include "gui/browser/BrowserDialogs.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "platform/FolderListing.h"

namespace qdk_gui
{
using namespace browser_rules;

namespace
{
constexpr auto bank_extension = ".xml";

// An empty folder path gives an empty list, so callers can pass the result of get_user_folder()
// unchecked.
juce::StringArray stored_bank_names (const juce::File& folder)
{
    juce::StringArray names;
    if (folder == juce::File())
        return names;
    // A name that is not text (a file copied in from elsewhere) is left out: it names no bank a
    // person can choose.
    for (const auto& f : qdk_platform::list_files (folder, "*.xml").files)
        names.add (f.getFileNameWithoutExtension());
    // Natural order compares digits as numbers: "Bank 2" comes before "Bank 10".
    names.sortNatural();
    return names;
}
} // namespace

// Returns an empty File while there is no application or no data folder. The folder is created
// when first asked for, so even listing the banks can create it.
juce::File PresetBrowserSelectionComponent::get_user_folder()
{
    if (get_app() == nullptr)
        return {};
    const auto data = app->get_data_folder();
    if (data == juce::File())
        return {};
    auto folder = data.getChildFile (user_folder_name);
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}

// An empty File means that no path can be formed. existsAsFile() is false for it, so callers that
// only look for a stored bank need no separate test.
juce::File PresetBrowserSelectionComponent::user_bank_file (const juce::String& bank_name)
{
    const auto folder = get_user_folder();
    if (folder == juce::File() || !is_acceptable_bank_name (bank_name))
        return {};
    return qdk_app::safe_child_file (folder, bank_name, bank_extension);
}

// A non-empty select wins over clear_selection; with neither, the name now in the box is kept. If
// the chosen name is still stored, its file is loaded again, so patches to be kept must be written
// before this call. load_first matters only when the chosen name is empty or no longer stored.
void PresetBrowserSelectionComponent::refresh_user_banks (bool load_first, bool clear_selection,
                                                          const juce::String& select)
{
    const auto names = stored_bank_names (get_user_folder());
    // Read before the box is set up again below, while it still holds the user's choice.
    const auto show = select.isNotEmpty() ? select : clear_selection ? juce::String() : user_bank_box.getText();

    SelectionComponent::Options o;
    o.min_combo_width = true;
    // With no stored banks the count passed is still 1, not 0; the box is then cleared.
    user_bank_box.setup (this, 1, juce::jmax (1, names.size()), names, o);
    if (names.isEmpty())
        user_bank_box.clear (juce::dontSendNotification);
    delete_button.setEnabled (!names.isEmpty());

    // contains() is case-sensitive here: "lead" does not match a stored "Lead".
    if (show.isNotEmpty() && names.contains (show))
    {
        user_bank_box.setText (show, juce::dontSendNotification);
        load_user_bank (show);
    }
    else
    {
        user_bank_box.setText ({}, juce::dontSendNotification);
        user_bank_box.get_grid().set_selected_index (0, false);
        if (load_first && !names.isEmpty())
        {
            user_bank_box.setText (names[0], juce::dontSendNotification);
            load_user_bank (names[0]);
        }
    }
}

// The label takes its text from the box and not from bank_name, so callers set the box first. When
// the file is missing, user_bank and loaded_user_bank stay as they were, but the label, the save
// button and the view are still updated.
void PresetBrowserSelectionComponent::load_user_bank (const juce::String& bank_name)
{
    const auto file = user_bank_file (bank_name);
    if (user_bank != nullptr && file.existsAsFile())
    {
        qdk_midi::FileIO::load_bank (file.getFullPathName(), get_app(), user_bank, false, false, -1, {}, false);
        loaded_user_bank = bank_name;
    }

    name_label.setText (user_bank_box.getText(), juce::dontSendNotification);
    save_button.setEnabled (name_label.getText().isNotEmpty());
    refresh();
}

// Returns false, with nothing written, when there is no user_bank or the name gives no path.
// Otherwise bank_name becomes the loaded bank, and later stores go to it.
bool PresetBrowserSelectionComponent::write_user_bank (const juce::String& bank_name, bool show_notice)
{
    const auto file = user_bank != nullptr ? user_bank_file (bank_name) : juce::File();
    if (file == juce::File())
        return false;

    qdk_midi::FileIO::save_bank (file.getFullPathName(), get_app(), user_bank, false, false, 0, -1, {}, show_notice);
    loaded_user_bank = bank_name;
    return true;
}

// Tries the targets in order: the loaded bank, a free name if the label is empty, then the typed
// name. With "Lead" loaded and "Pad" typed, the patches go to "Lead". For a typed name that is
// already stored, true only means that the question was asked; the write follows in the callback.
bool PresetBrowserSelectionComponent::store_user_bank (bool show_notice)
{
    if (user_bank == nullptr)
        return false;

    // The patches go back where they came from: a name typed into the label but not saved is
    // no place to write them, least of all over another stored bank.
    if (loaded_user_bank.isNotEmpty() && user_bank_file (loaded_user_bank) != juce::File())
        return write_user_bank (loaded_user_bank, show_notice);

    const auto typed = name_label.getText();
    if (typed.isEmpty())
    {
        // A new bank under a free name, which is then the bank shown: the next store goes there too.
        const auto bank_name = free_bank_name (stored_bank_names (get_user_folder()));
        if (!write_user_bank (bank_name, show_notice))
            return false;
        // The refresh reads the file just written. The label is then set directly as well, since
        // the refresh changes it only if the new name is in the list.
        refresh_user_banks (false, false, bank_name);
        name_label.setText (bank_name, juce::dontSendNotification);
        return true;
    }

    if (!is_acceptable_bank_name (typed) || user_bank_file (typed) == juce::File())
    {
        BrowserDialogs::ask() (juce::MessageBoxOptions()
                                   .withIconType (juce::MessageBoxIconType::WarningIcon)
                                   .withTitle ("Store")
                                   .withMessage ("The user bank was not saved: a bank name cannot hold \"/\", "
                                                 "\"\\\", \"..\" or control characters. Please choose another "
                                                 "name and save the bank.")
                                   .withButton ("Ok"),
                               [] (int) {});
        return false;
    }

    if (!user_bank_file (typed).existsAsFile())
        return write_user_bank (typed, show_notice);

    // Replacing a stored bank is for good: ask first.
    juce::Component::SafePointer<PresetBrowserSelectionComponent> safe (this);
    BrowserDialogs::ask() (BrowserDialogs::question ("Store", "A bank named " + typed + " already exists. Replace it?"),
                           [safe, typed, show_notice] (int result)
                           {
                               if (result == 1 && safe != nullptr)
                                   safe->write_user_bank (typed, show_notice);
                           });
    return true;
}

// Unlike store_user_bank(), this writes under the name in the label even when another bank is
// loaded, which makes it the way to save a copy under a new name.
void PresetBrowserSelectionComponent::save_clicked()
{
    const auto bank_name = name_label.getText();
    if (!is_acceptable_bank_name (bank_name))
    {
        BrowserDialogs::ask() (juce::MessageBoxOptions()
                                   .withIconType (juce::MessageBoxIconType::WarningIcon)
                                   .withTitle ("Save Bank")
                                   .withMessage ("A bank name cannot hold \"/\", \"\\\", \"..\" or control "
                                                 "characters: please choose another name.")
                                   .withButton ("Ok"),
                               [] (int) {});
        return;
    }

    juce::Component::SafePointer<PresetBrowserSelectionComponent> safe (this);
    // The name is captured by value, so the bank written is the one the question named, even if
    // the label has changed since. Writing comes before refreshing: the other way round, the old
    // file of that name would be loaded into user_bank first.
    auto store = [safe, bank_name]
    {
        if (safe == nullptr)
            return;
        safe->name_label.setText (bank_name, juce::dontSendNotification);
        safe->write_user_bank (bank_name, true);
        safe->refresh_user_banks (false, false, bank_name);
    };

    // Saving over another stored bank replaces it for good: ask first.
    if (user_bank_file (bank_name).existsAsFile() && bank_name != loaded_user_bank)
    {
        BrowserDialogs::ask() (
            BrowserDialogs::question ("Save Bank", "A bank named " + bank_name + " already exists. Replace it?"),
            [store] (int result)
            {
                if (result == 1)
                    store();
            });
        return;
    }
    store();
}

// The erasing is left to browser_listener; without one, a confirmed answer only refreshes the
// view. No stored file is deleted here.
void PresetBrowserSelectionComponent::new_clicked()
{
    juce::Component::SafePointer<PresetBrowserSelectionComponent> safe (this);
    BrowserDialogs::ask() (BrowserDialogs::question ("Init Bank", "Do you wish to erase all patches in the user bank?"),
                           [safe] (int result)
                           {
                               if (result != 1 || safe == nullptr)
                                   return;
                               if (safe->browser_listener != nullptr)
                                   safe->browser_listener->clear_user_bank ({});
                               safe->refresh();
                               safe->grid.refresh_from_source (true);
                           });
}

void PresetBrowserSelectionComponent::delete_clicked()
{
    // Taken at the click, so the bank deleted is the one named in the question, whatever the box
    // shows later.
    const auto bank_name = user_bank_box.getText();
    juce::Component::SafePointer<PresetBrowserSelectionComponent> safe (this);
    BrowserDialogs::ask() (BrowserDialogs::question ("Delete Bank", "Do you wish to erase bank: " + bank_name + "?"),
                           [safe, bank_name] (int result)
                           {
                               if (result != 1 || safe == nullptr)
                                   return;
                               const auto file = safe->user_bank_file (bank_name);
                               if (file.existsAsFile())
                                   file.deleteFile();
                               // Forgetting the name keeps store_user_bank() from writing the
                               // deleted bank back to disk.
                               if (safe->loaded_user_bank == bank_name)
                                   safe->loaded_user_bank.clear();
                               // Shows and loads the first remaining bank. If none is left, the
                               // box is emptied and the delete button disabled.
                               safe->refresh_user_banks (true, true, {});
                           });
}
} // namespace qdk_gui
