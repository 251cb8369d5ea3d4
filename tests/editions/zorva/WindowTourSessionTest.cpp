// The tour: the built standalone program with the emulated instrument, on a screen of a person's
// size, is walked through every view a person reaches on the desktop layout with X clicks, and a
// picture of the whole screen is saved after each. Where to click comes from the same window built
// here, headless, which takes the same clicks so that it is always in the program's state.
//
// The full tour runs on demand (scripts/tour); the session tests run its first steps only.

#include "gui/main/MainGUI_Base.h"
#include "gui/main/Setup.h"
#include "gui/panels/UIComponent_Section.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using qdk_gui::MainGUI_Base;
using qdk_gui::MyTextButton;

class WindowTourSession : public vx_test::StandaloneProcessorFixture
{
protected:
    void TearDown() override
    {
        // The editor goes before the processor it shows.
        editor.reset();
        vx_test::StandaloneProcessorFixture::TearDown();
    }

    /** Walks the program through its views on a screen of that size, saving a picture of the
        screen into output after each step, until max_pictures are saved; the number saved.
    */
    int run_tour (juce::Point<int> screen, const juce::File& output, int max_pictures)
    {
        if (editor == nullptr)
        {
            editor = make_editor();
            if (editor == nullptr || !wait_for_main_window (editor))
                return 0;
        }
        plan = dynamic_cast<MainGUI_Base*> (editor->get_main_gui());
        if (plan == nullptr || plan->side_panel == nullptr || plan->presets_ui == nullptr)
            return 0;

        output.deleteRecursively();
        vx_test::StandaloneSession session (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("session"));
        run = &session;
        folder = output;
        pictures = 0;
        limit = max_pictures;
        session.set_screen_size (screen.x, screen.y);

        juce::StringArray lines;
        if (!session.start() ||
            !session.wait_for_log ({"Opening MIDI ports completed", "Emulated instrument: sending slot"}, lines))
            return 0;
        window = session.wait_for_window();
        if (window == 0)
            return 0;

        const auto notice = session.wait_for_window ("Edit Buffer");
        if (notice != 0)
        {
            picture ("notice_edit_buffer");
            session.answer (notice, "Return");
        }
        const auto at = session.get_window_geometry (window);
        const auto checkbox =
            plan->getLocalArea (&plan->help_checkbox, plan->help_checkbox.getLocalBounds()).getCentre();
        session.close_help (window, (checkbox.toDouble() * scale_of (at)).roundToInt());

        walk();
        if (!session.is_running())
            folder.getChildFile ("skipped.txt").appendText ("the program ended early\n" + session.get_program_output());
        session.quit();
        run = nullptr;
        return pictures;
    }

private:
    Editor editor;
    MainGUI_Base* plan = nullptr;
    vx_test::StandaloneSession* run = nullptr;
    juce::int64 window = 0;
    juce::File folder;
    int pictures = 0, limit = 0;
    juce::File last;

    bool done() const { return pictures >= limit || run == nullptr || !run->is_running(); }

    double scale_of (juce::Rectangle<int> geometry) const
    {
        return plan->getWidth() > 0 ? (double) geometry.getWidth() / plan->getWidth() : 1.0;
    }

    /** The screen as it is, into the file. */
    void take (const juce::File& file)
    {
        juce::String ignored;
        file.deleteFile();
        run->run_tool ({"import", "-window", "root", file.getFullPathName()}, ignored);
    }

    juce::File before_step() const { return folder.getChildFile ("before_step.png"); }

