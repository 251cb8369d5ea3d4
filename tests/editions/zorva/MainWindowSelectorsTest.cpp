#include "app/ProcessFlags.h"
#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/FavouritesFixture.h"
#include "editions/zorva/MainGUI.h"
#include "editions/zorva/ZorvaPreset.h"
#include "gui/panels/SynthMain_Base.h"
#include "gui/controls/Selector_Base.h"
#include "gui/perform/CustomLayout.h"
#include "gui/sequence/Motion.h"
#include "gui/sequence/SynthSeq.h"
#include "library/Presets.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

// The edition's main window on the real data model with the emulated instrument: what its page
// bar holds for each view and set of flags, what a click on an entry does, editing the parts of a
// multi, the help tips, the tint of excluded sections and a favourite recalled to the instrument.

namespace
{
using qdk_gui::MainGUI_Base;
using Window = qdk_vx::Zorva::MainGUI;

class MainWindowBar : public vx_test::Edition_Panel_Test
{
protected:
    void SetUp() override
    {
        Edition_Panel_Test::SetUp();
        open_window();
    }

    void TearDown() override
    {
        window.reset();
        z->app.main_gui = nullptr;
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
        qdk_app::host_is_vst3 = false;
        z->set->part_count = 1;
        Edition_Panel_Test::TearDown();
    }

    /** With layouts, the window's "Custom" page is built on them, as the application's store gives
        it one at start-up (this test application keeps no store of its own).
    */
    void open_window (int bank_count = 5, qdk_midi::UserLayout* layouts = nullptr)
    {
        window.reset();
        z->app.main_gui = nullptr;
        window = std::make_unique<Window> (&z->app, Window::default_title, 640, bank_count);
        z->app.main_gui = window.get();
        window->is_foreground = [] { return true; };
        window->show_message = [this] (juce::MessageBoxIconType, const juce::String& title, const juce::String&)
        { messages.add (title); };
        if (layouts != nullptr)
            window->custom_layout = std::make_unique<qdk_gui::CustomLayout> (z->app, *layouts);
        window->build_views (true, {});
        window->resized();
    }

    /** The captions of the page bar's entries, in bar order. */
    juce::StringArray entries()
    {
        juce::StringArray found;
        window->edition_selector->visit_entries (
            [&found] (juce::Component* c)
            {
                if (auto* b = dynamic_cast<juce::Button*> (c))
                    found.add (b->getButtonText());
                return false;
            });
        return found;
    }

    qdk_gui::MyTextButton& bar (int index) { return *window->bar_buttons[index]; }

    /** A click as a person makes it, delivered through the message loop. */
    void click (juce::Button& b)
    {
        b.triggerClick();
        vx_test::runMessageLoopFor (30);
    }

    void describe_sequencers (bool motion, bool sequencer)
    {
        dynamic_cast<qdk_gui::Motion&> (*window->motion).description.lanes = motion ? 4 : 0;
        dynamic_cast<qdk_gui::SynthSeq&> (*window->synth_seq).step_bank.description.track_count = sequencer ? 4 : 0;
        window->rebuild_selector();
    }

