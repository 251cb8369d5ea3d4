/*
 * Runs the application object's start-up against a recording window and emulated MIDI devices, and
 * checks what post_editor_init() does with them. run_startup() has to come first, because without
 * the parameter set the call fails and makes no window. The settings are written between the two
 * calls, since post_editor_init() acts on them. The window's list of calls, the ports' open states
 * and the controller bindings then show the effect.
 */
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AppState.h"
#include "editions/zorva/App.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"
#include "support/ProcessorFixture.h"

// What each new editor gets from the application object: the window made once and configured from
// the settings, the extra MIDI ports, the learned controls and the window's start-up command.

namespace
{
/** The main window as the application object sees it; records what it is asked. */
struct RecordingWindow : juce::Component, qdk_app::MainGUI_Interface
{
    // The flags become suffixes: "zoom 1.5 stored" means that do_not_apply was set and from_editor
    // was not.
    void set_zoom (float scale, int, bool do_not_apply, bool from_editor) override
    {
        calls.add ("zoom " + juce::String (scale) + (do_not_apply ? " stored" : "") + (from_editor ? " editor" : ""));
    }
    void read_window_state (juce::PropertySet&) override { calls.add ("read state"); }
    void after_state_restored() override { calls.add ("restored"); }
    void show_connection_state (bool connected) override { calls.add (connected ? "connected" : "not connected"); }
    void post_command (int command) override { calls.add ("command " + juce::String (command)); }

    juce::StringArray calls;
};

/** The edition's application object with a window of its own. */
class WindowedApp : public qdk_vx::Zorva::App
{
public:
    WindowedApp()
        : App (nullptr)
    {
    }

    // The first phase makes the window and registers it. The second only leaves its mark and
    // relies on the first having run, as window is null until then. The two marks show what
    // happens between the phases, such as the zoom being stored.
    void create_gui (bool first_phase) override
    {
        if (first_phase)
            set_main_gui (window = new RecordingWindow());

        window->calls.add (first_phase ? "create 1" : "create 2");
    }

    RecordingWindow* window = nullptr;
};

class PostEditorInitTest : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        vx_test::patches_folder().createDirectory();
        devices.add_input ("Surface");
        // Routing ports are virtual ports with both sides.
        for (const auto* name : {"voxarelleroutein", "voxarellerouteout"})
        {
            devices.add_input (name);
            devices.add_output (name);
        }
    }

    void TearDown() override
    {
        // This global outlives the test: the window test ends with it set to true, and a failed
        // ASSERT could leave it so earlier.
        qdk_app::host_is_vst3 = false;
        TempHome::TearDown();
    }

    // Declared before scoped, which is built from it: members are destroyed in reverse order, so
    // the devices go last.
    qdk_platform::EmulatedSynthDevices devices;
    qdk_platform::ScopedMidiDevices scoped{devices};
};

TEST_F (PostEditorInitTest, TheWindowIsMadeOnceAndConfiguredFromTheSettings)
{
    WindowedApp app;
    EXPECT_FALSE (app.post_editor_init (nullptr, true)) << "no window without the parameter set";
    EXPECT_EQ (app.window, nullptr);

    app.run_startup (true);
    auto* settings = app.get_own_app_state();
    // The standalone program reads the bare key; the plug-in's key carries its format.
    settings->set_setting ("zoom_", 1.5, false);
    settings->set_setting ("zoom_vst3", 0.75, false);
    auto* midi = app.get_midi_processor();
    // Read before the call, so that the expected list fits either outcome of the start-up; state 0
    // counts as connected.
    const bool connected = midi->get_port (0)->get_state() == 0;

    ASSERT_TRUE (app.post_editor_init (nullptr, true));
    ASSERT_NE (app.window, nullptr);
    EXPECT_EQ (app.window->calls,
               juce::StringArray ({"create 1", "zoom 1.5 stored", "create 2", "read state", "restored",
                                   connected ? "connected" : "not connected", "command -100"}));
    EXPECT_NE (dynamic_cast<qdk_gui::VoxarelleLookAndFeel*> (&app.window->getLookAndFeel()), nullptr);
    EXPECT_TRUE (app.window->isVisible());
    EXPECT_EQ (app.window->getParentComponent(), nullptr) << "without an editor it stays without a parent";
    ASSERT_NE (midi->get_tuning_bank(), nullptr);
    EXPECT_EQ (midi->get_tuning_bank()->get_count(), 0) << "this edition has no tuning tables";

    // Later calls attach the same window again; only the plug-in's command differs.
    for (const bool plugin : {false, true})
    {
        qdk_app::host_is_vst3 = plugin;
        app.window->calls.clear();
        ASSERT_TRUE (app.post_editor_init (nullptr, true));
        // The single entry is the whole record: a window that exists is not created, zoomed or
        // restored a second time.
        EXPECT_EQ (app.window->calls, juce::StringArray (plugin ? "command -106" : "command -100"));
    }
}

TEST_F (PostEditorInitTest, TheControlSurfaceRoutingPortsAndLearnedControlsFollowTheSettings)
{
    WindowedApp app;
    app.run_startup (true);
    auto* settings = app.get_own_app_state();
    auto* midi = app.get_midi_processor();
    auto* surface = midi->get_port (qdk_midi::MIDIProcessor::control_surface_port);
    ASSERT_NE (surface, nullptr);

    struct Case
    {
        const char* port;
        const char* old_key;
        bool opened;
    };
    // An empty port falls back to the old key, so "" with "Surface" opens the input. A port of
    // "[None]" is a choice of its own and wins over the old key, so "[None]" with "Surface" stays
    // closed.
    for (const auto& c : {Case{"", "[None]", false}, Case{"[None]", "Surface", false}, Case{"", "Surface", true},
                          Case{"Surface", "", true}})
    {
        SCOPED_TRACE (juce::String (c.port) + " / " + c.old_key);
        // Closes what the previous round may have opened, so that an open input can only come from
        // this round's settings.
        midi->close_input (qdk_midi::MIDIProcessor::control_surface_port, false);
        settings->set_setting ("midi_port_2", c.port, false);
        settings->set_setting ("midi_in_2", c.old_key, false);
        ASSERT_TRUE (app.post_editor_init (nullptr, false));
        EXPECT_EQ (surface->is_input_open(), c.opened);
    }

    // A learned control is bound again when its parameter has a control; "abc" names none.
    auto* parameter = app.get_parameters()->params[40];
    juce::Slider slider;
    parameter->control = &slider;
    // Entries are number:name, separated by commas. 99999999999 is beyond a 32-bit int, whose
    // largest value is 2147483647. Neither it nor "abc" may end up on controller 0, which the
    // check of get_param_at (0) below covers.
    settings->set_setting ("midi_map_2", "5:" + parameter->name + ",abc,99999999999:" + parameter->name, false);
    settings->set_setting ("enable_midi_routing", 1, false);
    ASSERT_TRUE (app.post_editor_init (nullptr, false));
    EXPECT_EQ (surface->get_control_at (5), &slider);
    EXPECT_EQ (surface->get_param_at (5), parameter);
    EXPECT_EQ (surface->get_param_at (0), nullptr);
    EXPECT_TRUE (midi->get_port (5)->is_input_open());
    EXPECT_TRUE (midi->get_port (6)->is_output_open());
    // slider is declared after app and so is destroyed before it. Both references to it are
    // cleared while it still exists.
    parameter->control = nullptr;
    surface->set_mapped_control (5, nullptr);
}
} // namespace
