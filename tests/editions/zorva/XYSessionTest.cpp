// The XY pads in a session as a person runs it: the built standalone program on a display of its
// own with the emulated instrument and a fresh home. Two knobs are put on pad 1 through their
// right-click menus ("Map to XY", then 1-X and 1-Y), the side panel's "XY / Performance" tab shows
// the pads, and a drag across pad 1 with the real pointer reaches the instrument as those two
// knobs' NRPNs and nothing else. The same tab shows the perform controls, which take a knob as
// their source the same way ("Map to custom"). Where the knobs, the tab, the pad and the controls
// are comes from the same window built here, headless, by the same code at the same size.

#include "gui/controls/UIControl.h"
#include "gui/main/MainGUI_Base.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "editions/zorva/SessionKnobs.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace
{
using qdk_gui::MainGUI_Base;

/** A knob as the program shows it, and how its menu is walked with the keyboard to a mapping
    entry ("Map to XY", "Map to custom").
*/
struct Mapped_Knob
{
    juce::Point<int> centre;
    int downs_to_map_item = 0;
    juce::String nrpn_prefix; ///< its log lines, "NRPN msb/lsb ch 1 = "
    int parameter_index = -1;
    const qdk_midi::Parameter* parameter = nullptr;
};

/** What the test needs of the window as the program lays it out. */
struct XY_Geometry
{
    std::vector<Mapped_Knob> knobs;
    juce::Point<int> xy_tab;         ///< the centre of the side panel's "XY / Performance" tab
    juce::Rectangle<int> pad_square; ///< pad 1's square in the window once the tab shows
    juce::Rectangle<int> editor;     ///< the window's size once the tab shows
    juce::Point<int> help_checkbox;
    juce::Rectangle<int> perform_slider; ///< the slider of perform control 1 once the tab shows
};

using vx_test::knob_of;

class XYSession : public vx_test::StandaloneProcessorFixture
{
protected:
    /** Why the window did not give what the test needs. */
    juce::String why;
    std::optional<XY_Geometry> fail (const juce::String& reason)
    {
        why = reason;
        return std::nullopt;
    }

    /** Starts the program and waits until it is connected with its window up; a first start's
        notice about the edit buffer is answered and the help it opens is closed. 0 on failure.
    */
    static juce::int64 start_connected (vx_test::StandaloneSession& run, juce::Point<int> help_checkbox, bool first)
    {
        juce::String failure;
        const auto window = run.start_connected (help_checkbox, first, failure);
        if (window == 0)
            ADD_FAILURE() << failure;
        return window;
    }

    /** map_item: the knobs' menu item whose sub-menu maps them ("Map to XY" for the patch's pad
        assignments, "Map to global XY" for the global ones, "Map to custom" for the perform
        controls).
    */
    std::optional<XY_Geometry> find_geometry (const juce::String& map_item = "Map to XY")
    {
        auto editor = make_editor();
        if (editor == nullptr || !wait_for_main_window (editor))
            return fail ("no main window");

        auto* window = dynamic_cast<MainGUI_Base*> (editor->get_main_gui());
        auto* set = app().get_parameters();
        if (window == nullptr || set == nullptr)
            return fail ("no window or parameter set");

        XY_Geometry g;
        auto& box = window->help_checkbox;
        g.help_checkbox = editor->getLocalArea (&box, box.getLocalBounds()).getCentre();
        auto& panel = *window->get_xy_panel();

        // Two knobs, uncovered, that the pads can take and that reach the instrument as plain NRPNs.
        for (int i = 0; i < set->size() && g.knobs.size() < 2; ++i)
        {
            auto* p = set->get_param (i);
            auto* slider = p != nullptr ? knob_of (p->control) : nullptr;
            auto* control = p != nullptr ? dynamic_cast<qdk_gui::UIControl*> (p->control) : nullptr;
            if (slider == nullptr || control == nullptr ||
                slider->getSliderStyle() != juce::Slider::RotaryVerticalDrag || p->midi.nrpn_msb < 0 ||
                p->midi.nrpn_index != -1 || p->midi.max - p->midi.min < 20 || panel.find_name (*p) < 0 ||
                !vx_test::shown_within (*slider, *editor))
                continue;

            const auto bounds = editor->getLocalArea (slider, slider->getLocalBounds());
            auto* hit = editor->getComponentAt (bounds.getCentre());
            const auto menu = control->build_map_rhm();
            if (bounds.getWidth() < 10 || (hit != slider && !slider->isParentOf (hit)) || !menu.has_value())
                continue;

            // A key press on a menu opened with the mouse selects its first item; separators are
            // passed over.
            int downs = 0;
            bool found = false;
            for (juce::PopupMenu::MenuItemIterator it (menu->menu); it.next() && !found;)
                if (!it.getItem().isSeparator)
                {
                    ++downs;
                    found = it.getItem().text == map_item;
                }
            if (!found)
                continue;

            g.knobs.push_back ({bounds.getCentre(), downs,
                                "Emulated instrument: NRPN " + juce::String (p->midi.nrpn_msb) + "/" +
                                    juce::String (p->midi.nrpn_lsb) + " ch 1 = ",
                                p->index, p});
        }
        if (g.knobs.size() < 2)
            return fail ("fewer than two knobs the pads can take");

        auto& side = *window->side_panel;
        if (!vx_test::shown_within (side.xy_button, *editor))
            return fail ("the side panel's XY tab is not shown");
        g.xy_tab = editor->getLocalArea (&side.xy_button, side.xy_button.getLocalBounds()).getCentre();
        side.xy_button.setToggleState (true, juce::dontSendNotification);
        side.buttonClicked (&side.xy_button);
        vx_test::runMessageLoopFor (200);

        auto& pad = panel.get_frame (0).get_pad();
        if (!vx_test::shown_within (pad, *editor))
            return fail ("pad 1 is not shown");
        g.pad_square =
            editor->getLocalArea (&pad, juce::Rectangle<int> (pad.get_size(), pad.get_size()) + pad.square_offset);
        g.editor = editor->getLocalBounds();

        if (auto* perform = window->perform_controls.get())
            if (auto* slider = perform->get_slider (0); slider != nullptr && vx_test::shown_within (*slider, *editor))
                g.perform_slider = editor->getLocalArea (slider, slider->getLocalBounds());
        return g;
    }
};
} // namespace

