/*
 * Checks how a list of named interval scales is kept as one text per numbered settings key and
 * read back. With the first fixture a test puts texts under keys, calls load_from_settings(),
 * edits the public vector, calls save_to_settings() and looks at the keys again. The second
 * fixture makes settings objects with files of their own and follows the one shared scales
 * instance as those objects come and go, to see whose settings it writes through.
 */
#include "app/SettingsFiles.h"
#include "audio_app/AppState.h"
#include "library/CustomScales.h"
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
using qdk_audio_app::Custom_Scale;
using qdk_audio_app::CustomScales;

class CustomScalesTest : public vx_test::TempHome
{
protected:
    // Built before scales and destroyed after it, so the address that scales is given stays valid
    // for its whole life.
    qdk_app::AppState settings{"Voxarelle-Zorva", "Zorva", "Zorva", 0, {}};
    CustomScales scales{&settings};

    void store (int position, const juce::String& text)
    {
        settings.set_setting (CustomScales::custom_scale_key (position), text, false);
    }
};

TEST_F (CustomScalesTest, EmptySettingsGiveTheDefaultScaleWithoutWritingIt)
{
    scales.load_from_settings();
    ASSERT_EQ (scales.scales.size(), 1u);
    EXPECT_EQ (scales.scales[0], (Custom_Scale{"Custom 1", {0, 2, 4, 5, 7, 9, 11}}));
    EXPECT_FALSE (settings.has_setting ("custom_scale_0"));

    scales.save_to_settings();
    // The name comes first, then the intervals, with a ":" after each part, the last one included.
    EXPECT_EQ (settings.get_setting ("custom_scale_0").toString(), "Custom 1:0:2:4:5:7:9:11:");
}

TEST_F (CustomScalesTest, SettingsTexts)
{
    struct Case
    {
        const char* text;
        Custom_Scale scale;
    };

    // Only parts closed by a ":" count, so "Blues" alone loses even its name. In the "Odd" row "x"
    // reads as 0, the negative number is kept and 99999999999 stops at the largest 32-bit int.
    const Case cases[] = {
        {"Blues:0:3:5:6:7:10:", {"Blues", {0, 3, 5, 6, 7, 10}}},
        {"Blues:0:3:5", {"Blues", {0, 3}}}, // without the closing ":" the last interval is lost
        {"Blues", {"", {}}},
        {"Odd:x:-2:99999999999:", {"Odd", {0, -2, 2147483647}}},
        {":", {"", {}}},
        {"", {"", {}}},
    };

    for (const auto& c : cases)
        EXPECT_EQ (CustomScales::parse_text (c.text), c.scale) << c.text;

    // A ":" in a name must not turn into intervals when it is read back.
    const Custom_Scale named{"A:7", {1}};
    // Written unchanged, this scale would be "A:7:1:" and come back as "A" with the intervals 7
    // and 1.
    EXPECT_EQ (CustomScales::parse_text (CustomScales::to_text (named)), (Custom_Scale{"A.7", {1}}));
}

TEST_F (CustomScalesTest, KeysAreReadUpToTheFirstGapAndAtMost64)
{
    // Key 1 stays empty, so reading ends there and "Third" is not reached.
    store (0, "First:0:");
    store (2, "Third:0:");
    scales.load_from_settings();
    ASSERT_EQ (scales.scales.size(), 1u);
    EXPECT_EQ (scales.scales[0].name, "First");

    // Keys 0 to 64 make 65 texts, one more than a load takes, so the last scale read is S63.
    for (int i = 0; i < 65; ++i)
        store (i, "S" + juce::String (i) + ":" + juce::String (i) + ":");
    scales.load_from_settings();
    ASSERT_EQ (scales.scales.size(), 64u);
    EXPECT_EQ (scales.scales[63], (Custom_Scale{"S63", {63}}));
}

