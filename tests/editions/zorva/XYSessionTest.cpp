// The XY pads in a session as a person runs it: the built standalone program on a display of its
// own with the emulated instrument. Its global XY set puts two knobs on pad 1; Shift and a click on
// "XY Perf" show the pads with that set, and a drag across pad 1 with the real pointer reaches the
// instrument as those two knobs' NRPNs and nothing else. Where the button and the pad are comes from
// the same window built here, headless, by the same code at the same size.

#include "gui/main/MainGUI_Base.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using qdk_gui::MainGUI_Base;

/** What the test needs of the window as the program lays it out. */
struct XY_Geometry
{
    juce::StringArray nrpn_prefixes; ///< the two knobs' log lines, "NRPN msb/lsb ch 1 = "
    juce::String global_set;         ///< the "xy_global" document that puts them on pad 1
    juce::Point<int> xy_tab;         ///< the centre of the side panel's "XY / Performance" tab
    juce::Point<int> xy_perf_button; ///< the centre of "XY Perf" in the window once the tab shows
    juce::Rectangle<int> pad_square; ///< pad 1's square in the window, with the side panel shown
    juce::Rectangle<int> editor;     ///< the window's size with the side panel shown
    juce::Point<int> help_checkbox;
};

class XYSession : public vx_test::StandaloneProcessorFixture
{
protected:
    std::optional<XY_Geometry> find_geometry()
    {
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return std::nullopt;

        auto* window = dynamic_cast<MainGUI_Base*> (editor->get_main_gui());
        auto* set = app().get_parameters();
        if (window == nullptr || set == nullptr)
            return std::nullopt;

        XY_Geometry g;
        auto& box = window->help_checkbox;
        g.help_checkbox = editor->getLocalArea (&box, box.getLocalBounds()).getCentre();

        // Two knobs that reach the instrument as plain NRPNs, by their places in the pads' list.
        auto& panel = *window->get_xy_panel();
        const auto names = panel.get_names();
        juce::XmlElement root (MainGUI_Base::xy_global_key);
        auto* global = root.createNewChildElement ("GlobalXY");
        for (int i = 0; i < names.size() && g.nrpn_prefixes.size() < 2; ++i)
        {
            auto* p = set->find_param (names[i], true);
            if (p == nullptr || p->midi.nrpn_msb < 0 || p->midi.nrpn_index != -1 || p->midi.max - p->midi.min < 20)
                continue;
            global->setAttribute ("id_" + juce::String (g.nrpn_prefixes.size()), i + 1);
            g.nrpn_prefixes.add ("Emulated instrument: NRPN " + juce::String (p->midi.nrpn_msb) + "/" +
                                 juce::String (p->midi.nrpn_lsb) + " ch 1 = ");
        }
        if (g.nrpn_prefixes.size() < 2)
            return std::nullopt;
        g.global_set = root.toString();

        // The side panel's "XY / Performance" tab shows the pads; then "XY Perf" on the bar.
        auto& side = *window->side_panel;
        if (!vx_test::shown_within (side.xy_button, *editor))
            return std::nullopt;
        g.xy_tab = editor->getLocalArea (&side.xy_button, side.xy_button.getLocalBounds()).getCentre();
        side.xy_button.setToggleState (true, juce::dontSendNotification);
        side.buttonClicked (&side.xy_button);
        vx_test::runMessageLoopFor (200);

        auto* button = window->bar_buttons[MainGUI_Base::bar_xy_perf];
        if (button == nullptr || !vx_test::shown_within (*button, *editor))
            return std::nullopt;
        g.xy_perf_button = editor->getLocalArea (button, button->getLocalBounds()).getCentre();
        button->setToggleState (true, juce::dontSendNotification);
        window->selector_button_clicked (button);
        vx_test::runMessageLoopFor (200);
        auto& pad = panel.get_frame (0).get_pad();
        if (!vx_test::shown_within (pad, *editor))
            return std::nullopt;
        g.pad_square =
            editor->getLocalArea (&pad, juce::Rectangle<int> (pad.get_size(), pad.get_size()) + pad.square_offset);
        g.editor = editor->getLocalBounds();
        return g;
    }
};
} // namespace

