// The tour: the built standalone program with the emulated instrument, on a screen of a person's
// size, is walked through every view a person reaches on the desktop layout with X clicks, and a
// picture of the whole screen is saved after each. Where to click comes from the same window built
// here, headless, which takes the same clicks so that it is always in the program's state; after
// each step the program's window, as the X server shows it, is compared with the window built here,
// so a step that the program did not take is found and named instead of pictured under a wrong
// name.
//
// The full tour runs on demand (scripts/tour); the session tests run its first steps only.

#include "editions/zorva/MainGUI.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/main/Setup.h"
#include "gui/main/SubPanel.h"
#include "gui/panels/Audition.h"
#include "gui/panels/UIComponent_Section.h"
#include "gui/perform/CustomLayout.h"
#include "gui/perform/XYPanel.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <vector>

namespace
{
using qdk_gui::MainGUI_Base;
using qdk_gui::MyTextButton;

/** The share of a coarse grid's cells that look different in the program's window (its area of the screen
    picture) and in the window built here: by their mean colour, or by how much detail (text, lines, edges)
    they hold, so that a dark panel and an empty dark band are told apart. A few cells differ for knobs turned
    apart and names told apart, most of them for another page or a panel that is not open. 1 when the window's
    proportions differ (the side panel or a full page open in one of them only).
*/
double share_differing (const juce::Image& screen, juce::Rectangle<int> geometry, const juce::Image& built)
{
    const auto area = geometry.getIntersection (screen.getBounds());
    if (!screen.isValid() || !built.isValid() || area.getWidth() < 50 || area.getHeight() < 50)
        return 1.0;
    const double proportions = (double) area.getHeight() / area.getWidth(),
                 built_proportions = (double) built.getHeight() / built.getWidth();
    if (std::abs (proportions - built_proportions) > 0.02 * built_proportions)
        return 1.0;

    const juce::Image::BitmapData a (screen, juce::Image::BitmapData::readOnly),
        b (built, juce::Image::BitmapData::readOnly);
    struct Look
    {
        double red = 0, green = 0, blue = 0, detail = 0;
    };
    const auto look_of = [] (const juce::Image::BitmapData& pixels, juce::Rectangle<int> r)
    {
        Look look;
        int n = 0, steps = 0;
        for (int y = r.getY(); y < r.getBottom(); y += 2)
        {
            juce::Colour before;
            for (int x = r.getX(); x < r.getRight(); x += 2)
            {
                const auto c = pixels.getPixelColour (x, y);
                look.red += c.getRed(), look.green += c.getGreen(), look.blue += c.getBlue(), ++n;
                if (x > r.getX())
                {
                    look.detail += std::abs (c.getRed() - before.getRed()) +
                                   std::abs (c.getGreen() - before.getGreen()) +
                                   std::abs (c.getBlue() - before.getBlue());
                    ++steps;
                }
                before = c;
            }
        }
        n = juce::jmax (1, n);
        look.red /= n, look.green /= n, look.blue /= n, look.detail /= juce::jmax (1, steps);
        return look;
    };
    constexpr int columns = 32;
    const int rows = juce::jmax (4, juce::roundToInt (columns * proportions));
    const auto cell = [] (juce::Rectangle<int> whole, int column, int row, int rows_in)
    {
        const int x0 = whole.getX() + whole.getWidth() * column / columns,
                  x1 = whole.getX() + whole.getWidth() * (column + 1) / columns;
        const int y0 = whole.getY() + whole.getHeight() * row / rows_in,
                  y1 = whole.getY() + whole.getHeight() * (row + 1) / rows_in;
        return juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1, y1);
    };
    int differing = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const auto x = look_of (a, cell (area, column, row, rows)),
                       y = look_of (b, cell (built.getBounds(), column, row, rows));
            const double colour = std::abs (x.red - y.red) + std::abs (x.green - y.green) + std::abs (x.blue - y.blue);
            const double detail = std::abs (x.detail - y.detail);
            if (colour > 60.0 || detail > juce::jmax (15.0, 0.6 * juce::jmax (x.detail, y.detail)))
                ++differing;
        }
    return (double) differing / (rows * columns);
}

