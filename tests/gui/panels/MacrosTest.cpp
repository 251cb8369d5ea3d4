/*
 * Exercises the grids of macros and modulation slots: their tabs, header buttons, single view,
 * layout and colours. Small subclasses play the part of an edition: fill() has Test_Macros create
 * its macros, these create their tabs, and each tab builds its controls from the parameters under
 * its prefix. The fixture therefore puts the destination parameters into the set before a panel is
 * made. The panels sit on or refer to a Page, which records the requests to show or hide them
 * instead of acting on them. Button clicks arrive through the message loop, so it has to run
 * before their effect is read.
 */
#include "SectionRoad.h"

#include "gui/controls/LabeledControl.h"
#include "gui/panels/Macros.h"
#include "gui/panels/Mods.h"
#include "support/RecordingControl.h"

#include <gtest/gtest.h>

namespace
{
using vx_test::Section_Road;

/** A tab as an edition builds it: its controls from the rows under its prefix, then bound afresh. */
struct Test_Tab : qdk_gui::MacroTab
{
    using MacroTab::MacroTab;

    // The slash after the prefix ends the name, so a tab takes the rows below its own path and not
    // those of a longer name that begins alike. Binding comes second because the destination's
    // state is applied to the controls just built.
    void build()
    {
        build_controls (qdk_gui::parameters_under (*get_parameters(), prefix + "/", false), false, false);
        bind_destination();
    }
};

struct Test_Macro : qdk_gui::Macro
{
    // Page numbers are set after the base constructor has run, so the tabs, whose number depends
    // on them, have to be created later than construction.
    Test_Macro (qdk_app::AudioApp_Interface& a, qdk_gui::Macros& o, int colour, int i, int pages_in, int per_page)
        : Macro (a, o, colour, i)
    {
        pages = pages_in;
        dests_per_page = per_page;
    }

    // Builds the tab before handing it back, so the macro receives one with its controls in place
    // and its destination bound.
    qdk_gui::MacroTab* create_tab (qdk_app::AudioApp_Interface& a, int colour, qdk_gui::Macro& m, int reserved,
                                   int macro_index, int tab_index, qdk_gui::MacroTab::Listener* l) override
    {
        auto* t = new Test_Tab (a, colour, m, reserved, macro_index, tab_index, l);
        t->build();
        return t;
    }
};

// Carries the page layout on to each macro it creates. The factory is virtual and would not be
// reached from the base constructor, so the macros are made by a separate fill() once the object
// is complete.
struct Test_Macros : qdk_gui::Macros
{
    Test_Macros (qdk_app::AudioApp_Interface& a, int pages_in, int per_page)
        : Macros (a)
        , pages (pages_in)
        , per_page (per_page)
    {
    }

    qdk_gui::Macro* create_macro (qdk_app::AudioApp_Interface& a, qdk_gui::Macros& o, int colour, int i) override
    {
        return new Test_Macro (a, o, colour, i, pages, per_page);
    }

    int pages, per_page;
};

struct Test_Mods : qdk_gui::Mods
{
    using Mods::Mods;

    // Leaves the colour argument unused and passes the index on; index 2 gives the prefix "/mod3"
    // and the title "Mod 3".
    qdk_gui::Mod* create_mod (qdk_gui::SynthMain_Interface& o, qdk_gui::Mods& c, int, int i) override
    {
        auto* m = new qdk_gui::Mod (o, c, i, "/mod", "Mod");
        // The slash matters with 32 slots: "/mod1/" does not match the rows of "/mod10" to
        // "/mod19".
        m->build_controls (qdk_gui::parameters_under (*m->get_parameters(), m->prefix + "/", false), false, false);
        return m;
    }
};

/** A synth page that is a component, so that the macros find it up their parent chain. */
struct Page : juce::Component, vx_test::Fake_Owner
{
    using Fake_Owner::Fake_Owner;
    // Notes the macro's index for a request to show and -2 for one to hide. -1 would be ambiguous,
    // as the panels use it for "no destination".
    void show_macro_panel (bool show, int macro, int) override { macro_requests.add (show ? macro : -2); }
    void show_mod_panel (bool show, int, int slot) override { mod_requests.add (show ? slot : -2); }