    std::unique_ptr<qdk_midi::UserLayout> layouts;
    std::unique_ptr<Window> window;
    juce::StringArray messages;
};

//==============================================================================
// The page bar for each view and each set of flags of the edition.
TEST_F (MainWindowBar, EntriesPerViewAndFlags)
{
    struct Row
    {
        const char* what;
        std::function<void()> arrange;
        juce::StringArray expected;
    };
    const Row rows[] = {
        {"desktop", [] {}, {"Synth", "Macro", "Mod", "V-Macro"}},
        {"desktop with touch entries",
         [this] { z->app.settings.set_setting ("desktop_touch", 1, false); },
         {"Perform", "User", "Keys", "Synth", "Macro", "Mod", "V-Macro"}},
        {"performance page",
         [this] { window->set_view (MainGUI_Base::view_performance); },
         {"Back", "All", "Morph", "Range", "Banks", "Select", "XY Global", "Snap", "Auto"}},
        {"user layout page", [this] { window->set_view (MainGUI_Base::view_custom_layout); }, {"Back"}},
        {"a motion recorder described",
         [this] { describe_sequencers (true, false); },
         {"Synth", "Macro", "Mod", "Motion", "V-Macro"}},
        {"tablet",
         [] { qdk_app::layout_tablet = true; },
         {"Perform", "User", "Keys", "Synth", "Macro", "Mod", "V-Macro", "Section", "Map"}},
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        open_window();
        r.arrange();
        window->rebuild_selector();
        EXPECT_EQ (entries(), r.expected) << entries().joinIntoString ("|");

        qdk_app::layout_tablet = false;
        z->app.settings.set_setting ("desktop_touch", 0, false);
    }
}

// Page entries are one radio group: the other half of a click (the entry switched off) changes
// nothing except on "More...", and "Map" and "Help" stand outside every group.
TEST_F (MainWindowBar, PageEntriesAreOneRadioGroup)
{
    EXPECT_TRUE (window->edition_selector->is_selected ("Synth") || window->get_view() == 0);

    click (bar (MainGUI_Base::bar_macro));
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_synth_macro);
    EXPECT_TRUE (bar (MainGUI_Base::bar_macro).getToggleState());
    EXPECT_FALSE (bar (MainGUI_Base::bar_synth).getToggleState());
    EXPECT_FALSE (window->selector_clicked (&bar (MainGUI_Base::bar_synth))) << "a switched-off entry is ignored";
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_synth_macro);

    click (bar (MainGUI_Base::bar_mod));
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_synth_mod);
    EXPECT_FALSE (bar (MainGUI_Base::bar_macro).getToggleState());

    click (bar (MainGUI_Base::bar_synth));
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_synth);
    EXPECT_TRUE (window->synth_page.isVisible());

    // "More..." (placed by an edition) is the exception: switched off, its second row goes.
    auto& more = bar (MainGUI_Base::bar_more);
    window->create_selector (*window->edition_selector, {&more}, {}, {}, true);
    ASSERT_NE (more.getRadioGroupId(), 0);
    more.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (window->selector_clicked (&more));
    EXPECT_TRUE (window->more_shown);
    more.setRadioGroupId (MainGUI_Base::page_radio_group, juce::dontSendNotification);
    more.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (window->selector_clicked (&more));
    EXPECT_FALSE (window->more_shown);

    qdk_app::layout_tablet = true;
    window->rebuild_selector();
    EXPECT_EQ (bar (MainGUI_Base::bar_map).getRadioGroupId(), 0);
    EXPECT_EQ (bar (MainGUI_Base::bar_help).getRadioGroupId(), 0);
    EXPECT_EQ (bar (MainGUI_Base::bar_synth).getRadioGroupId(), MainGUI_Base::page_radio_group);
    EXPECT_FALSE (bar (MainGUI_Base::bar_section).getClickingTogglesState());
}

// The bar says plainly which page is current: only the lit entry is coloured; "Synth" unlit looks
// like every other unlit entry, and lit it shows the part's colour.
TEST_F (MainWindowBar, OnlyTheCurrentPageEntryStandsOut)
{
    auto face = [this] (int index)
    {
        auto& b = bar (index);
        return b.findColour (b.getToggleState() ? juce::TextButton::buttonOnColourId
                                                : juce::TextButton::buttonColourId);
    };

    // The window starts on the synth page, and its entry is lit.
    ASSERT_EQ (window->get_view(), MainGUI_Base::view_synth);
    EXPECT_TRUE (bar (MainGUI_Base::bar_synth).getToggleState());

    click (bar (MainGUI_Base::bar_macro));
    ASSERT_FALSE (bar (MainGUI_Base::bar_synth).getToggleState());
    EXPECT_EQ (face (MainGUI_Base::bar_synth), face (MainGUI_Base::bar_mod));
    EXPECT_NE (face (MainGUI_Base::bar_macro), face (MainGUI_Base::bar_synth));
    EXPECT_GT (face (MainGUI_Base::bar_macro).getBrightness(), face (MainGUI_Base::bar_synth).getBrightness());

    click (bar (MainGUI_Base::bar_synth));
    EXPECT_EQ (face (MainGUI_Base::bar_synth), window->part_colour (0));
    EXPECT_EQ (face (MainGUI_Base::bar_macro), face (MainGUI_Base::bar_mod));
    EXPECT_NE (face (MainGUI_Base::bar_synth), face (MainGUI_Base::bar_macro));
}

