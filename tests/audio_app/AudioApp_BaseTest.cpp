/*
 * Checks the generic application object through small test doubles, and some edition behaviour
 * through processors made by the plug-in factory. A test puts flags and process-wide values in
 * place first, then builds an application object and looks at what its construction or a direct
 * call made of them. Much of that state (layout, release stage, tempo, host kind, global settings,
 * default look-and-feel) outlives an object, so the fixture puts back the values it knows after
 * each test, and the tests that install a look-and-feel clear it themselves. The last tests draw
 * controls into images and measure the contrast of their text.
 */
#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/Radio.h"
#include "gui/controls/Spinner.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "audio_app/AudioApp_Base.h"
#include "support/BareAudioApp.h"
#include "audio_app/AudioProcessor_Base.h"
#include "editions/zorva/AppState.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/StandardFolders.h"
#include "params/Parameters.h"
#include "support/PictureChecks.h"
#include "support/PresetFixture.h"
#include "support/ProcessorFixture.h"

namespace
{
using qdk_audio_app::AudioApp_Base;

/** The generic application object with nothing of an edition behind it. */
class BareApp : public vx_test::BareAudioApp
{
public:
    using AudioApp_Base::sequencer;
    using AudioApp_Base::state_restored_pending;
    using AudioApp_Base::version;
};

// Stands in for the sequencer and keeps what the tempo clock sends it, so a test can compare the
// whole series of calls afterwards, order included.
class RecordingSequencer : public qdk_app::Sequencer_Interface
{
public:
    void read (const juce::XmlElement&) override {}
    void write (juce::XmlElement&) override {}
    bool is_running() override { return running; }
    void set_tempo (int bpm) override { tempos.add (bpm); }
    void tick (int count, bool first, int period_us, int, int) override
    {
        // Each tick becomes one string: count 0, first true and 62500 µs give "0 first 62500",
        // while a later tick without the mark reads "1 125000". The last two arguments are left
        // out, so no test here depends on them.
        ticks.add (juce::String (count) + (first ? " first " : " ") + juce::String (period_us));
    }

    // The test flips this between callbacks to act out a stop and a restart.
    bool running = true;
    juce::Array<int> tempos;
    juce::StringArray ticks;
};

// Adds nothing to the interface: the tests need just the presence of a main window, not its
// behaviour.
struct FakeMainGui : qdk_app::MainGUI_Interface
{
};

// Fixture for tests that change process-wide values. A test that touches a further global has to
// restore it itself or add it to TearDown, or the tests after it in the same process start from
// the wrong state.
class AudioAppTest : public vx_test::TempHome
{
protected:
    void TearDown() override
    {
        // These values belong to the process, not to an application object, so destroying the
        // test's objects does not bring them back. 120 is also the tempo the clock test relies on
        // for its first tick.
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
        qdk_app::phone_mode = false;
        qdk_app::release_stage = 0;
        qdk_app::tempo_bpm = 120;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        qdk_app::host_is_standalone = false;
        qdk_app::host_is_vst3 = false;
        // Takes the test's flags out of the global place, so that they do not steer the next
        // test's objects.
        qdk_app::exchange_global_app_state (nullptr);
        TempHome::TearDown();
    }

