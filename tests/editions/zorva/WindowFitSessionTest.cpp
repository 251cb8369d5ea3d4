// The window on a person's screen: the built standalone program on a display of 1920 x 1080 and of
// 1366 x 768, driven with X input. At the first start, with the side panel opened, in full screen,
// after leaving it and after "Hide", the window the X server reports lies inside the screen, and its
// bottom rows are drawn (no empty band). Where to click comes from the same window built here,
// headless, scaled as the program scales it.

#include "gui/main/MainGUI_Base.h"
#include "gui/main/Setup.h"
#include "gui/main/SubPanel.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** The window's own size and the places a person clicks, in its unscaled coordinates. */
struct Window_Plan
{
    juce::Point<int> closed, open; ///< the window's size with the side panel closed and open
    juce::Rectangle<int> logo, settings_tab, hide_tab;
    juce::Point<int> help_checkbox;
};

class WindowFitSession : public vx_test::StandaloneProcessorFixture
{
protected:
    std::optional<Window_Plan> plan_window()
    {
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return std::nullopt;

        auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
        if (window == nullptr || window->side_panel == nullptr)
            return std::nullopt;

        Window_Plan plan;
        const auto area = [window] (juce::Component& c) { return window->getLocalArea (&c, c.getLocalBounds()); };
        plan.closed = {window->getWidth(), window->getHeight()};
        plan.logo = window->logo_button.getBoundsInParent();
        plan.settings_tab = area (window->side_panel->settings_button);
        plan.hide_tab = area (window->side_panel->hide_button);
        plan.help_checkbox = area (window->help_checkbox).getCentre();

        window->show_sub_panel (true);
        vx_test::runMessageLoopFor (200);
        plan.open = {window->getWidth(), window->getHeight()};
        window->show_sub_panel (false);
        return plan;
    }

    /** A point of the window, in its unscaled coordinates, on the screen. */
    static juce::Point<int> on_screen (juce::Rectangle<int> geometry, double scale, juce::Point<int> p)
    {
        return geometry.getPosition() +
               juce::Point<int> (juce::roundToInt (p.x * scale), juce::roundToInt (p.y * scale));
    }

    /** Clicks until the window's geometry is no longer before, the new geometry (before when it
        never changed). Each click switches something, so a second one comes only after a long
        wait: a busy program handles a click seconds late, and two would switch twice.
    */
    juce::Rectangle<int> click_until_changed (vx_test::StandaloneSession& run, juce::int64 window, juce::Point<int> at,
                                              juce::Rectangle<int> before)
    {
        auto now = before;
        for (int attempt = 0; attempt < 3 && now == before; ++attempt)
        {
            if (!run.click (at))
                return before;
            runUntil (
                [&]
                {
                    now = run.get_window_geometry (window);
                    return !now.isEmpty() && now != before;
                },
                30000);
        }
        // Let a second step of the change (the position after the size) land.
        vx_test::runMessageLoopFor (500);
        return run.get_window_geometry (window);
    }
};

/** Whether some pixel of the picture's bottom rows is not the window's black background: a window
    larger than its content shows an empty black band there.
*/
bool bottom_is_drawn (const juce::File& file, int rows)
{
    const auto image = juce::ImageFileFormat::loadFrom (file);
    if (!image.isValid())
        return false;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = juce::jmax (0, image.getHeight() - rows); y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getBrightness() > 0.1f)
                return true;

    return false;
}

/** A picture of the window once its bottom rows are drawn (a window that has just grown paints
    its new part a moment later), bounded; whether they were.
*/
bool picture_with_bottom (vx_test::StandaloneSession& run, juce::int64 window, const juce::String& name)
{
    const auto file = run.get_output_folder().getChildFile (name);
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        if (run.screenshot (window, name) && bottom_is_drawn (file, 8))
            return true;
        vx_test::runMessageLoopFor (500);
    }
    return false;
}

struct Screen
{
    int width, height;
};

