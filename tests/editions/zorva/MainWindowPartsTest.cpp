// The main window's multi-part switch as the patch bar and the side panel see it, the motion lanes
// and step sequence that travel with a patch, the zoom of a whole setup and the "Extra" choices.

#include "editions/zorva/MainWindowFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/panels/Env.h"
#include "gui/controls/LabeledControl.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/panels/VMacros.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

namespace
{
using qdk_gui::MainGUI_Base;

class MainWindowParts : public vx_test::Edition_Window_Bank_Test
{
protected:
    /** The motion editor as an edition that records two lanes of four steps describes it. */
    qdk_gui::Motion& describe_motion()
    {
        auto& page = *window->get_motion_page();
        page.description.lanes = 2;
        page.description.steps = 4;
        page.description.values_per_step = 1;
        page.lane_bank.init (2, 4, 1, 127);
        page.global_step_enables.assign (4, true);
        return page;
    }

    /** The step sequencer as an edition with a sequencer describes it. */
    qdk_gui::SynthSeq& describe_sequencer()
    {
        auto& page = *window->get_seq_page();
        page.step_bank.description.track_count = 4;
        return page;
    }
};
} // namespace

//==============================================================================
// Multi mode lists the multi bank in the patch bar with the window hearing its loads, and the side
// panel's single-part displays go off; single mode brings the main bank back. The bar stores and
// sends the part that is being edited. The settings record the mode and the source of the mode's
// browser database.
TEST_F (MainWindowParts, TheMultiSwitchRebindsThePatchBarAndTheSidePanel)
{
    auto& main_bank = make_bank ("Main", 3);
    auto& multi_bank = make_bank ("Multi", 2);
    z->app.main_bank = &main_bank;
    z->app.second_list = &multi_bank;
    qdk_audio_app::BrowserDB main_db (&z->app, nullptr, "browserdb", "db");
    qdk_audio_app::BrowserDB multi_db (&z->app, nullptr, "multidb", "multidb");
    main_db.set_source ("Internal");
    multi_db.set_source ("Storage");
    z->app.browser_db = &main_db;
    z->app.multi_browser_db = &multi_db;
    auto& settings = *z->app.get_app_state();
    z->set->part_count = 2;
    make_window();
    auto& bar = *window->presets_ui;
    ASSERT_EQ (bar.presets, &main_bank);

    window->set_edit_multi (true, true);
    EXPECT_EQ (bar.presets, &multi_bank);
    EXPECT_EQ (bar.preset_listener, static_cast<qdk_midi::Preset::Listener*> (window.get()));
    EXPECT_EQ (bar.part_index, 1) << "the second part is edited first";
    EXPECT_EQ (window->side_panel->single_part_display, (std::array<bool, 2>{false, false}));
    EXPECT_EQ (settings.multi_mode, 1);
    EXPECT_EQ (settings.browser_path, "Storage");

    window->select_part (0, true, false);
    EXPECT_EQ (bar.part_index, 0);

    window->set_edit_multi (false, true);
    EXPECT_EQ (bar.presets, &main_bank);
    EXPECT_EQ (bar.part_index, 0);
    EXPECT_EQ (window->side_panel->single_part_display, (std::array<bool, 2>{true, true}));
    EXPECT_EQ (settings.multi_mode, 0);
    EXPECT_EQ (settings.browser_path, "Internal");

    // Without a database of the mode the path is empty, not the other mode's.
    z->app.multi_browser_db = nullptr;
    window->set_edit_multi (true, true);
    EXPECT_EQ (settings.multi_mode, 1);
    EXPECT_EQ (settings.browser_path, "");
    window->set_edit_multi (false, true);
}