namespace
{
/** A value of the program's settings file, empty when absent. */
juce::String stored_setting (vx_test::StandaloneSession& run, const juce::String& key)
{
    const auto xml = juce::parseXML (run.get_properties_file());
    if (xml == nullptr)
        return {};
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == key)
        {
            // A value that is a document is kept as the element itself.
            if (auto* element = value->getFirstChildElement())
                return element->toString();
            return value->getStringAttribute ("val");
        }
    return {};
}

/** Maps a knob through its right-click menu as a person does: the menu at the knob is walked with
    the keyboard down to its mapping entry (downs presses) and into it, taking the entry's first
    item. The program stores the mapping at once. A busy program may miss the click or the keys:
    a menu left open is closed with Escape and the menu is opened again, while the setting at key
    does not hold the text. False when it never did.
*/
bool map_through_menu (vx_test::StandaloneSession& run, juce::int64 window, juce::Point<int> knob, int downs,
                       const juce::String& key, const juce::String& text)
{
    constexpr int menu_min_height = 60, wait_ms = 20000;
    const auto stored = [&] { return stored_setting (run, key).contains (text); };
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        juce::String ignored;
        if (!run.run_tool (
                {"xdotool", "mousemove", "--sync", juce::String (knob.x), juce::String (knob.y), "click", "3"},
                ignored))
            return false;
        const auto menu = run.wait_for_other_window (window, menu_min_height, wait_ms);
        if (menu == 0)
            continue;
        juce::StringArray keys{"xdotool", "key", "--delay", "150"};
        for (int i = 0; i < downs; ++i)
            keys.add ("Down");
        keys.addArray ({"Right", "Return"});
        if (!run.run_tool (keys, ignored))
            return false;
        if (vx_test::runMessageLoopUntil (stored, wait_ms))
            return true;
        if (run.is_shown (menu))
        {
            run.press_key (menu, "Escape");
            run.wait_until_gone (menu, wait_ms);
        }
    }
    return stored();
}