    juce::Array<int> macro_requests, mod_requests;
};

juce::StringArray button_texts (const qdk_gui::UIComponent_Section& s)
{
    juce::StringArray names;
    for (auto* b : s.custom_buttons)
        names.add (b->getButtonText());
    return names;
}

// Reads each tab's own visible flag, which does not depend on its parents being on screen, so it
// works without a window.
std::vector<int> visible_tabs (const qdk_gui::Macro& m)
{
    std::vector<int> shown;
    for (int t = 0; t < m.tabs.size(); ++t)
        if (m.tabs[t]->isVisible())
            shown.push_back (t);
    return shown;
}

struct MacroPanels : ::testing::Test
{
    // Runs when road and page already exist and before a test makes its panels, so the tabs find
    // these rows when they build their controls.
    MacroPanels()
    {
        // The first macro's first two destinations, as the generic panels address them.
        for (const char* tab : {"a", "b"})
        {
            // Written with "::" here, the parameter is looked up as "/m1/desta/dest" further down.
            const juce::String base = juce::String ("/m1::dest") + tab;
            qdk_midi::Parameter dest (base + "/dest");
            dest.group_order = qdk_gui::Macro::first_section_id;
            dest.set_value_names (vx_test::texts ({"None", "Cutoff", "Pitch"}));
            dest.add_to (road.set);
            for (const char* field : {"/amount", "/low", "/high"})
            {
                qdk_midi::Parameter p (base + field);
                p.group_order = qdk_gui::Macro::first_section_id;
                p.add_to (road.set);
            }
        }
        // Gives the tests one tab of each kind: value 0 is "None", so tab A has no destination,
        // while 2 is "Pitch" for tab B.
        road.set.find_param ("/m1/desta/dest")->set_val (0);
        road.set.find_param ("/m1/destb/dest")->set_val (2);
        road.settings.colours = {(int) 0xff20c040, (int) 0xffc04020};
    }

    // The tabbed flag comes before fill(), which creates the macros that depend on it. The size
    // comes last, so the layout runs over finished cells: 420 by 210 makes four columns and two
    // rows of 105 pixels, a cell of 100 and a gap of 5.
    std::unique_ptr<Test_Macros> make (int pages, int per_page, bool tabbed = true)
    {
        auto m = std::make_unique<Test_Macros> (road.app, pages, per_page);
        m->tabbed = tabbed;
        m->fill();
        page.addAndMakeVisible (*m);
        m->setSize (420, 210);
        return m;
    }

    // The page takes the road's app, so the road has to be declared first.
    Section_Road road;
    Page page{road.app};
};
} // namespace

//============================================================================== macros
TEST_F (MacroPanels, PagesAndDestinationsGiveTheTabsAndHeaderButtons)
{
    struct Case
    {
        int pages, per_page;
        bool tabbed, single;
        int tabs;
        juce::StringArray buttons;
        int on; // the header button that starts on
    };
    // With two pages a tab is a page and its button a number; with one page each destination is a
    // tab with a letter. Single view puts "Mixer" in front, which moves the lit button from 0 to
    // 1. Without tabs, or with one tab, there are no page buttons, and -1 stands for none lit.
    const Case cases[] = {
        {2, 4, true, false, 2, vx_test::texts ({"1", "2"}), 0},
        {2, 4, true, true, 2, vx_test::texts ({"Mixer", "1", "2"}), 1},
        {1, 4, true, false, 4, vx_test::texts ({"A", "B", "C", "D"}), 0},
        {1, 4, false, false, 4, {}, -1},
        {1, 1, true, false, 1, {}, -1},
        {1, 1, true, true, 1, vx_test::texts ({"Mixer"}), -1},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.pages) + "x" + juce::String (k.per_page) + (k.tabbed ? " tabbed" : "") +
                      (k.single ? " single" : ""));
        auto macros = make (k.pages, k.per_page, k.tabbed);
        ASSERT_EQ (macros->rows.size(), 8);
        auto& m = *macros->rows[0];
        macros->set_single (k.single);

        EXPECT_EQ (m.tabs.size(), k.tabs);
        EXPECT_EQ (button_texts (m), k.buttons);
        // With k.on at -1 the comparison is false for each button, so all of them have to be off.
        for (int b = 0; b < m.custom_buttons.size(); ++b)
            EXPECT_EQ (m.custom_buttons[b]->getToggleState(), b == k.on) << b;
    }
}

