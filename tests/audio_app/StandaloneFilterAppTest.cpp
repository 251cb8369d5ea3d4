#include "audio_app/StandaloneFilterApp.h"
#include "support/TestFixtures.h"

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

// This one really quits the message loop, so it must run in a process of its own (CTest runs every
// test that way).
TEST_F (StandaloneFilterAppTest, QuitDismissesStackedDialogsAndRetries)
{
    qdk_StandaloneFilterApp app;

    juce::Component first, second;
    first.addToDesktop (0);
    second.addToDesktop (0);
    first.enterModalState (false);
    second.enterModalState (false);
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    app.systemRequestedQuit();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    // The repeated request 100 ms later finds no dialog and quits.
    EXPECT_TRUE (runUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 2000));
}
} // namespace
