// The patch bar's Load and Save menus on a set of plain patches: what each menu offers for the
// bar's options and bank count, and where each choice goes.

#include "app/AppState.h"
#include "gui/panels/Presets_UI.h"
#include "library/Presets.h"
#include "support/FakeDialogs.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

namespace
{
/** "title=id" for each item, "submenu/title=id" inside a submenu. */
juce::StringArray flatten (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    juce::StringArray out;
    // The iterator stays on one level by default, so submenus are entered by the recursive call
    // below.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        // A submenu contributes only its contents, with its title as a path: "Bank A" with id 100
        // under "Save Bank" becomes "Save Bank/Bank A=100". An empty submenu therefore leaves no
        // trace in the result.
        if (item.subMenu != nullptr)
            out.addArray (flatten (*item.subMenu, prefix + item.text + "/"));
        else
            out.add (prefix + item.text + "=" + juce::String (item.itemID));
    }
    return out;
}

class PresetsUIFiles : public ::testing::Test
{
protected:
    // Builds a set with four patches in each bank, named by index, so two banks hold "Name 0" to
    // "Name 7". A second call replaces both the set and the bar, and references from an earlier
    // call must not be used after it.
    qdk_gui::Presets_UI& make_bar (int banks, qdk_gui::Presets_UI::Options options = {})
    {
        const int size = banks * 4;
        set = std::make_unique<qdk_midi::Presets> ("ZorvaPatches", "Patch", "Patches", size, 1, banks);
        for (int i = 0; i < size; ++i)
            set->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, "Name " + juce::String (i), "Patch"),
                                false);
        bar = std::make_unique<qdk_gui::Presets_UI> (set.get());
        bar->setBounds (0, 0, 900, 30);
        bar->set_presets (nullptr, true, set.get(), 0, options, {}, false);
        return *bar;
    }

    /** The edition's bar: its own bank archive instead of SysEx banks. */
    qdk_gui::Presets_UI::Options edition_options()
    {
        // With show_sysex off, the SysEx entries leave the menus and the edition's archive takes
        // over the ids from 200. The two callbacks only record the bank number they are given and
        // report success, so a test can read from the vectors where a choice went.
        qdk_gui::Presets_UI::Options o;
        o.show_sysex = false;
        o.save_sysex_banks = true;
        o.load_bank_text = "Load Zorva Bank";
        o.load_bank_has_banks = true;
        o.save_bank_text = "Save Zorva Bank";
        o.save_bank_has_all = false;
        o.load_bank_fn = [this] (qdk_midi::Presets*, int b)
        {
            loaded_banks.push_back (b);
            return true;
        };
        o.save_bank_fn = [this] (qdk_midi::Presets*, int b)
        {
            saved_banks.push_back (b);
            return true;
        };
        return o;
    }

    std::shared_ptr<qdk_app::AppState> state =
        std::make_shared<qdk_app::AppState> ("Voxarelle-Zorva", "Zorva", "Zorva", 0, juce::StringArray());
    // Members are destroyed in reverse order, so the bar goes before the set it points to, and
    // both go before the application state they were built under.
    vx_test::ScopedAppState scoped_state{state};
    vx_test::ScopedFakeDialogs dialogs;
    std::unique_ptr<qdk_midi::Presets> set;
    std::unique_ptr<qdk_gui::Presets_UI> bar;
    std::vector<int> loaded_banks, saved_banks;
};