TEST_F (WindowFitSession, TheWindowStaysOnTheScreenInEveryStateOfTheSidePanelAndFullScreen)
{
    const auto plan = plan_window();
    ASSERT_TRUE (plan.has_value()) << "the editor shows no logo and side panel";

    for (const auto screen : {Screen{1920, 1080}, Screen{1366, 768}})
    {
        const auto name = juce::String (screen.width) + "x" + juce::String (screen.height);
        SCOPED_TRACE (name.toStdString());
        const juce::Rectangle<int> screen_area (0, 0, screen.width, screen.height);
        const auto output = juce::File (VX_TEST_BINARY_DIR)
                                .getChildFile ("session_output")
                                .getChildFile ("window_fit")
                                .getChildFile (name);
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
        run.set_screen_size (screen.width, screen.height);
        juce::String failure;
        const auto window = run.start_shown (failure);
        ASSERT_NE (window, 0) << failure;

        // The first start: the window at the size of its page, scaled down where the screen is smaller.
        auto geometry = run.get_window_geometry (window);
        EXPECT_TRUE (screen_area.contains (geometry)) << "first start: " << geometry.toString();
        const double scale = (double) geometry.getWidth() / plan->closed.x;
        EXPECT_NEAR (geometry.getHeight(), plan->closed.y * scale, 1.5) << "the page's proportions are kept";

        // The help first; the notice about the edit buffer once it is closed.
        const auto checkbox = on_screen (geometry, scale, plan->help_checkbox) - geometry.getPosition();
        ASSERT_TRUE (run.close_first_start (window, checkbox, failure)) << failure;
        const auto closed = geometry;

        // The side panel opens below the page: the window grows and moves up where it must.
        geometry =
            click_until_changed (run, window, on_screen (geometry, scale, plan->settings_tab.getCentre()), geometry);
        EXPECT_GT (geometry.getHeight(), closed.getHeight())
            << "the side panel did not open: its tab at " << plan->settings_tab.toString() << " in the window";
        EXPECT_TRUE (screen_area.contains (geometry)) << "side panel open: " << geometry.toString();
        EXPECT_TRUE (picture_with_bottom (run, window, "side_panel.png")) << "an empty band below the page";
        const auto open = geometry;
        const double open_scale = (double) open.getWidth() / plan->open.x;

        // Full screen (the logo) takes the screen, no more, with the side panel in it.
        geometry =
            click_until_changed (run, window, on_screen (geometry, open_scale, plan->logo.getCentre()), geometry);
        EXPECT_EQ (geometry.getPosition(), screen_area.getPosition()) << "full screen: " << geometry.toString();
        EXPECT_EQ (geometry.getWidth(), screen.width) << "full screen: " << geometry.toString();
        EXPECT_LE (geometry.getBottom(), screen.height) << "full screen: " << geometry.toString();
        EXPECT_GE (geometry.getBottom(), screen.height - 4) << "full screen: " << geometry.toString();
        EXPECT_TRUE (picture_with_bottom (run, window, "full_screen.png")) << "an empty band below the page";

        // Leaving it gives the window back its size with the side panel open, on the screen.
        const double full_scale =
            juce::jmin (1.0, (double) screen.width / plan->closed.x, (screen.height - 3.0) / plan->open.y);
        geometry =
            click_until_changed (run, window, on_screen (geometry, full_scale, plan->logo.getCentre()), geometry);
        EXPECT_EQ (geometry.getWidth(), open.getWidth()) << "after full screen: " << geometry.toString();
        EXPECT_EQ (geometry.getHeight(), open.getHeight()) << "after full screen: " << geometry.toString();
        EXPECT_TRUE (screen_area.contains (geometry)) << "after full screen: " << geometry.toString();
        EXPECT_TRUE (picture_with_bottom (run, window, "full_screen_left.png")) << "an empty band below the page";

        // "Hide" closes the side panel: the window is the page's size again, no band below it.
        geometry =
            click_until_changed (run, window, on_screen (geometry, open_scale, plan->hide_tab.getCentre()), geometry);
        EXPECT_EQ (geometry.getWidth(), closed.getWidth()) << "after Hide: " << geometry.toString();
        EXPECT_EQ (geometry.getHeight(), closed.getHeight()) << "after Hide: " << geometry.toString();
        EXPECT_TRUE (screen_area.contains (geometry)) << "after Hide: " << geometry.toString();
        EXPECT_TRUE (picture_with_bottom (run, window, "hidden.png")) << "an empty band below the page";

        EXPECT_TRUE (run.quit()) << run.get_program_output();
    }
}
} // namespace

