// The main window's stored state and patch extras, its size limits per view, the status bar's and
// the computer keyboard's reports to the window, and the window modes.

#include "editions/zorva/MainWindowFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/Presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
using qdk_gui::MainGUI_Base;

class MainWindowState : public vx_test::Edition_Window_Bank_Test
{
protected:
    /** A bank of three patches as the application's current collection, the first one current. */
    void make_bank() { z->app.main_bank = bank = &Edition_Window_Bank_Test::make_bank ("Bank", 3); }

    /** Pad 0: X on parameter 5 from 10 % to 90 %, Y on parameter 7 from 20 % to 80 %, inverted. */
    static MainGUI_Base::XY_Set pad_0_set()
    {
        MainGUI_Base::XY_Set set;
        set[0] = {5, 10, 90, false};
        set[1] = {7, 20, 80, true};
        return set;
    }

    qdk_midi::Presets* bank = nullptr;
};

juce::String slot_text (const qdk_midi::Preset::XY_Slot& s)
{
    return juce::String (s.id) + " " + juce::String (s.min) + "-" + juce::String (s.max) + (s.inv ? " inv" : "");
}
} // namespace

//============================================================================== size limits
TEST_F (MainWindowState, SizeLimitsFollowTheViewTheSidePanelAndFullScreen)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    constexpr int w = Window::default_width, h = Window::default_height;
    constexpr int bar = 20 + 10, side = 200 - 20, organiser = 170;

    struct Case
    {
        int view;
        bool side_panel, full_screen;
        int width, height;
    };
    const Case cases[] = {
        {0, false, false, w, h + bar},
        {6, false, false, w, h + bar},
        {8, false, false, w, h + bar},
        {4, false, false, w, h},
        {13, false, false, w, h},
        {0, true, false, w, h + bar + side},
        // A full page hides the side panel: the window ends where the page does.
        {1, true, false, w, h},
        {4, true, false, w, h},
        {5, true, false, w, h},
        {10, true, false, w, h},
        {12, true, false, w, h},
        {13, true, false, w, h},
        {15, true, false, w, h},
        {18, false, false, w, h + organiser},
        // The organiser has no side panel below it.
        {18, true, false, w, h + organiser + bar - 20},
        // Full screen is the user area, 3 pixels shorter, whatever the view and the side panel
        // (the test's display holds the page at its full size).
        {0, false, true, area.getWidth(), area.getHeight() - 3},
        {0, true, true, area.getWidth(), area.getHeight() - 3},
        {14, true, true, area.getWidth(), area.getHeight() - 3},
    };

    for (const auto& c : cases)
    {
        window->view = c.view;
        window->side_panel_shown = c.side_panel;
        window->full_screen = c.full_screen;
        EXPECT_EQ (window->get_size_limits(), juce::Point<int> (c.width, c.height))
            << "view " << c.view << (c.side_panel ? ", side panel" : "") << (c.full_screen ? ", full screen" : "");
    }

    // The touch layouts take the display's user area whatever the view.
    qdk_app::layout_tablet = true;
    window->view = 0;
    EXPECT_EQ (window->get_size_limits(), juce::Point<int> (area.getWidth(), area.getHeight()));
}

//============================================================================== window state
TEST_F (MainWindowState, TheZoomIsStoredUnderTheKeyOfTheDeliverable)
{
    window->set_zoom (1.25f, 0, true, false);

    juce::PropertySet standalone;
    window->save_gui_state (standalone);
    EXPECT_TRUE (standalone.containsKey ("zoom_"));
    EXPECT_DOUBLE_EQ (standalone.getDoubleValue ("zoom_"), 1.25);

    // Two global pads assigned, so that the set's element has more attributes than fit a line.
    auto& pads = *window->get_xy_panel();
    pads.select_set (qdk_gui::XYPanel::global_set, false);
    for (int pad : {0, 1})
        for (int axis : {0, 1})
            ASSERT_TRUE (pads.assign_index (pad, axis, 5 + 2 * pad + axis, true));

    qdk_app::host_is_vst3 = true;
    juce::PropertySet vst3;
    window->save_gui_state (vst3);
    // Beside the zoom the window keeps the "Perform" controls and the XY pads' global set.
    EXPECT_EQ (vst3.getAllProperties().getAllKeys(), juce::StringArray ("zoom_vst3", "perform_controls", "xy_global"));

    // Both are whole documents in the framework's default text format, their element named as
    // their key.
    for (const auto* key : {"perform_controls", "xy_global"})
    {
        const auto text = vst3.getValue (key);
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << key << ": " << text;
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << key << ": lines end with CR LF";
        const auto element = juce::parseXML (text);
        ASSERT_NE (element, nullptr) << key << ": " << text;
        EXPECT_EQ (element->getTagName(), key);
        // Written again in the default format (attributes wrapped onto a new line past 60
        // characters), the document reads the same.
        EXPECT_EQ (text, element->toString()) << key;
    }
    const auto global = juce::StringArray::fromLines (vst3.getValue ("xy_global"));
    EXPECT_TRUE (std::any_of (global.begin(), global.end(),
                              [] (const juce::String& line) {
                                  return line.trimStart().containsChar ('=') && !line.trimStart().startsWithChar ('<');
                              }))
        << "an attribute wrapped onto a line of its own: " << vst3.getValue ("xy_global");

    z->app.settings.set_flag ("vxcontrol", true);
    juce::PropertySet control_surface;
    window->save_gui_state (control_surface);
    EXPECT_EQ (control_surface.getAllProperties().getAllKeys(), juce::StringArray ("perform_controls", "xy_global"));
    z->app.settings.set_flag ("vxcontrol", false);
}

