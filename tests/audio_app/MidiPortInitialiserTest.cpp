/*
 * Drives the start-up choice and opening of MIDI ports against an in-memory device set, then
 * checks monitor lines, open devices and port state. The fixture supplies settings, an application
 * object and a lazily built engine; a test arranges devices and settings first, then starts the
 * initialiser through one of two helpers. One helper replaces the pauses between attempts with a
 * recorder, so a whole run with retries ends inside a single call; the other leaves them on a
 * timer and needs the message loop. Table tests rebuild the fixture between cases by calling its
 * tear-down and set-up themselves. The last test swaps in the program's own device list with the
 * emulated instrument.
 */
#include "audio_app/MidiPortInitialiser.h"

#include "app/AppState.h"
#include "audio_app/AppState.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "midi/MIDIProcessor.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"
#include "support/FakeAudioApp.h"
#include "support/TestFixtures.h"

#include <cstdlib>
#include <optional>

namespace
{
using qdk_audio_app::MidiPortInitialiser;

/** Settings with the flags a case needs; the edition's device names by default. */
class TestSettings : public qdk_audio_app::AppState
{
public:
    // With the defaults, Max mode is off and both control-surface flags are on. The two surface
    // flags share one parameter, so a test switches virtual macros and MIDI learning together.
    explicit TestSettings (bool max_mode = false, bool surface_flags = true)
        : qdk_audio_app::AppState (nullptr, "Voxarelle-Zorva", "Zorva", "Zorva", 0, nullptr, {})
    {
        set_flag ("connect_midi_to_max", max_mode);
        set_flag ("has_vmacro", surface_flags);
        set_flag ("has_midi_learn", surface_flags);
        // The order matters: the scan tries these names from first to last and stops at the first
        // usable one, so a case that expects "ZORVASYNTH DR" also expects a failed scan for
        // "ZORVASYNTH KB" before it.
        device_port_names = {"ZORVASYNTH KB", "ZORVASYNTH DR", "ZORVASYNTH EXPLORER"};
        set_setting ("show_midi_monitor", 1, false);
        // The expected line lists rely on this being on. With it set to 0, the scanning, matching
        // and virtual-port lines disappear, as the case with scan logging off shows.
        set_setting ("log_port_scan", 1, false);
    }
};

/** An application object whose settings are the ones under test, as the engine reads them. */
class SettingsApp : public vx_test::FakeAudioApp
{
public:
    qdk_app::AppState* get_app_state() override { return settings; }
    // Not owned. The fixture keeps the object alive and points this at the new one whenever the
    // settings are replaced.
    qdk_app::AppState* settings = nullptr;
};

// The lines the initialiser writes; the ports' own scan lines are left out.
const juce::StringArray own_prefixes{"Opening MIDI ports", "Restored port",  "Initialise MIDI", "Using default port",
                                     "No default names",   "Scanning for",   "Matches",         "Selected",
                                     "Opening virtual",    "Opened virtual", "Attempting",      "Retrying"};

// Public, so that the case table's set-up functions reach the devices and ports.
class MidiPortInitialiserTest : public vx_test::TempHome
{
public:
    // Runs before each test and again from inside the table tests, so it must bring a used fixture
    // back to a known start and not count on freshly constructed members. The list of recorded
    // pauses is not cleared here.
    void SetUp() override
    {
        TempHome::SetUp();

        // Cases of a table run one after another on the same device set.
        for (const auto& d : devices.get_available_inputs())
            devices.remove_device (d.identifier);
        // Inputs and outputs are listed separately and a pair has an identifier for each side, so
        // both lists have to be emptied; a left-over output would change the port counts of the
        // next case.
        for (const auto& d : devices.get_available_outputs())
            devices.remove_device (d.identifier);

        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
        // Default settings, which a test may still replace before it starts the initialiser.
        use_settings (std::make_unique<TestSettings>());
    }

    // The order follows who refers to whom: the initialiser was built on the settings and the
    // processor, so it goes first, then the processor, and last the scope that puts the in-memory
    // devices in place. The release stage is a global that one table case raises to 3; without the
    // reset it would change the logging of later cases.
    void TearDown() override
    {
        initialiser.reset();
        processor.reset();
        scoped_devices.reset();
        qdk_app::release_stage = 0;
        TempHome::TearDown();
    }

