// The settings page as a person uses it in the running program: started with the instrument's port
// closed ("[None]" stored), the port list of the settings page is opened with the pointer and the
// emulated instrument's port is chosen; the page shows "Connected" after the handshake, and the MIDI
// monitor's "Save Output" writes that session's traffic to "midi_mon.txt". Where each control sits on
// the screen comes from the same window built here, headless, with the same settings and size.

#include "app/AppState.h"
#include "editions/zorva/EmulatedZorvasynth.h"
#include "editions/zorva/MainGUI.h"
#include "gui/main/Setup.h"
#include "support/ProcessorFixture.h"
#include "support/StandaloneSession.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
/** What the test clicks, in the editor's coordinates. */
struct Targets
{
    juce::Rectangle<int> editor, synth_port, port_cell, status, monitor_tab, save_output, help_checkbox;
};

/** The settings the program starts with, in its ".properties" file: a first start (the help
    opens) with the port closed; the MIDI options are stored together, as the program stores them.
*/
const std::pair<const char*, const char*> start_settings[] = {
    {"midi_port_0", "[None]"},        {"midi_sets_dirty", "0"},   {"midi_in", "1"}, {"midi_thru", "1"},
    {"show_sub_panel", "1"},          {"show_midi_monitor", "1"}, {"skin", "4"},    {"default_skin_set", "1"},
    {"zorva_edit_preset_shown", "1"},
};

juce::String properties_text()
{
    juce::XmlElement root ("PROPERTIES");
    for (auto [key, value] : start_settings)
    {
        auto* e = root.createNewChildElement ("VALUE");
        e->setAttribute ("name", key);
        e->setAttribute ("val", value);
    }
    return root.toString();
}

class SettingsSession : public vx_test::StandaloneProcessorFixture
{
protected:
    /** Builds the editor as the program does and reads where its controls are. */
    std::optional<Targets> find_targets (const juce::StringArray& port_items)
    {
        for (auto [key, value] : start_settings)
            app().get_app_state()->set_setting (key, value, false);

        auto editor = make_editor();
        if (editor == nullptr)
            return std::nullopt;

        const bool window_up = wait_for_main_window (editor);
        auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
        auto* page = window != nullptr ? window->get_setup() : nullptr;
        if (!window_up || page == nullptr || !vx_test::shown_within (*page, *editor))
            return std::nullopt;

        Targets t;
        t.editor = editor->getLocalBounds();
        auto area_of = [&editor] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };
        t.synth_port = area_of (page->synth_port);
        t.status = area_of (page->status_label);
        t.help_checkbox = area_of (window->help_checkbox);

        // The list the program shows, opened as a click opens it.
        qdk_gui::Setup::set_port_items (page->synth_port, port_items);
        if (!page->synth_port.prepare_grid_popup())
            return std::nullopt;
        auto* cell = page->synth_port.get_grid().get_cell (1, true);
        if (cell == nullptr)
            return std::nullopt;
        t.port_cell = area_of (*cell);

        t.monitor_tab = area_of (window->side_panel->monitor_button);
        t.save_output = area_of (window->midi_monitor.save_output_button);
        // The monitor shows in the side panel's tab: its button's place is the one it has there.
        window->side_panel->monitor_button.triggerClick();
        vx_test::runMessageLoopFor (50);
        t.save_output = area_of (window->midi_monitor.save_output_button);
        return t;
    }
};

bool click (vx_test::StandaloneSession& run, juce::Point<int> at)
{
    juce::String ignored;
    return run.run_tool ({"xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y), "click", "1"},
                         ignored);
}
} // namespace

