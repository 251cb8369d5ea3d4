#include "app/Log.h"
#include "app/SettingsFiles.h"
#include "audio_app/AudioApp_Base.h"
#include "audio_app/AudioProcessor_Base.h"
#include "audio_app/StartupPlaceholder.h"
#include "audio_app/StandaloneFilterApp.h"
#include "support/TestFixtures.h"

#include <optional>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
class StandaloneFilterAppTest : public vx_test::TempHome
{
protected:
    // The framework only accepts an application object in a program that names its creator.
    void SetUp() override
    {
        TempHome::SetUp();
        juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    }

    void TearDown() override
    {
        juce::JUCEApplicationBase::createInstance = nullptr;
        TempHome::TearDown();
    }
};

TEST_F (StandaloneFilterAppTest, WindowStartsHiddenAndShowsOnceStartUpHasRun)
{
    qdk_StandaloneFilterApp app;
    EXPECT_EQ (app.getApplicationName(), "Voxarelle-Zorva");
    EXPECT_EQ (app.getApplicationVersion(), "2.0.4");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());

    app.initialise ({});
    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Voxarelle-Zorva");
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isVisible());
    ASSERT_NE (window->getAudioProcessor(), nullptr);
    EXPECT_EQ (window->getAudioProcessor()->getName(), "Voxarelle-Zorva");

    EXPECT_TRUE (runUntil ([window] { return window->isVisible(); }));

    app.shutdown();
    EXPECT_EQ (app.getMainWindow(), nullptr);
}

