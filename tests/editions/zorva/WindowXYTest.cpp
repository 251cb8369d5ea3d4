// The XY pads in the edition's real window on the emulated instrument: where the window shows them,
// how its mapping menu and set switch reach them, the global set kept in the settings, and what a
// drag on a pad and a snapshot recall send to the instrument.

#include "editions/zorva/App.h"
#include "editions/zorva/FavouritesFixture.h"
#include "editions/zorva/MainWindowFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "midi/UserLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

namespace
{
using qdk_gui::XYPad;
using qdk_gui::XYPanel;

class WindowXY : public vx_test::Edition_Window_Test
{
protected:
    void SetUp() override
    {
        Edition_Window_Test::SetUp();
        // The edition has the pads; the window is built again in case a test before turned them off.
        z->app.settings.set_flag ("has_xy", true);
        make_window();
    }

    XYPanel& panel() { return *window->get_xy_panel(); }
    XYPad& pad (int p) { return panel().get_frame (p).get_pad(); }

    /** The side panel shows its "XY / Performance" tab, as a click on the tab does. */
    void show_xy_tab()
    {
        auto& side = *window->side_panel;
        side.xy_button.setToggleState (true, juce::dontSendNotification);
        side.buttonClicked (&side.xy_button);
        window->resized();
    }

    static int nrpn_of (const qdk_midi::Parameter& p) { return p.midi.nrpn_msb * 128 + p.midi.nrpn_lsb; }

    /** The first assignable parameters, in the panel's list order, that reach the instrument as a
        plain NRPN of a real range, each with its NRPN number (MSB * 128 + LSB).
    */
    std::vector<std::pair<qdk_midi::Parameter*, int>> nrpn_parameters (size_t count)
    {
        std::vector<std::pair<qdk_midi::Parameter*, int>> found;
        for (const auto& name : panel().get_names())
        {
            auto* p = z->set->find_param (name, true);
            if (p == nullptr || p->midi.nrpn_msb < 0 || p->midi.nrpn_index != -1 || p->midi.max - p->midi.min < 20)
                continue;
            found.push_back ({p, nrpn_of (*p)});
            if (found.size() == count)
                break;
        }
        return found;
    }

    /** Two of those parameters, mapped to pad 0 through the window's mapping menu: the first to X
        in the patch set, the second to the given axis of the patch or the global set.
    */
    void map_two_to_pad_0 (qdk_midi::Parameter*& first, qdk_midi::Parameter*& second, bool second_global,
                           int second_axis, bool quiet)
    {
        const auto chosen = nrpn_parameters (2);
        ASSERT_EQ (chosen.size(), 2u);
        first = chosen[0].first;
        second = chosen[1].first;
        window->map_to_xy (first, false, 0, XYPad::axis_x, quiet);
        window->map_to_xy (second, second_global, 0, second_axis, quiet);
    }

    /** Down at the pad's bottom-left corner, across to its top-right corner, and released there. */
    static void drag_across (XYPad& p)
    {
        const int m = p.get_max_position();
        p.mouseDown (at (p, {0, m}));
        for (int step = 1; step <= 10; ++step)
            p.mouseDrag (at (p, {m * step / 10, m - m * step / 10}));
        p.mouseUp (at (p, {m, 0}));
    }

    /** A mouse event at a point of the pad's square. */
    static juce::MouseEvent at (XYPad& p, juce::Point<int> point)
    {
        const auto pos = (point + p.square_offset).toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &p, &p, juce::Time(), pos, juce::Time(), 1, false);
    }
};
} // namespace