//==============================================================================
// The motion lanes and the sequence go into a patch with its extras and come back when another
// patch of the main bank is loaded: a lane without values keeps every step on. An edition without
// those editors leaves the patch's data alone.
TEST_F (MainWindowParts, MotionLanesAndSequenceTravelWithThePatch)
{
    auto& bank = make_bank ("Main", 3);
    z->app.main_bank = &bank;
    auto& patch = *bank.get (1, false, false, false);

    window->store_patch_extras (patch);
    EXPECT_EQ (patch.motion, nullptr) << "no motion editor described: nothing is made";

    auto& motion = describe_motion();
    auto& seq = describe_sequencer();
    motion.lane_bank.lanes[0].param = 12;
    motion.lane_bank.lanes[0].smooth = false;
    motion.lane_bank.lanes[0].data = {10, 20, 30, 40};
    motion.lane_bank.lanes[0].steps_on = {true, false, true, false};
    motion.lane_bank.lanes[1].data.clear();
    motion.global_step_enables = {true, true, false, true};
    seq.current_seq.tracks[2].steps[3].note = 64;

    window->store_patch_extras (patch);
    ASSERT_NE (patch.motion, nullptr);
    ASSERT_EQ (patch.motion->lanes.size(), 2u);
    EXPECT_EQ (patch.motion->lanes[0].param, 12);
    EXPECT_FALSE (patch.motion->lanes[0].smooth);
    EXPECT_EQ (patch.motion->lanes[0].values, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ (patch.motion->lanes[0].steps_on, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ (patch.motion->lanes[1].steps_on, (std::vector<bool> (4, true))) << "a lane without values";
    EXPECT_EQ (patch.motion->on, (std::vector<bool>{true, true, false, true}));
    ASSERT_NE (patch.sequence, nullptr);
    EXPECT_EQ (patch.sequence->tracks[2].steps[3].note, 64);

    // The editors move on; loading the patch (not the bank's current one) brings its data back.
    motion.lane_bank.lanes[0].param = 3;
    motion.lane_bank.lanes[0].data = {0, 0, 0, 0};
    motion.global_step_enables.assign (4, false);
    seq.current_seq.tracks[2].steps[3].note = 0;
    motion.send_button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    ASSERT_NE (bank.get_current_index(), 1);

    window->preset_changed (0, 1, "Main 2", false, false);
    EXPECT_EQ (motion.lane_bank.lanes[0].param, 12);
    EXPECT_EQ (motion.lane_bank.lanes[0].data, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ (motion.global_step_enables, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ (seq.current_seq.tracks[2].steps[3].note, 64);
    EXPECT_FALSE (motion.send_button.isColourSpecified (juce::TextButton::buttonColourId))
        << "Send shows that the instrument has what the page shows";

    // The bank's current patch reloading itself changes nothing in the editors.
    motion.lane_bank.lanes[0].param = 5;
    window->preset_changed (0, bank.get_current_index(), "Main 1", false, false);
    EXPECT_EQ (motion.lane_bank.lanes[0].param, 5);
}

// The status bar names the patch the bar shows, or a patch from outside its list (-1), and no other.
// A collection tells its kind first and the patch's number second; the kind is no patch number.
TEST_F (MainWindowParts, OnlyTheShownPatchNamesItselfOnTheStatusBar)
{
    auto& name = window->status_bar->name_label;
    window->presets_ui->current_index = 2;
    name.setText ("Before", juce::dontSendNotification);

    window->preset_changed (2, 0, "Other", false, false);
    EXPECT_EQ (name.getText(), "Before");
    window->preset_changed (1, 2, "Shown", false, false);
    EXPECT_EQ (name.getText(), "Shown");
    window->preset_changed (-1, 0, "From a file", false, false);
    EXPECT_EQ (name.getText(), "From a file");
    window->preset_changed (1, -1, "Into the edit buffer", false, false);
    EXPECT_EQ (name.getText(), "Into the edit buffer");
}

//==============================================================================
// A whole setup's zoom is taken only when it was loaded with its settings, and only by the
// standalone program or a VST plug-in.
TEST_F (MainWindowParts, AWholeSetupBringsItsZoomOnlyWithItsSettings)
{
    juce::XmlElement setup ("Voxarelle-Zorva");
    setup.setAttribute ("zoom", 1.5);

    struct Case
    {
        bool standalone, with_settings;
        double zoom;
    };
    for (const auto& c : {Case{true, false, 1.0}, Case{false, true, 1.0}, Case{true, true, 1.5}})
    {
        window->zoom = 1.0f;
        qdk_app::host_is_standalone = c.standalone;
        z->processor->load_settings_from_state = c.with_settings;
        window->read (setup);
        EXPECT_DOUBLE_EQ (window->get_zoom(), c.zoom) << c.standalone << c.with_settings;
    }

    window->read (juce::XmlElement ("Voxarelle-Zorva"));
    EXPECT_DOUBLE_EQ (window->get_zoom(), 1.5) << "a setup without a zoom leaves it";
}

//==============================================================================
// A whole setup read gives its edit buffer (patch 0 of the current collection) to the virtual
// macros: the V-Macro page's parameters take the stored values, unedited, the engine's macros
// point at the destinations, and a number outside the list names none. The organiser's Rating,
// Category and Genre filters select the patch's (the boxes list "[All]" first); while the database
// keeps no categories and genres of its own, those two boxes stay as they were.
TEST_F (MainWindowParts, ALoadedSetupGivesItsPatchToTheVirtualMacrosAndTheOrganiser)
{
    // The patch reads its feature flag from the process-wide settings, as the program's do.
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"has_vmacro"}));
    qdk_audio_app::BrowserDB db (&z->app, nullptr, "browserdb", "db");
    db.set_flags (true, true);
    z->app.browser_db = &db;
    auto& bank = make_bank ("Main", 2);
    z->app.main_bank = &bank;
    organiser_knows_app = true;
    make_window();

    auto* page = dynamic_cast<qdk_gui::VMacros*> (window->vmacros_page.get());
    ASSERT_NE (page, nullptr);
    int d = 1;
    while (d < page->destination_parameters.size() &&
           !(page->destination_parameters[d]->midi.min <= 10 && page->destination_parameters[d]->midi.max >= 40))
        ++d;
    ASSERT_LT (d, page->destination_parameters.size());
    auto* destination = page->destination_parameters[d];

    auto& patch = *dynamic_cast<qdk_midi::Preset*> (bank.get (0, false, false, false));
    const std::map<juce::String, int> stored{{"/vm2/destb/dest", d},
                                             {"/vm2/destb/start", 10},
                                             {"/vm2/destb/end", 40},
                                             {"/vm2/destb/depth", 64},
                                             {"/vm1/desta/dest", 99999}};
    for (const auto& [key, value] : stored)
        patch.set_value (key, value, false);
    z->processor->vmacros[0].targets[0] = {destination, 0, 127, 127};

    auto& organiser = dynamic_cast<qdk_gui::PresetBrowser&> (*window->organiser);
    ASSERT_GE (organiser.category_box.getNumItems(), 5);
    ASSERT_GE (organiser.genre_box.getNumItems(), 5);

    struct Case
    {
        int rating, item, category, genre;
    };
    for (const auto c : {Case{3, 2, 2, 1}, Case{0, 5, 0, 3}, Case{-1, 6, 1, 0}})
    {
        SCOPED_TRACE (c.rating);
        patch.set_category (c.category, false, false, false);
        patch.set_genre (c.genre, false, false, false);
        patch.set_rating (c.rating, false, false);

        window->read (juce::XmlElement ("Voxarelle-Zorva"));

        // The page's "/vm" parameters, where the set has them, hold the stored values unedited.
        for (const char* field : {"dest", "start", "end", "depth"})
            if (auto* p = z->set->find_param (juce::String ("/vm2/destb/") + field))
            {
                EXPECT_EQ (p->get_value(), stored.at (juce::String ("/vm2/destb/") + field)) << field;
                EXPECT_FALSE (p->is_dirty()) << field;
            }
        const auto& target = z->processor->vmacros[1].targets[1];
        EXPECT_EQ (target.parameter, destination);
        EXPECT_EQ (std::vector<int> ({target.start, target.end, target.depth}), std::vector<int> ({10, 40, 64}));
        EXPECT_EQ (page->rows[1]->name_label.getText(), z->processor->vmacros[1].name);
        EXPECT_NE (page->rows[1]->name_label.getText(), "[V-Macro 2]");

        EXPECT_EQ (z->processor->vmacros[0].targets[0].parameter, nullptr) << "a number outside the list";

        EXPECT_EQ (organiser.rating_box.getSelectedItemIndex(), c.item);
        EXPECT_EQ (organiser.category_box.getSelectedItemIndex(), c.category + 1);
        EXPECT_EQ (organiser.genre_box.getSelectedItemIndex(), c.genre + 1);
    }

    db.set_flags (false, false);
    patch.set_category (3, false, false, false);
    patch.set_genre (2, false, false, false);
    window->read (juce::XmlElement ("Voxarelle-Zorva"));
    EXPECT_EQ (organiser.category_box.getSelectedItemIndex(), 2) << "categories that are not the database's own";
    EXPECT_EQ (organiser.genre_box.getSelectedItemIndex(), 1);
}

//==============================================================================
// Each "Extra" choice opens its side-panel page by its name, whatever items came before it; both
// XY choices show the pads, with the global set or the patch set; the same choice twice acts twice.
TEST_F (MainWindowParts, ExtraChoicesOpenTheirSidePanelPages)
{
    using qdk_gui::SubPanel;
    window->show_sub_panel (true);
    auto& extra = *window->extra_combo;
    extra.clear (juce::dontSendNotification);
    extra.addItemList ({"Hide", "Glob XY", "XY", "Perf", "Rand", "Morph"}, 1);

    const auto choose = [&] (const juce::String& item)
    {
        extra.setText (item, juce::sendNotificationSync);
        return window->side_page;
    };

    EXPECT_EQ (choose ("Rand"), SubPanel::tab_rand);
    EXPECT_EQ (extra.getSelectedId(), 0) << "the combo shows its caption again";
    EXPECT_EQ (choose ("Glob XY"), SubPanel::tab_xy);
    EXPECT_TRUE (window->xy_global_shown);
    EXPECT_EQ (choose ("XY"), SubPanel::tab_xy);
    EXPECT_FALSE (window->xy_global_shown);
    EXPECT_EQ (choose ("Morph"), SubPanel::tab_morph);
    EXPECT_EQ (choose ("Perf"), SubPanel::tab_perf);
    EXPECT_EQ (choose ("Hide"), SubPanel::tab_hide);
    EXPECT_EQ (choose ("Perf"), SubPanel::tab_perf);
    EXPECT_EQ (choose ("Hide"), SubPanel::tab_hide);

    // Without the XY items the first item after "Hide" is still "Perf".
    extra.clear (juce::dontSendNotification);
    extra.addItemList ({"Hide", "Perf"}, 1);
    EXPECT_EQ (choose ("Perf"), SubPanel::tab_perf);
}

// In the window's envelope panel each trigger selector's caption stands clear of the selector above it
// and its text fits inside it, so that no letter is cut by the box above.
TEST_F (MainWindowParts, TheEnvelopesTriggerCaptionsAreNotCoveredByTheSelectorAbove)
{
    std::vector<qdk_vx::Zorva::Env*> envs;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* env = dynamic_cast<qdk_vx::Zorva::Env*> (&c); env != nullptr && env->isShowing())
            envs.push_back (env);
        for (auto* child : c.getChildren())
            find (*child);
    };
    window->addToDesktop (0);
    window->setVisible (true);
    find (*window);
    ASSERT_FALSE (envs.empty());
    for (auto* env : envs)
    {
        juce::Rectangle<int> above;
        for (auto* key : {"/trig1", "/trig2", "/trig3", "/trig4"})
        {
            auto* trigger = dynamic_cast<qdk_gui::LabelMultiCombo*> (env->control_for (key));
            ASSERT_NE (trigger, nullptr) << key;
            const auto caption = env->getLocalArea (&trigger->caption, trigger->caption.getLocalBounds());
            const auto box = env->getLocalArea (&trigger->get_combo(), trigger->get_combo().getLocalBounds());
            EXPECT_GT (caption.getHeight(), 0) << key;
            // The text is drawn inside the caption's border, where its font must fit, not over the box above.
            const auto text_area = trigger->caption.getBorderSize().subtractedFrom (caption);
            EXPECT_LE (trigger->caption.getFont().getHeight(), (float) text_area.getHeight()) << key;
            EXPECT_FALSE (caption.intersects (box)) << key << " " << caption.toString() << " / " << box.toString();
            EXPECT_FALSE (caption.intersects (above)) << key << " " << caption.toString() << " / " << above.toString();
            EXPECT_LE (box.getBottom(), env->getHeight()) << key;
            above = box;
        }
    }
    window->removeFromDesktop();
}
