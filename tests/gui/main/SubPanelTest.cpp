// The side panel: the tab it starts on, the tabs and the views they show, the exclusive
// exclusion modes of the randomiser and the morph view, and the favourites that it stores, clears
// and writes.

#include "app/MainGUI_Interface.h"
#include "editions/zorva/ZorvaPreset.h"
#include "gui/controls/MySlider.h"
#include "gui/main/SubPanel.h"
#include "gui/perform/XYPanel.h"
#include "gui/panels/PanelRoad.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "support/PresetFixture.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
/** An application object with both favourites lists and a data folder of its own. */
struct Favourites_App : vx_test::FakeAudioApp
{
    Favourites_App()
        : global ("Favourites", "Favourite", "Favourites", slots, 1, 1, 0)
        , plugin ("Favourites", "Favourite", "Favourites", slots, 1, 1, 0)
    {
    }

    qdk_app::Presets_Interface* get_favourites() override { return &global; }
    qdk_app::Presets_Interface* get_plugin_favourites() override { return &plugin; }
    juce::File get_data_folder() override { return folder; }

    static constexpr int slots = 16;
    qdk_midi::Presets global, plugin;
    juce::File folder;
};

struct Window : qdk_app::MainGUI_Interface
{
    qdk_app::AudioApp_Interface* get_app() override { return app; }
    qdk_app::AudioApp_Interface* app = nullptr;
};

/** What the window hears from the panel. */
struct Window_Side : qdk_gui::SubPanel::Listener
{
    void show_sub_panel (bool show) override { calls.add (show ? "show" : "hide"); }
    void sub_panel_closed (bool) override { calls.add ("closed"); }
    juce::StringArray calls;
};

class SidePanel : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        road = std::make_unique<vx_test::Basic_Panel_Road<Favourites_App>>();
        auto& app = road->app;
        app.folder = homeFolder().getChildFile ("data");
        ASSERT_TRUE (app.folder.createDirectory());

        for (auto* list : {&app.global, &app.plugin})
            for (int i = 0; i < Favourites_App::slots; ++i)
                list->attach_preset (
                    std::make_unique<qdk_vx::Zorva::Preset> (&road->engine, i, "Fav " + juce::String (i), false),
                    false);

        window.app = &app;
    }

    void TearDown() override
    {
        panel.reset();
        road.reset();
        TempHome::TearDown();
    }

    qdk_gui::SubPanel& make_panel()
    {
        panel = std::make_unique<qdk_gui::SubPanel> (&window, &side);
        panel->setBounds (0, 0, 900, 600);
        return *panel;
    }

    /** A click as a person makes it: the framework delivers it through the message loop. */
    static void click (juce::Button& b)
    {
        b.triggerClick();
        vx_test::runMessageLoopFor (20);
    }

    juce::File favourites_file() const { return road->app.folder.getChildFile ("favourites.xml"); }

    std::unique_ptr<vx_test::Basic_Panel_Road<Favourites_App>> road;
    Window window;
    Window_Side side;
    std::unique_ptr<qdk_gui::SubPanel> panel;
};
} // namespace

TEST_F (SidePanel, StartsOnSettingsOnlyWhenTheStoredPropertySaysSo)
{
    struct Case
    {
        const char* stored; // nullptr: the key is absent
        bool control_surface;
        int tab;
        const char* button_on; // nullptr: none
    };
    for (auto c : {Case{nullptr, false, 0, "Hide"}, Case{"0", false, 0, "Hide"}, Case{"1", false, 1, "Settings"},
                   Case{"1", true, 0, nullptr}})
    {
        auto& settings = road->app.state;
        if (c.stored == nullptr)
            settings.remove_setting ("show_sub_panel");
        else
            settings.set_setting ("show_sub_panel", c.stored, false);

        vx_test::ScopedAppState process (std::make_shared<vx_test::FlagAppState> (
            c.control_surface ? vx_test::texts ({"vxcontrol"}) : juce::StringArray()));
        auto& p = make_panel();
        p.ui_post_create();

        EXPECT_EQ (p.tab, c.tab) << (c.stored != nullptr ? c.stored : "absent");
        juce::StringArray on;
        for (auto [button, id] : p.get_tab_buttons())
            if (button->getToggleState())
                on.add (button->getName());
        EXPECT_EQ (on, c.button_on != nullptr ? vx_test::texts ({c.button_on}) : juce::StringArray());
        // Starting tells the window nothing: the window itself decides on the side area at start.
        EXPECT_TRUE (side.calls.isEmpty());
    }
}