TEST_F (WindowXY, ThePanelTakesTheAssignableNamesAndShowsInTheSidePanelsXyTab)
{
    auto* set = z->set.get();
    ASSERT_FALSE (set->assignable_names.isEmpty());
    EXPECT_EQ (panel().get_names(), set->assignable_names);
    EXPECT_FALSE (panel().isVisible());

    show_xy_tab();
    EXPECT_EQ (panel().getParentComponent(), window->side_panel.get());
    EXPECT_TRUE (panel().isVisible());
    EXPECT_GT (panel().getWidth(), 0);
    EXPECT_LE (panel().getWidth(), 780) << "at most 780 wide on the desktop with the controls' own menus";
    EXPECT_GT (pad (0).get_max_position(), 20) << "the compact pads are laid out";

    // Another tab hides it again.
    window->side_panel->settings_button.setToggleState (true, juce::dontSendNotification);
    window->side_panel->buttonClicked (&window->side_panel->settings_button);
    EXPECT_FALSE (panel().isVisible());
}

TEST_F (WindowXY, TheMappingMenuAssignsAndReportsBothSets)
{
    const auto chosen = nrpn_parameters (2);
    ASSERT_EQ (chosen.size(), 2u);
    auto* first = chosen[0].first;
    auto* second = chosen[1].first;
    int saves = z->app.auto_state_saves;

    // "Map to XY" 1-X in the patch set, "Map to global XY" 2-Y in the global set.
    window->map_to_xy (first, false, 0, 0, true);
    window->map_to_xy (second, true, 1, 1, true);
    EXPECT_EQ (pad (0).get_parameter (0), first);
    EXPECT_EQ (pad (1).get_parameter (1), nullptr) << "the pads still show the patch set";
    EXPECT_EQ (z->app.auto_state_saves, saves + 1) << "only the global set's change saves the state";

    qdk_gui::MappingInfo info;
    window->get_mappings (info, first);
    EXPECT_EQ (info.xy_params[0], first);
    EXPECT_EQ (info.global_xy_params[3], second);

    // Shift and the "XY" bar button show the global set; the mapping menu's unmap clears it there.
    window->select_xy_set (true);
    EXPECT_EQ (pad (1).get_parameter (1), second);
    EXPECT_EQ (pad (0).get_parameter (0), nullptr);
    window->map_to_xy (nullptr, true, 1, 1, true);
    EXPECT_EQ (pad (1).get_parameter (1), nullptr);
    window->select_xy_set (false);
    EXPECT_EQ (pad (0).get_parameter (0), first);

    // A selection mode reset releases a Map button that waits for a control.
    panel().get_frame (2).get_map_button (0).setToggleState (true, juce::dontSendNotification);
    panel().begin_mapping (2, 0, false);
    window->reset_select_modes();
    EXPECT_EQ (panel().get_mapping_pad(), -1);
    EXPECT_FALSE (panel().get_frame (2).get_map_button (0).getToggleState());
}

TEST_F (WindowXY, TheGlobalSetIsKeptInTheSettingAndADamagedValueChangesNothing)
{
    const auto chosen = nrpn_parameters (1);
    ASSERT_EQ (chosen.size(), 1u);
    window->map_to_xy (chosen[0].first, true, 3, 0, false);
    panel().select_set (XYPanel::global_set, false);
    panel().set_range (3, 0, 10, 90);

    juce::PropertySet properties;
    window->save_gui_state (properties);
    const auto text = properties.getValue (qdk_gui::MainGUI_Base::xy_global_key);
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_TRUE (text.contains ("<GlobalXY")) << text;

    // The next window reads it back.
    make_window();
    window->restore_gui_state (properties);
    window->select_xy_set (true);
    EXPECT_EQ (pad (3).get_parameter (0), chosen[0].first);
    EXPECT_EQ (pad (3).get_range (0), juce::Range<int> (10, 90));

    // Text that is not a document, or one cut short, leaves the set as it was.
    for (const auto* damaged : {"not xml", "<xy_global><GlobalXY id_0=\"1\"", ""})
    {
        juce::PropertySet bad;
        bad.setValue (qdk_gui::MainGUI_Base::xy_global_key, damaged);
        window->restore_gui_state (bad);
        EXPECT_EQ (panel().get_set (XYPanel::global_set).param[0], -1) << damaged;
        EXPECT_EQ (pad (3).get_parameter (0), chosen[0].first) << damaged;
    }
}