/** Gives perform control index the range lo..hi (percent of its source's range) in the stored
    document of the settings file; false when the file holds no source for that control.
*/
bool store_range (const juce::File& properties, int index, int lo, int hi)
{
    auto xml = juce::parseXML (properties);
    auto* value = xml != nullptr ? xml->getChildByAttribute ("name", "perform_controls") : nullptr;
    if (value == nullptr)
        return false;

    // The document is kept either as the element itself or as its text.
    std::unique_ptr<juce::XmlElement> parsed;
    auto* document = value->getFirstChildElement();
    if (document == nullptr)
        document = (parsed = juce::parseXML (value->getStringAttribute ("val"))).get();
    auto* block = document != nullptr ? document->getChildByName ("Perform") : nullptr;
    auto* controls = block != nullptr ? block->getChildByName ("Controls") : nullptr;
    const auto n = juce::String (index);
    if (controls == nullptr || !controls->hasAttribute ("id_" + n))
        return false;

    controls->setAttribute ("min_" + n, lo);
    controls->setAttribute ("max_" + n, hi);
    if (parsed != nullptr)
        value->setAttribute ("val", parsed->toString());
    return xml->writeTo (properties);
}

/** Whether the window's band at the bottom, which it grew for the side panel, is drawn: a busy
    program lays the grown window out a moment later, and until then the band stays black. The
    picture is kept under the name.
*/
bool grown_band_drawn (vx_test::StandaloneSession& run, juce::int64 window, const juce::String& picture)
{
    if (!run.screenshot (window, picture))
        return false;
    const auto shot = juce::ImageFileFormat::loadFrom (run.get_output_folder().getChildFile (picture));
    for (int x = 0; x < shot.getWidth(); x += 8)
        if (shot.getPixelAt (x, shot.getHeight() - 20).getBrightness() > 0.05f)
            return true;
    return false;
}

/** Waits until the program's window has the width, give or take tolerance pixels; its geometry as
    last read.
*/
juce::Rectangle<int> wait_for_width (vx_test::StandaloneSession& run, juce::int64 window, int width, int timeout_ms,
                                     int tolerance = 2)
{
    juce::Rectangle<int> now;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    do
    {
        now = run.get_window_geometry (window);
        if (std::abs (now.getWidth() - width) <= tolerance)
            break;
        juce::Thread::sleep (100);
    } while (juce::Time::getMillisecondCounter() < deadline);
    return now;
}
/** A home folder that both runs of a test use, removed at the end. */
struct Shared_Home
{
    explicit Shared_Home (const juce::String& name)
        : folder (juce::File::createTempFile (name))
    {
    }
    ~Shared_Home() { folder.deleteRecursively(); }
    const juce::File folder;
};

/** Clicks the side panel's "XY / Performance" tab (tab, in the window) until the window has grown
    to the height that shows the pads, at least once; the window's geometry as last read.
*/
juce::Rectangle<int> open_pads_tab (vx_test::StandaloneSession& run, juce::int64 window, juce::Point<int> tab,
                                    int height)
{
    juce::Rectangle<int> now;
    for (int attempt = 0; attempt < 5 && (attempt == 0 || now.getHeight() != height); ++attempt)
    {
        const auto at = run.get_window_geometry (window).getPosition() + tab;
        juce::String ignored;
        if (!run.run_tool ({"xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y), "click", "1"},
                           ignored))
            break;
        vx_test::runMessageLoopUntil (
            [&]
            {
                now = run.get_window_geometry (window);
                return now.getHeight() == height;
            },
            10000);
    }
    return now;
}

} // namespace