TEST_F (SidePanel, TabsShowTheirViewsAndTellTheWindow)
{
    auto& p = make_panel();
    juce::Component xy, perf, monitor;
    p.set_owner_view (qdk_gui::SubPanel::tab_xy, &xy);
    p.set_owner_view (qdk_gui::SubPanel::tab_perf, &perf);
    p.set_owner_view (qdk_gui::SubPanel::tab_monitor, &monitor);
    p.ui_post_create();
    p.has_xy = true;

    click (p.xy_button);
    EXPECT_EQ (p.tab, qdk_gui::SubPanel::tab_xy_perf);
    EXPECT_TRUE (xy.isVisible() && perf.isVisible());
    EXPECT_FALSE (monitor.isVisible());
    // Side by side under the tab row, sharing the width (margins 10 and 5).
    EXPECT_EQ (xy.getBounds(), juce::Rectangle<int> (0, 25, 442, 575));
    EXPECT_EQ (perf.getBounds(), juce::Rectangle<int> (452, 25, 443, 575));

    // The tab that is on already keeps on and tells the window again.
    click (p.xy_button);
    EXPECT_TRUE (p.xy_button.getToggleState());

    click (p.monitor_button);
    EXPECT_TRUE (monitor.isVisible());
    EXPECT_FALSE (xy.isVisible() || perf.isVisible());
    EXPECT_FALSE (p.xy_button.getToggleState());

    click (p.rand_morph_button);
    EXPECT_TRUE (p.rand_controls.isVisible() && p.morph_controls.isVisible());
    EXPECT_TRUE (p.rand_label.isVisible() && p.morph_label.isVisible());
    EXPECT_FALSE (monitor.isVisible()) << "the monitor does not stay over the next view";
    // Each set of controls takes twice a label's height.
    EXPECT_NEAR (p.rand_controls.getHeight(), 2 * p.rand_label.getHeight(), 2);
    EXPECT_NEAR (p.morph_controls.getHeight(), 2 * p.morph_label.getHeight(), 2);

    click (p.hide_button);
    EXPECT_EQ (p.tab, 0);
    EXPECT_FALSE (monitor.isVisible() || p.rand_controls.isVisible());
    EXPECT_EQ (side.calls, vx_test::texts ({"show", "show", "show", "show", "hide", "closed"}));

    // The browser is not a view of its own yet: its tab cannot be chosen.
    EXPECT_FALSE (p.browse_button.isEnabled());
}

TEST_F (SidePanel, TabRowOffersTheTabsOfTheFeaturesAndSettingsHaveTheirMargins)
{
    auto& p = make_panel();
    juce::Component settings_page;
    p.set_owner_view (qdk_gui::SubPanel::tab_settings, &settings_page);
    p.ui_post_create();
    p.has_xy = p.has_rand = p.has_morph = p.has_favourites = p.has_patch_browse = false;
    p.resized();

    // Without features only "Hide" and "Settings", each half the width, as high as the button bar.
    EXPECT_EQ (p.hide_button.getBounds(), juce::Rectangle<int> (0, 0, 450, 20));
    EXPECT_EQ (p.settings_button.getBounds(), juce::Rectangle<int> (450, 0, 450, 20));
    EXPECT_FALSE (p.xy_button.isVisible() || p.monitor_button.isVisible() || p.favourites_button.isVisible());

    click (p.settings_button);
    EXPECT_TRUE (settings_page.isVisible());
    EXPECT_EQ (settings_page.getBounds(), juce::Rectangle<int> (10, 25, 885, 575));

    p.has_xy = p.has_favourites = true;
    p.resized();
    EXPECT_EQ (p.hide_button.getWidth(), 225);
    EXPECT_TRUE (p.xy_button.isVisible());
}

TEST_F (SidePanel, TheXYPanelIsAdoptedAgainWhenAnotherViewTookIt)
{
    auto& p = make_panel();
    qdk_gui::XYPanel xy;
    juce::Component perf, elsewhere;
    p.set_owner_view (qdk_gui::SubPanel::tab_xy, &xy);
    p.set_owner_view (qdk_gui::SubPanel::tab_perf, &perf);
    p.ui_post_create();
    p.has_xy = true;
    p.setBounds (0, 0, 1600, 600);
    click (p.xy_button);
    EXPECT_FALSE (xy.get_copy_button().isVisible()) << "the side panel shows the pads compact";

    elsewhere.addAndMakeVisible (xy);
    p.enable();
    EXPECT_EQ (xy.getParentComponent(), &p);
    EXPECT_TRUE (xy.isVisible());
    EXPECT_EQ (xy.getWidth(), 600) << "on the desktop the pads take at most 600";
}