    /** Waits until the screen differs from the one before the step (a busy program answers a
        click late; a step that changes nothing ends the wait after a while), then until two
        pictures in a row are the same, bounded, and keeps the last one under the name.
    */
    void picture (const juce::String& name, bool keep = true)
    {
        if (done())
            return;

        const auto file = !keep ? folder.getChildFile ("settled.png")
                                : folder.getChildFile (juce::String (pictures).paddedLeft ('0', 3) + "_" +
                                                       name.retainCharacters ("abcdefghijklmnopqrstuvwxyz"
                                                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")
                                                           .toLowerCase() +
                                                       ".png");
        const auto previous = folder.getChildFile ("settling.png");
        if (!before_step().existsAsFile())
            take (before_step());

        for (int i = 0; i < 30; ++i)
        {
            vx_test::runMessageLoopFor (300);
            take (file);
            if (!file.hasIdenticalContentTo (before_step()))
                break;
        }
        for (int i = 0; i < 20; ++i)
        {
            file.copyFileTo (previous);
            vx_test::runMessageLoopFor (300);
            take (file);
            if (file.hasIdenticalContentTo (previous))
                break;
        }
        previous.deleteFile();
        before_step().deleteFile();
        if (!keep)
            file.deleteFile();
        else if (file.existsAsFile())
            ++pictures;
    }

    /** A click that is not pictured: the next step starts once it has been drawn. */
    void step (juce::Component& c)
    {
        if (click (c))
        {
            picture ({}, false);
            answer_box ("box");
        }
    }

    /** A message box that the step opened (a notice, a question): its picture, then its default
        button, so that the next click reaches the window again.
    */
    void answer_box (const juce::String& name)
    {
        if (done())
            return;
        if (const auto box = run->wait_for_other_window (window, 40, 1000); box != 0)
        {
            picture (name);
            run->answer (box, "Return", 10000);
        }
    }

    /** Clicks the component in the program, and in the window built here when mirror is set. */
    bool click (juce::Component& c, bool mirror = true)
    {
        if (done())
            return false;
        if (!vx_test::shown_within (c, *plan))
        {
            // Left for a person to see which steps the tour could not take.
            folder.getChildFile ("skipped.txt")
                .appendText (c.getName() + " (" + c.getTitle() + ") does not show\n", false, false, "\n");
            return false;
        }

        take (before_step());
        const auto geometry = run->get_window_geometry (window);
        const auto centre = plan->getLocalArea (&c, c.getLocalBounds()).getCentre();
        run->click (geometry.getPosition() + (centre.toDouble() * scale_of (geometry)).roundToInt());

        if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && mirror)
        {
            button->triggerClick();
            vx_test::runMessageLoopFor (300);
        }
        return true;
    }

    void visit (juce::Component& c, const juce::String& name, bool mirror = true)
    {
        if (click (c, mirror))
        {
            picture (name);
            answer_box (name + "_box");
        }
    }

    /** A dialog or menu that the click opened: its picture, then Escape (or Return for a box that
        takes no Escape) closes it.
    */
    void visit_dialog (juce::Component& c, const juce::String& name)
    {
        if (!click (c, false))
            return;
        const auto other = run->wait_for_other_window (window, 40, 5000);
        picture (name);
        if (other != 0 && !run->answer (other, "Escape", 5000))
            run->answer (other, "Return", 5000);
    }

    void walk()
    {
        picture ("synth_page");

        // Each section's alternative contents: its numbered and named header buttons.
        for (auto* s : plan->get_sections())
            if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (s);
                section != nullptr && vx_test::shown_within (*section, *plan))
            {
                const auto title = section->title_label.getText().trim();
                MyTextButton* first = nullptr;
                for (auto* button : section->custom_buttons)
                {
                    const auto text = button->getButtonText();
                    if (text == "Auto" || text == "Ex")
                        continue;
                    if (first == nullptr)
                    {
                        first = button;
                        continue;
                    }
                    visit (*button, "section_" + title + "_" + text);
                }
                if (first != nullptr)
                    step (*first);
            }

        // Each page of the bar, and back.
        visit_bar_pages ("page_");

        // Each side-panel tab, then "Hide".
        for (auto [button, id] : plan->side_panel->get_tab_buttons())
            if (button != nullptr && button != &plan->side_panel->hide_button && button->isEnabled())
                visit (*button, "side_panel_" + button->getButtonText());