TEST_F (MacroPanels, IdentityAndControlsOfAMacroAndItsTabs)
{
    auto macros = make (1, 4);
    auto& m = *macros->rows[0];
    auto& tab = *m.tabs[0];

    EXPECT_EQ (m.title, "Macro 1");
    EXPECT_EQ (m.prefix, "/m1");
    EXPECT_EQ (m.section_id, 29);
    EXPECT_EQ (m.preset_section_id, 29);
    // Section numbers run on with the index: 29 for the first macro, so 29 + 3 = 32 for the
    // fourth.
    EXPECT_EQ (macros->rows[3]->section_id, 32);
    ASSERT_NE (m.position_parameter, nullptr);
    EXPECT_EQ (m.position_parameter->name, "/m1/pos");
    // Only the macro's own rows make its controls, never those of its destinations.
    for (auto* p : m.parameters)
        EXPECT_FALSE (p->name.startsWith ("/m1/dest")) << p->name;

    EXPECT_EQ (tab.title, "Dest A");
    EXPECT_EQ (tab.prefix, "/m1/desta");
    EXPECT_EQ (tab.section_id, 29);
    // The tab shares the macro's section 29 but has no preset section of its own; that one stays
    // with the macro.
    EXPECT_EQ (tab.preset_section_id, -1);
    // The four rows the fixture adds for a destination: dest, amount, low and high.
    EXPECT_EQ (tab.controls.size(), 4);
    EXPECT_FALSE (tab.position_slider.isVisible());
    EXPECT_EQ (tab.end_label.getText(), "127");
}

TEST_F (MacroPanels, SelectingAMacroWithADestinationShowsItAloneAtTheDestinationsPage)
{
    auto macros = make (2, 4);
    macros->set_single (true);
    // Both numbers count from 0: this is the second macro and its sixth destination, which lies on
    // page 5 / 4 = 1.
    macros->select_macro (1, 5);

    auto& m = *macros->rows[1];
    EXPECT_EQ (macros->selected, 1);
    EXPECT_TRUE (m.isVisible());
    EXPECT_EQ (m.getBounds(), macros->getLocalBounds());
    EXPECT_FALSE (macros->rows[0]->isVisible());
    EXPECT_EQ (visible_tabs (m), std::vector<int> ({1})); // 5 / 4

    // A destination of -1 selects the macro without choosing a page, so the page on show stays.
    macros->select_macro (1, -1);
    EXPECT_EQ (visible_tabs (m), std::vector<int> ({1}));

    // On one page every destination is a tab of its own.
    auto flat = make (1, 4);
    flat->select_macro (0, 3);
    EXPECT_EQ (visible_tabs (*flat->rows[0]), std::vector<int> ({3}));

    // A resize keeps the single view and the page on show.
    macros->setSize (500, 300);
    EXPECT_EQ (m.getBounds(), macros->getLocalBounds());
    EXPECT_FALSE (macros->rows[0]->isVisible());
    EXPECT_EQ (visible_tabs (m), std::vector<int> ({1}));
}