TEST_F (SidePanel, OnlyOneExclusionModeIsOnAndTheTabMarksTheControlsForIt)
{
    auto& p = make_panel();
    p.ui_post_create();
    auto& settings = road->app.state;

    // A control bound to a parameter, as a section panel binds its knobs.
    vx_test::Recording_Panel section (&road->app, "Section");
    qdk_gui::MySlider knob ("knob");
    section.addAndMakeVisible (knob);
    auto* parameter = road->wide_nrpn();
    ASSERT_NE (parameter, nullptr);
    ASSERT_TRUE (section.attach_control_by_path (&knob, parameter->path, -1, 0));

    click (p.morph_controls.exclude_button);
    EXPECT_TRUE (settings.morph_select_mode);

    click (p.rand_controls.exclude_button);
    EXPECT_TRUE (p.rand_controls.is_exclude_on());
    EXPECT_FALSE (p.morph_controls.is_exclude_on());
    EXPECT_TRUE (settings.rand_select_mode);
    EXPECT_FALSE (settings.morph_select_mode);

    // Showing the two views puts the controls into the marking of the mode that is on; the mode
    // that is off must not undo it.
    click (p.rand_morph_button);
    EXPECT_TRUE (knob.has_mapping_target());

    click (p.morph_controls.exclude_button);
    EXPECT_FALSE (p.rand_controls.is_exclude_on());
    EXPECT_TRUE (p.morph_controls.is_exclude_on());
    EXPECT_FALSE (settings.rand_select_mode);
    click (p.rand_morph_button);
    EXPECT_TRUE (knob.has_mapping_target());

    click (p.morph_controls.exclude_button);
    click (p.rand_morph_button);
    EXPECT_FALSE (knob.has_mapping_target());
    section.detach_controls();
}

TEST_F (SidePanel, OnlyTheGlobalFavouritesAreWrittenToTheFile)
{
    auto& p = make_panel();
    p.ui_post_create();
    auto& app = road->app;

    // The plug-in's list travels in the plug-in state only.
    p.favourites.clear (3, true);
    EXPECT_EQ (app.plugin.get (3, false, false, false)->get_name (false, false), "<Empty>");
    p.favourites.store (4, true);
    EXPECT_FALSE (favourites_file().exists());

    p.favourites.clear (3, false);
    EXPECT_EQ (app.global.get (3, false, false, false)->get_name (false, false), "<Empty>");
    ASSERT_TRUE (favourites_file().existsAsFile());

    // What was written reads back as the list, the cleared entry included.
    qdk_midi::Presets reread ("Favourites", "Favourite", "Favourites", Favourites_App::slots, 1, 1, 0);
    for (int i = 0; i < Favourites_App::slots; ++i)
        reread.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (&road->engine, i, "x", false), false);
    qdk_midi::FileIO::load_presets (favourites_file().getFullPathName(), "Favourites", &reread, false, {});
    EXPECT_EQ (reread.get (3, false, false, false)->get_name (false, false), "<Empty>");
    EXPECT_EQ (reread.get (2, false, false, false)->get_name (false, false), "Fav 2");
    EXPECT_EQ (p.favourites.buttons[3]->getButtonText(), "<Empty>");

    // Storing rewrites it too; an index outside the list changes nothing and writes nothing.
    ASSERT_TRUE (favourites_file().deleteFile());
    p.favourites.store (20, false);
    EXPECT_FALSE (favourites_file().exists());
    p.favourites.store (5, false);
    EXPECT_TRUE (favourites_file().existsAsFile());
}

TEST_F (SidePanel, RecallBringsBackTheStoredValues)
{
    auto& p = make_panel();
    p.ui_post_create();
    auto* parameter = road->wide_nrpn();
    ASSERT_NE (parameter, nullptr);

    parameter->set_val (700);
    p.favourites.store (1, false);
    parameter->set_val (10);
    p.favourites.recall (1, false);
    EXPECT_EQ (parameter->value, 700);

    // A slot outside the list recalls nothing.
    p.favourites.recall (40, false);
    EXPECT_EQ (parameter->value, 700);

    // "Plugin" recalls from the plug-in instance's own list, not from the global one.
    parameter->set_val (900);
    p.favourites.store (1, true);
    parameter->set_val (10);
    p.favourites.recall (1, true);
    EXPECT_EQ (parameter->value, 900);
    p.favourites.recall (1, false);
    EXPECT_EQ (parameter->value, 700);
}