TEST_F (CustomScalesTest, DeletedScalesStayDeleted)
{
    for (int i = 0; i < 3; ++i)
        store (i, "S" + juce::String (i) + ":0:");
    store (70, "Far:0:"); // beyond what is read back: left alone

    scales.load_from_settings();
    // The list now has two scales while key 2 still holds "S2:0:". If the save only wrote what is
    // in the list, the next load would find three again.
    scales.scales.pop_back();
    scales.scales[1].intervals = {0, 5};
    scales.save_to_settings();

    EXPECT_FALSE (settings.has_setting ("custom_scale_2"));
    EXPECT_EQ (settings.get_setting ("custom_scale_1").toString(), "S1:0:5:");
    scales.load_from_settings();
    EXPECT_EQ (scales.scales.size(), 2u);

    // After a gap old keys could come back once the gap is filled: they go too.
    store (5, "Old:0:");
    scales.save_to_settings();
    EXPECT_FALSE (settings.has_setting ("custom_scale_5"));
    // S0 and S1 stay and four copies are added, so positions 2 to 5 are filled and the load meets
    // no gap before key 6.
    scales.scales.resize (6, Custom_Scale{"New", {1}});
    scales.save_to_settings();
    scales.load_from_settings();
    EXPECT_EQ (scales.scales.size(), 6u);
    EXPECT_EQ (scales.scales[5].name, "New");
    EXPECT_TRUE (settings.has_setting ("custom_scale_70"));
}

/** Two plug-in instances in one process, each with its settings object and file. */
class SharedCustomScales : public vx_test::TempHome
{
protected:
    std::unique_ptr<juce::PropertiesFile> open_file (const juce::String& name)
    {
        const auto file = qdk_platform::StandardFolders::applicationData().getChildFile (name + ".settings");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>\n");
        juce::PropertiesFile::Options options;
        // A negative delay means that no timer saves the file after a change.
        options.millisecondsBeforeSaving = -1;
        return qdk_app::SettingsFiles::open (file, options);
    }

    std::unique_ptr<qdk_audio_app::AppState> make_settings()
    {
        return std::make_unique<qdk_audio_app::AppState> (nullptr, "Voxarelle-Zorva", "Zorva", "Zorva", 0, nullptr,
                                                          juce::StringArray{});
    }
};

TEST_F (SharedCustomScales, DestroyingTheFirstLeavesTheSecondsScalesUsable)
{
    auto first_file = open_file ("first");
    // Set before the file is attached, so that the scales find it when they load.
    first_file->setValue ("custom_scale_0", "Stored:0:4:7:");
    auto second_file = open_file ("second");

    auto first = make_settings();
    first->attach_settings_file (first_file.get());
    auto* scales = qdk_audio_app::get_custom_scales (nullptr);
    ASSERT_NE (scales, nullptr);
    EXPECT_EQ (scales->settings, first.get());
    EXPECT_EQ (scales->scales[0].name, "Stored");

    auto second = make_settings();
    second->attach_settings_file (second_file.get());
    // A second settings object does not bring a second list: the same instance serves both.
    EXPECT_EQ (qdk_audio_app::get_custom_scales (nullptr), scales);

    // attach_settings_file() was given a raw pointer, so the settings object goes before its file.
    first.reset();
    first_file.reset();

    // The second instance's scales live on and are stored through its own settings.
    ASSERT_EQ (qdk_audio_app::get_custom_scales (nullptr), scales);
    EXPECT_EQ (scales->settings, second.get());
    scales->scales.push_back ({"Added", {0, 1}});
    scales->save_to_settings();
    EXPECT_EQ (second_file->getValue ("custom_scale_1"), "Added:0:1:");

    // When the last one goes the instance goes; the next settings object loads afresh.
    second.reset();
    auto third = make_settings();
    third->attach_settings_file (second_file.get());
    // The earlier pointer belonged to the instance that ended with the last settings object, so it
    // has to be fetched again.
    auto* fresh = qdk_audio_app::get_custom_scales (nullptr);
    EXPECT_EQ (fresh->settings, third.get());
    // Finding two scales shows that the save above put the whole list into the second file,
    // "Stored" under key 0 as well; without that key the load would not get as far as key 1.
    ASSERT_EQ (fresh->scales.size(), 2u);
    EXPECT_EQ (fresh->scales[1].name, "Added");
}
} // namespace