// "Back" leaves a full-window page for the view it was opened from.
TEST_F (MainWindowBar, BackReturnsToTheViewTheFullPageWasOpenedFrom)
{
    click (bar (MainGUI_Base::bar_macro));
    z->app.settings.set_setting ("desktop_touch", 1, false);
    window->rebuild_selector();

    click (bar (MainGUI_Base::bar_perform));
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_performance);
    // The page's own row follows "Back".
    EXPECT_EQ (entries()[0], "Back");
    EXPECT_TRUE (entries().contains ("Morph"));

    // Without the status bar the bar takes the top row, above the full page, where it can be hit.
    const auto bar_bounds = window->edition_selector->getBounds();
    EXPECT_EQ (bar_bounds.getY(), 0);
    EXPECT_GT (bar_bounds.getWidth(), 0);
    ASSERT_NE (window->performance_page, nullptr);
    EXPECT_LE (bar_bounds.getBottom(), window->performance_page->getY());

    click (bar (MainGUI_Base::bar_back));
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_synth_macro);
    EXPECT_TRUE (entries().contains ("Perform"));
    EXPECT_FALSE (bar (MainGUI_Base::bar_perform).getToggleState());
}

// A press on "Back" gives the keys to the entry, and leaving the page hides it: the keys then stay
// with the window, whose shortcuts answer them, and do not pass to the first box of the patch bar,
// where Return would open its list and an arrow key change the patch or bank.
TEST_F (MainWindowBar, LeavingAFullPageLeavesTheKeysWithTheWindow)
{
    z->app.settings.set_setting ("desktop_touch", 1, false);
    window->rebuild_selector();
    window->addToDesktop (0);
    window->setVisible (true);
    auto& names = window->presets_ui->name_combo;
    ASSERT_TRUE (names.isShowing());
    const int patch = names.getSelectedItemIndex();

    click (bar (MainGUI_Base::bar_perform));
    auto& back = bar (MainGUI_Base::bar_back);
    back.grabKeyboardFocus();
    ASSERT_TRUE (back.hasKeyboardFocus (false));
    click (back);
    ASSERT_NE (window->get_view(), MainGUI_Base::view_performance);

    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), window.get());
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    for (const int key : {juce::KeyPress::returnKey, juce::KeyPress::rightKey, juce::KeyPress::downKey})
        peer->handleKeyPress (juce::KeyPress (key));
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (qdk_gui::MultiCombo::get_open_grid_owner(), nullptr);
    EXPECT_FALSE (names.isPopupActive());
    EXPECT_EQ (names.getSelectedItemIndex(), patch);
    window->removeFromDesktop();
}

