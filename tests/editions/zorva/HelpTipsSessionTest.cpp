// The help's tips as a person follows them in the running program (standalone, emulated
// instrument, a fresh home), with X input: the help opens at the first start and the notice about
// the edit buffer only once it is closed; Up over a hovered knob steps it (the instrument hears
// it); a right click on a knob opens its mapping menu; the zoom bar at the top scales the window;
// the side panel's "Settings" reaches the settings page, whose switches work. A second start in the
// same home opens neither help nor notice and looks as the first start did once they were closed.
// Where each control sits comes from the same window built here, headless, at the same size.

#include "editions/zorva/MainGUI.h"
#include "editions/zorva/SessionKnobs.h"
#include "gui/main/MainGUI_Base.h"
#include "gui/main/Setup.h"
#include "gui/main/SubPanel.h"
#include "gui/panels/StatusBar.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** What the test points at, in the editor's coordinates. */
struct Targets
{
    juce::Rectangle<int> editor, knob, zoom, settings_tab, show_envelope;
    juce::Point<int> help_checkbox;
    juce::String knob_nrpn; ///< "Emulated instrument: NRPN msb/lsb ch 1 = "
};

juce::Rectangle<int> area_of (juce::Component& editor, juce::Component& c)
{
    return editor.getLocalArea (&c, c.getLocalBounds());
}

/** Whether a click at the centre of c reaches it (or a child of it). */
bool clickable (juce::Component& editor, juce::Component& c)
{
    auto* hit = editor.getComponentAt (area_of (editor, c).getCentre());
    return vx_test::shown_within (c, editor) && (hit == &c || c.isParentOf (hit));
}

class HelpTipsSession : public vx_test::StandaloneProcessorFixture
{
protected:
    std::optional<Targets> find_targets (juce::String& why)
    {
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return why = "no window", std::nullopt;
        auto* window = dynamic_cast<qdk_vx::Zorva::MainGUI*> (editor->get_main_gui());
        auto* set = app().get_parameters();
        if (window == nullptr || set == nullptr || window->status_bar == nullptr || window->side_panel == nullptr)
            return why = "not the edition's window", std::nullopt;

        // The help is closed here, as the session closes it, so the page takes clicks.
        window->help_toggled (false);
        vx_test::runMessageLoopFor (100);

        Targets t;
        t.editor = editor->getLocalBounds();
        t.help_checkbox = area_of (*editor, window->help_checkbox).getCentre();

        for (int i = 0; i < set->size() && t.knob.isEmpty(); ++i)
        {
            auto* p = set->get_param (i);
            auto* slider = p != nullptr ? vx_test::knob_of (p->control) : nullptr;
            if (slider == nullptr || slider->getSliderStyle() != juce::Slider::RotaryVerticalDrag ||
                p->midi.nrpn_msb < 0 || p->midi.nrpn_index != -1 || p->midi.min >= p->midi.max ||
                !clickable (*editor, *slider) || slider->getWidth() < 10)
                continue;
            t.knob = area_of (*editor, *slider);
            t.knob_nrpn = "Emulated instrument: NRPN " + juce::String (p->midi.nrpn_msb) + "/" +
                          juce::String (p->midi.nrpn_lsb) + " ch 1 = ";
        }
        if (t.knob.isEmpty())
            return why = "no knob that sends an NRPN", std::nullopt;

        auto& zoom = window->status_bar->zoom_slider;
        if (!clickable (*editor, zoom))
            return why = "the zoom bar does not show", std::nullopt;
        t.zoom = area_of (*editor, zoom);

        // The side panel's "Settings" tab shows the settings page.
        auto& tab = window->side_panel->settings_button;
        if (!clickable (*editor, tab) || tab.getButtonText() != "Settings")
            return why = "no \"Settings\" beside the side panel", std::nullopt;
        t.settings_tab = area_of (*editor, tab);
        tab.triggerClick();
        vx_test::runMessageLoopFor (300);
        auto* page = window->get_setup();
        if (page == nullptr || !clickable (*editor, page->show_envelope))
            return why = "the settings page does not show", std::nullopt;
        t.show_envelope = area_of (*editor, page->show_envelope);
        return t;
    }
};

bool contains (const juce::File& file, const juce::String& text)
{
    return file.loadFileAsString().contains (text);
}

/** The share of pixels that differ clearly between two pictures of one size. */
double share_differing (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getWidth() == 0)
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            differing += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                                     std::abs (p.getBlue() - q.getBlue()) >
                                 48
                             ? 1
                             : 0;
        }
    return (double) differing / (double) (a.getWidth() * a.getHeight());
}
} // namespace