    // Installs a fresh global state holding just these flags, replacing the previous one. Call it
    // before building an application object whose constructor is to see the flags; the returned
    // pointer lets the test add settings or a version suffix to the same state.
    static std::shared_ptr<vx_test::FlagAppState> global_with (const juce::StringArray& flags)
    {
        auto state = std::make_shared<vx_test::FlagAppState> (flags);
        qdk_app::exchange_global_app_state (state);
        return state;
    }
};

TEST_F (AudioAppTest, InstancesAreNumberedFromOneInCreationOrder)
{
    // The counter runs on for the whole process, so earlier tests may have raised it. Comparing
    // with the value read here keeps the test independent of the order in which tests run.
    const int before = qdk_app::app_instance_count;
    BareApp first;
    BareApp second;
    EXPECT_EQ (first.get_instance_index(), before + 1);
    EXPECT_EQ (second.get_instance_index(), before + 2);
    // The absolute number can be checked only when no instance was counted before, for example
    // when this test runs alone.
    if (before == 0)
    {
        EXPECT_EQ (first.get_instance_index(), 1);
    }
}

TEST_F (AudioAppTest, LayoutFollowsTheSimulationFlagsAndPhoneMode)
{
    struct Case
    {
        juce::StringArray flags;
        // An input, stored as the "phone_mode" setting; the phone_mode field below is the expected
        // result. The two differ in the iphone_sim row, where the setting is on and the mode still
        // stays off.
        bool phone_mode_setting;
        bool tablet_before;
        bool tablet, phone, phone_mode;
        // Left empty where no simulated screen is expected; the size is then not checked.
        juce::Rectangle<int> screen;
    };

    // The two ipad_sim rows differ only in the setting: with it on, the 1024 x 768 screen gets the
    // phone layout and phone mode, with it off the tablet layout. The first row shows that the
    // setting has no effect without a simulation flag.
    const Case cases[] = {
        {{}, true, false, false, false, false, {}},
        {{"iphone_sim"}, true, false, false, true, false, {0, 0, 568, 320}},
        {{"ipad_sim"}, true, false, false, true, true, {0, 0, 1024, 768}},
        {{"ipad_sim"}, false, false, true, false, false, {0, 0, 1024, 768}},
        {{"android_pad_sim"}, false, false, true, false, false, {0, 0, 900, 500}},
        {{"android_phone_sim"}, false, false, false, true, false, {0, 0, 900, 495}},
        // A later instance keeps the tablet layout an earlier one chose.
        {{}, false, true, true, false, false, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags.joinIntoString (",") + (c.phone_mode_setting ? " phone_mode" : "") +
                      (c.tablet_before ? " tablet before" : ""));
        // Each row starts from known globals, since the object built for the row before has
        // already written to them. The simulated size is zeroed as well, so a size left by an
        // earlier row cannot pass for this one's.
        qdk_app::layout_tablet = c.tablet_before;
        qdk_app::layout_phone = false;
        qdk_app::phone_mode = false;
        qdk_app::simulated_screen_w = 0;
        qdk_app::simulated_screen_h = 0;

        auto global = global_with (c.flags);
        if (c.phone_mode_setting)
            global->set_setting ("phone_mode", "1", false);

        // Construction is the step under test: it turns the flags and the setting into the layout,
        // so both must be in place by now.
        BareApp app;
        EXPECT_EQ (qdk_app::layout_tablet.load(), c.tablet);
        EXPECT_EQ (qdk_app::layout_phone.load(), c.phone);
        EXPECT_EQ (qdk_app::phone_mode.load(), c.phone_mode);
        if (!c.screen.isEmpty())
        {
            EXPECT_EQ (AudioApp_Base::get_simulated_screen(), c.screen);
        }
    }
}

TEST_F (AudioAppTest, VersionTextAndMidiMonitorFollowLayoutAndReleaseStage)
{
    struct Case
    {
        juce::StringArray flags;
        bool tablet;
        juce::String suffix;
        juce::String version;
    };

    // The suffix appears on the desktop, but not for screenshots, and on a tablet only with the
    // testflight flag. An empty suffix leaves the plain number.
    const Case versions[] = {
        {{}, false, "b3", "2.0.4b3"}, {{"do_screenshots"}, false, "b3", "2.0.4"},
        {{}, true, "b3", "2.0.4"},    {{"testflight"}, true, "b3", "2.0.4b3"},
        {{}, false, {}, "2.0.4"},
    };

    for (const auto& c : versions)
    {
        SCOPED_TRACE (c.flags.joinIntoString (",") + (c.tablet ? " tablet" : " desktop") + " " + c.suffix);
        auto global = global_with (c.flags);
        global->set_version (c.suffix);
        // Set before construction, which keeps a tablet layout it finds when no simulation flag is
        // given.
        qdk_app::layout_tablet = c.tablet;
        BareApp app;
        EXPECT_EQ (app.get_version_info(), c.version);
    }

    qdk_app::layout_tablet = false;
    qdk_app::release_stage = 0;
    global_with ({});
    BareApp app;
    // Goes into the object's own state, not the global one; the global state was replaced just
    // above and holds no such setting.
    app.get_own_app_state()->set_setting ("show_midi_monitor", "1", false);
    EXPECT_FALSE (app.show_midi_monitor (false)) << "a release on the desktop ignores the setting unless asked";
    EXPECT_TRUE (app.show_midi_monitor (true));

    // The setting is now off and the caller does not ask, so the release stage alone must bring
    // the monitor up.
    app.get_own_app_state()->set_setting ("show_midi_monitor", "0", false);
    qdk_app::release_stage = 2;
    EXPECT_TRUE (app.show_midi_monitor (false)) << "a pre-release always shows it";

    // On a tablet neither the pre-release stage nor the caller's request is enough. The testflight
    // flag then turns the answer round on the same object, which shows that flags are looked up at
    // the time of the call and not kept from construction.
    qdk_app::layout_tablet = true;
    EXPECT_FALSE (app.show_midi_monitor (true));
    global_with ({"testflight"});
    EXPECT_TRUE (app.show_midi_monitor (false));
}

// The edition keeps the version text in the application object's own version and shows it again
// later: the pre-release suffix is added once, however often the text is asked for.
TEST_F (AudioAppTest, ThePreReleaseSuffixIsAddedOnce)
{
    auto global = global_with ({});
    global->set_version ("b3");
    BareApp app;
    // Feeds the finished text back in as the base of the next one. Appending without a check would
    // make the second answer "2.0.4b3b3".
    app.version = app.get_version_info();
    EXPECT_EQ (app.version, "2.0.4b3");
    EXPECT_EQ (app.get_version_info(), "2.0.4b3");
    EXPECT_TRUE (app.make_version_log_line().startsWith ("Version: 2.0.4b3;"));
}

// A host the framework does not know is "Unknown" to it, as the standalone shell is: only the
// standalone program calls itself "Standalone" in the log.
TEST_F (AudioAppTest, TheVersionLineNamesTheStandaloneProgramOnly)
{
    BareApp app;
    EXPECT_TRUE (app.make_version_log_line().endsWith (" - Standalone"));

    // The same object gives a different ending as soon as the flag changes, so the host kind is
    // read when the line is made.
    qdk_app::host_is_vst3 = true;
    const auto in_host = app.make_version_log_line();
    qdk_app::host_is_vst3 = false;
    EXPECT_TRUE (in_host.endsWith (" - Unknown")) << in_host;
}

// A save killed half-way leaves its hidden temporary file beside the target. Starting clears out
// old ones of our own naming, in the data folder and its subfolders, and nothing else.
TEST_F (AudioAppTest, StartingRemovesOldTemporaryFilesOfOursOnly)
{
    BareApp app;
    const auto data =
        qdk_platform::StandardFolders::documents().getChildFile ("Quillmere").getChildFile (app.get_app_name());
    // Two hours is old enough to count as left over, while a file written during the test is not.
    // The age limit must stay between the two for this test to hold.
    const auto hours_ago = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    // The names differ in what follows "_temp": 3c, 5e and 6f are hexadecimal digits, XYZ is not.
    // So .Patch_9_tempXYZ.xml stays although it is just as old and hidden as the ones removed.
    const auto stale = data.getChildFile (".auto_save_temp3c.xml");
    const auto stale_in_sub = data.getChildFile ("patches/.Patch_7_temp5e.xml");
    const auto fresh = data.getChildFile ("patches/.Patch_8_temp6f.xml");
    const auto users = data.getChildFile ("patches/.Patch_9_tempXYZ.xml");
    const auto patch = data.getChildFile ("patches/Patch_7.xml");

    for (const auto& f : {stale, stale_in_sub, fresh, users, patch})
    {
        ASSERT_TRUE (f.create().wasOk());
        ASSERT_TRUE (f.replaceWithText ("x"));
        if (f != fresh)
        {
            // Must come after the text is written, because writing would set the time to now
            // again. The fresh file skips this step, so its age is the one thing that protects it.
            ASSERT_TRUE (f.setLastModificationTime (hours_ago));
        }
    }

    app.init_data_folder_and_skins();
    EXPECT_FALSE (stale.exists());
    EXPECT_FALSE (stale_in_sub.exists());
    EXPECT_TRUE (fresh.exists()) << "a save may be writing it right now";
    EXPECT_TRUE (users.exists());
    EXPECT_TRUE (patch.exists());
}

// The callback is called by hand, so the result does not depend on real time. At 120 bpm a beat
// lasts 500 ms and an eighth of it 62500 µs, a value whole milliseconds could not hold; at 60 bpm
// it is 125000 µs.
TEST_F (AudioAppTest, TempoClockTicksEightTimesPerBeatWhileTheSequencerRuns)
{
    BareApp app;
    app.set_midi_processor (new qdk_midi::MIDIProcessor());
    auto* sequencer = new RecordingSequencer();
    // The application object takes over the sequencer; the raw pointer is kept for reading the
    // records and is valid only while app holds it.
    app.sequencer.reset (sequencer);

    app.hiResTimerCallback();
    // The next callback has to notice the change by itself: it passes 60 on to the sequencer and
    // sets the timer to 125 ms.
    qdk_app::tempo_bpm = 60;
    app.hiResTimerCallback();
    EXPECT_EQ (app.getTimerInterval(), 125);
    // The timer calls back on a thread of its own. Left running, it could add ticks between the
    // manual calls and upset the recorded list.
    app.stopTimer();

    // A callback while stopped sends no tick and does not advance the count. After the restart the
    // count goes on at 2, but the tick is marked as first again.
    sequencer->running = false;
    app.hiResTimerCallback();
    sequencer->running = true;
    app.hiResTimerCallback();

    // The starting tempo of 120 is missing here because the sequencer is told of changes only.
    EXPECT_EQ (sequencer->tempos, juce::Array<int> ({60}));
    EXPECT_EQ (sequencer->ticks, juce::StringArray ({"0 first 62500", "1 125000", "2 first 125000"}));
}

TEST_F (AudioAppTest, TheTempoClockRunsOnlyInTheStandaloneProgram)
{
    using juce::AudioProcessor;
    vx_test::patches_folder().createDirectory();
    for (auto type : {AudioProcessor::wrapperType_Standalone, AudioProcessor::wrapperType_VST3})
    {
        // The framework holds the wrapper type in two places, one for the running client and one
        // for the next processor created. Both are set before the factory call, and the second is
        // cleared right after it so that no later processor takes it over.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        juce::AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);
        auto* app = dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*processor).get_app();
        ASSERT_NE (app, nullptr);

        const bool standalone = type == AudioProcessor::wrapperType_Standalone;
        // The second pass also proves that a VST3 instance switches the standalone flag off again
        // after the first pass had set it.
        EXPECT_EQ (qdk_app::host_is_standalone.load(), standalone);
        EXPECT_EQ (qdk_app::host_is_vst3.load(), !standalone);
        EXPECT_EQ (app->isTimerRunning(), standalone);
        if (standalone)
        {
            EXPECT_EQ (app->getTimerInterval(), AudioApp_Base::tempo_period_ms);
        }
    }
}