    // Destroys the previous settings, to which an existing initialiser still holds a reference.
    // Call it before the run, and change the new object through the settings member afterwards,
    // since ownership has moved there.
    void use_settings (std::unique_ptr<qdk_audio_app::AppState> s)
    {
        settings = std::move (s);
        app.settings = settings.get();
    }

    // Builds the processor on first use, so a test can put its own settings in place beforehand.
    // After the processor is reset, the next call builds a new one, which the timer test uses to
    // start over once the engine has gone.
    qdk_midi::MIDIProcessor& engine()
    {
        if (processor == nullptr)
        {
            processor = std::make_unique<qdk_midi::MIDIProcessor> (&app, nullptr, nullptr, nullptr, 76);
            qdk_midi::MIDIPort::reset_scan_logging();
        }
        return *processor;
    }

    // The reference lasts only as long as the current processor. Fetch it again after a tear-down
    // or a reset instead of keeping it.
    qdk_midi::MIDIPort& port (int index) { return *engine().get_port (index); }

    /** Runs the initialiser with pauses that only record their length; answers the completion's result. */
    std::optional<bool> run()
    {
        // Called for its side effect: the next line dereferences the processor directly, which is
        // null until this has run.
        engine();
        initialiser = std::make_unique<MidiPortInitialiser> (*settings, *processor);
        // A pause that returns at once makes the retries follow one another inside start, so the
        // completion has already run when start returns. That is why the result can be a local
        // captured by reference, and why nothing may be pending afterwards. An empty optional
        // means the completion was never called, which differs from a result of false.
        initialiser->set_pause ([this] (int ms) { on_pause (ms); });
        std::optional<bool> result;
        initialiser->start ([&result] (bool opened) { result = opened; });
        EXPECT_FALSE (initialiser->is_pending());
        return result;
    }

    /** Starts an initialiser whose pauses run on its timer; the completion's result goes to timer_result. */
    bool start_on_timer (int pause_ms)
    {
        // Assigning here destroys any earlier initialiser together with its pending attempts. The
        // completion may come long after this function has returned, so its result goes to a
        // member and not to a local.
        initialiser = std::make_unique<MidiPortInitialiser> (*settings, engine());
        initialiser->set_pause_length (pause_ms);
        // Clears the result of an earlier start; otherwise a test waiting for a value would be
        // satisfied at once by the old one.
        timer_result.reset();
        return initialiser->start ([this] (bool opened) { timer_result = opened; });
    }

    void on_pause (int ms)
    {
        // Recorded before the hook runs, so the hook's count starts at 1: during the second pause
        // it receives 2, and whatever it changes applies to the third attempt.
        pauses.push_back (ms);
        if (pause_hook)
            pause_hook ((int) pauses.size());
    }

    // Works on a copy of the monitor's lines and keeps their order, which the joined comparisons
    // depend on. It needs a live processor, so it cannot be called after the engine has been
    // reset.
    juce::StringArray own_lines() const
    {
        juce::StringArray lines;
        for (const auto& line : processor->get_monitor().get_lines_copy())
            for (const auto& prefix : own_prefixes)
                if (line.text.startsWith (prefix))
                {
                    lines.add (line.text);
                    // Ends the prefix search for this line, so that it is added once even if
                    // prefixes overlapping each other are put into the list later.
                    break;
                }
        return lines;
    }

    // Counts lines equal to the whole text, unlike the prefix test used to collect them.
    int count_lines (const juce::String& text) const
    {
        int n = 0;
        for (const auto& line : own_lines())
            n += line == text ? 1 : 0;
        return n;
    }

    // Empty when the input is closed, which lets a case state "nothing opened" with an empty name.
    juce::String open_input_device() { return port (0).is_input_open() ? port (0).get_name() : juce::String(); }

    juce::String open_output_device()
    {
        // The selection can be null when no device was found, and a selected device need not be
        // open; both give an empty name here.
        const auto* selected = port (0).get_selected();
        return selected != nullptr && port (0).is_output_open() ? selected->output_name : juce::String();
    }