// The "Custom" page's Edit, Pages and Snapshots follow "Back" in the bar. Edit from there enters edit
// mode with "Back" off, and leaving it stores the page; "Back" then leaves the page and its row.
TEST_F (MainWindowBar, TheCustomPageIsEditedFromTheBar)
{
    layouts = std::make_unique<qdk_midi::UserLayout> (&z->app);
    open_window (5, layouts.get());
    auto* page = dynamic_cast<qdk_gui::CustomLayout*> (window->custom_layout.get());
    ASSERT_NE (page, nullptr);
    z->app.settings.set_setting ("desktop_touch", 1, false);
    window->rebuild_selector();

    click (bar (MainGUI_Base::bar_user));
    ASSERT_EQ (window->get_view(), MainGUI_Base::view_custom_layout);
    EXPECT_EQ (entries(), juce::StringArray ({"Back", "Edit", "Pages", "Snapshots"}));
    EXPECT_TRUE (page->isVisible());
    for (auto* b : {&page->edit_button, &page->pages_button, &page->snapshots_button})
        EXPECT_FALSE (b->getBounds().isEmpty()) << b->getButtonText() << " has its place in the bar";

    const int row_right = page->snapshots_button.getRight();

    click (page->edit_button);
    EXPECT_TRUE (page->edit);
    EXPECT_TRUE (page->edit_button.getToggleState());
    EXPECT_FALSE (bar (MainGUI_Base::bar_back).isEnabled()) << "the page cannot be left while it is edited";
    {
        // Lit, Edit stands out from the bar and from its unlit look, and its caption reads on it.
        auto* selector = dynamic_cast<qdk_gui::Selector_Base*> (page->edit_button.getParentComponent());
        ASSERT_NE (selector, nullptr);
        const auto brightness = [&] (int id) { return page->edit_button.findColour (id).getPerceivedBrightness(); };
        const float lit = brightness (juce::TextButton::buttonOnColourId);
        EXPECT_GT (std::abs (lit - brightness (juce::TextButton::buttonColourId)), 0.4f);
        EXPECT_GT (std::abs (lit - selector->background_colour.getPerceivedBrightness()), 0.4f);
        EXPECT_GT (std::abs (lit - brightness (juce::TextButton::textColourOnId)), 0.5f);
    }
    EXPECT_FALSE (page->pages_button.isVisible() || page->snapshots_button.isVisible());
    // The row closes up: Edit takes the places of the buttons edit mode hides.
    EXPECT_EQ (entries(), juce::StringArray ({"Back", "Edit"}));
    EXPECT_NEAR (page->edit_button.getRight(), row_right, 1);
    EXPECT_TRUE (page->column_chooser.isVisible());

    page->column_chooser.item_selected (nullptr, 4 - 2, "4");
    click (page->edit_button);
    EXPECT_FALSE (page->edit);
    EXPECT_TRUE (bar (MainGUI_Base::bar_back).isEnabled());
    EXPECT_EQ (entries(), juce::StringArray ({"Back", "Edit", "Pages", "Snapshots"}));
    EXPECT_NEAR (page->snapshots_button.getRight(), row_right, 1);
    EXPECT_LT (page->edit_button.getRight(), page->pages_button.getX() + 1);
    EXPECT_TRUE (z->app.settings.get_setting ("layout_0").toString().startsWith ("4,5,"));

    click (page->pages_button);
    EXPECT_TRUE (page->show_pages);
    EXPECT_TRUE (page->page_bar.isVisible());
    EXPECT_TRUE ((bool) z->app.settings.get_setting_or ("layout_show_pages", false));

    click (bar (MainGUI_Base::bar_back));
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_synth);
    EXPECT_FALSE (entries().contains ("Edit"));
    EXPECT_EQ (window->edition_selector->listener, window.get());
}