TEST_F (AudioAppTest, CollectionsSettingsAndPendingFlag)
{
    BareApp app;
    auto* main_bank = app.get_presets();
    EXPECT_EQ (app.get_current_presets(), main_bank);

    qdk_midi::Presets other ("Other", "Patch", "Patches", 4, 1);
    EXPECT_EQ (app.set_current_presets (&other), &other);
    // Null means going back to the main bank. It also ends the use of other, a local that is
    // destroyed before app.
    EXPECT_EQ (app.set_current_presets (nullptr), main_bank);

    EXPECT_EQ (static_cast<qdk_midi::Presets*> (app.get_favourites())->get_size(), 16);
    EXPECT_NE (app.get_favourites(), app.get_plugin_favourites());

    // The argument says whether to clear the flag. Asking with false leaves it set, the first true
    // still finds it and clears it, and the second true finds nothing.
    app.state_restored_pending = true;
    EXPECT_TRUE (app.take_pending_flag (false));
    EXPECT_TRUE (app.take_pending_flag (true));
    EXPECT_FALSE (app.take_pending_flag (true));

    auto* own = app.get_own_app_state();
    // A stored empty text counts as a value for get_setting_or_default but as missing for
    // get_setting_text_or, which falls back to 7. A key that was never stored gives the default in
    // its own type, here an integer.
    own->set_setting ("empty_key", "", false);
    EXPECT_EQ (app.get_setting_or_default ("empty_key", "default").toString(), "");
    EXPECT_EQ (app.get_setting_text_or ("empty_key", 7).toString(), "7");
    EXPECT_EQ (app.get_setting_or_default ("absent", 7), juce::var (7));

    // The ".startup" file is written at once even when the caller does not ask for a save.
    ASSERT_TRUE (app.set_setting ("startup", "x", false));
    EXPECT_TRUE (qdk_app::App_Base::get_own_settings_options().getDefaultFile().existsAsFile());
    EXPECT_EQ (app.get_startup_setting ("startup", {}), "x");
}