TEST_F (PresetsUIFiles, MenusOfferWhatTheOptionsAndBanksAllow)
{
    {
        SCOPED_TRACE ("SysEx everywhere, two banks");
        auto& b = make_bar (2);
        // Each kind of entry has its own block of ids, and the bank number is added to the base:
        // 100 for banks, 200 for SysEx banks, 300 for folders and 400 for SysEx folders.
        EXPECT_EQ (flatten (b.build_save_menu()).joinIntoString (","),
                   "Save Patch=1,Save Sysex Patch=2,Save Bank/Bank A=100,Save Bank/Bank B=101,"
                   "Save Sysex Bank/Bank A=200,Save Sysex Bank/Bank B=201,Save Folder/Bank A=300,"
                   "Save Folder/Bank B=301,Save Sysex Folder/Bank A=400,Save Sysex Folder/Bank B=401");
        EXPECT_EQ (flatten (b.build_load_menu()).joinIntoString (","),
                   "Load Patch=1,Load Sysex Patch=2,Load Bank/Bank A=100,Load Bank/Bank B=101,"
                   "Load Sysex Bank/Bank A=200,Load Sysex Bank/Bank B=201,Load Folder/Bank A=300,"
                   "Load Folder/Bank B=301,Load Sysex Folder/Bank A=400,Load Sysex Folder/Bank B=401");
    }
    {
        SCOPED_TRACE ("one bank: plain items");
        // With a single bank there is nothing to choose between, so each entry is a plain item
        // that carries the base id itself.
        auto& b = make_bar (1);
        EXPECT_EQ (flatten (b.build_save_menu()).joinIntoString (","),
                   "Save Patch=1,Save Sysex Patch=2,Save Bank=100,Save Sysex Bank=200,Save Folder=300,"
                   "Save Sysex Folder=400");
    }
    {
        SCOPED_TRACE ("the edition's archive, All first");
        auto o = edition_options();
        // "All" takes the base id 200 and moves the banks up by one, so bank A is 201 here and not
        // 200. The load side has its bank choice switched off and shrinks to one item with id 200.
        o.save_bank_has_all = true;
        o.load_bank_has_banks = false;
        auto& b = make_bar (2, o);
        EXPECT_EQ (flatten (b.build_save_menu()).joinIntoString (","),
                   "Save Patch=1,Save Bank/Bank A=100,Save Bank/Bank B=101,Save Zorva Bank/All=200,"
                   "Save Zorva Bank/Bank A=201,Save Zorva Bank/Bank B=202,Save Folder/Bank A=300,"
                   "Save Folder/Bank B=301");
        EXPECT_EQ (flatten (b.build_load_menu()).joinIntoString (","),
                   "Load Patch=1,Load Bank/Bank A=100,Load Bank/Bank B=101,Load Zorva Bank=200,"
                   "Load Folder/Bank A=300,Load Folder/Bank B=301");
    }
    {
        SCOPED_TRACE ("an alternative single-patch loader");
        auto o = edition_options();
        o.load_patch_text = "Load Zorva Patch";
        // The result is of no account, since the test only builds the menu and never chooses the
        // item. The entry uses id 2, which belongs to the SysEx patch when that one is shown.
        o.load_patch_fn = [] { return false; };
        auto& b = make_bar (1, o);
        EXPECT_TRUE (flatten (b.build_load_menu()).contains ("Load Zorva Patch=2"));
    }
}

TEST_F (PresetsUIFiles, SaveChoicesReachTheirBank)
{
    auto o = edition_options();
    o.save_bank_has_all = true;
    auto& b = make_bar (8, o);

    // "All" and the banks of the edition's archive menu.
    for (const auto& [id, bank] : std::vector<std::pair<int, int>>{{200, -1}, {201, 0}, {203, 2}})
        b.save_menu_result (id);
    // With "All" present the bank number is the id minus 201: 200 gives -1, which stands for all
    // banks, 201 gives 0 and 203 gives 2.
    EXPECT_EQ (saved_banks, (std::vector<int>{-1, 0, 2}));

    // The XML bank of bank C asks for one file of bank C's four patches.
    b.save_menu_result (102);
    // Exactly one request also shows that the three archive saves before it went to the callback
    // without asking for a file.
    ASSERT_EQ (dialogs->requests.size(), 1u);
    juce::TemporaryFile file (".xml");
    dialogs->pending_save (file.getFile());
    const auto text = file.getFile().loadFileAsString();
    // Bank C covers the indices 2 * 4 = 8 to 11. The test looks at both ends of that range and at
    // the neighbours on either side, 7 and 12, so a range shifted by one would be noticed.
    EXPECT_TRUE (text.contains ("Name 8") && text.contains ("Name 11"));
    EXPECT_FALSE (text.contains ("Name 7") || text.contains ("Name 12"));
    EXPECT_EQ (b.current_index, 0);
}

TEST_F (PresetsUIFiles, AnEditionBankLoadWithoutAnInstrumentImageIsRefusedWithAMessage)
{
    auto& b = make_bar (8, edition_options());
    b.load_menu_result (203);
    vx_test::runMessageLoopFor (20);
    // The callback would have recorded a bank number, so an empty vector shows that the load was
    // refused before reaching it.
    EXPECT_TRUE (loaded_banks.empty());
    EXPECT_EQ (dialogs->alert_titles(), juce::StringArray (qdk_gui::Presets_UI::no_patch_image_title));

    // A dismissed menu does nothing at all.
    dialogs->alerts.clear();
    b.load_menu_result (0);
    b.save_menu_result (0);
    EXPECT_TRUE (dialogs->alerts.empty() && dialogs->requests.empty() && saved_banks.empty());
}
} // namespace