// The framework would parse the ".settings" file itself when the window is made; the program
// checks it first.
TEST_F (StandaloneFilterAppTest, SettingsFileIsCheckedBeforeTheFrameworkReadsIt)
{
    const auto file = homeFolder().getChildFile (".Voxarelle-Zorva/Voxarelle-Zorva.settings");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    struct Case
    {
        const char* what;
        std::string bytes;
        bool kept_aside;
    } cases[] = {
        {"processing instruction inside the root",
         "<PROPERTIES><?a?>b<VALUE name=\"shouldMuteInput\" val=\"0\"/></PROPERTIES>", false},
        {"broken lead byte at the end", "<PROPERTIES>\xfe", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        qdk_StandaloneFilterApp app;
        auto& settings = app.get_settings();
        EXPECT_EQ (settings.getFile(), file);
        EXPECT_EQ (settings.containsKey ("shouldMuteInput"), !c.kept_aside);
        EXPECT_EQ (file.getSiblingFile (file.getFileName() + ".damaged").existsAsFile(), c.kept_aside);
        EXPECT_EQ (&app.get_settings(), &settings); // opened once
    }
}

// The window is placed when it is first shown, at its real size: centred on the main screen, or
// at the saved place when that is on a screen (moved inside it when it sticks out).
TEST_F (StandaloneFilterAppTest, TheWindowOpensCentredOrAtASavedPlaceOnAScreen)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    ASSERT_NE (displays.getPrimaryDisplay(), nullptr);
    const auto screen = displays.getPrimaryDisplay()->userArea;

    struct Case
    {
        const char* what;
        std::optional<juce::Point<int>> saved;
    };
    const Case cases[] = {
        {"nothing saved", std::nullopt},
        {"saved on the screen", juce::Point<int> (screen.getX() + 30, screen.getY() + 20)},
        {"saved off every screen", juce::Point<int> (screen.getRight() + 5000, screen.getBottom() + 5000)},
        {"saved sticking out", juce::Point<int> (screen.getRight() - 50, screen.getBottom() - 40)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        qdk_StandaloneFilterApp app;
        for (const auto* key : {"windowX", "windowY"})
            app.get_settings().removeValue (key);
        if (c.saved)
        {
            app.get_settings().setValue ("windowX", c.saved->x);
            app.get_settings().setValue ("windowY", c.saved->y);
        }

        app.initialise ({});
        auto* window = app.getMainWindow();
        ASSERT_TRUE (runUntil ([window] { return window->isVisible(); }, 20000));
        const auto bounds = window->getBounds();
        EXPECT_GT (bounds.getWidth(), 100) << "placed at its real size";
        EXPECT_TRUE (screen.contains (bounds)) << bounds.toString();

        if (!c.saved || !screen.intersects (bounds.withPosition (*c.saved)))
            EXPECT_LE (bounds.getCentre().getDistanceFrom (screen.getCentre()), 1) << bounds.toString();
        else if (screen.contains (bounds.withPosition (*c.saved)))
            EXPECT_EQ (bounds.getPosition(), *c.saved);
        else
            EXPECT_EQ (bounds.getBottomRight(), screen.getBottomRight());

        app.shutdown();
    }
}

// A damaged ".settings" is moved aside before the start-up begins the log: its line stays in the
// new log, and the start-up placeholder tells the user once which file was kept.
TEST_F (StandaloneFilterAppTest, ADamagedSettingsFileIsLoggedAndShownOnce)
{
    const auto file = homeFolder().getChildFile (".Voxarelle-Zorva/Voxarelle-Zorva.settings");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const std::string damaged = "<PROPERTIES>\xfe";
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
    qdk_app::SettingsFiles::take_moved_aside_notices(); // only this test's file

    qdk_StandaloneFilterApp app;
    app.initialise ({});
    auto* window = app.getMainWindow();
    ASSERT_TRUE (runUntil ([window] { return window->isVisible(); }, 20000));

    const auto log = qdk_app::Log::default_file().loadFileAsString();
    EXPECT_TRUE (log.contains ("Version: ")) << "a new log";
    EXPECT_TRUE (log.contains (file.getFullPathName() + " is damaged")) << log;

    auto* processor = dynamic_cast<qdk_audio_app::AudioProcessor_Base*> (window->getAudioProcessor());
    ASSERT_NE (processor, nullptr);
    auto* placeholder = dynamic_cast<qdk_audio_app::StartupPlaceholder*> (processor->get_app()->get_placeholder());
    ASSERT_NE (placeholder, nullptr);
    ASSERT_EQ (placeholder->get_notices().size(), 1);
    EXPECT_TRUE (placeholder->get_notices()[0].contains ("Voxarelle-Zorva.settings.damaged"))
        << placeholder->get_notices()[0];
    EXPECT_TRUE (qdk_app::SettingsFiles::take_moved_aside_notices().isEmpty()) << "told once";

    app.shutdown();
}

// Runs in the child: 0 when two stacked dialogs are dismissed by the first quit request and the
// repeated request 100 ms later quits.
int quitWithStackedDialogs()
{
    qdk_StandaloneFilterApp app;

    juce::Component first, second;
    first.addToDesktop (0);
    second.addToDesktop (0);
    first.enterModalState (false);
    second.enterModalState (false);

    auto* modals = juce::ModalComponentManager::getInstance();
    auto* messages = juce::MessageManager::getInstance();

    if (modals->getNumModalComponents() != 2)
        return 2;

    app.systemRequestedQuit();

    if (modals->getNumModalComponents() != 0)
        return 3;

    if (messages->hasStopMessageBeenSent())
        return 4; // the first request must not quit while dialogs were open

    // The repeated request comes from a framework timer, which may fire early: only its arrival is
    // judged, not when it came.
    if (!vx_test::runMessageLoopUntil ([messages] { return messages->hasStopMessageBeenSent(); }, 2000))
        return 5;

    return 0;
}

// Quitting really stops the message loop, so the quit runs in a child process of its own (the
// test program is started again for just this test) and reports through its exit code.
TEST_F (StandaloneFilterAppTest, QuitDismissesStackedDialogsAndRetries)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::_Exit (quitWithStackedDialogs()), ::testing::ExitedWithCode (0), "");
}
} // namespace