// How a person reaches the global set on the desktop: Shift and the side panel's "XY / Performance"
// tab (the tab is what opens the pads in this window), or the "Extra" choices "Glob XY" and "XY".
TEST_F (WindowXY, ShiftOnTheXyTabAndTheExtraChoicesSwitchBetweenThePatchAndTheGlobalSet)
{
    qdk_midi::Parameter *in_patch = nullptr, *in_global = nullptr;
    ASSERT_NO_FATAL_FAILURE (map_two_to_pad_0 (in_patch, in_global, true, XYPad::axis_x, false));

    auto& tab = window->side_panel->xy_button;
    const auto shift_click_tab = [&]
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        tab.setToggleState (true, juce::dontSendNotification);
        window->side_panel->buttonClicked (&tab);
        juce::ModifierKeys::currentModifiers = {};
    };

    show_xy_tab();
    EXPECT_EQ (pad (0).get_parameter (0), in_patch) << "a plain click keeps the set";
    EXPECT_FALSE (tab.isColourSpecified (juce::TextButton::buttonOnColourId));

    shift_click_tab();
    EXPECT_EQ (panel().get_current_set(), XYPanel::global_set);
    EXPECT_EQ (pad (0).get_parameter (0), in_global);
    EXPECT_TRUE (panel().isVisible());
    EXPECT_EQ (tab.findColour (juce::TextButton::buttonOnColourId), window->part_colour (0))
        << "the tab shows that the global set is current";

    shift_click_tab();
    EXPECT_EQ (panel().get_current_set(), XYPanel::patch_set);
    EXPECT_EQ (pad (0).get_parameter (0), in_patch);
    EXPECT_FALSE (tab.isColourSpecified (juce::TextButton::buttonOnColourId));

    // The "Extra" choices open the pads with the set they name, whichever was current.
    auto& extra = *window->extra_combo;
    const auto choose = [&] (const juce::String& text)
    {
        for (int i = 0; i < extra.getNumItems(); ++i)
            if (extra.getItemText (i) == text)
                extra.setSelectedItemIndex (i, juce::sendNotificationSync);
    };
    window->side_panel->hide_button.setToggleState (true, juce::dontSendNotification);
    window->side_panel->buttonClicked (&window->side_panel->hide_button);
    ASSERT_FALSE (panel().isVisible());

    for (int round = 0; round < 2; ++round)
    {
        choose ("Glob XY");
        EXPECT_EQ (panel().get_current_set(), XYPanel::global_set) << round;
        EXPECT_EQ (pad (0).get_parameter (0), in_global) << round;
        EXPECT_TRUE (panel().isVisible()) << round;

        choose ("XY");
        EXPECT_EQ (panel().get_current_set(), XYPanel::patch_set) << round;
        EXPECT_EQ (pad (0).get_parameter (0), in_patch) << round;
    }
    EXPECT_FALSE (window->choose_extra_xy ("Perf")) << "only the XY choices are the pads'";
}

