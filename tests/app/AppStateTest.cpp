/*
 * Tests the settings store, the flags and the simulated screen of AppState, together with the
 * audio and edition classes built on the same interface. Most tests build a state with no file and
 * work on its in-memory store; the attach tests put a properties file behind it and open that file
 * a second time to see what reached the disk. Several tests also change process-wide values such
 * as release_stage and the layout switches, which outlive a test and so have to be put back.
 */
#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "app/SettingsFiles.h"
#include "editions/zorva/AppState.h"
#include "platform/Displays.h"
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"

#include <atomic>
#include <thread>

namespace
{
using qdk_app::AppState;

// Each call makes a separate object, so opening the same path again shows what is on disk rather
// than what another object still holds in memory. The delay of 3000 ms keeps the automatic save
// from hiding a missing explicit one.
std::unique_ptr<juce::PropertiesFile> open_properties (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return qdk_app::SettingsFiles::open (file, options);
}

// Fixture that gives the tests one settings path under the application-data folder and, where
// needed, a file already there. Attaching tells an existing file from a missing one, so tests
// choose between existing_file and open_properties.
class AppStateTest : public vx_test::TempHome
{
protected:
    juce::File settings_path() const
    {
        return qdk_platform::StandardFolders::applicationData().getChildFile (
            "Voxarelle-Zorva/Voxarelle-Zorva.properties");
    }