TEST_F (MainWindowState, TheSidePanelShownIsRememberedForTheNextWindow)
{
    window->show_sub_panel (true);
    EXPECT_EQ (z->app.settings.get_setting ("show_sub_panel").toString(), "1");

    make_window();
    EXPECT_TRUE (window->side_panel_shown);
    EXPECT_TRUE (window->side_button->getToggleState());

    window->show_sub_panel (false);
    make_window();
    EXPECT_FALSE (window->side_panel_shown);
}

//============================================================================== patch extras
TEST_F (MainWindowState, XyAssignmentsTravelInThePatch)
{
    make_bank();
    z->app.settings.set_flag ("has_xy", true);
    make_window();
    auto& patch = *bank->get (1, false, false, false);
    auto* preset = dynamic_cast<qdk_midi::Preset*> (&patch);
    ASSERT_NE (preset, nullptr);

    // The pads as a person sets them: pad 0's X on name 5 over 10..90 %, its Y on name 7 over
    // 20..80 %, inverted.
    auto& panel = *window->get_xy_panel();
    ASSERT_GT (panel.get_names().size(), 7);
    ASSERT_TRUE (panel.assign_index (0, 0, 5, true));
    panel.set_range (0, 0, 10, 90);
    ASSERT_TRUE (panel.assign_index (0, 1, 7, true));
    panel.set_range (0, 1, 20, 80);
    panel.set_invert (0, 1, true);

    window->store_patch_extras (patch);
    EXPECT_EQ (slot_text (preset->xy_slots[0]), "5 10-90");
    EXPECT_EQ (slot_text (preset->xy_slots[1]), "7 20-80 inv");
    EXPECT_EQ (slot_text (preset->xy_slots[2]), "-1 0-100");

    // Applying the patch gives the pads its assignments back and shows its rating.
    qdk_midi::Preset empty (z->processor.get(), 0, "Empty", "Patch");
    panel.load_from_patch (empty);
    EXPECT_EQ (panel.get_frame (0).get_pad().get_parameter (0), nullptr);
    window->status_bar->set_categories ({});
    preset->set_rating (3, false, false);
    EXPECT_TRUE (window->apply_patch_extras (patch));
    EXPECT_EQ (window->get_xy_patch_set(), pad_0_set());
    const auto* x_parameter = panel.get_frame (0).get_pad().get_parameter (0);
    ASSERT_NE (x_parameter, nullptr);
    EXPECT_EQ (panel.find_name (*x_parameter), 5);
    EXPECT_TRUE (panel.get_frame (0).get_pad().get_invert (1));
    EXPECT_EQ (window->status_bar->rating_combo.getSelectedItemIndex(), 1);

    // Without XY pads the patch keeps what it holds.
    z->app.settings.set_flag ("has_xy", false);
    panel.load_from_patch (empty);
    window->store_patch_extras (patch);
    EXPECT_EQ (slot_text (preset->xy_slots[0]), "5 10-90");
}

// A host saves its project from any thread: the patch extras come from the window's own copy of the
// panel's patch set, never torn by the message thread changing the set meanwhile.
TEST_F (MainWindowState, PatchExtrasStoredFromAWorkerThreadAreWhole)
{
    make_bank();
    z->app.settings.set_flag ("has_xy", true);
    make_window();
    auto* patch = dynamic_cast<qdk_midi::Preset*> (bank->get (0, false, false, false));
    ASSERT_NE (patch, nullptr);

    MainGUI_Base::XY_Set other;
    for (int k = 0; k < MainGUI_Base::xy_axis_count; ++k)
        other[(size_t) k] = {k + 20, 30, 70, true};

    // Two patches whose XY records are the two sets.
    const auto as_patch = [this] (const MainGUI_Base::XY_Set& set)
    {
        auto p = std::make_unique<qdk_vx::Zorva::Preset> (z->processor.get(), 0, "xy", false);
        for (int k = 0; k < MainGUI_Base::xy_axis_count; ++k)
        {
            const auto& a = set[(size_t) k];
            p->xy_slots[(size_t) k] = {a.parameter, a.min, a.max, a.invert};
        }
        return p;
    };
    const auto first_patch = as_patch (pad_0_set()), other_patch = as_patch (other);
    auto& panel = *window->get_xy_panel();
    panel.load_from_patch (*first_patch);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, stores{0};
    std::thread host (
        [&]
        {
            qdk_vx::Zorva::Preset copy (z->processor.get(), 0, "copy", false);
            for (int i = 0; i < 2000; ++i)
            {
                window->store_patch_extras (copy);
                const bool first = copy.xy_slots[0].id == 5;
                const auto expected = first ? pad_0_set() : other;
                for (int k = 0; k < MainGUI_Base::xy_axis_count; ++k)
                {
                    const auto& s = copy.xy_slots[(size_t) k];
                    const auto& e = expected[(size_t) k];
                    if (s.id != e.parameter || s.min != e.min || s.max != e.max || s.inv != e.invert)
                        ++torn;
                }
                ++stores;
            }
            done = true;
        });

    for (int i = 0; !done; ++i)
        panel.load_from_patch (i % 2 == 0 ? *other_patch : *first_patch);
    host.join();

    EXPECT_EQ (stores.load(), 2000);
    EXPECT_EQ (torn.load(), 0);
}