class WindowTourSession : public vx_test::StandaloneProcessorFixture
{
protected:
    /** At most this share of the window may look different from the window built * here.
     */
    static constexpr double most_differing = 0.2;

    void TearDown() override
    {
        // The editor goes before the processor it shows.
        editor.reset();
        vx_test::StandaloneProcessorFixture::TearDown();
    }

    /** Walks the program through its views on a screen of that size, saving a picture of the screen into
        output after each step, until max_pictures are saved; the number saved. The steps whose view the
        program did not show go into lost.
    */
    int run_tour (juce::Point<int> screen, const juce::File& output, int max_pictures, juce::StringArray& lost)
    {
        if (!open_plan())
            return 0;
        // Each pass starts a new program, which has copied no custom layout page yet; the window built here
        // keeps its copy from the last pass, which would put "Paste" in its toolbar and move "Copy".
        if (auto* layout = dynamic_cast<qdk_gui::CustomLayout*> (plan->custom_layout.get()))
            layout->has_copy = false;

        output.deleteRecursively();
        vx_test::StandaloneSession session (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("session"));
        run = &session;
        folder = output;
        pictures = 0;
        limit = max_pictures;
        screen_size = screen;
        lost_steps.clear();
        session.set_screen_size (screen.x, screen.y);

        juce::StringArray lines;
        if (!session.start() ||
            !session.wait_for_log ({"Opening MIDI ports completed", "Emulated instrument: sending slot"}, lines))
            return 0;
        window = session.wait_for_window();
        if (window == 0)
            return 0;

        // A first start opens the help, and the notice about the edit buffer once it is closed: the notice is
        // modal, so no click reaches the window before it is answered.
        const auto at = session.get_window_geometry (window);
        const auto checkbox =
            plan->getLocalArea (&plan->help_checkbox, plan->help_checkbox.getLocalBounds()).getCentre();
        session.close_help (window, (checkbox.toDouble() * scale_of (at)).roundToInt());
        // The window built here had its first start too.
        if (plan->status_bar != nullptr && plan->status_bar->help_button.getToggleState())
        {
            plan->help_checkbox.triggerClick();
            vx_test::runMessageLoopFor (300);
        }
        if (const auto notice = session.wait_for_window ("Edit Buffer", 60000); notice != 0)
        {
            picture ("notice_edit_buffer");
            session.answer (notice, "Return");
        }
        else
            lost_steps.add ("notice_edit_buffer: the notice did not open");
        // A late second click on the help's checkbox may have edited a control below it.
        if (const auto question = session.wait_for_window ("Discard Changes - Patch", 1000); question != 0)
            session.answer (question, "Return", 15000);
        park();

        walk();
        if (!session.is_running())
            folder.getChildFile ("skipped.txt").appendText ("the program ended early\n" + session.get_program_output());
        session.quit();
        run = nullptr;
        lost = lost_steps;
        if (!lost.isEmpty())
        {
            folder.getChildFile ("lost.txt").replaceWithText (lost.joinIntoString ("\n") + "\n");
            // The program's own log beside them, for what it did with the clicks.
            session.keep_log();
        }
        return pictures;
    }

    /** The window built here, once: the clicks are planned on it and it takes each step the program takes. */
    bool open_plan()
    {
        if (editor == nullptr)
        {
            editor = make_editor();
            if (editor == nullptr || !wait_for_main_window (editor))
                return false;
        }
        plan = dynamic_cast<MainGUI_Base*> (editor->get_main_gui());
        if (plan == nullptr || plan->side_panel == nullptr || plan->presets_ui == nullptr)
            return false;

        // The program's boxes are answered on its screen; the same boxes here would stay open for good,
        // modal beside the window's own modal panels (the audition), which, in a window that is not on
        // the screen, fight them for the front without end. Here they are only noted.
        const auto note = [this] (juce::MessageBoxIconType, const juce::String& title, const juce::String&)
        { plan_boxes.add (title); };
        plan->show_message = note;
        if (auto* setup = plan->get_setup())
            setup->show_message = note;
        return true;
    }