TEST_F (XYSession, KnobsMappedToPadOneInTheRealWindowReachTheInstrumentFromADragOnThePad)
{
    const auto geometry = find_geometry();
    ASSERT_TRUE (geometry.has_value()) << why;

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("xy_drag");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output);
    const auto window = start_connected (run, geometry->help_checkbox, true);
    ASSERT_NE (window, 0);

    const auto place = run.get_window_geometry (window).getPosition();
    const auto run_xdotool = [&] (juce::StringArray command)
    {
        command.insert (0, "xdotool");
        juce::String ignored;
        return run.run_tool (command, ignored);
    };

    // Each knob's menu opened with the right button and walked with the keyboard: down to "Map to
    // XY", into it, and 1-X for the first knob, 1-Y for the second.
    for (size_t k = 0; k < 2; ++k)
    {
        const auto& knob = geometry->knobs[k];
        const auto at = place + knob.centre;
        juce::StringArray command{
            "mousemove", "--sync", juce::String (at.x), juce::String (at.y), "click", "3", "sleep", "1", "key",
            "--delay",   "150"};
        for (int i = 0; i < knob.downs_to_map_item; ++i)
            command.add ("Down");
        command.add ("Right");
        if (k == 1)
            command.add ("Down");
        command.add ("Return");
        ASSERT_TRUE (run_xdotool (command));
    }

    // The side panel's "XY / Performance" tab shows the pads; the window grows for them.
    const auto now = open_pads_tab (run, window, geometry->xy_tab, geometry->editor.getHeight());
    ASSERT_EQ (now.getWidth(), geometry->editor.getWidth()) << "the program's window is not the one built here";
    ASSERT_EQ (now.getHeight(), geometry->editor.getHeight());
    EXPECT_TRUE (run.screenshot (window, "pads_shown.png"));

    // From the bottom-left corner of pad 1 to its top-right corner.
    auto lines = run.get_log_lines();
    const int before_drag = lines.size();
    const auto square = geometry->pad_square.translated (now.getX(), now.getY()).reduced (4);
    ASSERT_TRUE (run.drag ({square.getBottomLeft(), square.getTopRight()}, 20));
    EXPECT_TRUE (run.wait_for_log ({lines[before_drag - 1], geometry->knobs[0].nrpn_prefix}, lines, 15000) &&
                 run.wait_for_log ({lines[before_drag - 1], geometry->knobs[1].nrpn_prefix}, lines, 15000))
        << lines.joinIntoString ("\n");
    EXPECT_TRUE (run.screenshot (window, "after_drag.png"));
    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();

    // From the drag on, the instrument heard those two knobs and nothing else until the quit turned
    // its notes off.
    const auto heard = vx_test::StandaloneSession::heard_from (run.get_log_lines(), before_drag);
    for (const auto& line : heard)
        EXPECT_TRUE (line.contains (geometry->knobs[0].nrpn_prefix) || line.contains (geometry->knobs[1].nrpn_prefix))
            << "pad 1 dragged, but the instrument heard: " << line;
    EXPECT_GT (heard.size(), 2);
}