namespace
{
class WindowFit : public vx_test::StandaloneProcessorFixture
{
protected:
    /** The window as the standalone program shows it, with its settings page; null (and a failure) when
        either did not come.
    */
    qdk_gui::MainGUI_Base* open_window()
    {
        editor = make_editor();
        auto* window = editor != nullptr && wait_for_main_window (editor)
                           ? dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui())
                           : nullptr;
        if (window == nullptr || window->get_setup() == nullptr)
        {
            ADD_FAILURE() << "no window with a settings page";
            return nullptr;
        }
        return window;
    }

    void TearDown() override
    {
        // The editor goes before the processor it shows.
        editor.reset();
        vx_test::StandaloneProcessorFixture::TearDown();
    }

    Editor editor;
};

// With "Perform" ticked the window lays itself out again: the logo keeps to its corner of the status
// bar, clear of the bank box beside it and of the page bar below it.
TEST_F (WindowFit, TheLogoStaysClearOfTheBankBoxWithPerformTickedOrNot)
{
    auto* window = open_window();
    ASSERT_TRUE (window != nullptr && window->presets_ui != nullptr);
    auto* page = window->get_setup();
    auto& bank_box = window->presets_ui->bank_combo;

    for (const bool ticked : {false, true, false})
    {
        if (page->perform.getToggleState() != ticked)
            page->perform.triggerClick();
        ASSERT_TRUE (runUntil ([&] { return page->perform.getToggleState() == ticked; }, 5000));
        vx_test::runMessageLoopFor (100);

        ASSERT_TRUE (vx_test::shown_within (bank_box, *window));
        const auto logo = window->logo_button.getBoundsInParent();
        const auto bank = window->getLocalArea (&bank_box, bank_box.getLocalBounds());
        EXPECT_LE (logo.getRight(), bank.getX())
            << "ticked " << ticked << ": logo " << logo.toString() << ", bank box " << bank.toString();
        EXPECT_LE (logo.getBottom(), window->edition_selector->getY() + 2) << "ticked " << ticked;
    }
}

// A full page (performance, custom layout) left with "Back" gives the side panel back the tab that
// was open before it, at the window's size for it: no empty band under the page with "Hide" lit.
TEST_F (WindowFit, BackFromAFullPageReopensTheSidePanelTabThatWasOpen)
{
    auto* window = open_window();
    ASSERT_TRUE (window != nullptr && window->side_panel != nullptr);
    auto* page = window->get_setup();
    auto& side = *window->side_panel;
    using W = qdk_gui::MainGUI_Base;
    using Tab = qdk_gui::SubPanel;

    if (!page->perform.getToggleState())
        page->perform.triggerClick();
    ASSERT_TRUE (runUntil ([&] { return page->perform.getToggleState(); }, 5000));

    // A bar entry as a click on it works it: lit, then handled.
    const auto press = [window] (qdk_gui::MyTextButton& entry)
    {
        entry.setToggleState (true, juce::dontSendNotification);
        window->selector_clicked (&entry);
        vx_test::runMessageLoopFor (100);
    };
    struct Case
    {
        juce::Button* tab;
        int tab_id, bar, full_view;
    };
    for (const auto& c : {Case{&side.settings_button, Tab::tab_settings, W::bar_perform, W::view_performance},
                          Case{&side.rand_morph_button, Tab::tab_rand_morph, W::bar_user, W::view_custom_layout}})
    {
        SCOPED_TRACE (c.tab->getButtonText().toStdString());
        c.tab->triggerClick();
        ASSERT_TRUE (runUntil ([&] { return side.tab == c.tab_id; }, 5000));
        vx_test::runMessageLoopFor (100);
        const auto open = window->getBounds();

        auto* full = window->bar_buttons[c.bar];
        ASSERT_TRUE (full != nullptr && vx_test::shown_within (*full, *window));
        press (*full);
        ASSERT_TRUE (runUntil ([&] { return window->get_view() == c.full_view; }, 5000)) << window->get_view();
        vx_test::runMessageLoopFor (100);

        auto* back = window->bar_buttons[W::bar_back];
        ASSERT_TRUE (back != nullptr && vx_test::shown_within (*back, *window));
        press (*back);
        ASSERT_TRUE (runUntil ([&] { return window->get_view() == W::view_synth; }, 5000));
        vx_test::runMessageLoopFor (100);

        EXPECT_EQ (side.tab, c.tab_id);
        EXPECT_TRUE (c.tab->getToggleState());
        EXPECT_FALSE (side.hide_button.getToggleState());
        EXPECT_EQ (window->getBounds(), open);
    }
}
} // namespace