    Editor editor;
    MainGUI_Base* plan = nullptr;
    /** The titles of the boxes the window built here would have opened. */
    juce::StringArray plan_boxes;

private:
    vx_test::StandaloneSession* run = nullptr;
    juce::int64 window = 0;
    juce::File folder;
    juce::Point<int> screen_size;
    int pictures = 0, limit = 0;
    juce::StringArray lost_steps;
    juce::Point<int> last_click; ///< the last click's point in the window built here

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

    /** The pointer off the window's controls, so that no hover colour or tooltip * is pictured.
     */
    void park()
    {
        juce::String ignored;
        run->run_tool (
            {"xdotool", "mousemove", "--sync", juce::String (screen_size.x - 1), juce::String (screen_size.y - 1)},
            ignored);
    }

    juce::File before_step() const { return folder.getChildFile ("before_step.png"); }

    juce::File file_of (const juce::String& name) const
    {
        return folder.getChildFile (juce::String (pictures).paddedLeft ('0', 3) + "_" +
                                    name.retainCharacters ("abcdefghijklmnopqrstuvwxyz"
                                                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")
                                        .toLowerCase() +
                                    ".png");
    }

    /** Waits until the screen differs from the one before the step (a busy program answers a click late; a
        step that changes nothing ends the wait after a while), then until two pictures in a row are the same,
        bounded, into the file.
    */
    void settle (const juce::File& file)
    {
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
    }

    /** Whether the program's window in the picture shows what the window built here shows; a window still on
        its way there (a page built when first shown, a size that changes in two steps) is given a few more
        pictures.
    */
    bool matches (const juce::File& file, const juce::String& name, const juce::Image& built)
    {
        double share = 1.0;
        for (int attempt = 0; attempt < 10; ++attempt)
        {
            if (attempt > 0)
            {
                vx_test::runMessageLoopFor (1000);
                take (file);
            }
            share = share_differing (juce::ImageFileFormat::loadFrom (file), run->get_window_geometry (window), built);
            if (share <= most_differing)
                break;
        }
        // How far each step's view was from the one expected, for a person judging the tour.
        folder.getChildFile ("steps.txt")
            .appendText (name + ": " + juce::String (share * 100, 1) + "% differs\n", false, false, "\n");
        return share <= most_differing;
    }

    /** Whether the picture shows the window in the state of the window built here. When it does not: a box
        that opened late and holds the window is pictured and answered; otherwise Escape is pressed and the
        click on again (the component clicked, where clicking it twice is no different from once) is given once
        more, so that the tour goes on from the state it expects. A step that needed that, or still shows
        another view, is named in the lost list, with what was expected beside it when it still differs.
    */
    bool shows_plan (const juce::File& file, const juce::String& name, juce::Component* again = nullptr)
    {
        const auto built = plan->createComponentSnapshot (plan->getLocalBounds(), true, 1.0f);
        if (matches (file, name, built))
            return true;

        if (const auto box = run->wait_for_other_window (window, 40, 500); box != 0)
        {
            picture (name + "_late_box");
            run->answer (box, "Return", 10000);
            park();
            take (file);
            if (matches (file, name + " (after the box)", built))
                return true;
        }
        // What the screen showed instead, beside what was expected, for a person to compare.
        const auto lost_folder = folder.getChildFile ("lost");
        lost_folder.createDirectory();
        file.copyFileTo (lost_folder.getChildFile (file.getFileNameWithoutExtension() + "_seen.png"));

        // A list left open over the window (the bank box's, opened by a release that landed on it) takes
        // every click until Escape closes it; the step is lost all the same, and named below.
        run->press_key (window, "Escape");
        vx_test::runMessageLoopFor (500);
        if (again != nullptr)
        {
            // Where the click went: the window built here may have moved on to a view without it.
            const auto geometry = run->get_window_geometry (window);
            take (before_step());
            run->click (geometry.getPosition() + (last_click.toDouble() * scale_of (geometry)).roundToInt());
            park();
            settle (file);
            if (matches (file, name + " (second click)", built))
            {
                lost_steps.add (name + ": shown only after Escape and a second click");
                return false;
            }
        }

        // What was expected, beside the picture, for a person to compare.
        const auto expected = lost_folder.getChildFile (file.getFileNameWithoutExtension() + "_expected.png");
        juce::FileOutputStream out (expected);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (built, out);
        lost_steps.add (name + ": the window differs from the window built here");
        return false;
    }

    /** A picture under the name once the step has been drawn; compare: the program's window is to show what
        the window built here shows (not for a menu or a box of its own).
    */
    void picture (const juce::String& name, bool compare = false, juce::Component* again = nullptr)
    {
        if (done())
            return;
        const auto file = file_of (name);
        settle (file);
        if (!file.existsAsFile())
            return;
        ++pictures;
        if (compare)
            shows_plan (file, name, again);
    }

    /** A click that is not pictured: the next step starts once it has been drawn, and from the state the
        window built here is in.
    */
    void step (juce::Component& c, const juce::String& name, bool twice_as_once = true, int box_wait_ms = 1000)
    {
        if (click (c))
        {
            const auto file = folder.getChildFile ("settled.png");
            settle (file);
            shows_plan (file, "(" + name + ")", twice_as_once ? &c : nullptr);
            file.deleteFile();
            answer_box ("box", box_wait_ms);
        }
    }

    /** A message box that the step opened (a notice, a question): its picture, then its default button, so
        that the next click reaches the window again.
    */
    void answer_box (const juce::String& name, int wait_ms = 1000)
    {
        if (done())
            return;
        if (const auto box = run->wait_for_other_window (window, 40, wait_ms); box != 0)
        {
            picture (name);
            run->answer (box, "Return", 10000);
            park();
        }
    }

    juce::Point<int> on_screen (juce::Component& c, juce::Point<int> in_c)
    {
        const auto geometry = run->get_window_geometry (window);
        const auto p = plan->getLocalPoint (&c, in_c);
        return geometry.getPosition() + (p.toDouble() * scale_of (geometry)).roundToInt();
    }

    /** Clicks the component in the program, and in the window built here when mirror is set (a button: its
        click; otherwise mirror does it).
    */
    bool click (juce::Component& c, bool mirror = true, std::function<void()> mirrored = {})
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
        last_click = plan->getLocalPoint (&c, c.getLocalBounds().getCentre());
        run->click (on_screen (c, c.getLocalBounds().getCentre()));
        park();

        if (mirrored)
            mirrored();
        else if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && mirror)
            button->triggerClick();
        vx_test::runMessageLoopFor (300);
        return true;
    }

    /** A pictured click; twice_as_once: a second click changes nothing (a tab, a page), so it may be given
        again when the program missed the first.
    */
    void visit (juce::Component& c, const juce::String& name, bool twice_as_once = true,
                std::function<void()> mirrored = {})
    {
        if (click (c, true, std::move (mirrored)))
        {
            picture (name, true, twice_as_once ? &c : nullptr);
            answer_box (name + "_box");
        }
    }

    /** A dialog or menu that the click opened: its picture, then Escape (or Return for a box that takes no
        Escape) closes it.
    */
    void visit_dialog (juce::Component& c, const juce::String& name)
    {
        if (!click (c, false))
            return;
        const auto other = run->wait_for_other_window (window, 40, 5000);
        if (other == 0)
            lost_steps.add (name + ": no window opened");
        picture (name);
        if (other != 0 && !run->answer (other, "Escape", 5000))
            run->answer (other, "Return", 5000);
    }

    /** A grid list that the selector opens over the window: its picture, then * Escape closes it.
     */
    void visit_grid (qdk_gui::MultiCombo& combo, const juce::String& name)
    {
        if (!click (combo, false, [&combo] { combo.showPopup(); }))
            return;
        picture (name, true);
        take (before_step());
        run->press_key (window, "Escape");
        qdk_gui::MultiCombo::close_open_grid();
        vx_test::runMessageLoopFor (300);
        const auto file = folder.getChildFile ("settled.png");
        settle (file);
        shows_plan (file, "(" + name + " closed)");
        file.deleteFile();
    }

    void walk()
    {
        picture ("synth_page", true);

        // Each section's alternative contents: its header's numbered and named buttons, each of which shows
        // another panel in the same place; then the first again.
        const auto header_texts = [] (qdk_gui::UIComponent_Section& section)
        {
            juce::StringArray texts;
            for (auto* button : section.custom_buttons)
                if (const auto text = button->getButtonText(); text != "Auto" && text != "Ex")
                    texts.add (text);
            return texts;
        };
        // The panels shown in a section's place: one, or two side by side (the mixer's "Ribbon/System").
        const auto shown_at = [this] (juce::Rectangle<int> place)
        {
            std::vector<qdk_gui::UIComponent_Section*> shown;
            for (auto* s : plan->get_sections())
                if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (s);
                    section != nullptr && vx_test::shown_within (*section, *plan) &&
                    plan->getLocalArea (section, section->getLocalBounds()).intersects (place.reduced (4)))
                    shown.push_back (section);
            return shown;
        };
        const auto button_of = [] (const std::vector<qdk_gui::UIComponent_Section*>& sections,
                                   const juce::String& text) -> MyTextButton*
        {
            for (auto* section : sections)
                for (auto* button : section->custom_buttons)
                    if (button->getButtonText() == text)
                        return button;
            return nullptr;
        };
        std::vector<std::tuple<juce::Rectangle<int>, juce::String, juce::StringArray>> places;
        for (auto* s : plan->get_sections())
            if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (s);
                section != nullptr && vx_test::shown_within (*section, *plan) && header_texts (*section).size() > 1)
                places.emplace_back (plan->getLocalArea (section, section->getLocalBounds()),
                                     section->title_label.getText().trim(), header_texts (*section));
        // A named alternative (the mixer's "Voice") leads back only through a button named after the first
        // panel ("Mixer"); a numbered one ("Osc 3") through its "1".
        const auto back_to_first =
            [&] (juce::Rectangle<int> place, const juce::String& title, const juce::String& first)
        {
            const auto shown = shown_at (place);
            for (auto* section : shown)
                if (section->title_label.getText().trim() == title)
                    return;
            if (auto* button = button_of (shown, title))
                step (*button, title + " again");
            else if (auto* numbered = button_of (shown, first))
                step (*numbered, title + " " + first);
        };
        for (const auto& [place, title, texts] : places)
        {
            // Numbered alternatives start with the panel shown ("1"); named ones are all others.
            for (int i = texts[0].containsOnly ("0123456789") ? 1 : 0; i < texts.size(); ++i)
            {
                if (button_of (shown_at (place), texts[i]) == nullptr)
                    back_to_first (place, title, texts[0]);
                if (auto* button = button_of (shown_at (place), texts[i]))
                    visit (*button, "section_" + title + "_" + texts[i]);
            }
            back_to_first (place, title, texts[0]);
        }

        // Each page of the bar, and back.
        visit_bar_pages ("page_");

        // Each side-panel tab, with the views that open from it; then "Hide".
        auto& side = *plan->side_panel;
        // The browser's tab is enabled once the bank has loaded.
        runUntil ([&side] { return side.browse_button.isEnabled(); }, 60000);
        for (auto [button, id] : side.get_tab_buttons())
            if (button != nullptr && button != &side.hide_button && button->isEnabled())
            {
                visit (*button, "side_panel_" + button->getButtonText());
                if (button == &side.xy_button)
                    visit_xy_menu();
                else if (button == &side.rand_morph_button)
                {
                    auto& rand = side.rand_controls;
                    visit_grid (rand.mode_combo, "randomise_mode_list");
                    visit_grid (rand.source_combo, "randomise_source_list");
                    visit_grid (rand.direction_combo, "randomise_direction_list");
                    visit_grid (side.morph_controls.preset1_combo, "morph_first_patch_list");
                }
                else if (button == &side.browse_button)
                {
                    visit (side.browser.organise_button, "organiser", false);
                    if (auto* organiser = dynamic_cast<qdk_gui::PresetBrowser*> (plan->organiser.get()))
                        step (organiser->organise_button, "organiser closed", false);
                }
            }

        // The settings page's options that open more: "MIDI Monitor" (its tab comes with the next start; the
        // box that says so) and "Perform" (the touch pages in the bar).
        if (auto* setup = plan->get_setup(); setup != nullptr)
        {
            visit (side.settings_button, "side_panel_settings");
            visit (setup->midi_monitor, "settings_midi_monitor", false);
            // Its box comes each time the option changes: a busy program may show it late, and a click
            // given before it shows is held by it.
            step (setup->midi_monitor, "MIDI Monitor off", false, 10000);
            visit (setup->perform, "settings_perform", false);
            visit_bar_pages ("perform_page_");
            visit (side.settings_button, "side_panel_settings_again");
            step (setup->perform, "Perform off", false);
        }
        visit (side.hide_button, "side_panel_hidden");

        // Audition, over the window, and its "Close".
        if (auto* zorva = dynamic_cast<qdk_vx::Zorva::MainGUI*> (plan))
        {
            visit (plan->presets_ui->audition_button, "audition", false);
            if (zorva->audition != nullptr)
                step (zorva->audition->close_button, "audition closed", false);
        }

        // The patch bar's menus and questions.
        auto& bar = *plan->presets_ui;
        for (auto* button : {&bar.store_button, &bar.init_button, &bar.fetch_button, &bar.upload_button})
            visit_dialog (*button, "dialog_" + button->getButtonText());

        // The help, and full screen.
        if (plan->status_bar != nullptr)
        {
            visit (plan->status_bar->help_button, "help", false);
            step (plan->status_bar->help_button, "help closed", false);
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
            park();
            picture ("full_screen_left", true);
        }
    }

    /** Pad 1's menu (a right click on the pad) with its "Assign X" list open, walked there with the keys;
        Escape closes both.
    */
    void visit_xy_menu()
    {
        auto* panel = plan->get_xy_panel();
        if (done() || panel == nullptr)
            return;
        auto& pad = panel->get_frame (0).get_pad();
        if (!vx_test::shown_within (pad, *plan))
            return;
        const auto at = on_screen (pad, pad.square_offset + juce::Point<int> (pad.get_size(), pad.get_size()) / 2);
        juce::String ignored;
        run->run_tool ({"xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y), "click", "3"},
                       ignored);
        const auto menu = run->wait_for_other_window (window, 40, 10000);
        if (menu == 0)
        {
            lost_steps.add ("xy_assign_menu: pad 1's menu did not open");
            return;
        }
        // "Clear X", "Clear Y", "Clear X & Y", then "Assign X"; the first key selects the first item.
        for (const auto* key : {"Down", "Down", "Down", "Down", "Right"})
        {
            run->run_tool ({"xdotool", "key", key}, ignored);
            vx_test::runMessageLoopFor (200);
        }
        picture ("xy_assign_menu");
        for (int i = 0; i < 3 && run->is_shown (menu); ++i)
        {
            run->run_tool ({"xdotool", "key", "Escape"}, ignored);
            vx_test::runMessageLoopFor (700);
        }
        park();
    }

    /** Every page button of the bar that shows, then back to the synth page; the custom layout page also in
        its edit mode.
    */
    void visit_bar_pages (const juce::String& prefix)
    {
        juce::Array<MyTextButton*> pages;
        for (auto* button : plan->bar_buttons)
            if (button != nullptr && plan->edition_selector->isParentOf (button) &&
                vx_test::shown_within (*button, *plan) && button->getButtonText().isNotEmpty())
                pages.add (button);

        // A full page (performance, custom layout, keyboard) puts its own row in the bar: "Back" leaves it
        // before the next page.
        auto* back = plan->bar_buttons[MainGUI_Base::bar_back];
        auto* synth = plan->bar_buttons[MainGUI_Base::bar_synth];
        for (auto* button : pages)
            if (button != synth)
            {
                visit (*button, prefix + button->getButtonText());
                if (auto* layout = dynamic_cast<qdk_gui::CustomLayout*> (plan->custom_layout.get());
                    layout != nullptr && plan->get_view() == MainGUI_Base::view_custom_layout)
                {
                    visit (layout->edit_button, prefix + button->getButtonText() + "_edit", false);
                    // "Paste" joins the toolbar once a page has been copied.
                    visit (layout->copy_button, prefix + button->getButtonText() + "_copied", false);
                    step (layout->edit_button, "custom layout edit off", false);
                }
                if (back != nullptr && vx_test::shown_within (*back, *plan))
                    step (*back, "Back");
                step (*synth, "Synth");
            }
    }
};