// The skins are process-wide: an instance that goes leaves them to the others, the last one
// empties the registry.
TEST_F (AudioAppTest, SkinsOutliveEveryInstanceButTheLast)
{
    // Held by pointer so that the test decides the order in which they go.
    auto first = std::make_unique<BareApp>();
    auto second = std::make_unique<BareApp>();

    qdk_app::Skin skin;
    skin.skin_id = 3;
    skin.corner_radius = 4;
    first->register_skin (skin);
    EXPECT_EQ (second->get_skin (3).corner_radius, 4);
    // A skin whose id is -1 is the answer for an id that is not registered, which is how the last
    // check recognises the emptied registry.
    EXPECT_EQ (second->get_skin (-1).skin_id, -1);

    first.reset();
    EXPECT_EQ (second->get_skin (3).skin_id, 3);

    // The registry empties only when no instance is left, so another one alive at this point would
    // make the final check fail.
    second.reset();
    BareApp later;
    EXPECT_EQ (later.get_skin (3).skin_id, -1);
}

// Destroying an instance leaves another one's look-and-feel as the default.
TEST_F (AudioAppTest, OnlyTheInstancesOwnLookAndFeelIsTakenAwayWithIt)
{
    BareApp first;
    auto* kept = first.make_look_and_feel();
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), kept);
    EXPECT_EQ (kept->findColour (juce::Label::textColourId), juce::Colour (0xfff0f8ff));

    {
        // Built and destroyed without making a look-and-feel, so it has none of its own to take
        // away; clearing the default regardless would pull it from under the first object.
        BareApp second;
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), kept);

    global_with ({"vxcontrol"});
    BareApp third;
    third.make_look_and_feel();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), kept) << "vxcontrol keeps the default";
    // Done while first is still alive, so the framework's default no longer points at an object
    // about to be destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// The data model reads its settings from its own application object and reaches its main window
