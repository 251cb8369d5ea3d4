#include "app/AppState.h"
#include "app/Log.h"
#include "app/ProcessFlags.h"
#include "audio_app/AppState.h"
#include "midi/UserLayout.h"
#include "editions/zorva/App.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "editions/zorva/MainGUI.h"
#include "gui/perform/CustomLayout.h"
#include "editions/zorva/SysexProtocol.h"
#include "library/FileIO.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/OperatingSystem.h"
#include "platform/StandardFolders.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

// The start-up sequence of the edition's application object, in a fresh temporary home.

namespace
{
constexpr auto app_name = "Voxarelle-Zorva";

juce::File data_folder()
{
    return qdk_platform::StandardFolders::documents().getChildFile ("Quillmere").getChildFile (app_name);
}

juce::File instance_settings_file()
{
    return qdk_platform::StandardFolders::applicationData().getChildFile (app_name).getChildFile (
        juce::String (app_name) + ".properties");
}

/** Writes settings into the instance file before the program starts, as an earlier run left them. */
void store_settings (const std::map<juce::String, juce::String>& values)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile file (instance_settings_file(), options);

    for (const auto& [key, value] : values)
        file.setValue (key, value);

    ASSERT_TRUE (file.save());
}

/** Modification time and size of every file under the folder, by path. */
std::map<juce::String, std::pair<juce::int64, juce::int64>> snapshot (const juce::File& folder)
{
    std::map<juce::String, std::pair<juce::int64, juce::int64>> files;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        files[f.getFullPathName()] = {f.getLastModificationTime().toMilliseconds(), f.getSize()};

    return files;
}

/** An external instance: its own settings file and no parameters of its own. */
class External_App : public qdk_vx::Zorva::App
{
public:
    explicit External_App (int number)
        : App (nullptr)
    {
        external_instance = true;
        external_instance_number = number;
    }
};

class StartupTest : public vx_test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        // Each case decides about the first patch files and the stored settings before start-up.
    }

    void start()
    {
        ProcessorFixture::SetUp();
        ASSERT_NE (processor, nullptr);
    }
};

TEST_F (StartupTest, FirstStartLogsTheVersionLineAfterTheTimeStampLine)
{
    start();

    qdk_app::Log::flush();
    const auto lines = juce::StringArray::fromLines (qdk_app::Log::default_file().loadFileAsString());
    ASSERT_GE (lines.size(), 2);
    EXPECT_TRUE (std::regex_match (lines[0].trimEnd().toStdString(), std::regex (R"(\d{1,2}:\d\d:\d\d\.\d{3})")))
        << lines[0];

    const auto expected_tail =
        " - " + qdk_platform::platform_name() + " " + qdk_platform::os_version() + " - Standalone";
    const std::regex version_line (R"(\d{1,2}:\d\d:\d\d\.\d{3} Version: 2\.0\.4; \d{1,2} [A-Z][a-z]{2} \d{4} )"
                                   R"(\d{1,2}:\d\d:\d\d[ap]m - .*)");
    EXPECT_TRUE (std::regex_match (lines[1].toStdString(), version_line)) << lines[1];
    EXPECT_TRUE (lines[1].endsWith (expected_tail)) << lines[1];

    EXPECT_TRUE (app().get_startup_value().isEmpty());
    ASSERT_NE (app().get_custom_layouts(), nullptr);
    EXPECT_EQ (app().get_custom_layouts()->page_count, qdk_midi::UserLayout::default_page_count);

    // The settings object now lives in the instance file.
    ASSERT_NE (app().get_instance_properties(), nullptr);
    EXPECT_EQ (app().get_instance_properties()->getFile(), instance_settings_file());
    EXPECT_EQ (app().get_own_app_state()->get_settings_file(), app().get_instance_properties());
}