//============================================================================== the hub
TEST_F (MainWindowState, CtrlDigitsRateTheCurrentPatch)
{
    make_bank();
    auto* current = bank->get_current (false);
    ASSERT_NE (current, nullptr);
    window->status_bar->set_categories ({});

    struct Case
    {
        int digit, rating, item;
    };
    for (const auto c : {Case{'5', 4, 0}, Case{'1', 0, 4}, Case{'3', 2, 2}, Case{'0', -1, 5}})
    {
        EXPECT_TRUE (window->keyPressed (juce::KeyPress (c.digit, juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_EQ (current->get_rating(), c.rating) << (char) c.digit;
        EXPECT_EQ (window->status_bar->rating_combo.getSelectedItemIndex(), c.item) << (char) c.digit;
    }

    // Ctrl+6 and plain letters are not the window's.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('6', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('q', {}, 'q')));
}

TEST_F (MainWindowState, HelpModeShowsTheCheckboxAndDimsTheSynthPage)
{
    // The tips the overlay draws are the numbered tips the window built.
    ASSERT_FALSE (window->help_items.empty());
    EXPECT_TRUE (window->help_items.front().text.startsWith ("1. Settings can be located"));

    window->help_toggled (true);
    EXPECT_TRUE (window->help_mode);
    EXPECT_TRUE (window->help_checkbox.isVisible());
    EXPECT_FALSE (window->synth_page.isEnabled());
    EXPECT_EQ (window->synth_page.getComponentEffect(), &window->alpha_effect);

    // The page shows through the help, faded, not as a black field.
    window->synth_page.setSize (800, 400);
    auto brightness = [this]
    {
        juce::Image image (juce::Image::ARGB, 800, 400, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            window->synth_page.paintEntireComponent (g, true);
        }
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum;
    };
    const double faded = brightness();

    window->help_toggled (false);
    EXPECT_FALSE (window->help_checkbox.isVisible());
    EXPECT_TRUE (window->synth_page.isEnabled());
    EXPECT_EQ (window->synth_page.getComponentEffect(), nullptr);
    const double plain = brightness();
    EXPECT_GT (faded, plain * 0.05);
    EXPECT_LT (faded, plain * 0.5);

    // A test build leaves the help alone.
    qdk_app::release_stage = 2;
    window->help_toggled (true);
    qdk_app::release_stage = 0;
    EXPECT_FALSE (window->help_mode);
}

//============================================================================== window modes
TEST_F (MainWindowState, TheBrowserEditModeShowsBothBrowsersAndEndsTheExclusionDisplay)
{
    int exclusion_off = 0;
    window->on_exclusion_display_off = [&] { ++exclusion_off; };

    window->set_edit_mode (6, false);
    EXPECT_EQ (exclusion_off, 0);
    window->set_edit_mode (11, false);
    EXPECT_EQ (exclusion_off, 1);
    EXPECT_EQ (window->get_edit_mode(), 11);
    EXPECT_TRUE (window->side_panel->browser.is_visible_state());

    window->set_edit_mode (0, false);
    EXPECT_EQ (exclusion_off, 1);
    EXPECT_FALSE (window->side_panel->browser.is_visible_state());
}

// In the standalone program a click on the logo switches full screen and remembers it for the next
// start.
TEST_F (MainWindowState, TheLogoSwitchesFullScreenInTheStandaloneProgram)
{
    qdk_app::host_is_standalone = true;
    window->logo_button.triggerClick();
    vx_test::runMessageLoopFor (50);
    EXPECT_TRUE (window->full_screen);
    EXPECT_EQ (z->app.settings.get_setting ("full_screen").toString(), "1");

    window->logo_button.triggerClick();
    vx_test::runMessageLoopFor (50);
    EXPECT_FALSE (window->full_screen);
    EXPECT_EQ (z->app.settings.get_setting ("full_screen").toString(), "0");
    qdk_app::host_is_standalone = false;
}