    // Members are destroyed in reverse order, so the devices, the application object and the
    // settings outlive the processor and the initialiser that use them. Keep this order when
    // adding members.
    qdk_platform::InMemoryMidiDevices devices;
    SettingsApp app;
    vx_test::ScopedGlobalAppState global_state;
    std::unique_ptr<qdk_audio_app::AppState> settings;
    std::unique_ptr<qdk_midi::MIDIProcessor> processor;
    std::unique_ptr<MidiPortInitialiser> initialiser;
    std::vector<int> pauses;
    // Optional; lets a test change the devices between two attempts of a run whose pauses are only
    // recorded.
    std::function<void (int)> pause_hook;
    std::optional<bool> timer_result;

private:
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
};

//==============================================================================
struct ScanCase
{
    const char* name;
    // Runs after the set-up and before the initialiser. Touching a port here already builds the
    // processor, with the settings in place at that moment; changes to those settings are made on
    // the same object.
    std::function<void (MidiPortInitialiserTest&)> arrange;
    // The complete expected sequence, not a selection: one extra, missing or reordered line fails
    // the case.
    juce::StringArray lines;
    juce::String opened; // the device open both ways afterwards, empty for none
    bool result;
};

// Each case gets a fresh processor and an empty device set, then compares the log, the device open
// on each side, the port state and the pending refresh. The log tells apart cases that end with
// the same device but reach it by different ways.
TEST_F (MidiPortInitialiserTest, ChoosesTheSynthesizerDeviceAsEachCaseSays)
{
    const std::vector<ScanCase> cases{
        {"remembered device present: no scan",
         [] (MidiPortInitialiserTest& t)
         {
             t.devices.add_pair ("ZORVASYNTH KB");
             t.devices.add_pair ("ZORVASYNTH DR");
             // Names the second device on purpose: opening it shows that the saved name was used,
             // as a scan would have stopped at "ZORVASYNTH KB".
             t.port (0).saved_pair_name = "ZORVASYNTH DR";
         },
         {"Opening MIDI ports: Filtered: 1", "Restored port: ZORVASYNTH DR", "Opening virtual ports",
          "Attempting to open MIDI in: num_ports: 2", "Attempting to open MIDI out: num_ports: 2",
          "Opening MIDI ports completed"},
         "ZORVASYNTH DR",
         true},
        {"remembered device gone: filtered scan takes the first known name with matches",
         [] (MidiPortInitialiserTest& t)
         {
             t.devices.add_pair ("Some Keyboard");
             // "Matches: 2" counts the input and the output of this one device. The port then
             // reports one device each way although two pairs exist, because the filtered scan
             // leaves "Some Keyboard" out.
             t.devices.add_pair ("ZORVASYNTH DR");
             t.port (0).saved_pair_name = "ZORVASYNTH OLD";
         },
         {"Opening MIDI ports: Filtered: 1", "Initialise MIDI: Specified port ZORVASYNTH OLD not available",
          "Scanning for: ZORVASYNTH KB, dynamic: 0", "Scanning for: ZORVASYNTH DR, dynamic: 0",
          "Matches: 2, using port: ZORVASYNTH DR", "Opening virtual ports", "Attempting to open MIDI in: num_ports: 1",
          "Attempting to open MIDI out: num_ports: 1", "Opening MIDI ports completed"},
         "ZORVASYNTH DR",
         true},
        {"unfiltered scan: an input and an output both named exactly like a known name",
         [] (MidiPortInitialiserTest& t)
         {
             // Gives three inputs but two outputs, the numbers in the expected lines. The scan
             // passes over this name for want of an output, settles on "ZORVASYNTH DR" and never
             // gets to "ZORVASYNTH EXPLORER".
             t.devices.add_input ("ZORVASYNTH KB"); // no output of that name
             t.devices.add_pair ("ZORVASYNTH DR");
             t.devices.add_pair ("ZORVASYNTH EXPLORER");
             t.port (0).filter = false;
         },
         {"Opening MIDI ports: Filtered: 0", "Initialise MIDI: No saved port", "Scanning for: ZORVASYNTH KB",
          "Scanning for: ZORVASYNTH DR", "Selected: ZORVASYNTH DR", "Opening virtual ports",
          "Attempting to open MIDI in: num_ports: 3", "Attempting to open MIDI out: num_ports: 2",
          "Opening MIDI ports completed"},
         "ZORVASYNTH DR",
         true},
        {"the port's default name wins over the scan",
         [] (MidiPortInitialiserTest& t)
         {
             t.devices.add_pair ("ZORVASYNTH KB");
             t.devices.add_pair ("Desk Synth");
             t.port (0).filter = false;
             // Not among the known names, while a known device is present too, so the result can
             // only come from the default name.
             t.port (0).default_name = "Desk Synth";
         },
         {"Opening MIDI ports: Filtered: 0", "Initialise MIDI: No saved port", "Using default port: Desk Synth",
          "Opening virtual ports", "Attempting to open MIDI in: num_ports: 2",
          "Attempting to open MIDI out: num_ports: 2", "Opening MIDI ports completed"},
         "Desk Synth",
         true},
        {"the port's own matchers: no name chosen, the first device is opened",
         [] (MidiPortInitialiserTest& t)
         {
             t.devices.add_pair ("First Synth");
             t.devices.add_pair ("ZORVASYNTH KB");
             // Accepts whatever name it is given. Both pairs are therefore offered, no scan lines
             // appear, and the first device wins over the known name behind it.
             auto any = [] (const juce::String& name, bool) { return std::pair<juce::String, bool> (name, true); };
             t.port (0).input_matcher = any;
             t.port (0).output_matcher = any;
         },
         {"Opening MIDI ports: Filtered: 1", "Initialise MIDI: No saved port", "Opening virtual ports",
          "Attempting to open MIDI in: num_ports: 2", "Attempting to open MIDI out: num_ports: 2",
          "Opening MIDI ports completed"},
         "First Synth",
         true},
        {"no known names, filtered",
         [] (MidiPortInitialiserTest& t)
         {
             t.devices.add_pair ("First Synth");
             t.settings->device_port_names.clear();
         },
         // Nothing scanned the port, so it has no devices to open.
         {"Opening MIDI ports: Filtered: 1", "Initialise MIDI: No saved port", "No default names for port scan(1)",
          "Opening virtual ports", "Initialise MIDI: No applicable default MIDI ports"},
         {},
         false},
        {"no known names, unfiltered",
         [] (MidiPortInitialiserTest& t)
         {
             t.devices.add_pair ("First Synth");
             t.settings->device_port_names.clear();
             // The one difference from the case before: unfiltered, the port lists its devices
             // without a scan, so there is one to open and the run succeeds.
             t.port (0).filter = false;
         },
         {"Opening MIDI ports: Filtered: 0", "Initialise MIDI: No saved port", "No default names for port scan(2)",
          "Opening virtual ports", "Attempting to open MIDI in: num_ports: 1",
          "Attempting to open MIDI out: num_ports: 1", "Opening MIDI ports completed"},
         "First Synth",
         true},
        {"no device at all: nothing is opened and the state stays",
         [] (MidiPortInitialiserTest&) {},
         {"Opening MIDI ports: Filtered: 1", "Initialise MIDI: No saved port",
          "Scanning for: ZORVASYNTH KB, dynamic: 0", "Scanning for: ZORVASYNTH DR, dynamic: 0",
          "Scanning for: ZORVASYNTH EXPLORER, dynamic: 0", "Opening virtual ports",
          "Initialise MIDI: No applicable default MIDI ports"},
         {},
         false},
        {"an input without any output is no usable device",
         [] (MidiPortInitialiserTest& t) { t.devices.add_input ("ZORVASYNTH KB"); },
         {"Opening MIDI ports: Filtered: 1", "Initialise MIDI: No saved port",
          "Scanning for: ZORVASYNTH KB, dynamic: 0", "Matches: 1, using port: ZORVASYNTH KB", "Opening virtual ports",
          "Initialise MIDI: No applicable default MIDI ports"},
         {},
         false},
        {"scan logging off: only the plain lines and the closing one",
         [] (MidiPortInitialiserTest& t)
         {
             t.devices.add_pair ("ZORVASYNTH KB");
             t.settings->set_setting ("log_port_scan", 0, false);
         },
         {"Initialise MIDI: No saved port", "Attempting to open MIDI in: num_ports: 1",
          "Attempting to open MIDI out: num_ports: 1", "Opening MIDI ports completed"},
         "ZORVASYNTH KB",
         true},
        {"a pre-release logs the scan even with scan logging off",
         [] (MidiPortInitialiserTest& t)
         {
             t.devices.add_pair ("ZORVASYNTH KB");
             t.settings->set_setting ("log_port_scan", 0, false);
             // Turns the scan lines back on, so this case expects the full log where the one
             // before it, with the same device and settings, expects four lines.
             qdk_app::release_stage = 3;
         },
         {"Opening MIDI ports: Filtered: 1", "Initialise MIDI: No saved port",
          "Scanning for: ZORVASYNTH KB, dynamic: 0", "Matches: 2, using port: ZORVASYNTH KB", "Opening virtual ports",
          "Attempting to open MIDI in: num_ports: 1", "Attempting to open MIDI out: num_ports: 1",
          "Opening MIDI ports completed"},
         "ZORVASYNTH KB",
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The framework has already set the fixture up once and will tear it down after the last
        // case, so the calls pair up only in this order, tear-down first.
        TearDown();
        SetUp();
        c.arrange (*this);

        // Has to be read before the run, which may change it. This also builds the processor if
        // the case has not touched a port yet.
        const auto state_before = port (0).get_state();
        const auto result = run();

        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (*result, c.result);
        EXPECT_EQ (own_lines().joinIntoString ("|"), c.lines.joinIntoString ("|"));
        EXPECT_EQ (open_input_device(), c.opened);
        EXPECT_EQ (open_output_device(), c.opened);
        // No case in the table makes a device fail to open, so none may pause for a retry. The
        // list is kept across cases, so a pause in one would fail the later ones too.
        EXPECT_TRUE (pauses.empty());

        // Success hands the state to the handshake (connected at once without a reply pattern);
        // a run that found no device leaves it alone.
        EXPECT_EQ (port (0).get_state(), c.result ? 0 : state_before);
        EXPECT_EQ (engine().is_refresh_pending(), c.result);
    }
}

// Runs without any device, so the run's result is ignored; what counts is how the synthesizer port
// has been configured on the way.
TEST_F (MidiPortInitialiserTest, SynthesizerPortMatchesExactlyUnlessBothSuffixesAreGiven)
{
    struct Case
    {
        const char* in_suffix;
        const char* out_suffix;
        bool max_mode;
        bool exact;
    };

    // Of the five combinations, only both suffixes outside Max mode give loose matching: "in" with
    // "out" is not exact, while the same pair in Max mode is exact again.
    for (const auto& c : {Case{"", "", false, true}, Case{"in", "", false, true}, Case{"", "out", false, true},
                          Case{"in", "out", false, false}, Case{"in", "out", true, true}})
    {
        SCOPED_TRACE (juce::String (c.in_suffix) + "/" + c.out_suffix + (c.max_mode ? " max" : ""));
        TearDown();
        SetUp();
        use_settings (std::make_unique<TestSettings> (c.max_mode));
        settings->in_port_suffix = c.in_suffix;
        settings->out_port_suffix = c.out_suffix;
        // Starts from the opposite of the expected value, so the check passes only if the run
        // really wrote the flag.
        port (0).exact_match = !c.exact;

        run();
        EXPECT_EQ (port (0).exact_match, c.exact);
        EXPECT_EQ (port (0).pair_by_suffix, c.max_mode);
        // The suffixes only go to the port outside Max mode.
        EXPECT_EQ (port (0).input_suffix, c.max_mode ? juce::String() : juce::String (c.in_suffix));
    }
}

TEST_F (MidiPortInitialiserTest, ExactMatchingRejectsANameThatOnlyContainsTheKnownName)
{
    // Contains the first known name in full. A loose match would take it, whereas the exact scan
    // finds nothing for "ZORVASYNTH KB" and goes on to the next name.
    devices.add_pair ("ZORVASYNTH KB Mk2");
    devices.add_pair ("ZORVASYNTH DR");

    EXPECT_EQ (run(), std::optional<bool> (true));
    EXPECT_TRUE (own_lines().contains ("Matches: 2, using port: ZORVASYNTH DR"));
    EXPECT_EQ (open_input_device(), "ZORVASYNTH DR");
}

TEST_F (MidiPortInitialiserTest, MaxModeScansForTheMaxPortAndItsCounterpartWithoutTheLoopBackPorts)
{
    // Must come before the first use of the engine or the initialiser, as the mode is taken from
    // these settings.
    use_settings (std::make_unique<TestSettings> (true));
    // The two sides have different names, so no single name fits both. "Matches: 2" is reached by
    // looking for "from Max 1" and its counterpart "to Max 1" together.
    devices.add_input ("from Max 1");
    devices.add_output ("to Max 1");

    run();

    const auto lines = own_lines();
    EXPECT_TRUE (lines.contains ("Scanning for: from Max 1, dynamic: 1"));
    EXPECT_TRUE (lines.contains ("Matches: 2, using port: from Max 1"));
    EXPECT_EQ (port (0).known_names, (juce::StringArray{"from Max 1", "to Max 1"}));
    EXPECT_EQ (port (0).excluded_devices, (juce::StringArray{"VXVP_Zorva_In", "VXVP_Zorva_Out", "VXVP_Zorva"}));

    // The counterpart is formed from the name alone, without looking at the devices: "out" becomes
    // "in" with its capital kept and the rest, such as the number, unchanged. A name with no
    // direction in it gives an empty string.
    EXPECT_EQ (MidiPortInitialiser::counterpart_name ("Synth out 2"), "Synth in 2");
    EXPECT_EQ (MidiPortInitialiser::counterpart_name ("Synth Out"), "Synth In");
    EXPECT_EQ (MidiPortInitialiser::counterpart_name ("Synth"), "");
}

// The loop-back names are seen from the other side: the program sends to the device ending in
// "_In" and listens to the one ending in "_Out". Port 3 carries that output and port 4 that input,
// while port 2 is the control-surface port.
TEST_F (MidiPortInitialiserTest, OpensTheLoopBackPortsAndKeepsThemAndTheSynthOffTheControlSurfacePort)
{
    devices.add_pair ("ZORVASYNTH KB");
    devices.add_pair ("VXVP_Zorva_In");
    devices.add_pair ("VXVP_Zorva_Out");
    devices.add_pair ("Pad Controller");

    EXPECT_EQ (run(), std::optional<bool> (true));

    const auto lines = own_lines();
    EXPECT_TRUE (lines.contains ("Opened virtual output: VXVP_Zorva_In"));
    EXPECT_TRUE (lines.contains ("Opened virtual input: VXVP_Zorva_Out"));
    EXPECT_TRUE (devices.is_output_open (devices.find_output ("VXVP_Zorva_In")));
    EXPECT_TRUE (devices.is_input_open (devices.find_input ("VXVP_Zorva_Out")));
    EXPECT_TRUE (port (3).filter);
    EXPECT_TRUE (port (4).filter);

    // The control-surface port offers everything but the synthesizer and the loop-back output.
    const auto surface = port (2).get_in_names (false);
    // Excluding the loop-back output keeps the program from being offered, as a control surface,
    // the device it already listens to on port 4.
    EXPECT_FALSE (surface.contains ("ZORVASYNTH KB"));
    EXPECT_FALSE (surface.contains ("VXVP_Zorva_Out"));
    EXPECT_TRUE (surface.contains ("Pad Controller"));
    EXPECT_TRUE (surface.contains ("VXVP_Zorva_In"));
}

TEST_F (MidiPortInitialiserTest, WithoutVirtualMacrosOrLearningTheControlSurfacePortKeepsEveryDevice)
{
    // The first argument leaves Max mode off; the second clears both surface flags, and with them
    // the reason to exclude anything from port 2.
    use_settings (std::make_unique<TestSettings> (false, false));
    devices.add_pair ("ZORVASYNTH KB");

    run();
    EXPECT_TRUE (port (2).get_in_names (false).contains ("ZORVASYNTH KB"));
    EXPECT_TRUE (port (2).excluded_devices.isEmpty());
}

// The result reports on the synthesizer port: it stays true while both loop-back ports remain
// closed.
TEST_F (MidiPortInitialiserTest, MissingLoopBackPortsAreNoFailure)
{
    devices.add_pair ("ZORVASYNTH KB");

    EXPECT_EQ (run(), std::optional<bool> (true));
    EXPECT_FALSE (own_lines().joinIntoString ("|").contains ("Opened virtual"));
    EXPECT_FALSE (port (3).is_output_open());
    EXPECT_FALSE (port (4).is_input_open());
}

//==============================================================================
TEST_F (MidiPortInitialiserTest, AnOutputThatOpensAtTheThirdAttemptIsRetriedTwiceASecondApart)
{
    const auto synth = devices.add_pair ("ZORVASYNTH KB");
    // Only the output side fails, so the input opens at the first attempt and the retries concern
    // the output alone.
    devices.set_fail_to_open (synth.output.identifier, true);
    pause_hook = [&] (int count)
    {
        // Attempts one and two fail, each followed by a pause; the device is released during the
        // second pause, so attempt three succeeds and two pauses of 1000 are recorded.
        if (count == 2)
            devices.set_fail_to_open (synth.output.identifier, false);
    };

    EXPECT_EQ (run(), std::optional<bool> (true));
    EXPECT_EQ (pauses, (std::vector<int>{1000, 1000}));
    // The line announcing the output appears once although it is tried three times; further
    // attempts show up only as "Retrying".
    EXPECT_EQ (own_lines().joinIntoString ("|"), "Opening MIDI ports: Filtered: 1|Initialise MIDI: No saved port|"
                                                 "Scanning for: ZORVASYNTH KB, dynamic: 0|"
                                                 "Matches: 2, using port: ZORVASYNTH KB|Opening virtual ports|"
                                                 "Attempting to open MIDI in: num_ports: 1|"
                                                 "Attempting to open MIDI out: num_ports: 1|Retrying|Retrying|"
                                                 "Opening MIDI ports completed");
    EXPECT_EQ (open_output_device(), "ZORVASYNTH KB");
    EXPECT_EQ (port (0).get_state(), 0);
}

TEST_F (MidiPortInitialiserTest, FailuresToOpenLeaveTheSynthesizerPortFailed)
{
    // An output that never opens: five attempts with four pauses; the input stays open.
    const auto synth = devices.add_pair ("ZORVASYNTH KB");
    devices.set_fail_to_open (synth.output.identifier, true);

    EXPECT_EQ (run(), std::optional<bool> (false));
    EXPECT_EQ (pauses, (std::vector<int>{1000, 1000, 1000, 1000}));
    EXPECT_EQ (count_lines ("Retrying"), 4);
    // The closing line marks the end of the run, not success: it is written here as well, with a
    // result of false. A failed open also differs from finding no device, since the port goes to
    // state 2 and a refresh is pending.
    EXPECT_TRUE (own_lines().contains ("Opening MIDI ports completed"));
    EXPECT_TRUE (port (0).is_input_open());
    EXPECT_EQ (port (0).get_state(), 2);
    EXPECT_TRUE (engine().is_refresh_pending());
}

TEST_F (MidiPortInitialiserTest, AnInputThatFailsToOpenStopsBeforeTheOutput)
{
    // The failing side is the input this time. It gets no retry, so no pause is recorded, and the
    // output device is never touched.
    const auto synth = devices.add_pair ("ZORVASYNTH KB");
    devices.set_fail_to_open (synth.input.identifier, true);

    EXPECT_EQ (run(), std::optional<bool> (false));
    EXPECT_FALSE (own_lines().joinIntoString ("|").contains ("Attempting to open MIDI out"));
    EXPECT_TRUE (own_lines().contains ("Opening MIDI ports completed"));
    EXPECT_FALSE (devices.is_output_open (synth.output.identifier));
    EXPECT_EQ (port (0).get_state(), 2);
    EXPECT_TRUE (pauses.empty());
}

//==============================================================================
TEST_F (MidiPortInitialiserTest, RetriesRunOnATimerAndLeaveTheMessageThreadFree)
{
    const auto synth = devices.add_pair ("ZORVASYNTH KB");
    devices.set_fail_to_open (synth.output.identifier, true);

    // The return value is false because the attempts have not finished; the outcome arrives later
    // through the completion.
    EXPECT_FALSE (start_on_timer (400));

    // Start has returned with the first attempt failed, without waiting for a second one; the others
    // come from the message loop.
    EXPECT_EQ (own_lines().joinIntoString ("|").indexOf ("Retrying"),
               own_lines().joinIntoString ("|").lastIndexOf ("Retrying"));
    // Needed beside the comparison above, which would also hold with no such line at all, both
    // searches then giving -1. Together they prove exactly one.
    EXPECT_TRUE (own_lines().contains ("Retrying"));
    EXPECT_TRUE (initialiser->is_pending());
    EXPECT_FALSE (timer_result.has_value());
    EXPECT_TRUE (port (0).is_input_open());

    // Messages posted meanwhile are dispatched: nothing holds the loop. (Shared, as the last ones
    // may run after this test body.)
    auto messages_seen = std::make_shared<int> (0);
    ASSERT_TRUE (runUntil (
        [&]
        {
            // Two adjacent "Retrying" lines mean the second attempt has failed too. Releasing the
            // output then lets the third one succeed, after about two pauses of 400 ms, well
            // within the limit of 5000.
            if (own_lines().joinIntoString ("|").contains ("Retrying|Retrying"))
                devices.set_fail_to_open (synth.output.identifier, false);
            juce::MessageManager::callAsync ([messages_seen] { ++*messages_seen; });
            return timer_result.has_value();
        },
        5000));

    EXPECT_TRUE (*timer_result);
    EXPECT_FALSE (initialiser->is_pending());
    EXPECT_GT (*messages_seen, 0);
    EXPECT_TRUE (devices.is_output_open (synth.output.identifier));
    EXPECT_TRUE (own_lines().contains ("Opening MIDI ports completed"));
}

TEST_F (MidiPortInitialiserTest, PendingAttemptsEndQuietlyWhenTheEngineGoes)
{
    const auto synth = devices.add_pair ("ZORVASYNTH KB");
    devices.set_fail_to_open (synth.output.identifier, true);

    start_on_timer (10);
    ASSERT_TRUE (initialiser->is_pending());

    // Takes the engine away while the initialiser still has attempts to make. The completion must
    // still be called, with false, so that whoever waits for it is not left hanging.
    processor.reset();
    ASSERT_TRUE (runUntil ([&] { return timer_result.has_value(); }));
    EXPECT_FALSE (*timer_result);

    // An initialiser destroyed with attempts pending calls nothing afterwards.
    start_on_timer (10);
    ASSERT_TRUE (initialiser->is_pending());
    initialiser.reset();
    // Four pauses of 10 ms would use up the five attempts in about 40 ms, so 60 ms gives a timer
    // that outlived its initialiser time to report a result.
    vx_test::runMessageLoopFor (60);
    EXPECT_FALSE (timer_result.has_value());
}

//==============================================================================
// The program's own device list with the emulated instrument offered, as VOXARELLE_EMULATED_SYNTH=1
// makes it, and the edition's settings.
TEST_F (MidiPortInitialiserTest, FindsTheEmulatedInstrumentThroughTheProgramsDevices)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("VOXARELLE_EMULATED_SYNTH", {});
    setenv ("VOXARELLE_EMULATED_SYNTH", "1", 1);
    auto offered = qdk_platform::make_offered_devices();
    // Put back before the check for null, so that a failed assertion does not leave the variable
    // set for later tests.
    setenv ("VOXARELLE_EMULATED_SYNTH", previous.toRawUTF8(), 1);
    ASSERT_NE (offered, nullptr);

    // Taken before ownership moves to the device list below; the move hands over the pointer and
    // leaves the instrument where it is, so the reference stays usable.
    auto& synth = offered->get_synth();
    qdk_platform::DefaultMidiDevices program_devices (std::move (offered));
    // Replaces the fixture's in-memory devices for the rest of this test. The processor must be
    // built after this line to find the emulated instrument.
    qdk_platform::ScopedMidiDevices scoped (program_devices.seam());

    auto edition = std::make_unique<qdk_vx::Zorva::AppState> (nullptr);
    edition->set_setting ("show_midi_monitor", 1, false);
    edition->set_setting ("log_port_scan", 1, false);
    use_settings (std::move (edition));

    EXPECT_EQ (run(), std::optional<bool> (true));
    EXPECT_TRUE (own_lines().contains ("Matches: 2, using port: ZORVASYNTH KB"));
    EXPECT_TRUE (own_lines().contains ("Opening MIDI ports completed"));

    const auto& pair = synth.get_port();
    // Compared by identifier, which shows that the port chose the emulated instrument itself and
    // not another device of the same name.
    EXPECT_EQ (port (0).get_selected()->input_id, pair.input.identifier);
    EXPECT_EQ (port (0).get_selected()->output_id, pair.output.identifier);
    EXPECT_EQ (port (0).get_state(), 0);

    // What goes out reaches the instrument (on the sender's thread).
    ASSERT_TRUE (engine().send_raw (0, juce::MidiMessage::controllerEvent (1, 7, 100)));
    // Stops the test on an empty list, since taking the last element on the next line would be
    // undefined.
    ASSERT_FALSE (synth.get_channel_messages().empty());
    EXPECT_TRUE (synth.get_channel_messages().back().isControllerOfType (7));

    // The device list and its scope are locals and end with this body, before the fixture's
    // tear-down. The initialiser and the processor have to go first, in the same order as there,
    // or they would outlive the devices they opened.
    initialiser.reset();
    processor.reset();
}
} // namespace