// The window built here is not on the screen, and its audition panel is modal there too; a box of its
// own that stayed open beside it (the settings page's "MIDI Monitor" notice, answered in the program
// only) fought the panel for the front without end once a window of the test's screen was brought to
// the front.
TEST_F (WindowTourSession, TheWindowBuiltHereLeavesNoBoxOpenBesideItsAudition)
{
    ASSERT_TRUE (open_plan());
    auto* setup = plan->get_setup();
    auto* zorva = dynamic_cast<qdk_vx::Zorva::MainGUI*> (plan);
    ASSERT_NE (setup, nullptr);
    ASSERT_NE (zorva, nullptr);

    setup->midi_monitor.triggerClick();
    vx_test::runMessageLoopFor (300);
    plan->presets_ui->audition_button.triggerClick();
    vx_test::runMessageLoopFor (300);
    EXPECT_TRUE (plan_boxes.contains ("MIDI Monitor"));
    ASSERT_NE (zorva->audition, nullptr);
    EXPECT_TRUE (zorva->audition->isCurrentlyModal());

    // What the framework does when a window of the test's screen comes to the front.
    juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
    int boxes = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
            ++boxes;
    EXPECT_EQ (boxes, 0);

    zorva->audition->close_button.triggerClick();
    vx_test::runMessageLoopFor (100);
    EXPECT_FALSE (zorva->audition->isVisible());
}

bool is_drawn_picture (const juce::File& file)
{
    const auto image = juce::ImageFileFormat::loadFrom (file);
    return image.isValid() && image.getWidth() > 100 && image.getHeight() > 100;
}

// The first steps of the tour at the smaller screen: pictures of the screen are saved.
TEST_F (WindowTourSession, TheTourSavesPicturesOfTheScreen)
{
    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("tour");
    juce::StringArray lost;
    ASSERT_EQ (run_tour ({1366, 768}, output, 3, lost), 3);
    EXPECT_TRUE (lost.isEmpty()) << "the program's window did not show:\n" << lost.joinIntoString ("\n");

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
        juce::StringArray lost;
        EXPECT_GT (run_tour (screen, output, 1000, lost), 20) << output.getFullPathName();
        EXPECT_TRUE (lost.isEmpty()) << "steps whose view the program did not show:\n"
                                     << lost.joinIntoString ("\n") << "\n"
                                     << output.getFullPathName();
    }
}
} // namespace