// and main bank through it.
TEST_F (AudioAppTest, DataModelReadsFromItsOwner)
{
    vx_test::patches_folder().createDirectory();
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* app = dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*processor).get_app();
    ASSERT_NE (app, nullptr);

    auto* parameters = app->get_parameters();
    auto* midi = app->get_midi_processor();
    ASSERT_NE (parameters, nullptr);
    ASSERT_NE (midi, nullptr);
    EXPECT_GT (parameters->size(), 0);

    EXPECT_FALSE (parameters->context.get_bool_setting ("param_show_dirty"));
    // Set on the object's own state after the data model was built. The model sees the change at
    // once, so it reads through to its owner rather than keeping a copy, and the global state
    // still gives its default.
    app->get_own_app_state()->set_setting ("param_show_dirty", "1", false);
    EXPECT_TRUE (parameters->context.get_bool_setting ("param_show_dirty"));
    EXPECT_EQ (qdk_app::global_app_state()->get_setting_string ("param_show_dirty", "0"), "0");
    EXPECT_TRUE (parameters->context.has_feature_flag ("capitalise_acronymns"));

    EXPECT_EQ (midi->get_app(), app);
    EXPECT_EQ (midi->get_presets(), app->get_main_bank());
    EXPECT_FALSE (midi->has_main_window());
    // The window arrives after the MIDI processor exists, so has_main_window must ask the owner
    // each time.
    app->set_main_gui (new FakeMainGui());
    EXPECT_TRUE (midi->has_main_window());
}