// "Motion" steps through the pages it can open while one of them shows; pressed elsewhere it opens
// the page its caption names and keeps the caption.
TEST_F (MainWindowBar, MotionOptions)
{
    struct Row
    {
        bool motion, sequencer;
        juce::StringArray options;
    };
    for (const auto& r :
         {Row{true, false, {"Motion"}}, Row{false, true, {"Seq"}}, Row{true, true, {"Motion", "Seq", "M/S"}}})
    {
        SCOPED_TRACE (r.options.joinIntoString (","));
        open_window();
        describe_sequencers (r.motion, r.sequencer);
        EXPECT_EQ (bar (MainGUI_Base::bar_motion).option_texts, r.options);
    }

    auto& motion = bar (MainGUI_Base::bar_motion);
    click (motion);
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_motion);
    EXPECT_EQ (motion.getButtonText(), "Motion");
    EXPECT_TRUE (window->motion->isVisible());

    const std::pair<int, const char*> steps[] = {{MainGUI_Base::view_step_seq, "Seq"},
                                                 {MainGUI_Base::view_motion_and_seq, "M/S"},
                                                 {MainGUI_Base::view_motion, "Motion"}};
    for (const auto& [v, caption] : steps)
    {
        click (motion);
        EXPECT_EQ (window->get_view(), v);
        EXPECT_EQ (motion.getButtonText(), caption);
    }

    // Away from the sequencer pages a press opens the caption's page and keeps the caption.
    click (motion);
    click (bar (MainGUI_Base::bar_synth));
    ASSERT_EQ (motion.getButtonText(), "Seq");
    click (motion);
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_step_seq);
    EXPECT_EQ (motion.getButtonText(), "Seq");
    EXPECT_TRUE (window->synth_seq->isVisible());
}

//==============================================================================
// A multi: entering shows the second part first, leaving and entering again returns to the part
// that was current, the part buttons exclude only each other, and entering twice does nothing.
TEST_F (MainWindowBar, MultiPartEditingAndPartClicks)
{
    z->set->part_count = 2;
    open_window();
    ASSERT_EQ (window->part_buttons.size(), 2);
    EXPECT_TRUE (entries().contains ("Multi"));
    EXPECT_FALSE (entries().contains ("Part A"));

    window->set_edit_multi (true, true);
    EXPECT_EQ (window->current_part, 1);
    EXPECT_FALSE (window->whole_synth_view);
    EXPECT_TRUE (entries().contains ("Part A"));
    EXPECT_FALSE (entries().contains ("Synth"));
    EXPECT_TRUE (window->part_buttons[1]->getToggleState());
    EXPECT_EQ (window->part_buttons[0]->getRadioGroupId(), MainGUI_Base::part_radio_group);

    window->current_part = 0;
    window->set_edit_multi (true, true);
    EXPECT_EQ (window->current_part, 0) << "the mode already set changes nothing";
    window->current_part = 1;

    window->set_edit_multi (false, true);
    EXPECT_EQ (window->current_part, 0);
    EXPECT_TRUE (window->whole_synth_view);
    EXPECT_TRUE (entries().contains ("Synth"));
    window->set_edit_multi (true, true);
    EXPECT_EQ (window->current_part, 1) << "the part that was current when multi mode was left";

    click (bar (MainGUI_Base::bar_macro));
    click (*window->part_buttons[0]);
    EXPECT_EQ (window->current_part, 0);
    EXPECT_EQ (window->get_view(), MainGUI_Base::view_synth);
    EXPECT_TRUE (bar (MainGUI_Base::bar_macro).getToggleState()) << "a part button turns no page entry off";

    // The "Multi" button's options switch the mode.
    auto& multi = bar (MainGUI_Base::bar_multi);
    EXPECT_EQ (multi.option_texts, juce::StringArray ({"Multi", "Single"}));
}

// One numbering: part i is page i and its parameters carry the part prefix and i + 1.
TEST_F (MainWindowBar, PartPagesAndPartPathsShareOneNumbering)
{
    z->set->part_prefix = "/t";
    struct Part_Page : qdk_gui::SynthMain_Base
    {
        using SynthMain_Base::SynthMain_Base;
        void set_page (int) override {}
    } second (&z->app, window.get(), 0);
    window->add_part_page (&second);

    window->select_part (1, true, false);
    EXPECT_EQ (window->current_part, 1);
    EXPECT_EQ (z->set->selected_part_prefix, "/t2");
    EXPECT_TRUE (second.isVisible());
    EXPECT_FALSE (window->synth_page.isVisible());

    // The same part again acts once only.
    z->set->clear_name_suffix();
    window->select_part (1, true, false);
    EXPECT_EQ (z->set->selected_part_prefix, "");

    window->select_part (0, true, false);
    EXPECT_EQ (z->set->selected_part_prefix, "/t1");
    EXPECT_TRUE (window->synth_page.isVisible());

    // Without remembering, the current part stays.
    window->select_part (1, false, false);
    EXPECT_EQ (window->current_part, 0);

    window->part_pages.pop_back();
    z->set->clear_name_suffix();
    z->set->part_prefix = {};
}