// A favourite keeps the patch's XY assignments with its sound: stored with "+", written with the
// favourites, and applied to the pads again when it is recalled.
TEST_F (WindowXY, AFavouriteKeepsAndRecallsThePatchsXySet)
{
    vx_test::Test_Favourites kept_favourites (*z, homeFolder());
    auto& favourites = kept_favourites.list;
    ASSERT_TRUE (kept_favourites.folder_made);

    const auto chosen = nrpn_parameters (2);
    ASSERT_EQ (chosen.size(), 2u);
    window->map_to_xy (chosen[0].first, false, 1, XYPad::axis_x, false);
    window->map_to_xy (chosen[1].first, false, 1, XYPad::axis_y, false);
    panel().set_range (1, XYPad::axis_y, 20, 80);
    const auto kept = window->get_xy_patch_set();
    const int x_index = panel().find_name (*chosen[0].first);
    ASSERT_GE (x_index, 0);

    window->side_panel->favourites.store (2, false);
    auto* favourite = dynamic_cast<qdk_midi::Preset*> (favourites.get (2, false, false, false));
    ASSERT_NE (favourite, nullptr);
    EXPECT_EQ (favourite->xy_slots[2].id, x_index) << "pad 2's X axis went into the favourite";
    EXPECT_EQ (favourite->xy_slots[3].min, 20);

    // The file holds them too.
    qdk_midi::Presets reread ("Favourites", "Favourite", "Favourites", 16, 1, 1, 0);
    for (int i = 0; i < 16; ++i)
        reread.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (z->processor.get(), i, "", false), false);
    qdk_midi::FileIO::load_presets (z->app.data_folder.getChildFile ("favourites.xml").getFullPathName(), "Favourites",
                                    &reread, false, {});
    auto* from_file = dynamic_cast<qdk_midi::Preset*> (reread.get (2, false, false, false));
    ASSERT_NE (from_file, nullptr);
    EXPECT_EQ (from_file->xy_slots[2].id, x_index);

    // Another patch's assignments, then the favourite again; the global set is not the patch's.
    window->map_to_xy (nullptr, false, 1, XYPad::axis_x, false);
    window->map_to_xy (nullptr, false, 1, XYPad::axis_y, false);
    window->map_to_xy (chosen[1].first, true, 0, XYPad::axis_x, false);
    ASSERT_EQ (pad (1).get_parameter (0), nullptr);

    window->side_panel->favourites.recall (2, false);
    EXPECT_EQ (window->get_xy_patch_set(), kept);
    EXPECT_EQ (pad (1).get_parameter (0), chosen[0].first);
    EXPECT_EQ (pad (1).get_parameter (1), chosen[1].first);
    EXPECT_EQ (pad (1).get_range (1), juce::Range<int> (20, 80));
    EXPECT_EQ (panel().get_set (XYPanel::global_set).param[0], panel().find_name (*chosen[1].first));
}

// The real road: a drag on pad 1 of the window reaches the instrument as exactly the NRPNs of the
// pad's two parameters, ending at the values the dot shows.
TEST_F (WindowXY, TheAssignMenusGroupByTheSynthPagesSectionsAndNameEveryItemOnce)
{
    show_xy_tab();
    const auto menu = pad (0).build_menu();
    const juce::PopupMenu* assign_x = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Assign X")
            assign_x = it.getItem().subMenu.get();
    ASSERT_NE (assign_x, nullptr);

    // Every group is a section of the synth page (the effects' sections gathered in one group);
    // every entry is one assignable parameter that the pad takes, told apart from the others of
    // its group by its text.
    juce::StringArray groups;
    std::set<juce::String> listed;
    const auto names = panel().get_names();
    std::function<void (const juce::PopupMenu&)> walk = [&] (const juce::PopupMenu& groups_menu)
    {
        for (juce::PopupMenu::MenuItemIterator group (groups_menu); group.next();)
        {
            const auto& title = group.getItem().text;
            groups.add (title);
            ASSERT_NE (group.getItem().subMenu, nullptr) << title;
            std::set<juce::String> texts;
            bool nested = false;
            for (juce::PopupMenu::MenuItemIterator item (*group.getItem().subMenu); item.next();)
            {
                const auto& entry = item.getItem();
                if (entry.subMenu != nullptr)
                    nested = true;
                if (entry.subMenu != nullptr || entry.itemID == 0)
                    continue;
                EXPECT_TRUE (texts.insert (entry.text).second) << title << ": " << entry.text << " twice";
                auto* p = z->set->get_param (entry.itemID - XYPad::menu_assign_x_base);
                ASSERT_NE (p, nullptr) << entry.text;
                EXPECT_TRUE (names.contains (p->names.display_name)) << title << ": " << entry.text;
                listed.insert (p->names.display_name);
            }
            if (nested)
                walk (*group.getItem().subMenu);
        }
    };
    walk (*assign_x);
    SCOPED_TRACE (groups.joinIntoString (", "));
    EXPECT_FALSE (groups.contains ("Unknown"));
    for (const auto& title : groups)
        EXPECT_FALSE (title.matchesWildcard ("vm?", true)) << title;
    for (const char* section : {"Filter 1", "Filter 2", "Env 1", "Osc 1", "Pre FX"})
        EXPECT_TRUE (groups.contains (section)) << section;
    EXPECT_EQ (listed.size(), (size_t) names.size()) << "every assignable parameter is offered";
}