        // The settings page's options that open more: "MIDI Monitor" and "Perform" (the touch
        // pages in the bar).
        if (auto* setup = plan->get_setup(); setup != nullptr)
        {
            visit (plan->side_panel->settings_button, "side_panel_settings");
            visit (setup->midi_monitor, "settings_midi_monitor");
            visit (plan->side_panel->monitor_button, "side_panel_midi_monitor");
            step (plan->side_panel->settings_button);
            step (setup->midi_monitor);
            visit (setup->perform, "settings_perform");
            visit_bar_pages ("perform_page_");
            visit (plan->side_panel->settings_button, "side_panel_settings_again");
            step (setup->perform);
        }
        visit (plan->side_panel->hide_button, "side_panel_hidden");

        // The patch bar's menus and questions.
        auto& bar = *plan->presets_ui;
        for (auto* button : {&bar.store_button, &bar.init_button, &bar.fetch_button, &bar.upload_button})
            visit_dialog (*button, "dialog_" + button->getButtonText());

        // The help, and full screen.
        if (plan->status_bar != nullptr)
        {
            visit (plan->status_bar->help_button, "help");
            step (plan->status_bar->help_button);
        }
        if (click (plan->logo_button, false))
        {
            picture ("full_screen");
            // Full screen is left where the logo is, at the full-screen scale.
            const auto geometry = run->get_window_geometry (window);
            const auto scale = juce::jmin (1.0, (double) geometry.getWidth() / plan->getWidth());
            take (before_step());
            run->click ((plan->logo_button.getBoundsInParent().getCentre().toDouble() * scale).roundToInt() +
                        geometry.getPosition());
            picture ("full_screen_left");
        }
    }

    /** Every page button of the bar that shows, then back to the synth page. */
    void visit_bar_pages (const juce::String& prefix)
    {
        juce::Array<MyTextButton*> pages;
        for (auto* button : plan->bar_buttons)
            if (button != nullptr && plan->edition_selector->isParentOf (button) &&
                vx_test::shown_within (*button, *plan) && button->getButtonText().isNotEmpty())
                pages.add (button);

        // A full page (performance, custom layout, keyboard) puts its own row in the bar: "Back"
        // leaves it before the next page.
        auto* back = plan->bar_buttons[MainGUI_Base::bar_back];
        auto* synth = plan->bar_buttons[MainGUI_Base::bar_synth];
        for (auto* button : pages)
            if (button != synth)
            {
                visit (*button, prefix + button->getButtonText());
                if (back != nullptr && vx_test::shown_within (*back, *plan))
                    step (*back);
                step (*synth);
            }
    }
};

bool is_drawn_picture (const juce::File& file)
{
    const auto image = juce::ImageFileFormat::loadFrom (file);
    return image.isValid() && image.getWidth() > 100 && image.getHeight() > 100;
}

// The first steps of the tour at the smaller screen: pictures of the screen are saved.
TEST_F (WindowTourSession, TheTourSavesPicturesOfTheScreen)
{
    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("tour");
    ASSERT_EQ (run_tour ({1366, 768}, output, 3), 3);

    const auto files = output.findChildFiles (juce::File::findFiles, false, "*.png");
    ASSERT_EQ (files.size(), 3);
    for (auto& file : files)
        EXPECT_TRUE (is_drawn_picture (file)) << file.getFullPathName();
}

// The whole tour at both screen sizes, into the gallery's folder (VX_TOUR_OUTPUT, else the build
// folder's gallery/tour): run by scripts/tour.
TEST_F (WindowTourSession, DISABLED_EveryViewAtBothScreenSizes)
{
    const auto* named = std::getenv ("VX_TOUR_OUTPUT");
    const auto root =
        named != nullptr && *named != 0
            ? juce::File (juce::String (named))
            : juce::File (VX_TEST_BINARY_DIR).getParentDirectory().getChildFile ("gallery").getChildFile ("tour");

    for (const auto screen : {juce::Point<int> (1920, 1080), juce::Point<int> (1366, 768)})
    {
        const auto output = root.getChildFile (juce::String (screen.x) + "x" + juce::String (screen.y));
        EXPECT_GT (run_tour (screen, output, 1000), 20) << output.getFullPathName();
    }
}
} // namespace
