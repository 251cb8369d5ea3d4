#include "app/SettingsFiles.h"
#include "audio_app/AppState.h"
#include "editions/zorva/App.h"
#include "library/FileIO.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "support/FakeDialogs.h"
#include "support/ProcessorFixture.h"

#include <optional>

// Auto-saving the user's work: nothing before the main window's start-up command, then one patch
// file per slot (the edition has "new_auto_save"), and the whole state with the settings.

namespace
{
class AutoSaveTest : public vx_test::TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        vx_test::patches_folder().createDirectory();
        app = std::make_unique<qdk_vx::Zorva::App> (nullptr);
        app->run_startup (true);
    }

    void TearDown() override
    {
        app.reset();
        TempHome::TearDown();
    }

    juce::StringArray patch_files() const
    {
        juce::StringArray names;
        for (const auto& f : vx_test::patches_folder().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (true);
        return names;
    }

    juce::File data_file (const char* name) const { return app->get_data_folder().getChildFile (name); }

    std::unique_ptr<qdk_vx::Zorva::App> app;
};

TEST_F (AutoSaveTest, NothingIsWrittenBeforeTheStartUpCommandThenOnlyTheSlotAsked)
{
    const auto before = patch_files();
    EXPECT_FALSE (app->auto_save (5, false, true, false));
    EXPECT_FALSE (app->auto_save (-1, false, true, false));
    EXPECT_FALSE (app->save_auto_state (false));
    EXPECT_FALSE (app->save_auto_state (true));
    EXPECT_FALSE (app->save_seq_auto (true));
    EXPECT_EQ (patch_files(), before);
    EXPECT_FALSE (data_file ("auto_save.xml").exists());

    // The start-up command starts the MIDI processor near its end.
    app->get_midi_processor()->refresh_osc();
    app->get_main_bank()->get (5)->set_name ("Saved Five", false);
    EXPECT_TRUE (app->auto_save (5, false, true, false));
    auto after = before;
    after.addIfNotAlreadyThere ("Patch_5.xml");
    after.sort (true);
    EXPECT_EQ (patch_files(), after);
    EXPECT_FALSE (data_file ("auto_save.xml").exists()) << "per-patch files replace the whole-state file";
    EXPECT_TRUE (app->save_seq_auto (true));
    EXPECT_FALSE (data_file ("seq_auto_save.xml").exists()) << "this system has no sequencer";

    qdk_midi::Presets bank ("ZorvaPatches", "Patch", "Patches", 1, 1);
    auto* target = bank.attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Other", "Zorva Patch"), false);
    EXPECT_TRUE (
        qdk_midi::FileIO::read_preset_xml (vx_test::patches_folder().getChildFile ("Patch_5.xml"), target, false));
    EXPECT_EQ (target->get_name (false, false), "Saved Five");

    // A slot the bank does not have is no success.
    EXPECT_FALSE (app->auto_save (app->get_main_bank()->get_count(), false, true, false));
}

// The whole state goes to "auto_save.xml" without the settings; "Save All" with the settings
// writes them under "General", and "Load All" brings them back when asked to.
TEST_F (AutoSaveTest, TheWholeStateCarriesTheSettingsOnlyWhenAsked)
{
    app->get_midi_processor()->refresh_osc();
    auto* settings = app->get_own_app_state();
    settings->set_setting ("kept_key", "before", false);

    const auto kept_value = [] (const juce::File& file) -> juce::String
    {
        const auto document = juce::parseXML (file);
        if (document == nullptr || document->getTagName() != "Voxarelle-Zorva" ||
            document->getChildByName ("General") == nullptr)
            return "unreadable";
        if (auto* properties = document->getChildByName ("General")->getChildByName ("Properties"))
            for (auto* p : properties->getChildWithTagNameIterator ("Property"))
                if (p->getStringAttribute ("name") == "kept_key")
                    return p->getStringAttribute ("val");
        return {};
    };

    ASSERT_TRUE (app->save_auto_state (false));
    EXPECT_EQ (kept_value (data_file ("auto_save.xml")), "");

    const auto all = data_file ("all.xml");
    qdk_midi::FileIO::save_all (all.getFullPathName(), app.get(), true, false, false, {});
    EXPECT_EQ (kept_value (all), "before");

    settings->set_setting ("kept_key", "after", false);
    for (const bool with_settings : {false, true})
    {
        qdk_midi::FileIO::load_all (all.getFullPathName(), app.get(), with_settings, false, {});
        EXPECT_EQ (settings->get_setting ("kept_key").toString(), with_settings ? "before" : "after");
    }

    // To the settings: the MIDI processor's settings land in the ".properties" file at once.
    ASSERT_TRUE (app->save_auto_state (true));
    EXPECT_TRUE (app->get_instance_properties()->getFile().loadFileAsString().contains ("midi_thru"));
}

// A whole-state file is outside input: a setting in it that would hang the properties file's save
// (its framework parser loops on a processing instruction inside an element) is refused.
TEST_F (AutoSaveTest, AWholeStateFileCannotHangTheSettingsSave)
{
    auto* settings = app->get_own_app_state();
    settings->set_setting ("kept_key", "before", false);

    const auto all = data_file ("hostile.xml");
    all.replaceWithText ("<Voxarelle-Zorva><General><Properties>"
                         "<Property name=\"kept_key\" val=\"x&lt;?xml?&gt;&lt;a&gt;&lt;?x?&gt;b&lt;/a&gt;\"/>"
                         "<Property name=\"new_key\" val=\"&lt;init&gt;&lt;?x?&gt;\"/>"
                         "<Property name=\"layout\" val=\"&lt;a  x='1'&gt;&lt;?x?&gt;b&lt;/a&gt;\"/>"
                         "</Properties></General></Voxarelle-Zorva>");

    vx_test::Outcome loaded;
    qdk_midi::FileIO::load_all (all.getFullPathName(), app.get(), true, false, loaded.callback());
    EXPECT_EQ (loaded.result, std::optional<bool> (true));

    EXPECT_EQ (settings->get_setting ("kept_key").toString(), "before");
    EXPECT_FALSE (settings->has_setting ("new_key"));
    EXPECT_EQ (settings->get_setting ("layout").toString(), "<a x=\"1\">b</a>");

    const auto written = app->get_instance_properties()->getFile().loadFileAsString();
    EXPECT_FALSE (written.contains ("?x?"));
    EXPECT_TRUE (written.contains ("kept_key"));
}

// Past the most settings a settings file may hold, a whole-state file's settings are not taken at
// all (each taken one by one would cost more the more there are): the settings stay as they were.
TEST_F (AutoSaveTest, AWholeStateFileOfTooManySettingsLeavesTheSettingsAsTheyWere)
{
    auto* settings = app->get_own_app_state();
    settings->set_setting ("kept_key", "before", false);

    juce::MemoryOutputStream text;
    text << "<Voxarelle-Zorva><General><Properties>";
    for (int i = 0; i <= qdk_app::SettingsFiles::max_keys; ++i)
        text << "<Property name=\"key_" << i << "\" val=\"" << i << "\"/>";
    text << "<Property name=\"kept_key\" val=\"after\"/></Properties></General></Voxarelle-Zorva>";
    const auto all = data_file ("many.xml");
    all.replaceWithText (text.toString());

    qdk_midi::FileIO::load_all (all.getFullPathName(), app.get(), true, false, {});

    EXPECT_EQ (settings->get_setting ("kept_key").toString(), "before");
    EXPECT_FALSE (settings->has_setting ("key_0"));
}
} // namespace
