// The patch library as a person reaches it in the running program, with X pointer events on the
// real window and the emulated instrument: the patch bar's Audition loads a patch, the morph panel
// blends two chosen patches, the side panel's Browse tab picks a patch, and its Organise button
// opens the organiser, where a pick loads one too. Where each click lands comes from the same
// window built here, headless, taken through the same steps.

#include "editions/zorva/MainGUI.h"
#include "editions/zorva/SessionKnobs.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/main/SubPanel.h"
#include "gui/panels/Audition.h"
#include "gui/panels/Presets_UI.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

namespace
{
/** The places a person clicks, in the editor, at each step, with the editor's size there. */
struct Library_Road
{
    juce::Rectangle<int> editor;                                   // the start
    juce::Rectangle<int> audition, audition_label, audition_close; // the bar's button, the panel's eighth label, Close
    juce::Point<int> audition_ground;                              // a point where only the panel's fill shows
    juce::Rectangle<int> morph_tab, morph_editor, first_box, first_cell, second_box, second_cell, slider;
    juce::Rectangle<int> browse_tab, browse_editor, browser_cell, organise, organiser_editor, organiser_cell;
    // The knob that the two chosen patches set apart, and what the instrument hears at either end.
    juce::String path;
    int nrpn_msb = -1, nrpn_lsb = -1, first_midi = -1, second_midi = -1;
    juce::String why;
};

constexpr int first_source = 2, second_source = 4; // "A003" and "A005"
constexpr int browser_pick = 5, organiser_pick = 12;

class LibrarySession : public vx_test::StandaloneProcessorFixture
{
protected:
    /** The window built here as the program builds it, taken through the test's steps; the two
        patches that the morph blends are written to the patch folder here.
    */
    Library_Road find_road()
    {
        Library_Road t;
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return t.why = "no window", t;
        auto* window = dynamic_cast<qdk_vx::Zorva::MainGUI*> (editor->get_main_gui());
        if (window == nullptr || window->presets_ui == nullptr || window->side_panel == nullptr)
            return t.why = "not the edition's window", t;
        auto& bar = *window->presets_ui;
        auto& side = *window->side_panel;
        help_checkbox =
            editor->getLocalArea (&window->help_checkbox, window->help_checkbox.getLocalBounds()).getCentre();
        auto area_of = [&editor] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };
        auto clickable = [&] (juce::Component& c, juce::Rectangle<int>& r)
        {
            r = area_of (c);
            return vx_test::shown_within (c, *editor) && r.getWidth() >= 10 &&
                   editor->getComponentAt (r.getCentre()) == &c;
        };
        auto choose_tab = [&] (qdk_gui::MyTextButton& tab)
        {
            tab.setToggleState (true, juce::dontSendNotification);
            side.buttonClicked (&tab);
            vx_test::runMessageLoopFor (300);
        };
        t.editor = editor->getLocalBounds();

        // 1. Audition, from the patch bar.
        if (!clickable (bar.audition_button, t.audition))
            return t.why = "the patch bar shows no Audition button to click", t;
        bar.buttonClicked (&bar.audition_button);
        vx_test::runMessageLoopFor (300);
        if (window->audition == nullptr || window->audition->labels.size() < 8)
            return t.why = "no audition panel", t;
        auto& panel = *window->audition;
        t.audition_label = area_of (*panel.labels[7]);
        t.audition_close = area_of (panel.close_button);
        t.audition_ground = area_of (panel).getTopLeft() + juce::Point<int> (3, 3);
        panel.buttonClicked (&panel.close_button);
        vx_test::runMessageLoopFor (200);

        // 2. Morph: two patches that a knob sets apart, chosen in the panel's lists.
        auto* set = app().get_parameters();
        auto* bank = bar.presets;
        if (set == nullptr || bank == nullptr)
            return t.why = "no parameters or bank", t;
        if (!clickable (side.rand_morph_button, t.morph_tab))
            return t.why = "no Randomise / Morph tab", t;
        choose_tab (side.rand_morph_button);
        t.morph_editor = editor->getLocalBounds();
        auto& morph = side.morph_controls;
        if (!clickable (morph.morph_slider, t.slider))
            return t.why = "the morph slider takes no click", t;

