// The edition's patch bar in the window the program builds: its Load and Save buttons are there,
// their menus offer the Zorva bank archive in place of SysEx banks, and a bank saved and loaded
// through them comes back, with the name list following once the chosen file has been read.

#include "EmulatedProcessorFixture.h"
#include "app/AppState.h"
#include "editions/zorva/App.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"
#include "support/FakeDialogs.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray item_texts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (!it.getItem().isSeparator)
            texts.add (it.getItem().text);
    return texts;
}

const juce::PopupMenu* sub_menu (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

class PatchBarBankArchive : public vx_test::Emulated_Window_Test
{
protected:
    void SetUp() override
    {
        Emulated_Window_Test::SetUp();
        if (HasFatalFailure())
            return;
        bank = bar->presets;
        ASSERT_NE (bank, nullptr);
        app().get_app_state()->set_setting ("ignore_discard_changes", true, false);
    }

    qdk_midi::Presets* bank = nullptr;
};
} // namespace

TEST_F (PatchBarBankArchive, TheWindowsBarShowsLoadAndSaveWithTheBankArchiveInTheirMenus)
{
    EXPECT_TRUE (bar->options.show_load_save);
    EXPECT_TRUE (bar->options.offer_burn);
    EXPECT_TRUE (bar->options.audition_xml_kind);
    // Hosted in a strip, as the status bar hosts it, the bar shows both once its arrow is open.
    bar->in_strip = true;
    bar->setSize (1200, 30);
    bar->update_controls (-1);
    if (!bar->arrow_open)
        bar->expand_button.triggerClick();
    vx_test::runMessageLoopFor (100);
    ASSERT_TRUE (bar->arrow_open);
    EXPECT_TRUE (bar->load_button.isVisible() && !bar->load_button.getBounds().isEmpty());
    EXPECT_TRUE (bar->save_button.isVisible() && !bar->save_button.getBounds().isEmpty());

    const auto load = bar->build_load_menu();
    EXPECT_EQ (item_texts (load), juce::StringArray ({"Load Patch", "Load Bank", "Load Zorva Bank", "Load Folder"}));
    const auto* load_banks = sub_menu (load, "Load Zorva Bank");
    ASSERT_NE (load_banks, nullptr);
    EXPECT_EQ (item_texts (*load_banks).size(), bank->get_bank_count());
    EXPECT_EQ (item_texts (*load_banks)[0], "Bank A");

    const auto save = bar->build_save_menu();
    EXPECT_EQ (item_texts (save), juce::StringArray ({"Save Patch", "Save Bank", "Save Zorva Bank", "Save Folder"}));
    const auto* save_banks = sub_menu (save, "Save Zorva Bank");
    ASSERT_NE (save_banks, nullptr);
    EXPECT_EQ (item_texts (*save_banks)[0], "Bank A"); // no "All": an archive holds one bank
}

TEST_F (PatchBarBankArchive, ABankSavedAndLoadedBackRefreshesTheNamesOnceTheFileIsRead)
{
    vx_test::ScopedFakeDialogs dialogs;
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("a.zorva");
    bank->get (2, false)->set_name ("Saved", true);

    bar->save_menu_result (qdk_gui::Presets_UI::file_item_sysex_bank + 0);
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].title, "Save Zorva Bank");
    dialogs->pending_save (file);
    ASSERT_TRUE (file.existsAsFile());

    bank->get (2, false)->set_name ("Changed", true);
    bar->refresh_names();
    EXPECT_TRUE (bar->name_combo.getItemText (2).endsWith ("Changed"));

    bar->load_menu_result (qdk_gui::Presets_UI::file_item_sysex_bank + 0);
    vx_test::runMessageLoopFor (50);
    ASSERT_EQ (dialogs->requests.size(), 2u);
    EXPECT_EQ (dialogs->requests[1].title, "Load Zorva Bank");
    // Nothing is read before the user has chosen.
    EXPECT_TRUE (bar->name_combo.getItemText (2).endsWith ("Changed"));

    dialogs->pending_open (juce::URL (file));
    EXPECT_EQ (bank->get (2, false)->get_name (false, true), "Saved");
    EXPECT_TRUE (bar->name_combo.getItemText (2).endsWith ("Saved")) << bar->name_combo.getItemText (2);

    // A file that is not an archive is refused with a message, and the list stays as it is.
    const auto text = file.getSiblingFile ("notes.zorva");
    text.replaceWithText ("not an archive");
    bank->get (2, false)->set_name ("Kept", true);
    bar->load_menu_result (qdk_gui::Presets_UI::file_item_sysex_bank + 0);
    vx_test::runMessageLoopFor (50);
    dialogs->pending_open (juce::URL (text));
    EXPECT_EQ (bank->get (2, false)->get_name (false, true), "Kept");
    ASSERT_FALSE (dialogs->alerts.empty());
    EXPECT_EQ (dialogs->alerts.back().getMessage(), "notes.zorva is not a Zorva bank: nothing was loaded.");
}