// The device a start finds by scanning is stored as the engine stores its settings, so the next
// start restores it instead of scanning again; a saved one is left as the user chose it.
TEST_F (AudioAppTest, TheDeviceFoundAtTheFirstStartIsRestoredAtTheNext)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("VOXARELLE_EMULATED_SYNTH", {});
    // The variable is needed only while the devices are made, and its earlier text is written back
    // before any check can leave the test.
    setenv ("VOXARELLE_EMULATED_SYNTH", "1", 1);
    auto offered = qdk_platform::make_offered_devices();
    setenv ("VOXARELLE_EMULATED_SYNTH", previous.toRawUTF8(), 1);
    ASSERT_NE (offered, nullptr);
    // Declared before the scoped replacement, so it is destroyed after it: the devices stay alive
    // as long as they are installed.
    qdk_platform::DefaultMidiDevices program_devices (std::move (offered));
    qdk_platform::ScopedMidiDevices scoped (program_devices.seam());
    vx_test::patches_folder().createDirectory();

    // Builds a processor and runs the message loop until the synth port's output is open, for at
    // most 20 seconds. It returns the processor because the port belongs to it; the caller must
    // keep it to go on looking at the same instance.
    const auto start = []
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        auto* app = dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*processor).get_app();
        auto* port = app->get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);
        EXPECT_TRUE (vx_test::runMessageLoopUntil ([port] { return port->is_output_open(); }, 20000));
        return processor;
    };

    // Outlives the block below, whose end destroys the first instance before the second one
    // starts.
    juce::String saved;
    {
        auto first = start();
        auto* app = dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*first).get_app();
        ASSERT_NE (app->get_instance_properties(), nullptr);
        saved = app->get_instance_properties()->getValue ("midi_port_0");
        EXPECT_EQ (saved, "ZORVASYNTH KB");
        // Reads the file while the first instance still runs, so a save made only on shutdown
        // would not pass.
        EXPECT_TRUE (app->get_instance_properties()->getFile().loadFileAsString().contains ("ZORVASYNTH KB"))
            << "saved at once";
    }

    auto second = start();
    auto* app = dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*second).get_app();
    EXPECT_EQ (app->get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port)->saved_pair_name, saved);
}
} // namespace

namespace
{
/** The edition's application object as far as its look goes: the program's own look-and-feel. */
class LookingApp : public vx_test::BareAudioApp
{
public:
    std::unique_ptr<juce::LookAndFeel> create_look_and_feel (int) override
    {
        return std::make_unique<qdk_gui::VoxarelleLookAndFeel>();
    }
};

using vx_test::text_contrast;
} // namespace