        auto cell_of = [&] (qdk_gui::MultiCombo& combo, const juce::String& text, juce::Rectangle<int>& box,
                            juce::Rectangle<int>& cell)
        {
            box = area_of (combo);
            auto* hit = editor->getComponentAt (box.getCentre());
            if ((hit != &combo && !combo.isParentOf (hit)) || !combo.prepare_grid_popup())
                return false;
            auto& grid = combo.get_grid();
            grid.setVisible (true);
            bool found = false;
            for (int i = 0; i < grid.get_cell_count() && !found; ++i)
                if (auto* label = grid.get_cell (i, true); label != nullptr && label->getText() == text)
                {
                    cell = area_of (*label);
                    found = true;
                }
            grid.setVisible (false);
            return found;
        };
        if (!cell_of (morph.preset1_combo, "A003", t.first_box, t.first_cell) ||
            !cell_of (morph.preset2_combo, "A005", t.second_box, t.second_cell))
            return t.why = "the morph lists offer no A003 and A005", t;

        auto* p1 = bank->get (first_source, false, true, true);
        auto* p2 = bank->get (second_source, false, true, true);
        if (p1 == nullptr || p2 == nullptr)
            return t.why = "no patches to morph", t;
        morph.preset1_combo.setSelectedItemIndex (first_source, juce::dontSendNotification);
        morph.preset2_combo.setSelectedItemIndex (second_source, juce::dontSendNotification);
        for (int i = 0; i < set->size() && t.path.isEmpty(); ++i)
        {
            auto* p = set->get_param (i);
            auto* knob = p != nullptr ? vx_test::knob_of (p->control) : nullptr;
            if (knob == nullptr || knob->getSliderStyle() != juce::Slider::RotaryVerticalDrag || p->midi.nrpn_msb < 0 ||
                p->midi.nrpn_index != -1 || p->midi.min >= p->midi.max)
                continue;
            // A knob that takes part in the morph: the blend's ends are the two patches' values.
            const int was1 = p1->get_value (p->path, p->get_value()), was2 = p2->get_value (p->path, p->get_value());
            p1->set_value (p->path, p->midi.min, false);
            p2->set_value (p->path, p->midi.max, false);
            // The far end of the slider stops a step short of the second patch.
            const bool moved = morph.morph (127) && p->get_value() > p->midi.min;
            const int far = p->get_value();
            if (moved && morph.morph (0) && p->get_value() == p->midi.min)
            {
                t.path = p->path;
                t.nrpn_msb = p->midi.nrpn_msb;
                t.nrpn_lsb = p->midi.nrpn_lsb;
                t.first_midi = p->value_to_midi (p->midi.min, false, false);
                t.second_midi = p->value_to_midi (far, false, false);
                app().auto_save (first_source, false, true, false);
                app().auto_save (second_source, false, true, false);
            }
            else
            {
                p1->set_value (p->path, was1, false);
                p2->set_value (p->path, was2, false);
            }
        }
        if (t.path.isEmpty())
            return t.why = "no knob takes part in the morph", t;

        // 3. Browse, once the bank has loaded: a pick in the browser's grid.
        if (!runUntil ([&] { return side.browse_button.isEnabled(); }, 60000))
            return t.why = "Browse never enabled", t;
        if (!clickable (side.browse_button, t.browse_tab))
            return t.why = "the Browse tab takes no click", t;
        choose_tab (side.browse_button);
        t.browse_editor = editor->getLocalBounds();
        auto& browser = side.browser;
        auto* cell = browser.left_pane.grid.get_cell (browser_pick, true);
        if (cell == nullptr || !clickable (*cell, t.browser_cell))
            return t.why = "the browser's cell takes no click", t;