// The macros' and the modulation slots' rows read by their macro and slot, in the edition's own
// arrangement of the menu: never by their rows' group pieces ("M1t1", "Mod7").
TEST_F (WindowXY, TheAssignMenuNamesMacroAndModulationRowsByTheirMacroAndSlot)
{
    qdk_vx::Zorva::App::arrange_parameter_menu (*z->set);
    auto* renamed = z->set->find_param (z->set->get_macro_path (2, -1, "name"));
    ASSERT_NE (renamed, nullptr);
    renamed->set_val (juce::String ("Sweep"), false);
    show_xy_tab();

    // Every entry as "group/sub-menu/text", with the name of the parameter it assigns.
    std::map<juce::String, juce::String> entries;
    std::function<void (const juce::PopupMenu&, const juce::String&)> walk =
        [&] (const juce::PopupMenu& menu, const juce::String& path)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& entry = it.getItem();
            if (entry.subMenu != nullptr)
                walk (*entry.subMenu, path + entry.text + "/");
            else if (auto* p = z->set->get_param (entry.itemID - XYPad::menu_assign_x_base))
                entries[path + entry.text] = p->name;
        }
    };
    const auto menu = pad (0).build_menu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Assign X")
            walk (*it.getItem().subMenu, {});
    ASSERT_FALSE (entries.empty());

    struct Case
    {
        const char* entry;
        const char* parameter;
    };
    for (const auto& c :
         {Case{"Macro/Macro 1/Pos", "/m1/pos"}, Case{"Macro/Macro 1/Dest 1 Depth", "/m1t1/depth"},
          Case{"Macro/Macro 2/Dest 8 Depth", "/m2t8/depth"}, Case{"Macro/Macro 3: Sweep/Dest 4 Depth", "/m3t4/depth"},
          Case{"Macro/Macro 8/Dest 8 Depth", "/m8t8/depth"}, Case{"Mod/Mod 1 Depth", "/mod1/depth"},
          Case{"Mod/Mod 32 Depth", "/mod32/depth"}})
    {
        ASSERT_TRUE (entries.count (c.entry)) << c.entry;
        EXPECT_EQ (entries[c.entry], c.parameter) << c.entry;
    }

    // Nothing anywhere reads as a row's group piece glued to its number.
    const std::regex piece (R"((^|[ /])(M\d+t\d+|M\d+|Mod\d+)($|[ /]))", std::regex::icase);
    int macro_rows = 0;
    for (const auto& [entry, name] : entries)
    {
        EXPECT_FALSE (std::regex_search (entry.toStdString(), piece)) << entry;
        macro_rows += entry.startsWith ("Macro/") ? 1 : 0;
    }
    EXPECT_EQ (macro_rows, 8 * 9) << "each macro's position and its eight depths";
}