TEST_F (MacroPanels, InSingleViewMixerReturnsToTheGridAndTheOtherButtonsShowPages)
{
    auto macros = make (2, 4);
    macros->select_macro (0, -1);
    macros->set_single (true);
    auto& m = *macros->rows[0];
    ASSERT_EQ (button_texts (m), vx_test::texts ({"Mixer", "1", "2"}));

    // Button 0 is "Mixer" in single view, so button 2 is the second page, tab 1. triggerClick
    // posts the click instead of running it, hence the loop before the check.
    m.custom_buttons[2]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (visible_tabs (m), std::vector<int> ({1}));
    EXPECT_TRUE (page.macro_requests.isEmpty());

    m.custom_buttons[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The button asks the owner to hide the panel, noted as -2. The page does nothing further, so
    // the single view lasts until set_single is called below.
    EXPECT_EQ (page.macro_requests, juce::Array<int> ({-2}));

    // Out of single view the page buttons count from 0, and the macro is back in its cell.
    macros->set_single (false);
    EXPECT_EQ (m.getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    m.custom_buttons[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (visible_tabs (m), std::vector<int> ({0}));
}

TEST_F (MacroPanels, ADestinationOfZeroDimsTheTabAndGreysItsButton)
{
    auto macros = make (1, 4);
    auto& m = *macros->rows[0];
    auto& a = *m.tabs[0];
    auto& b = *m.tabs[1];
    const auto macro_colour = juce::Colour (0xff20c040);
    auto button_colour = [&m] (int i) { return m.custom_buttons[i]->findColour (juce::TextButton::buttonOnColourId); };

    // Looks at controls 1 to 3, the amount, low and high. The destination selector at 0 is left
    // out because it is what the others depend on.
    auto controls_enabled = [] (qdk_gui::MacroTab& t)
    {
        juce::Array<bool> on;
        for (int i = 1; i <= 3; ++i)
            on.add (t.controls[i]->isEnabled());
        return on;
    };

    // No value has changed since the tabs were made, so this state must come from binding itself
    // and not from a later callback.
    EXPECT_FALSE (a.has_destination());
    EXPECT_EQ (controls_enabled (a), juce::Array<bool> ({false, false, false}));
    EXPECT_FLOAT_EQ (a.outline_dim, 0.5f);
    EXPECT_EQ (button_colour (0), juce::Colour (0xff808080));

    EXPECT_TRUE (b.has_destination());
    EXPECT_EQ (controls_enabled (b), juce::Array<bool> ({true, true, true}));
    EXPECT_FLOAT_EQ (b.outline_dim, 0.0f);
    EXPECT_EQ (button_colour (1), macro_colour);

    // Going from 0 to 1 has to reach both the tab's controls and the button in the macro's header.
    road.set.find_param ("/m1/desta/dest")->set_val (1);
    EXPECT_EQ (controls_enabled (a), juce::Array<bool> ({true, true, true}));
    EXPECT_FLOAT_EQ (a.outline_dim, 0.0f);
    EXPECT_EQ (button_colour (0), macro_colour);

    // The header combo's colours: a macro with a destination in this macro's colour, the rest dark.
    const auto colours =
        m.header_combo.item_colours (vx_test::texts ({"1", "2", "3", "4", "5", "6", "7", "8", "9"}), -1, -1);
    // There are eight macros but nine entries, so the last colour has no macro behind it and must
    // come out dark as well.
    ASSERT_EQ (colours.size(), 9);
    EXPECT_EQ (colours[0], m.header_colour);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ (colours[i], juce::Colour (0xff383838)) << i;

    // A tab that goes first takes its callback with it.
    macros.reset();
    road.set.find_param ("/m1/desta/dest")->set_val (0);
}

TEST_F (MacroPanels, AResizeInTabViewKeepsThePageOnShow)
{
    auto macros = make (2, 4);
    auto& m = *macros->rows[0];
    m.setSize (200, 150);
    EXPECT_EQ (visible_tabs (m), std::vector<int> ({0}));
    // The pages lie on top of each other with equal bounds, and visibility alone decides which one
    // is seen.
    EXPECT_EQ (m.tabs[1]->getBounds(), m.tabs[0]->getBounds());

    m.show_page (1);
    // The size has to differ from the last one, since a component is not laid out again when its
    // size stays the same.
    m.setSize (210, 160);
    EXPECT_EQ (visible_tabs (m), std::vector<int> ({1}));
}

TEST_F (MacroPanels, WithoutTabsAMacroStacksHeaderlessTabsOverItsPositionRow)
{
    auto macros = make (1, 2, false);
    auto& m = *macros->rows[0];
    m.setSize (200, 300);

    ASSERT_EQ (m.tabs.size(), 2);
    // Without header buttons there is no way to switch, so both tabs are shown at once.
    EXPECT_EQ (visible_tabs (m), std::vector<int> ({0, 1}));
    EXPECT_FALSE (m.tabs[0]->has_header);
    EXPECT_LT (m.tabs[0]->getBottom(), m.tabs[1]->getY());
    auto* position = m.controls[0];
    EXPECT_LE (position->getHeight(), 30);
    EXPECT_GE (position->getY(), m.tabs[1]->getBottom());

    // Each tab: destination and third control in one row, the first and second below.
    auto& t = *m.tabs[0];
    // Sizing the tab directly lays it out on its own, apart from the space the macro gave it.
    t.setSize (200, 120);
    EXPECT_EQ (t.controls[0]->getY(), t.controls[3]->getY());
    EXPECT_EQ (t.controls[1]->getY(), t.controls[2]->getY());
    EXPECT_GT (t.controls[1]->getY(), t.controls[0]->getY());
}

//============================================================================== grids
TEST_F (MacroPanels, TheMacroGridKeepsAGapAfterEveryCellTheSlotGridOnlyBetweenCells)
{
    auto macros = make (1, 1);
    const auto& cells = macros->rows;
    EXPECT_EQ (cells[0]->getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    // Cell 7 is column 3 of row 1: x = 3 * 105 = 315 and y = 105. It ends at 415, which leaves the
    // gap after the last cell inside the width of 420.
    EXPECT_EQ (cells[7]->getBounds(), juce::Rectangle<int> (315, 105, 100, 100));
    EXPECT_FALSE (macros->select_button.isVisible());

    Test_Mods mods (page);
    mods.fill();
    ASSERT_EQ (mods.rows.size(), 32);
    // Eight columns of 100 with seven gaps of 5 make 835, and four rows of 50 with three gaps make
    // 215, so the last slot ends exactly at both edges.
    mods.setSize (835, 215);
    const auto& slots = mods.rows;
    EXPECT_EQ (slots[0]->getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (slots[1]->getX() - slots[0]->getRight(), 5);
    EXPECT_EQ (slots[8]->getY() - slots[0]->getBottom(), 5);
    EXPECT_EQ (slots[31]->getRight(), 835);
    EXPECT_EQ (slots[31]->getBottom(), 215);
}

//============================================================================== slots
TEST_F (MacroPanels, SlotsAreNumberedAndTheirSingleViewHasAMixerButton)
{
    Test_Mods mods (page);
    mods.fill();
    page.addAndMakeVisible (mods);
    mods.setSize (835, 215);
    auto& slot = *mods.rows[2];

    EXPECT_EQ (slot.title, "Mod 3");
    EXPECT_EQ (slot.prefix, "/mod3");
    // Slots number their sections from 37, so index 2 has 39, while its preset section stays at
    // 37.
    EXPECT_EQ (slot.section_id, 39);
    EXPECT_EQ (slot.preset_section_id, 37);

    mods.select_entry (2, -1);
    mods.set_single (true);
    EXPECT_EQ (slot.getBounds(), mods.getLocalBounds());
    EXPECT_FALSE (mods.rows[0]->isVisible());
    ASSERT_EQ (button_texts (slot), vx_test::texts ({"Mixer"}));
    EXPECT_FALSE (slot.title_left);

    slot.custom_buttons[0]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (page.mod_requests, juce::Array<int> ({-2}));

    mods.set_single (false);
    // Leaving single view takes the "Mixer" button away again and brings the other slots back.
    EXPECT_TRUE (button_texts (slot).isEmpty());
    EXPECT_TRUE (mods.rows[0]->isVisible());
}

TEST_F (MacroPanels, ChangingASlotsDestinationRefreshesTheOldAndTheNewTarget)
{
    Test_Mods mods (page);
    mods.fill();
    auto* dest = road.set.find_param ("/mod1/dest");
    ASSERT_NE (dest, nullptr);

    vx_test::Recording_Control old_target, new_target, other;
    struct Target
    {
        const char* path;
        int number;
        vx_test::Recording_Control& control;
    };
    for (const auto& t :
         {Target{"/test/a", 5, old_target}, Target{"/test/b", 7, new_target}, Target{"/test/c", 9, other}})
    {
        auto& p = road.add (t.path, 60);
        // A parameter is a slot's target when its dest_id2 equals the value of the slot's selector
        // and its dest_group2 equals the selector's instance. All three share the group, so the
        // number alone tells them apart.
        p.midi.dest_id2 = t.number;
        p.midi.dest_group2 = dest->instance;
        p.control = &t.control;
    }

    dest->set_val (5);
    // Choosing 5 may already have refreshed this target, so the count is taken between the two
    // changes. The step to 7 must then add exactly one.
    const int before_old = old_target.destinations;
    dest->set_val (7);

    EXPECT_EQ (old_target.destinations, before_old + 1);
    EXPECT_GE (new_target.destinations, 1);
    EXPECT_EQ (other.destinations, 0);

    // The parameters belong to the fixture's set and outlive the local recording controls, so the
    // pointers are cleared before those go.
    for (auto* p : {road.set.find_param ("/test/a"), road.set.find_param ("/test/b"), road.set.find_param ("/test/c")})
        p->control = nullptr;
}

TEST_F (MacroPanels, ASlotHasDepthWhenItsDepthSliderIsNotZero)
{
    Test_Mods mods (page);
    mods.fill();
    auto* depth = road.set.find_param ("/mod1/depth");
    ASSERT_NE (depth, nullptr);
    // The slider is reached through the control that fill() built for the depth parameter.
    auto* slider = dynamic_cast<qdk_midi::Parameter::Control_Interface*> (depth->control)->get_slider();
    ASSERT_NE (slider, nullptr);

    // dontSendNotification moves the slider without telling its listeners, so has_depth must be
    // reading the slider's own position.
    slider->setValue (0.0, juce::dontSendNotification);
    EXPECT_FALSE (mods.rows[0]->has_depth());
    slider->setValue (slider->getMaximum(), juce::dontSendNotification);
    EXPECT_TRUE (mods.rows[0]->has_depth());

    const auto colours = mods.rows[5]->header_combo.item_colours (vx_test::texts ({"1", "2"}), -1, -1);
    // Slot 1 has depth by now, and the combo of slot 6 marks it in slot 6's own header colour.
    EXPECT_EQ (colours[0], mods.rows[5]->header_colour);
}