TEST_F (SettingsSession, ChoosingTheInstrumentsPortOnTheSettingsPageConnectsAndTheMonitorDumpIsWritten)
{
    const juce::String port = qdk_platform::EmulatedZorvasynth::default_port_name;
    const auto targets = find_targets ({"[None]", port});
    ASSERT_TRUE (targets.has_value()) << "the settings page is not shown in the window built here";

    const auto home = juce::File::createTempFile ("vx_settings_session");
    ASSERT_TRUE (home.getChildFile (".config/Voxarelle-Zorva").createDirectory());
    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("settings_port");
    vx_test::StandaloneSession run (juce::File (VX_STANDALONE_PROGRAM), output, home);
    ASSERT_TRUE (run.get_properties_file().replaceWithText (properties_text()));
    ASSERT_TRUE (run.start());

    // Started without a port: nothing is opened.
    juce::StringArray lines;
    ASSERT_TRUE (run.wait_for_log ({"Opening MIDI ports completed"}, lines)) << lines.joinIntoString ("\n") << "\n"
                                                                             << run.get_program_output();
    const auto window = run.wait_for_window();
    ASSERT_NE (window, 0) << run.get_program_output();
    // The window takes its size once the editor is attached.
    auto geometry = run.get_window_geometry (window);
    for (int wait = 0; wait < 600 && geometry.getWidth() != targets->editor.getWidth(); ++wait)
    {
        juce::Thread::sleep (100);
        geometry = run.get_window_geometry (window);
    }
    run.screenshot (window, "settings_start.png");
    ASSERT_EQ (geometry.getWidth(), targets->editor.getWidth()) << "the program's window is not the one built here";
    ASSERT_EQ (geometry.getHeight(), targets->editor.getHeight());
    for (const auto* unheard : {"Handshake succeeded", "Emulated instrument: sending slot"})
        ASSERT_EQ (vx_test::StandaloneSession::find_line (lines, unheard), -1)
            << unheard << " before a port was chosen";

    // A first start opens the help; a person closes it before anything else.
    ASSERT_TRUE (run.close_help (window, targets->help_checkbox.getCentre())) << run.get_program_output();
    EXPECT_TRUE (run.screenshot (window, "settings_before.png"));

    // The port list opens on a click; the instrument's port is the second entry. Like a person, the
    // test tries again when the program was still busy with its start and missed the click.
    const auto at = geometry.getPosition();
    bool connected = false;
    for (int attempt = 0; attempt < 4 && !connected; ++attempt)
    {
        ASSERT_TRUE (click (run, at + targets->synth_port.getCentre()));
        juce::Thread::sleep (300); // the list opens on the next message
        ASSERT_TRUE (click (run, at + targets->port_cell.getCentre()));
        connected = run.wait_for_log ({"Emulated instrument: sending slot"}, lines, 20000);
    }
    ASSERT_TRUE (connected) << lines.joinIntoString ("\n");

    // The page says so: the status line turns green with "Connected" (read off the screen, left of
    // the centred text).
    bool green = false;
    for (int attempt = 0; attempt < 50 && !green; ++attempt)
    {
        EXPECT_TRUE (run.screenshot (window, "settings_connected.png"));
        const auto shot = juce::ImageFileFormat::loadFrom (output.getChildFile ("settings_connected.png"));
        const auto probe = targets->status.getPosition() + juce::Point<int> (4, targets->status.getHeight() / 2);
        green = shot.isValid() && shot.getPixelAt (probe.x, probe.y).getARGB() == qdk_gui::Setup::connected_colour;
        if (!green)
            juce::Thread::sleep (100);
    }
    EXPECT_TRUE (green) << "the status line is not the connected colour";

    // The monitor's tab, then "Save Output": the dump holds the handshake of this session.
    const auto dump = run.get_documents().getChildFile ("midi_mon.txt");
    bool written = false;
    for (int attempt = 0; attempt < 4 && !written; ++attempt)
    {
        ASSERT_TRUE (click (run, at + targets->monitor_tab.getCentre()));
        juce::Thread::sleep (300);
        ASSERT_TRUE (click (run, at + targets->save_output.getCentre()));
        for (int wait = 0; wait < 50 && !dump.existsAsFile(); ++wait)
            juce::Thread::sleep (100);
        written = dump.existsAsFile();
    }
    ASSERT_TRUE (written) << run.get_program_output();
    EXPECT_TRUE (run.screenshot (window, "monitor_saved.png"));
    const auto notice = run.wait_for_window ("MIDI Monitor", 15000);
    if (notice != 0)
        run.answer (notice, "Return", 15000);

    const auto text = dump.loadFileAsString();
    dump.copyFileTo (output.getChildFile ("midi_mon.txt"));
    EXPECT_TRUE (text.startsWith ("1 ")) << text.substring (0, 400);
    EXPECT_TRUE (text.contains ("Handshake succeeded")) << text.substring (0, 2000);
    EXPECT_TRUE (text.contains ("out  f0 00 20 2b 00 6f")) << "the fetch request's bytes\n" << text.substring (0, 2000);
    EXPECT_TRUE (text.contains ("in   00: f0 ")) << "the patch in rows\n" << text.substring (0, 2000);

    EXPECT_TRUE (run.quit()) << run.get_program_output();
    run.keep_log();

    // The port chosen on the page is the one the settings remember.
    EXPECT_TRUE (run.get_properties_file().loadFileAsString().contains ("name=\"midi_port_0\" val=\"" + port + "\""))
        << run.get_properties_file().loadFileAsString();
    home.deleteRecursively();
}