TEST_F (WindowXY, APadWithOneAxisNeitherMovesItsDotNorSends)
{
    // Only X assigned: the pad stays at half strength without a dot, and a drag changes nothing.
    const auto chosen = nrpn_parameters (1);
    ASSERT_EQ (chosen.size(), 1u);
    auto* x_parameter = chosen[0].first;
    window->map_to_xy (x_parameter, false, 0, XYPad::axis_x, true);
    show_xy_tab();
    ASSERT_GT (pad (0).get_max_position(), 20) << "the pad is laid out";
    settle();
    const int before = x_parameter->get_value();
    clear_received();

    drag_across (pad (0));
    settle();

    EXPECT_EQ (x_parameter->get_value(), before);
    EXPECT_TRUE (z->synth.get_nrpns().empty());
    EXPECT_TRUE (z->synth.get_channel_messages().empty());
}

TEST_F (WindowXY, ADragOnPadOneReachesTheInstrumentAsItsTwoParametersNrpns)
{
    qdk_midi::Parameter *x_parameter = nullptr, *y_parameter = nullptr;
    ASSERT_NO_FATAL_FAILURE (map_two_to_pad_0 (x_parameter, y_parameter, false, XYPad::axis_y, true));
    show_xy_tab();
    auto& p = pad (0);
    const int m = p.get_max_position();
    ASSERT_GT (m, 20);

    settle();
    clear_received();

    drag_across (p);
    settle();

    EXPECT_EQ (x_parameter->get_value(), x_parameter->midi.max);
    EXPECT_EQ (y_parameter->get_value(), y_parameter->midi.max);

    const std::set<int> expected{nrpn_of (*x_parameter), nrpn_of (*y_parameter)};
    std::set<int> heard;
    std::map<int, int> last;
    for (const auto& n : z->synth.get_nrpns())
    {
        heard.insert (n.parameter);
        last[n.parameter] = n.value;
    }
    EXPECT_EQ (heard, expected);

    // Nothing but those NRPNs: every channel message is one of their controllers.
    for (const auto& message : z->synth.get_channel_messages())
    {
        ASSERT_TRUE (message.isController()) << message.getDescription();
        const int cc = message.getControllerNumber();
        EXPECT_TRUE (cc == 0x63 || cc == 0x62 || cc == 0x06 || cc == 0x26) << message.getDescription();
    }

    for (auto* parameter : {x_parameter, y_parameter})
    {
        // The instrument keeps a 7-bit NRPN's data byte, a 14-bit one's whole number.
        const int value = parameter->value_to_midi (parameter->get_value(), false, false);
        EXPECT_EQ (last[nrpn_of (*parameter)], parameter->midi.fourteen_bit ? value : (value & 0x7F))
            << parameter->path;
    }
}

// A snapshot of the application's custom layouts, recalled, sends every stored value on.
TEST_F (WindowXY, ASnapshotRecallSendsEachStoredValue)
{
    const auto chosen = nrpn_parameters (2);
    ASSERT_EQ (chosen.size(), 2u);

    qdk_midi::UserLayout store (&z->app);
    store.load();
    auto& page = store.pages[0];
    page.parameters = {chosen[0].first, chosen[1].first};
    std::map<int, int> stored;
    for (const auto& [parameter, number] : chosen)
    {
        const int lowest = parameter->midi.min;
        const int value = parameter->get_value() == lowest ? lowest + 7 : lowest;
        page.snapshots[0].values[":" + juce::String (parameter->index)] = value;
        stored[number] = value;
    }

    settle();
    clear_received();
    EXPECT_EQ (store.recall_snapshot (0), 2);
    settle();

    std::map<int, int> heard;
    for (const auto& n : z->synth.get_nrpns())
        heard[n.parameter] = n.value;
    ASSERT_EQ (heard.size(), 2u);
    for (const auto& [parameter, number] : chosen)
    {
        EXPECT_EQ (parameter->get_value(), stored[number]) << parameter->path;
        const int midi = parameter->value_to_midi (stored[number], false, false);
        EXPECT_EQ (heard[number], parameter->midi.fourteen_bit ? midi : (midi & 0x7F)) << parameter->path;
    }
}