// The window's state across a restart of the program, as a person makes it: in the first run a
// knob is put on pad 1's X axis of the global XY set through its right-click menu ("Map to global
// XY", 1-X) and the window is made smaller with the corner resizer (its zoom); the program is quit.
// The second run on the same home starts at that zoom; Shift and the "XY / Performance" tab show
// the global pads (pictured), and the state the second run stores holds the same global set.
TEST_F (XYSession, TheZoomAndTheGlobalPadsChosenInOneRunAreHowTheNextRunStarts)
{
    const auto geometry = find_geometry ("Map to global XY");
    ASSERT_TRUE (geometry.has_value()) << why;
    const auto& knob = geometry->knobs[0];

    const Shared_Home shared ("vx_xy_zoom_home");
    const auto& home = shared.folder;
    const auto output =
        juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("xy_zoom_restart");
    constexpr double chosen_zoom = 0.8;
    double zoom = 0;
    juce::String global_set;

    {
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("first"), home);
        const auto window = start_connected (run, geometry->help_checkbox, true);
        ASSERT_NE (window, 0);

        const auto before = run.get_window_geometry (window);
        ASSERT_EQ (before.getWidth(), geometry->editor.getWidth()) << "the program's window is not the one built here";

        // The knob's global XY entry, then 1-X; the program stores the global set at once.
        ASSERT_TRUE (map_through_menu (run, window, before.getPosition() + knob.centre, knob.downs_to_map_item,
                                       "xy_global", "id_0="))
            << run.get_properties_file().loadFileAsString();

        // The corner resizer, dragged up and left: the window keeps its shape at a smaller scale.
        const auto corner = before.getBottomRight() - juce::Point<int> (3, 3);
        const auto target =
            before.getPosition() + juce::Point<int> (juce::roundToInt (before.getWidth() * chosen_zoom),
                                                     juce::roundToInt (before.getHeight() * chosen_zoom));
        // The editor takes the nearest size its zoom allows (1366 wide for 1360 asked of 1700 here):
        // a drag is tried again only when the window did not follow it, not for those few pixels.
        const int target_width = target.x - before.getX(), tolerance = before.getWidth() / 100;
        juce::Rectangle<int> smaller;
        for (int attempt = 0; attempt < 4 && std::abs (smaller.getWidth() - target_width) > tolerance; ++attempt)
        {
            ASSERT_TRUE (run.drag ({corner, target}, 20));
            smaller = wait_for_width (run, window, target_width, 10000, tolerance);
        }
        ASSERT_LT (smaller.getWidth(), before.getWidth()) << run.get_program_output();
        zoom = (double) smaller.getWidth() / before.getWidth();
        juce::Thread::sleep (1000); // the zoom follows the editor's size once it has stayed for a moment
        EXPECT_TRUE (run.screenshot (window, "zoomed.png"));
        EXPECT_TRUE (run.quit()) << run.get_program_output();
        run.keep_log();

        EXPECT_NEAR (stored_setting (run, "zoom_").getDoubleValue(), zoom, 0.01)
            << run.get_properties_file().loadFileAsString();
        global_set = stored_setting (run, "xy_global");
        EXPECT_TRUE (global_set.contains ("id_0=")) << run.get_properties_file().loadFileAsString();
    }

    {
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("second"), home);
        const auto window = start_connected (run, geometry->help_checkbox, false);
        ASSERT_NE (window, 0);

        // The second run's window takes the zoom of the first.
        const int zoomed_width = juce::roundToInt (geometry->editor.getWidth() * zoom);
        auto now = wait_for_width (run, window, zoomed_width, 30000);
        EXPECT_NEAR (now.getWidth(), zoomed_width, 2) << "first run's zoom " << zoom;
        EXPECT_TRUE (run.screenshot (window, "restarted.png"));
        const double scale = (double) now.getWidth() / geometry->editor.getWidth();
        const auto on_screen = [&] (juce::Point<int> p) {
            return now.getPosition() +
                   juce::Point<int> (juce::roundToInt (p.x * scale), juce::roundToInt (p.y * scale));
        };

        // Shift and a click on the "XY / Performance" tab show the pads with the global set.
        const int pads_height = juce::roundToInt (geometry->editor.getHeight() * scale);
        for (int attempt = 0; attempt < 5 && std::abs (now.getHeight() - pads_height) > 2; ++attempt)
        {
            const auto tab = on_screen (geometry->xy_tab);
            juce::String ignored;
            ASSERT_TRUE (run.run_tool ({"xdotool", "mousemove", "--sync", juce::String (tab.x), juce::String (tab.y),
                                        "keydown", "shift", "click", "1", "keyup", "shift"},
                                       ignored));
            runUntil (
                [&]
                {
                    now = run.get_window_geometry (window);
                    return std::abs (now.getHeight() - pads_height) <= 2;
                },
                10000);
        }
        ASSERT_NEAR (now.getHeight(), pads_height, 2) << run.get_program_output();

        EXPECT_TRUE (runUntil ([&] { return grown_band_drawn (run, window, "global_pads.png"); }, 30000));

        EXPECT_TRUE (run.quit()) << run.get_program_output();
        run.keep_log();

        // The start stored the window's state again (with its zoom): the global set it read back
        // from the first run's, unchanged.
        EXPECT_EQ (stored_setting (run, "xy_global"), global_set);
        EXPECT_NEAR (stored_setting (run, "zoom_").getDoubleValue(), zoom, 0.01);
    }
}