    /** A file on disk holding the given keys. */
    std::unique_ptr<juce::PropertiesFile> existing_file (const juce::StringPairArray& keys)
    {
        settings_path().getParentDirectory().createDirectory();
        auto file = open_properties (settings_path());

        for (int i = 0; i < keys.size(); ++i)
            file->setValue (keys.getAllKeys()[i], keys.getAllValues()[i]);

        // Uses save and not saveIfNeeded, because with no keys nothing has changed and the file
        // must still appear on disk.
        EXPECT_TRUE (file->save());
        return file;
    }
};

TEST_F (AppStateTest, GettersReadTheCurrentStore)
{
    AppState state ("App", "Synth", "Device", 0, {});
    state.set_setting ("stored", "abc", false);
    state.set_setting ("empty", "", false);
    state.set_setting ("on", true, false);
    state.set_setting ("number", -12, false);

    struct Case
    {
        const char* key;
        juce::var fallback;
        const char* get_setting;
        const char* get_setting_or;
        const char* get_setting_string;
        bool present;
    };

    // The rows separate the three getters. For an absent key get_setting gives an empty string and
    // the other two give the fallback. For a key stored as empty, get_setting_or returns the
    // stored empty string, while get_setting_string returns "dflt". Booleans come back as "1".
    const Case cases[] = {
        {"absent", 5, "", "5", "5", false},          {"absent", true, "", "1", "1", false},
        {"stored", "zz", "abc", "abc", "abc", true}, {"empty", "dflt", "", "", "dflt", true},
        {"on", false, "1", "1", "1", true},          {"number", 0, "-12", "-12", "-12", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (state.get_setting (c.key).toString(), c.get_setting);
        // The type matters as well as the text: a stored number or boolean is also read back as a
        // string.
        EXPECT_TRUE (state.get_setting (c.key).isString());
        EXPECT_EQ (state.get_setting_or (c.key, c.fallback).toString(), c.get_setting_or);
        EXPECT_EQ (state.get_setting_string (c.key, c.fallback.toString()), c.get_setting_string);
        EXPECT_EQ (state.has_setting (c.key), c.present);
    }

    // Keys are case-sensitive; removal makes a key absent again.
    EXPECT_FALSE (state.has_setting ("Stored"));
    state.remove_setting ("stored");
    EXPECT_EQ (state.get_setting_string ("stored", "gone"), "gone");
}

TEST_F (AppStateTest, SetVersionRecordsThePreReleaseStage)
{
    AppState state ("App", "Synth", "Device", 0, {});

    struct Case
    {
        const char* version;
        int stage_before;
        int stage_after;
    };

    // A "b" takes the number after it and ignores what follows, so "b12x" gives 12, while "rc"
    // adds its number to 100, so "rc2" gives 102. A bare "b", an empty text and a plain version
    // leave the stage alone, but "bx" sets it to 0. A number too large for int ends at the largest
    // int.
    const Case cases[] = {
        {"b3", 0, 3},    {"b12x", 0, 12}, {"b", 7, 7},
        {"bx", 7, 0},    {"rc", 0, 100},  {"rc2", 0, 102},
        {"2.0.4", 9, 9}, {"", 9, 9},      {"b99999999999", 0, std::numeric_limits<int>::max()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        // Starting from a chosen stage shows whether set_version wrote a value or left the old
        // one.
        qdk_app::release_stage = c.stage_before;
        state.set_version (c.version);
        EXPECT_EQ (state.version, c.version);
        EXPECT_EQ (qdk_app::release_stage.load(), c.stage_after);
    }

    // The stage is shared by the whole process, so it is put back for later tests.
    qdk_app::release_stage = 0;
}

TEST_F (AppStateTest, ColoursTakeStoredOverridesOnlyForTheDefaultsCount)
{
    AppState state ("App", "Synth", "Device", 0, {});
    // This is 0xff0000ff read as a signed 32-bit number: 4278190335 - 4294967296 = -16776961.
    state.set_setting ("colour_1", -16776961, false);
    state.set_setting ("colour_3", 123, false);          // past the defaults: never read
    state.set_setting ("colour_2", "4278190335", false); // the same 32 bits written unsigned

    const juce::Array<int> defaults{10, 20, 30};
    state.load_colours (defaults);

    ASSERT_EQ (state.colours.size(), 3);
    // No colour_0 is stored, so the first default stands.
    EXPECT_EQ (state.colours[0], 10);
    EXPECT_EQ ((juce::uint32) state.colours[1], 0xff0000ffu);
    EXPECT_EQ ((juce::uint32) state.colours[2], 0xff0000ffu);

    // A second call appends the defaults again.
    state.load_colours (defaults);
    // The overrides apply to indices 0 to 2 only, so the three appended entries keep their plain
    // default values.
    EXPECT_EQ (state.colours, (juce::Array<int>{10, -16776961, -16776961, 10, 20, 30}));
}

TEST_F (AppStateTest, CountersExistOnlyOnceReset)
{
    AppState state ("App", "Synth", "Device", 0, {"a", "b"});
    // The names given last to the constructor come back with "_auto_" in front, in the same order.
    EXPECT_EQ (state.auto_keys, (juce::StringArray{"_auto_a", "_auto_b"}));

    EXPECT_EQ (state.get_counter ("shift"), -1);
    // The refused call must not create the counter either, which the next line checks by reading
    // -1 again.
    EXPECT_FALSE (state.set_counter_if_present ("shift", 1));
    EXPECT_EQ (state.get_counter ("shift"), -1);

    // Resetting is what brings a counter into being, at 0; from then on it can be set.
    state.reset_counter ("shift");
    EXPECT_EQ (state.get_counter ("shift"), 0);
    EXPECT_TRUE (state.set_counter_if_present ("shift", 1));
    EXPECT_EQ (state.get_counter ("shift"), 1);
}

TEST_F (AppStateTest, AttachingWritesDisplayDefaultsOnlyWhereAbsent)
{
    juce::StringPairArray keys;
    // Stored as "0", the opposite of the default "1", so an overwritten value would show.
    keys.set ("show_env", "0");
    keys.set ("other", "x");
    auto file = existing_file (keys);

    AppState state ("App", "Synth", "Device", 0, {});
    state.set_setting ("before_attach", "1", false);
    EXPECT_TRUE (state.attach_settings_file (file.get()));

    EXPECT_EQ (state.get_setting ("show_env").toString(), "0");
    EXPECT_EQ (state.get_setting ("show_env_controls").toString(), "1");
    EXPECT_EQ (state.get_setting ("show_macro_mod_map").toString(), "1");
    EXPECT_EQ (state.get_setting ("other").toString(), "x");
    EXPECT_FALSE (state.has_setting ("before_attach")) << "the in-memory store is no longer seen";

    // The defaults were saved at once.
    auto reread = open_properties (settings_path());
    // Read through a second object while the first is still open, so the value can only have come
    // from the disk.
    EXPECT_EQ (reread->getValue ("show_env_controls"), "1");
    EXPECT_EQ (reread->getValue ("show_env"), "0");
}

// A first start's file gets the display defaults as well, so the first window shows what every
// later start reads back from it.
TEST_F (AppStateTest, AttachingAMissingFileKeepsItAttachedWithTheDisplayDefaults)
{
    auto file = open_properties (settings_path());
    AppState state ("App", "Synth", "Device", 0, {});

    // False reports that there was no file on disk, not that attaching failed: the object stays
    // attached, as the next line shows.
    EXPECT_FALSE (state.attach_settings_file (file.get()));
    EXPECT_EQ (state.get_settings_file(), file.get());
    for (auto* key : {"show_env", "show_env_controls", "show_macro_mod_map"})
        EXPECT_EQ (state.get_setting (key).toString(), "1") << key;

    // The last argument asks for a save at once; the check that follows would come too early for
    // the delayed one.
    state.set_setting ("first", 1, true);
    EXPECT_TRUE (settings_path().existsAsFile()) << "the first save creates the file";
}

TEST_F (AppStateTest, PropertiesFileRoundTripsThroughAttachSetAndSave)
{
    auto file = existing_file ({});
    {
        AppState state ("App", "Synth", "Device", 0, {});
        ASSERT_TRUE (state.attach_settings_file (file.get()));
        state.set_setting ("midi_port_0", "ZORVASYNTH KB", false);
        state.set_setting ("bulk_upload_interval", 250, false);
        // This call saves, and the two values set before it without saving must go to disk as
        // well.
        state.set_setting ("show_midi_monitor", false, true);
        state.set_setting ("gone", "x", true);
        // The key was saved just before, so its removal has to reach the file too.
        state.remove_setting ("gone");
    }
    // The state holding a raw pointer to this object is already gone. Destroying the file object
    // writes any pending change, so the reopened file shows the final contents.
    file.reset();

    auto reread = open_properties (settings_path());
    AppState state ("App", "Synth", "Device", 0, {});
    ASSERT_TRUE (state.attach_settings_file (reread.get()));
    EXPECT_EQ (state.get_setting ("midi_port_0").toString(), "ZORVASYNTH KB");
    EXPECT_EQ (state.get_setting ("bulk_upload_interval").toString(), "250");
    EXPECT_EQ (state.get_setting ("show_midi_monitor").toString(), "0");
    EXPECT_FALSE (state.has_setting ("gone"));
}

TEST_F (AppStateTest, WriteBackReplacesTheFileByTheInMemoryStore)
{
    auto file = existing_file ({});
    AppState state ("App", "Synth", "Device", 0, {});
    // Set before attaching, so it lives in the in-memory store, which attaching hides but does not
    // clear.
    state.set_setting ("memory", "m", false);
    state.attach_settings_file (file.get());
    state.set_setting ("file_only", "f", false);

    // Afterwards the file holds the in-memory keys, and a key that existed only in the file is
    // gone.
    state.write_back_settings (true);

    EXPECT_EQ (state.get_setting ("memory").toString(), "m");
    EXPECT_FALSE (state.has_setting ("file_only"));
    EXPECT_EQ (open_properties (settings_path())->getValue ("memory"), "m");
}

//==============================================================================
/** A settings class with one simulation flag, as an edition might set it. */
struct SimulatingState : AppState
{
    explicit SimulatingState (const char* flag)
        : AppState ("App", "Synth", "Device", 0, {})
    {
        // A null flag sets nothing, which gives the cases without simulation.
        if (flag != nullptr)
            set_flag (flag, true);
    }
};

TEST_F (AppStateTest, SimulationModeChoosesTheScreen)
{
    const juce::Rectangle<int> display{0, 30, 1600, 870};
    // Replaces the real work area while in scope, so the result does not depend on the machine's
    // screen.
    qdk_platform::ScopedWorkAreaSource source ([display] { return display; });

    struct Case
    {
        const char* flag;
        bool tablet;
        juce::Rectangle<int> expected;
    };

    // Differs from each simulated size and from the display, so an untouched screen can be told
    // from a written one.
    const juce::Rectangle<int> before{1, 2, 3, 4};
    // A simulation flag gives a fixed size at the origin. Without one, the screen takes the
    // display's area, including its offset of 30, unless the tablet layout is on.
    const Case cases[] = {
        {"ipad_sim", false, {0, 0, 1024, 768}},
        {"iphone_sim", false, {0, 0, 568, 320}},
        {"android_pad_sim", true, {0, 0, 900, 500}},
        {"android_phone_sim", false, {0, 0, 900, 495}},
        {nullptr, false, display},
        {nullptr, true, before}, // the tablet layout keeps what it has
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flag != nullptr ? c.flag : "none");
        qdk_app::layout_tablet = c.tablet;
        qdk_app::simulated_screen = before;
        SimulatingState (c.flag).apply_simulation_mode();
        EXPECT_EQ (qdk_app::simulated_screen, c.expected);
    }

    qdk_app::layout_tablet = false;
}

// A host may build the plug-in on a thread of its own: the display is read on the message thread.
TEST_F (AppStateTest, SimulationModeOffTheMessageThreadReadsTheDisplayOnTheMessageThread)
{
    const juce::Rectangle<int> display{0, 30, 1600, 870};
    // Atomic because the source may be called from the host thread as well as from the message
    // thread.
    std::atomic<int> reads_off_message_thread{0};
    qdk_platform::ScopedWorkAreaSource source (
        [&]
        {
            if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++reads_off_message_thread;
            return display;
        });

    qdk_app::layout_tablet = false;
    qdk_app::simulated_screen = {};
    std::thread host ([] { SimulatingState (nullptr).apply_simulation_mode(); });
    // The join comes before the message loop runs, so apply_simulation_mode must not wait for the
    // message thread, or both would block. The temporary state is gone by then too, so the later
    // read cannot depend on it.
    host.join();

    // Running the loop here lets the display read that was handed to the message thread take
    // place.
    EXPECT_TRUE (vx_test::runMessageLoopUntil ([&] { return qdk_app::simulated_screen == display; }, 2000));
    EXPECT_EQ (reads_off_message_thread.load(), 0);
}

//==============================================================================
TEST_F (AppStateTest, FlagsFollowTheSettingsClass)
{
    AppState base ("App", "Synth", "Device", 0, {});
    qdk_audio_app::AppState audio (nullptr, "App", "Synth", "Device", 0, nullptr, {});
    qdk_vx::Zorva::AppState edition (nullptr);

    struct Case
    {
        const char* flag;
        bool base, audio, edition;
    };

    // A class further along mostly adds flags, but not always: tablet_display_midi_presets_ui is
    // on for the audio class and off for the edition. Unknown and empty names read as false
    // instead of failing.
    const Case cases[] = {
        {"has_xy", true, true, true},
        {"has_morph", true, true, true},
        {"has_favourites", false, true, true},
        {"browser_has_rating", false, true, true},
        {"has_keyboard", false, true, true},
        {"has_link_support", false, true, true},
        {"tablet_display_midi_presets_ui", false, true, false},
        {"has_vmacro", false, true, true},
        {"ipad_sim", false, false, false},
        {"has_osc", false, false, false},
        {"os_2.0", false, false, true},
        {"new_auto_save", false, false, true},
        {"has_patch_browse", false, false, true},
        {"has_midi_learn", false, false, true},
        {"capitalise_acronymns", false, false, true},
        {"has_envelope", false, false, true},
        {"vxcontrol", false, false, false},
        {"has_control_all", false, false, false},
        {"no_such_flag", false, false, false},
        {"", false, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flag);
        EXPECT_EQ (base.get_flag (c.flag), c.base);
        EXPECT_EQ (audio.get_flag (c.flag), c.audio);
        EXPECT_EQ (edition.get_flag (c.flag), c.edition);
    }

    // Flags never reach the settings store.
    EXPECT_FALSE (edition.has_setting ("has_xy"));
    // An absent key would read as an empty string, so "0" shows that this setting was really
    // stored, though no file was attached here.
    EXPECT_EQ (audio.get_setting ("plugin_load_at_startup").toString(), "0");
    EXPECT_EQ (audio.get_setting ("plugin_writes_auto_save").toString(), "1");
}

TEST_F (AppStateTest, PhoneLayoutDropsKeyboardAndMidiLearn)
{
    qdk_app::layout_phone = true;
    qdk_vx::Zorva::AppState phone (nullptr);
    // Switched back before the checks, which shows that the flags are settled during construction
    // and do not follow the layout afterwards.
    qdk_app::layout_phone = false;

    EXPECT_FALSE (phone.get_flag ("has_keyboard"));
    EXPECT_FALSE (phone.get_flag ("has_drumpad"));
    EXPECT_FALSE (phone.get_flag ("has_midi_learn")) << "no process-wide \"has_control_all\"";
    // An unrelated flag stays on, so the phone layout removes chosen flags rather than clearing
    // the whole set.
    EXPECT_TRUE (phone.get_flag ("has_vmacro"));
}
} // namespace