// The start's first build of the parameter set enters every row that takes MIDI in the
// synthesizer port's incoming tables, before any window or control exists.
TEST_F (StartupTest, TheFirstBuildEntersEveryRowInTheIncomingTables)
{
    start();
    auto* engine = app().get_midi_processor();
    ASSERT_NE (engine, nullptr);
    auto* port = engine->get_port (qdk_midi::MIDIProcessor::synth_port);
    auto* set = app().get_parameters();
    ASSERT_NE (port, nullptr);
    ASSERT_NE (set, nullptr);
    EXPECT_EQ (app().get_main_gui(), nullptr);

    int entered = 0;
    for (int i = 0; i < set->size(); ++i)
        if (auto* p = set->get_param (i); p != nullptr && p->midi.panel_flag_j && p->midi.nrpn_msb >= 0)
        {
            const int slot =
                port->get_mapping_index (p->midi.part + 1, p->midi.nrpn_lsb, p->midi.nrpn_msb, p->midi.nrpn_index);
            EXPECT_EQ (port->get_param_at (slot), p) << p->path;
            ++entered;
        }
    EXPECT_GT (entered, 500);
}

// A fresh home gets its data folder and the main bank's patch files; a second start writes none.
TEST_F (StartupTest, FirstStartWritesThePatchFilesOnceASecondStartWritesNone)
{
    write_first_patch_files = true;
    start();

    // They are written off the message thread and arrive as one folder.
    const auto patches = vx_test::patches_folder();
    ASSERT_TRUE (runUntil ([&patches] { return patches.isDirectory(); }, 30000));
    EXPECT_EQ (patches.getNumberOfChildFiles (juce::File::findFiles), qdk_vx::Zorva::App::os2_bank_size);
    const auto before = snapshot (data_folder().getChildFile ("patches"));

    processor.reset();
    juce::Thread::sleep (20); // a rewrite would show a later modification time
    processor.reset (createPluginFilter());

    EXPECT_EQ (snapshot (patches), before);
}