//==============================================================================
// The help tips: numbered from 1, 22 pixels apart, with the bank clauses only for several banks and
// the last tip by deliverable.
TEST_F (MainWindowBar, HelpTipsPerBankCountAndDeliverable)
{
    struct Row
    {
        int banks;
        bool plugin;
        bool bank_clause;
        const char* deliverable_tip;
    };
    const Row rows[] = {
        {1, false, false, "Use the logo in the top-left corner of the editor to toggle full screen mode."},
        {5, false, true, "Use the logo in the top-left corner of the editor to toggle full screen mode."},
        {5, true, true,
         "Enable LOAD AT STARTUP in settings to restore the current state of your synth the next time "
         "you load your set/project."},
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.banks) + (r.plugin ? " plug-in" : " standalone"));
        qdk_app::host_is_vst3 = r.plugin;
        open_window (r.banks);

        juce::StringArray texts;
        for (size_t i = 0; i < window->help_items.size(); ++i)
        {
            const auto& line = window->help_items[i];
            EXPECT_EQ (line.y, (int) i * 22);
            EXPECT_EQ (line.x, 0);
            EXPECT_TRUE (line.text.startsWith (juce::String ((int) i + 1) + ". ")) << line.text;
            texts.add (line.text.fromFirstOccurrenceOf (". ", false, false));
        }

        EXPECT_EQ (texts[0], "Settings can be located by selecting the FULL button and then selecting SETTINGS from "
                             "the sub-menu.");
        EXPECT_EQ (texts[1].endsWith ("or CTRL-clicked for operation on a bank."), r.bank_clause) << texts[1];
        EXPECT_EQ (texts.contains ("For STORE TO, the destination patch is selected using the upload/store to "
                                   "selector to the right of UPLOAD."),
                   r.bank_clause);
        EXPECT_TRUE (texts.contains (r.deliverable_tip));
        EXPECT_TRUE (texts.contains ("In the Organiser, SHIFT-drag to copy patches, CTRL-drag to insert."));
        EXPECT_EQ (texts[texts.size() - 1], "Use the HELP button to toggle this display.");
        EXPECT_EQ (texts.size(), r.bank_clause ? 17 : 16);
    }
}

// While an exclusion choice is open, the title of every excluded section is lilac and the others
// grey; closing it gives each title its own colour back. Labels past bit 127 are left alone.
TEST_F (MainWindowBar, ExcludedSectionsAreTinted)
{
    auto& osc = *window->synth_page.oscs[0];
    auto& filter = *window->synth_page.filters[0];
    const auto own = osc.title_label.findColour (juce::Label::backgroundColourId);

    juce::Label far_label;
    far_label.setColour (juce::Label::backgroundColourId, juce::Colours::green);
    window->add_section_label (&far_label, 128);

    const int most = juce::jmax (osc.section_id, filter.section_id) + 1;
    for (auto* bits : {&z->set->random_sections, &z->set->morph_sections})
        if ((int) bits->size() < most)
            bits->resize ((size_t) most, false);
    z->set->random_sections[(size_t) osc.section_id] = true;
    z->set->morph_sections[(size_t) filter.section_id] = true;

    const auto background = [] (juce::Label& l) { return l.findColour (juce::Label::backgroundColourId).getARGB(); };

    window->show_excluded_controls (true, 1);
    EXPECT_EQ (background (osc.title_label), MainGUI_Base::excluded_colour);
    EXPECT_EQ (background (filter.title_label), MainGUI_Base::included_colour);
    EXPECT_EQ (osc.title_label.findColour (juce::Label::textColourId),
               qdk_gui::MyTextButton::contrast_colour (juce::Colour (MainGUI_Base::excluded_colour)));
    EXPECT_EQ (background (far_label), juce::Colours::green.getARGB());

    window->show_excluded_controls (true, 2);
    EXPECT_EQ (background (osc.title_label), MainGUI_Base::included_colour);
    EXPECT_EQ (background (filter.title_label), MainGUI_Base::excluded_colour);

    window->show_excluded_controls (false, 2);
    EXPECT_EQ (osc.title_label.findColour (juce::Label::backgroundColourId), own);
}