TEST_F (HelpTipsSession, EachTipsControlWorksInTheRealWindow)
{
    juce::String why;
    const auto t = find_targets (why);
    ASSERT_TRUE (t.has_value()) << why;

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("help_tips");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    juce::String failure;
    const auto window = run.start_shown (failure);
    ASSERT_NE (window, 0) << failure;
    const auto geometry = run.get_window_geometry (window);
    ASSERT_EQ (geometry.getWidth(), t->editor.getWidth()) << "the program's window is not the one built here";
    const auto at = geometry.getPosition();

    // The help opens first, alone; the notice follows once it is closed.
    EXPECT_EQ (run.wait_for_window ("Edit Buffer", 3000), 0) << "the notice opened over the help";
    ASSERT_TRUE (run.close_first_start (window, t->help_checkbox, failure)) << failure;

    auto tool = [&run] (const juce::StringArray& args)
    {
        juce::String ignored;
        auto command = args;
        command.insert (0, "xdotool");
        return run.run_tool (command, ignored);
    };
    auto point = [&] (juce::Point<int> p) {
        return juce::StringArray{"mousemove", "--sync", juce::String (p.x), juce::String (p.y)};
    };
    constexpr int attempts = 5, answer_ms = 15000;

    // Hover over a knob and press Up: the knob steps, the instrument hears its NRPN.
    juce::StringArray lines;
    bool stepped = false;
    for (int attempt = 0; attempt < attempts && !stepped; ++attempt)
    {
        lines = run.get_log_lines();
        const auto last = lines[lines.size() - 1];
        // Two moves: the second one lands, so the window knows what is under the pointer.
        ASSERT_TRUE (tool (point (at + t->knob.getCentre().translated (1, 0))));
        ASSERT_TRUE (tool (point (at + t->knob.getCentre())));
        ASSERT_TRUE (tool ({"key", "--window", juce::String (window), "Up"}));
        stepped = run.wait_for_log ({last, t->knob_nrpn}, lines, answer_ms);
    }
    EXPECT_TRUE (stepped) << "Up over a knob reached nothing\n" << lines.joinIntoString ("\n");

    // A right click on the knob opens its menu (mapping to XY, the perform controls, MIDI learn).
    constexpr int menu_min_height = 60;
    juce::int64 menu = 0;
    for (int attempt = 0; attempt < attempts && menu == 0; ++attempt)
    {
        ASSERT_TRUE (tool (point (at + t->knob.getCentre())));
        ASSERT_TRUE (tool ({"click", "3"}));
        menu = run.wait_for_other_window (window, menu_min_height, answer_ms);
    }
    EXPECT_NE (menu, 0) << "no menu on a right click";
    if (menu != 0)
    {
        run.screenshot (menu, "knob_menu.png");
        run.press_key (menu, "Escape");
        run.wait_until_gone (menu, answer_ms);
    }

    // The side panel's "Settings": a switch of the settings page is stored.
    const auto properties = run.get_properties_file();
    bool stored = false;
    for (int attempt = 0; attempt < attempts && !stored; ++attempt)
    {
        const auto open = run.get_window_geometry (window).getPosition();
        ASSERT_TRUE (
            run.drag ({open + t->settings_tab.getCentre(), open + t->settings_tab.getCentre().translated (1, 0)}, 1));
        juce::Thread::sleep (1000);
        const auto shown = run.get_window_geometry (window).getPosition();
        ASSERT_TRUE (run.drag (
            {shown + t->show_envelope.getCentre(), shown + t->show_envelope.getCentre().translated (1, 0)}, 1));
        stored = runUntil ([&] { return contains (properties, "name=\"show_env\" val=\"0\""); }, answer_ms);
    }
    EXPECT_TRUE (stored) << "the settings page took no click\n" << properties.loadFileAsString();
    EXPECT_TRUE (run.screenshot (window, "settings.png"));

    // The zoom bar: dragged to its left end, the window becomes smaller.
    const auto before = run.get_window_geometry (window);
    juce::Rectangle<int> zoomed = before;
    for (int attempt = 0; attempt < attempts && zoomed.getWidth() >= before.getWidth(); ++attempt)
    {
        const auto now = run.get_window_geometry (window).getPosition();
        const auto from = now + t->zoom.getCentre();
        ASSERT_TRUE (run.drag ({from, juce::Point<int> (now.x + t->zoom.getX() - 20, from.y)}, 8));
        runUntil (
            [&]
            {
                zoomed = run.get_window_geometry (window);
                return zoomed.getWidth() < before.getWidth();
            },
            answer_ms);
    }
    EXPECT_LT (zoomed.getWidth(), before.getWidth()) << "the zoom bar scaled nothing";
    EXPECT_TRUE (run.screenshot (window, "zoomed.png"));

    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();
}

TEST_F (HelpTipsSession, ASecondStartOpensNoHelpAndLooksAsTheFirstOne)
{
    juce::String why;
    const auto t = find_targets (why);
    ASSERT_TRUE (t.has_value()) << why;

    const auto home = juce::File::createTempFile ("vx_second_start_home");
    struct Remove_Home
    {
        juce::File folder;
        ~Remove_Home() { folder.deleteRecursively(); }
    } remove_home{home};
    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("second_start");
    juce::Image pictures[2];

    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start == 0 ? "first start" : "second start");
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile (juce::String (start)),
                                        home);
        juce::String failure;
        const auto window = run.start_shown (failure, "Emulated instrument: sent slot");
        ASSERT_NE (window, 0) << failure;

        if (start == 0)
        {
            ASSERT_TRUE (run.close_first_start (window, t->help_checkbox, failure)) << failure;
        }
        else
        {
            EXPECT_EQ (run.wait_for_window ("Edit Buffer", 5000), 0) << "the notice came again";
        }

        // The pointer off the window, the start settled: then the picture.
        juce::String ignored;
        run.run_tool ({"xdotool", "mousemove", "--sync", "1990", "1690"}, ignored);
        // A loaded machine may draw the fetched patch late: the picture is the one that stays the same
        // over a second.
        const auto name = start == 0 ? "first.png" : "second.png";
        juce::Image previous;
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            juce::Thread::sleep (attempt == 0 ? 3000 : 1000);
            ASSERT_TRUE (run.screenshot (window, name));
            pictures[start] = juce::ImageFileFormat::loadFrom (run.get_output_folder().getChildFile (name));
            if (previous.isValid() && share_differing (previous, pictures[start]) < 0.002)
                break;
            previous = pictures[start];
        }
        EXPECT_TRUE (run.quit()) << run.get_program_output();
        run.keep_log();
    }

    // The same window: the help's texts over a dimmed page, the other skin or the envelope editor
    // would each change far more than this.
    EXPECT_LT (share_differing (pictures[0], pictures[1]), 0.02);
}