TEST_F (StartupTest, StoredExclusionsAndSectionsApplyToTheRebuiltSet)
{
    TempHome::SetUp();
    store_settings ({{"exclude_rand", "3,abc,-1,99999"},
                     {"exclude_morph", "5"},
                     {"rand_sections", "1,0,1"},
                     {"route_midi_clock_out", "1"}});
    vx_test::patches_folder().createDirectory();
    processor.reset (createPluginFilter());

    auto& set = *app().get_parameters();
    ASSERT_GT (set.size(), 100);
    EXPECT_FALSE (set.get_param (3)->random_include.load());
    EXPECT_TRUE (set.get_param (0)->random_include.load()) << "a word is no index";
    EXPECT_TRUE (set.get_param (3)->morph_include.load());
    EXPECT_FALSE (set.get_param (5)->morph_include.load());
    EXPECT_EQ (set.random_sections, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE (set.random_candidates.empty());
    EXPECT_TRUE (app().get_midi_processor()->route_clock_out.load());

    // A forced second data initialisation rebuilds the set (under the lock taken once): the first
    // parameters are replaced by new ones of the same names and freed.
    const auto first_name = set.get_param (0)->name;
    const auto first_alive = set.get_param (0)->get_liveness();
    app().init_app_data (true);
    EXPECT_TRUE (first_alive.expired());
    EXPECT_EQ (set.get_param (0)->name, first_name);
    EXPECT_FALSE (set.get_param (3)->random_include.load());
}

// With "new_auto_save" (the edition's default) and a bank that reads every patch file at start-up,
// only files named after the bank's slots are loaded, each into its own slot.
TEST_F (StartupTest, AutoSavedPatchFilesLoadIntoTheirOwnSlotsOnly)
{
    TempHome::SetUp();
    const auto patches = vx_test::patches_folder();
    const auto stash = homeFolder().getChildFile ("stash");
    ASSERT_TRUE (stash.createDirectory());

    {
        // Patch documents as the program writes them.
        qdk_vx::Zorva::App writer (nullptr);
        patches.createDirectory();
        writer.run_startup (true);
        auto* patch = writer.get_main_bank()->get (0);
        ASSERT_NE (patch, nullptr);

        for (const auto& [file_name, patch_name] : {std::pair<const char*, const char*>{"Patch_0.xml", "Restored"},
                                                    {"Patch_abc.xml", "Stray"},
                                                    {"Patch_1024.xml", "Beyond"},
                                                    {"Other.xml", "Other"}})
        {
            patch->set_name (patch_name, false);
            qdk_midi::FileIO::write_preset_xml (stash.getChildFile (file_name).getFullPathName(), 0, patch, false, {});
        }
    }

    patches.deleteRecursively();
    ASSERT_TRUE (stash.moveFileTo (patches));

    qdk_vx::Zorva::App reader (nullptr);
    reader.get_main_bank()->load_on_demand = false;
    reader.run_startup (true);

    auto& bank = *reader.get_main_bank();
    EXPECT_EQ (bank.get (0)->get_name (false, false), "Restored");
    EXPECT_EQ (bank.get (1)->get_name (false, false), "Init P2");
    EXPECT_EQ (bank.get (bank.get_size() - 1)->get_name (false, false), "Init P1024");
}

TEST_F (StartupTest, AnExternalInstanceHasItsOwnSettingsFileAndRecreatesNoParameters)
{
    TempHome::SetUp();
    vx_test::patches_folder().createDirectory();
    External_App external (2);
    external.run_startup (true);

    ASSERT_NE (external.get_instance_properties(), nullptr);
    EXPECT_EQ (external.get_instance_properties()->getFile().getFileName(), "Voxarelle-ext-2.properties");
    EXPECT_EQ (external.get_instance_properties()->getFile().getParentDirectory().getFileName(), app_name);
    ASSERT_NE (external.get_parameters(), nullptr);
    EXPECT_EQ (external.get_parameters()->size(), 0);
}
/** The standalone program's start with the instrument connected: the emulated instrument is the
    only MIDI device.
*/
class StandaloneStartup : public vx_test::StandaloneProcessorFixture
{
protected:
    void SetUp() override
    {
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
        // The processor made as the standalone program's holder makes it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        StandaloneProcessorFixture::SetUp();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    void TearDown() override
    {
        StandaloneProcessorFixture::TearDown();
        scoped_devices.reset();
        qdk_app::host_is_standalone = false;
    }

    int fetch_requests()
    {
        int count = 0;
        for (const auto& body : devices.get_synth().get_received_bodies())
            count += !body.empty() && body[0] == qdk_vx::Zorva::Protocol::cmd_fetch_patch ? 1 : 0;
        return count;
    }

    qdk_platform::EmulatedSynthDevices devices;
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
};

// The instrument is asked for its current patch once per start: the connection, made before the
// window is up, leaves the fetch to the window's start-up command.
TEST_F (StandaloneStartup, TheInstrumentIsAskedForItsCurrentPatchOnce)
{
    auto editor = make_editor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (wait_for_main_window (editor));
    ASSERT_TRUE (runUntil ([this] { return fetch_requests() > 0; }, 10000)) << "the instrument was never asked";

    // Long enough for a second request to come, as it came 130 ms after the first.
    vx_test::runMessageLoopFor (1500);
    EXPECT_EQ (fetch_requests(), 1);
}
// The "Custom" page is built when it is first shown, not at start: a placeholder holds its place
// until then. Shown, it is the page on the application's store, in the placeholder's place, among
// the window's panels, and built once however often it is shown again.
TEST_F (StandaloneStartup, TheCustomPageIsBuiltWhenItIsFirstShown)
{
    using qdk_gui::MainGUI_Base;
    auto editor = make_editor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (wait_for_main_window (editor));
    auto* window = dynamic_cast<qdk_vx::Zorva::MainGUI*> (editor->get_main_gui());
    ASSERT_NE (window, nullptr);

    ASSERT_NE (window->custom_layout, nullptr);
    EXPECT_EQ (dynamic_cast<qdk_gui::CustomLayout*> (window->custom_layout.get()), nullptr) << "built at start";
    const auto place = window->custom_layout->getBounds();

    window->set_view (MainGUI_Base::view_custom_layout);
    auto* page = dynamic_cast<qdk_gui::CustomLayout*> (window->custom_layout.get());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (&page->layouts, app().get_custom_layouts());
    EXPECT_TRUE (vx_test::shown_within (*page, *window));
    EXPECT_FALSE (page->getBounds().isEmpty());
    EXPECT_EQ (page->getBounds(), place);
    EXPECT_NE (std::find (window->panels.begin(), window->panels.end(), page), window->panels.end());

    window->set_view (MainGUI_Base::view_back);
    EXPECT_FALSE (page->isVisible());
    window->set_view (MainGUI_Base::view_custom_layout);
    EXPECT_EQ (window->custom_layout.get(), page);
    EXPECT_TRUE (page->isVisible());
}
} // namespace