TEST_F (XYSession, ADragOnPadOneInTheRealWindowReachesTheInstrumentAsItsTwoKnobs)
{
    const auto geometry = find_geometry();
    ASSERT_TRUE (geometry.has_value()) << "the window shows no XY pads or no knob with an NRPN";

    const auto home = juce::File::createTempFile ("vx_xy_session_home");
    struct Remove_Home
    {
        juce::File folder;
        ~Remove_Home() { folder.deleteRecursively(); }
    } remove_home{home};
    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("xy_drag");

    // A first run writes the settings; its global XY set is then the two knobs on pad 1, as a run
    // in which the user mapped them leaves it.
    {
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("first"), home);
        ASSERT_TRUE (run.start());
        juce::StringArray lines;
        ASSERT_TRUE (run.wait_for_log ({"Opening MIDI ports completed", "Emulated instrument: sending slot"}, lines))
            << run.get_program_output();
        const auto window = run.wait_for_window();
        ASSERT_NE (window, 0) << run.get_program_output();
        const auto notice = run.wait_for_window ("Edit Buffer");
        ASSERT_TRUE (notice != 0 && run.answer (notice, "Return")) << run.get_program_output();
        ASSERT_TRUE (run.close_help (window, geometry->help_checkbox)) << run.get_program_output();
        ASSERT_TRUE (run.quit()) << run.get_program_output();

        juce::PropertiesFile::Options options;
        juce::PropertiesFile properties (run.get_properties_file(), options);
        ASSERT_TRUE (properties.containsKey (MainGUI_Base::xy_global_key)) << "the first run stored no global set";
        properties.setValue (MainGUI_Base::xy_global_key, geometry->global_set);
        ASSERT_TRUE (properties.save());
    }

    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("second"), home);
    ASSERT_TRUE (run.start());
    juce::StringArray lines;
    ASSERT_TRUE (run.wait_for_log ({"Opening MIDI ports completed", "Emulated instrument: sending slot"}, lines))
        << run.get_program_output();
    const auto window = run.wait_for_window();
    ASSERT_NE (window, 0) << run.get_program_output();

    // A click on the side panel's "XY / Performance" tab shows the pads. The program may still be
    // busy with its start and miss a click: a person clicks again.
    const auto place = run.get_window_geometry (window).getPosition();
    const auto click = [&] (juce::Point<int> at, bool shift)
    {
        const auto p = place + at;
        juce::StringArray command{"xdotool", "mousemove", "--sync", juce::String (p.x), juce::String (p.y)};
        command.addArray (shift ? juce::StringArray{"keydown", "shift", "click", "1", "keyup", "shift"}
                                : juce::StringArray{"click", "1"});
        juce::String ignored;
        return run.run_tool (command, ignored);
    };
    juce::Rectangle<int> now;
    for (int attempt = 0; attempt < 5 && now.getHeight() != geometry->editor.getHeight(); ++attempt)
    {
        ASSERT_TRUE (click (geometry->xy_tab, false));
        runUntil (
            [&]
            {
                now = run.get_window_geometry (window);
                return now.getHeight() == geometry->editor.getHeight();
            },
            10000);
    }
    ASSERT_EQ (now.getWidth(), geometry->editor.getWidth()) << "the program's window is not the one built here";
    ASSERT_EQ (now.getHeight(), geometry->editor.getHeight());

    // Shift and "XY Perf" switch the pads to the global set; then a drag from the bottom-left corner
    // of pad 1 to its top-right corner. When the instrument heard nothing the switch was missed, and
    // a person switches and drags again.
    lines = run.get_log_lines();
    const int before_drag = lines.size();
    const auto square = geometry->pad_square.translated (now.getX(), now.getY()).reduced (4);
    bool heard_both = false;
    for (int attempt = 0; attempt < 2 && !heard_both; ++attempt)
    {
        ASSERT_TRUE (click (geometry->xy_perf_button, true));
        ASSERT_TRUE (run.drag ({square.getBottomLeft(), square.getTopRight()}, 20));
        heard_both = run.wait_for_log ({lines[before_drag - 1], geometry->nrpn_prefixes[0]}, lines, 15000) &&
                     run.wait_for_log ({lines[before_drag - 1], geometry->nrpn_prefixes[1]}, lines, 15000);
    }
    ASSERT_TRUE (heard_both) << lines.joinIntoString ("\n");
    EXPECT_TRUE (run.screenshot (window, "after_drag.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();

    // From the drag on, the instrument heard those two knobs and nothing else until the quit turned
    // its notes off.
    lines = run.get_log_lines();
    int heard = 0;
    for (int i = before_drag; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (!line.contains ("Emulated instrument: ") || line.contains ("Emulated instrument: sent slot") ||
            line.contains ("Emulated instrument: sending slot"))
            continue;
        if (line.contains ("Emulated instrument: CC 123 "))
            break;

        EXPECT_TRUE (line.contains (geometry->nrpn_prefixes[0]) || line.contains (geometry->nrpn_prefixes[1]))
            << "pad 1 dragged, but the instrument heard: " << line;
        ++heard;
    }
    EXPECT_GT (heard, 2);
}