// A perform control's source across a restart of the program, as a person gives it: in the first
// run a knob's right-click menu maps it to perform control 1 ("Map to custom", its first entry),
// which the program stores at once, and the program is quit. The control's range is set on the
// performance page, which the desktop layout offers only with a setting: the stored document is
// given one between the runs instead. The second run on the same home opens the side panel's
// "XY / Performance" tab with the control already captioned with the knob's name (pictured); a drag
// along that control with the real pointer reaches the instrument as the knob's NRPNs within that
// range and nothing else, and the state the second run stores still holds the source.
TEST_F (XYSession, APerformControlsSourceChosenInOneRunDrivesTheInstrumentInTheNext)
{
    const auto geometry = find_geometry ("Map to custom");
    ASSERT_TRUE (geometry.has_value()) << why;
    ASSERT_FALSE (geometry->perform_slider.isEmpty()) << "perform control 1 is not shown with the pads";
    const auto& knob = geometry->knobs[0];
    const auto source_entry = "id_0=\"" + juce::String (knob.parameter_index) + "\"";
    constexpr int low_percent = 25, high_percent = 75;
    const auto& p = *knob.parameter;
    const auto at_percent = [&p] (int percent)
    { return (int) (percent / 100.0 * (p.midi.max - p.midi.min) + p.midi.min); };
    const int lowest = at_percent (low_percent), highest = at_percent (high_percent);
    // What the instrument hears is the knob's value in the instrument's numbering: read back
    // through the parameter's numbering of each of its values.
    std::map<int, int> value_sent_as;
    for (int v = p.midi.min; v <= p.midi.max; ++v)
        value_sent_as[p.value_to_midi (v, false, false)] = v;

    const Shared_Home shared ("vx_perform_home");
    const auto& home = shared.folder;
    const auto output =
        juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("perform_restart");

    {
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("first"), home);
        const auto window = start_connected (run, geometry->help_checkbox, true);
        ASSERT_NE (window, 0);
        const auto place = run.get_window_geometry (window).getPosition();

        // The knob's "Map to custom", then its first entry; the program stores the source at once.
        const bool mapped = map_through_menu (run, window, place + knob.centre, knob.downs_to_map_item,
                                              "perform_controls", source_entry);
        if (!mapped)
        {
            run.screenshot (window, "not_mapped.png");
            run.keep_log();
        }
        ASSERT_TRUE (mapped) << run.get_properties_file().loadFileAsString();
        EXPECT_TRUE (run.quit()) << run.get_program_output();
        run.keep_log();
        EXPECT_TRUE (stored_setting (run, "perform_controls").contains (source_entry))
            << run.get_properties_file().loadFileAsString();
        ASSERT_TRUE (store_range (run.get_properties_file(), 0, low_percent, high_percent))
            << run.get_properties_file().loadFileAsString();
    }

    {
        vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output.getChildFile ("second"), home);
        const auto window = start_connected (run, geometry->help_checkbox, false);
        ASSERT_NE (window, 0);

        // The "XY / Performance" tab shows the pads and the perform controls; the window grows.
        const auto now = open_pads_tab (run, window, geometry->xy_tab, geometry->editor.getHeight());
        ASSERT_EQ (now.getWidth(), geometry->editor.getWidth()) << "the program's window is not the one built here";
        ASSERT_EQ (now.getHeight(), geometry->editor.getHeight());
        EXPECT_TRUE (runUntil ([&] { return grown_band_drawn (run, window, "restored_control.png"); }, 30000));

        // Along perform control 1 from its bottom to its top; a busy program may miss the first
        // drag, so it is made again while the instrument heard nothing of the knob.
        auto lines = run.get_log_lines();
        const int before_drag = lines.size();
        const auto track = geometry->perform_slider.translated (now.getX(), now.getY()).reduced (2, 6);
        bool heard_knob = false;
        for (int attempt = 0; attempt < 3 && !heard_knob; ++attempt)
        {
            ASSERT_TRUE (
                run.drag ({track.getCentre().withY (track.getBottom()), track.getCentre().withY (track.getY())}, 20));
            heard_knob = run.wait_for_log ({lines[before_drag - 1], knob.nrpn_prefix}, lines, 15000);
        }
        EXPECT_TRUE (heard_knob) << lines.joinIntoString ("\n");
        EXPECT_TRUE (run.screenshot (window, "control_moved.png"));
        EXPECT_TRUE (run.quit()) << run.get_program_output();
        run.keep_log();

        // From the drag on, the instrument heard the knob and nothing else until the quit turned
        // its notes off; the drag swept the control's range, the stored part of the knob's.
        int least = highest, most = lowest;
        for (const auto& line : vx_test::StandaloneSession::heard_from (run.get_log_lines(), before_drag))
        {
            EXPECT_TRUE (line.contains (knob.nrpn_prefix))
                << "perform control 1 moved, but the instrument heard: " << line;
            const auto sent_as = value_sent_as.find (line.fromFirstOccurrenceOf (knob.nrpn_prefix, false, false)
                                                         .upToFirstOccurrenceOf (":", false, false)
                                                         .getIntValue());
            ASSERT_NE (sent_as, value_sent_as.end()) << line;
            const int sent = sent_as->second;
            EXPECT_TRUE (sent >= lowest && sent <= highest)
                << line << " is " << sent << ", outside " << lowest << ".." << highest;
            least = juce::jmin (least, sent);
            most = juce::jmax (most, sent);
        }
        EXPECT_GE (most - least, (highest - lowest) * 3 / 4) << "the drag swept " << least << ".." << most;
        EXPECT_TRUE (stored_setting (run, "perform_controls").contains (source_entry))
            << run.get_properties_file().loadFileAsString();
    }
}