        // 4. The organiser, from the browser's "Organise": a pick in its left pane.
        if (!clickable (browser.organise_button, t.organise))
            return t.why = "\"Organise\" takes no click", t;
        browser.organise_button.setToggleState (true, juce::dontSendNotification);
        browser.buttonClicked (&browser.organise_button);
        vx_test::runMessageLoopFor (300);
        t.organiser_editor = editor->getLocalBounds();
        auto* organiser = dynamic_cast<qdk_gui::PresetBrowser*> (window->organiser.get());
        auto* organiser_cell =
            organiser != nullptr ? organiser->left_pane.grid.get_cell (organiser_pick, true) : nullptr;
        if (organiser_cell == nullptr || !clickable (*organiser_cell, t.organiser_cell))
            return t.why = "the organiser's cell takes no click", t;
        return t;
    }

    juce::Point<int> help_checkbox;
};

TEST_F (LibrarySession, AuditionMorphBrowserAndOrganiserReachTheInstrumentFromTheRealWindow)
{
    const auto t = find_road();
    ASSERT_TRUE (t.why.isEmpty()) << t.why;

    // The program starts on a home holding the two patches written here.
    const auto home = juce::File::createTempFile ("vx_library_home");
    struct Remove_Home
    {
        juce::File folder;
        ~Remove_Home() { folder.deleteRecursively(); }
    } remove_home{home};
    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("library");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output, home);
    const auto patches = run.get_data_folder().getChildFile ("patches");
    ASSERT_TRUE (patches.createDirectory());
    for (const int slot : {first_source, second_source})
    {
        const auto name = "Patch_" + juce::String (slot) + ".xml";
        ASSERT_TRUE (vx_test::patches_folder().getChildFile (name).copyFileTo (patches.getChildFile (name))) << name;
    }

    juce::String why;
    const auto window = run.start_connected (help_checkbox, true, why);
    ASSERT_NE (window, 0) << why;
    juce::StringArray lines;
    ASSERT_EQ (run.get_window_geometry (window).getWidth(), t.editor.getWidth())
        << "the program's window is not the one built here";

    const auto click = [&] (juce::Rectangle<int> r)
    {
        const auto p = run.get_window_geometry (window).getPosition() + r.getCentre();
        return run.drag ({p, p.translated (1, 0)}, 1);
    };
    // A patch edited by a stray click (a busy start may take the help's checkbox click twice) makes
    // the bar ask before it drops the edits: the question is answered Ok wherever it comes.
    const auto answer_question = [&]
    {
        if (const auto question = run.wait_for_window ("Discard Changes - Patch", 1500); question != 0)
            run.answer (question, "Return", 15000);
    };
    // What the window shows at a point, from a picture of it.
    const auto shows = [&] (juce::Point<int> point, juce::uint32 argb)
    {
        if (!run.screenshot (window, "probe.png"))
            return false;
        const auto image = juce::ImageFileFormat::loadFrom (output.getChildFile ("probe.png"));
        const auto c = image.isValid() ? image.getPixelAt (point.x, point.y) : juce::Colour();
        const auto want = juce::Colour (argb);
        return std::abs (c.getRed() - want.getRed()) + std::abs (c.getGreen() - want.getGreen()) +
                   std::abs (c.getBlue() - want.getBlue()) <=
               6;
    };
    // The window takes the size a step gives it (a busy program may miss the click that makes it).
    const auto reaches_size = [&] (juce::Rectangle<int> button, juce::Rectangle<int> editor)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (!click (button))
                return false;
            if (runUntil ([&] { return run.get_window_geometry (window).getHeight() == editor.getHeight(); }, 15000))
                return true;
        }
        return false;
    };
    lines = run.get_log_lines();
    const auto edit_line = vx_test::StandaloneSession::find_line (lines, "Edit patch: ");
    ASSERT_GE (edit_line, 0) << lines.joinIntoString ("\n");
    const auto stored = "Emulated instrument: stored slot " +
                        lines[edit_line].fromLastOccurrenceOf ("Edit patch: ", false, false).trim();
    // A click that loads a patch: the instrument stores it in its edit slot.
    const auto loads_patch = [&] (juce::Rectangle<int> cell)
    {
        lines = run.get_log_lines();
        const auto last = lines[lines.size() - 1];
        if (!click (cell))
            return false;
        answer_question();
        return run.wait_for_log ({last, stored}, lines, 15000);
    };
    constexpr int attempts = 5;

    // 1. Audition: the bar's button opens the panel over the window, a click on a label loads that
    // patch, "Close" ends the panel.
    const auto ground = juce::Colour (qdk_gui::Audition::background_colour).getARGB();
    bool auditioned = false;
    for (int attempt = 0; attempt < attempts && !auditioned; ++attempt)
    {
        ASSERT_TRUE (click (t.audition));
        answer_question();
        if (runUntil ([&] { return shows (t.audition_ground, ground); }, 5000))
            auditioned = loads_patch (t.audition_label);
    }
    EXPECT_TRUE (auditioned) << lines.joinIntoString ("\n");
    EXPECT_TRUE (run.screenshot (window, "audition.png"));
    for (int attempt = 0; attempt < attempts && shows (t.audition_ground, ground); ++attempt)
    {
        click (t.audition_close);
        juce::Thread::sleep (500);
    }
    EXPECT_FALSE (shows (t.audition_ground, ground)) << "the audition panel stayed open";

    // 2. Morph: the tab, A003 and A005 in the two lists, then the slider to either end; the
    // instrument hears the knob the two patches set apart at each patch's value (the far end a
    // step short of the second).
    ASSERT_TRUE (reaches_size (t.morph_tab, t.morph_editor)) << run.get_program_output();
    const auto nrpn =
        "Emulated instrument: NRPN " + juce::String (t.nrpn_msb) + "/" + juce::String (t.nrpn_lsb) + " ch 1 = ";
    const auto slide_to = [&] (bool right, int midi)
    {
        const auto r = run.get_window_geometry (window).getPosition();
        const auto from =
            r + juce::Point<int> (right ? t.slider.getX() + 2 : t.slider.getRight() - 2, t.slider.getCentreY());
        const auto to =
            r + juce::Point<int> (right ? t.slider.getRight() + 20 : t.slider.getX() - 20, t.slider.getCentreY());
        lines = run.get_log_lines();
        const auto last = lines[lines.size() - 1];
        return run.drag ({from, to}, 12) && run.wait_for_log ({last, nrpn + juce::String (midi) + ":"}, lines, 15000);
    };
    bool morphed = false;
    for (int attempt = 0; attempt < attempts && !morphed; ++attempt)
    {
        for (const auto& [box, cell] : {std::pair (t.first_box, t.first_cell), std::pair (t.second_box, t.second_cell)})
        {
            click (box);
            juce::Thread::sleep (1500); // the list is filled when it first opens
            click (cell);
            juce::Thread::sleep (500);
        }
        morphed = slide_to (true, t.second_midi);
        if (!morphed)
            run.press_key (window, "Escape");
    }
    EXPECT_TRUE (morphed) << t.path << "\n" << lines.joinIntoString ("\n");
    EXPECT_TRUE (run.screenshot (window, "morph_sources.png"));
    EXPECT_TRUE (slide_to (false, t.first_midi)) << t.path << "\n" << lines.joinIntoString ("\n");
    EXPECT_TRUE (run.screenshot (window, "morphed.png"));

    // 3. Browse (enabled once the bank has loaded): a cell of its grid loads that patch. The tab
    // keeps the side panel's size, so it is clicked again with each try.
    bool browsed = false;
    for (int attempt = 0; attempt < attempts && !browsed; ++attempt)
    {
        ASSERT_TRUE (click (t.browse_tab));
        juce::Thread::sleep (1000);
        browsed = loads_patch (t.browser_cell);
    }
    EXPECT_TRUE (browsed) << lines.joinIntoString ("\n");
    EXPECT_TRUE (run.screenshot (window, "browser.png"));

    // 4. "Organise" opens the organiser over the window; a cell of its left pane loads that patch.
    ASSERT_TRUE (reaches_size (t.organise, t.organiser_editor)) << run.get_program_output();
    bool organised = false;
    for (int attempt = 0; attempt < attempts && !organised; ++attempt)
        organised = loads_patch (t.organiser_cell);
    EXPECT_TRUE (organised) << lines.joinIntoString ("\n");
    EXPECT_TRUE (run.screenshot (window, "organiser.png"));

    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();
}
} // namespace
