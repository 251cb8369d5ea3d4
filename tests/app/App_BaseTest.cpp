/*
 * Saves a value through the options that App_Base hands out, checks that it lands in one startup
 * file under the application data folder, and reads it back through a second store built from the
 * same options.
 */
#include "app/App_Base.h"
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"

namespace
{
class App_BaseSettings : public vx_test::TempHome
{
};

TEST_F (App_BaseSettings, TheOwnStoreIsTheStartupFileAndKeepsWhatWasSet)
{
    const auto options = qdk_app::App_Base::get_own_settings_options();
    const auto file = options.getDefaultFile();
    EXPECT_EQ (file, qdk_platform::StandardFolders::applicationData().getChildFile (
                         "Voxarelle-Zorva/Voxarelle-Zorva.startup"));

    {
        // The inner scope ends the first store before the file is looked at.
        juce::ApplicationProperties store;
        store.setStorageParameters (options);
        auto* settings = store.getUserSettings();
        ASSERT_NE (settings, nullptr);
        settings->setValue ("last_version_run", "2.0.4");
        EXPECT_TRUE (settings->saveIfNeeded());
    }

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "the save leaves no temporary file behind";

    // A separate store, so the value has to come from the file.
    juce::ApplicationProperties reopened;
    reopened.setStorageParameters (qdk_app::App_Base::get_own_settings_options());
    EXPECT_EQ (reopened.getUserSettings()->getValue ("last_version_run"), "2.0.4");
}
} // namespace