// Value and caption text as the program draws them, on the panels' fill, must be readable: at
// least 4.5 : 1 against what is behind it.
TEST_F (AudioAppTest, ValueAndCaptionTextStandOutFromThePanelInTheDefaultSkin)
{
    LookingApp app;
    auto* laf = app.make_look_and_feel();
    ASSERT_NE (laf, nullptr);

    // Filled by paint and read afterwards by the contrast check, so each control has to be painted
    // before its measurement.
    juce::Colour background;
    // Draws a control without a window. The panel fill goes in first and its colour is sampled
    // before the control can cover that corner; transparent parts of the control then show the
    // same ground as in the program.
    const auto paint = [&] (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        qdk_gui::fill_panel_black (g);
        background = image.getPixelAt (0, 0);
        c.paintEntireComponent (g, false);
        return image;
    };

    qdk_gui::MySlider knob ("Cutoff");
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    knob.setRange (0, 127, 1);
    knob.setValue (64);
    // The 20 pixel text box sits below the dial, so in a height of 100 the value is drawn from y =
    // 80 to 100. The rectangle in the table must follow if either number changes.
    knob.setSize (80, 100);

    qdk_gui::Radio radio ("Mode");
    for (auto* text : {"Off", "On"})
    {
        auto* b = new qdk_gui::MyTextButton (text);
        b->setButtonText (text);
        radio.add_button (b);
    }
    radio.show_caption (13, 14);
    radio.setSize (160, 50);

    qdk_gui::LabelSlider labelled ("Resonance", false, nullptr);
    labelled.setSize (80, 100);
    labelled.set_label_layout (true, 0, 80, 18, 13, -1, {});

    // The controls are held by reference, but the caption bounds are copied when the table is
    // built. Sizes and label layout must therefore be final before this point.
    const struct
    {
        const char* what;
        juce::Component& control;
        juce::Rectangle<int> text;
    } cases[] = {
        {"knob value", knob, {0, 80, 80, 20}},
        {"radio caption", radio, radio.caption.getBounds()},
        {"labelled caption", labelled, labelled.caption.getBounds()},
    };
    for (const auto& c : cases)
    {
        const auto image = paint (c.control);
        EXPECT_GE (text_contrast (image, c.text, background), 4.5) << c.what;
    }

    // Clears the default while app, and with it the look-and-feel, still exists.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// The file chooser's list (the patch bar's Load Patch, list view) draws its rows' names so that
// they can be read: the names stand out from the list's ground, selected or not.
TEST_F (AudioAppTest, FileChooserRowsShowTheirNamesReadably)
{
    LookingApp app;
    ASSERT_NE (app.make_look_and_feel(), nullptr);

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chooser_rows");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Warm Lead.xml").replaceWithText ("<Patch/>"));

    juce::FileBrowserComponent chooser (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, folder, nullptr, nullptr);
    chooser.setSize (600, 400);
    // The list is found by its type among the chooser's direct children.
    juce::ListBox* list = nullptr;
    for (auto* child : chooser.getChildren())
        if (auto* l = dynamic_cast<juce::ListBox*> (child))
            list = l;
    ASSERT_NE (list, nullptr) << "the chooser shows no file list";
    // The folder is scanned in the background, so the rows appear some time after the chooser is
    // built. Drawing earlier would measure an empty list.
    ASSERT_TRUE (runUntil ([&] { return list->getModel() != nullptr && list->getModel()->getNumRows() > 0; }, 10000));
    // Brings the list's row components in line with the scanned files before selection and
    // drawing.
    list->updateContent();

    // Selecting a row may change both its ground and its text colour, so each state is drawn into
    // a new image and compared with a ground taken from that image.
    for (const bool selected : {false, true})
    {
        SCOPED_TRACE (selected ? "selected" : "not selected");
        if (selected)
            list->selectRow (0);
        else
            list->deselectAllRows();

        juce::Image image (juce::Image::ARGB, list->getWidth(), list->getHeight(), true);
        {
            juce::Graphics g (image);
            list->paintEntireComponent (g, false);
        }
        // The single file is in the top row, which starts at y = 0. The row height therefore gives
        // both the middle line for sampling the ground and the height of the area in which the
        // name is measured.
        const int row = list->getRowHeight();
        // The ground beside the name (the row's far right, which no text reaches), then the name.
        const auto ground = image.getPixelAt (list->getWidth() - 30, row / 2);
        EXPECT_GE (text_contrast (image, {34, 0, 200, row}, ground), 4.5);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