// A pane's rename of the current patch shows in the status bar whatever the patch's number, 0
// included; a rename of another patch leaves it.
TEST_F (MainWindowBar, RenameOfTheCurrentPatchReachesTheStatusBar)
{
    qdk_midi::Presets bank ("Bank", "Patch", "Patches", 4, 1, 1, 0);
    z->app.main_bank = &bank;
    auto& name = window->status_bar->name_label;

    for (int current : {0, 2})
    {
        z->app.current_program = current;
        name.setText ("Before", juce::dontSendNotification);
        window->rename_item (current == 0 ? 2 : 0, "Other");
        EXPECT_EQ (name.getText(), "Before");
        window->rename_item (current, "Renamed " + juce::String (current));
        EXPECT_EQ (name.getText(), "Renamed " + juce::String (current));
    }
    z->app.main_bank = nullptr;
}

//==============================================================================
// The road a person takes: a patch kept as a favourite comes back, after another patch was
// fetched, as the patch the instrument plays: the scratch slot holds the favourite's image.
TEST_F (MainWindowBar, ARecalledFavouriteIsSentToTheInstrument)
{
    vx_test::Test_Favourites kept_favourites (*z, homeFolder());
    auto& favourites = kept_favourites.list;
    ASSERT_TRUE (kept_favourites.folder_made);

    const int scratch = z->zorva().get_scratch_slot();
    vx_test::Random_Patch kept (&z->app.settings, 11), other (&z->app.settings, 12);
    ASSERT_TRUE (z->synth.set_slot (5, kept.image));
    ASSERT_TRUE (z->fetch_slot (5));
    window->side_panel->favourites.store (3, false);
    EXPECT_TRUE (z->app.data_folder.getChildFile ("favourites.xml").existsAsFile());

    // What the instrument gets for the kept patch when the editor sends it.
    ASSERT_TRUE (z->processor->send_current_patch());
    ASSERT_TRUE (runUntil ([&] { return z->synth.get_last_uploaded_slot() == scratch; }, 5000));
    const auto sent = z->synth.get_slot (scratch);

    ASSERT_TRUE (z->synth.set_slot (6, other.image));
    ASSERT_TRUE (z->fetch_slot (6));
    ASSERT_TRUE (z->synth.set_slot (scratch, other.image));
    settle();

    // The favourite's virtual macro 1 points at the first listed destination; the process-wide
    // settings of the program carry the feature.
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"has_vmacro"}));
    auto* favourite = dynamic_cast<qdk_midi::Preset*> (favourites.get (3, false, false, false));
    ASSERT_NE (favourite, nullptr);
    favourite->set_value ("/vm1/desta/dest", 1, false);
    z->processor->vmacros[0].targets[0].parameter = nullptr;

    window->side_panel->favourites.recall (3, false);
    EXPECT_TRUE (runUntil ([&] { return z->synth.get_slot (scratch) == sent; }, 5000));
    EXPECT_NE (z->processor->vmacros[0].targets[0].parameter, nullptr) << "the favourite's macro assignments apply";
    EXPECT_EQ (window->status_bar->name_label.getText(),
               favourites.get (3, false, false, false)->get_name (false, false));

    z->app.favourites = nullptr;
}
} // namespace
