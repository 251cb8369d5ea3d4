#include "audio_app/StandaloneFilterApp.h"
#include "app/SettingsFiles.h"
#include "platform/BareDisplaySupport.h"

qdk_StandaloneFilterApp::qdk_StandaloneFilterApp()
{
    qdk_platform::prepare_bare_display();

    auto& options = settings_options;
    options.applicationName = "Voxarelle-Zorva";
    options.filenameSuffix = ".settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
}

qdk_StandaloneFilterApp::~qdk_StandaloneFilterApp()
{
    main_window = nullptr;
}

const juce::String qdk_StandaloneFilterApp::getApplicationName()
{
    return "Voxarelle-Zorva";
}
const juce::String qdk_StandaloneFilterApp::getApplicationVersion()
{
    return "2.0.4";
}
bool qdk_StandaloneFilterApp::moreThanOneInstanceAllowed()
{
    return true;
}
void qdk_StandaloneFilterApp::anotherInstanceStarted (const juce::String&) {}

juce::PropertiesFile& qdk_StandaloneFilterApp::get_settings()
{
    // Opened here rather than through the framework's ApplicationProperties, which would parse the
    // file (and an all-users one) before anything could check it.
    if (settings == nullptr)
        settings = qdk_app::SettingsFiles::open (settings_options);

    return *settings;
}

juce::StandaloneFilterWindow* qdk_StandaloneFilterApp::createWindow()
{
    return new juce::StandaloneFilterWindow (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        &get_settings(), false, {}, nullptr, {});
}

void qdk_StandaloneFilterApp::initialise (const juce::String&)
{
    main_window.reset (createWindow());
    main_window->setResizable (false, false);
    main_window->setUsingNativeTitleBar (true);

    // Stays hidden until the processor's start-up has run; its asynchronous update shows it.
    main_window->setVisible (false);
}

void qdk_StandaloneFilterApp::shutdown()
{
    main_window = nullptr;

    if (settings != nullptr)
        settings->saveIfNeeded();
}

void qdk_StandaloneFilterApp::systemRequestedQuit()
{
    // Collect first: dismissing a dialog takes it off the manager's list of active ones.
    auto* modals = juce::ModalComponentManager::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> active;

    for (int i = 0; i < modals->getNumModalComponents(); ++i)
        active.add (modals->getModalComponent (i)); // index 0 is the topmost

    for (auto& modal : active)
        if (modal != nullptr)
            modal->exitModalState (0);

    if (active.isEmpty())
    {
        quit();
        return;
    }

    // Dismissed dialogs close asynchronously: ask again until none is left.
    juce::Timer::callAfterDelay (100,
                                 []
                                 {
                                     if (auto* app = juce::JUCEApplicationBase::getInstance())
                                         app->systemRequestedQuit();
                                 });
}

#if JucePlugin_Build_Standalone
JUCE_CREATE_APPLICATION_DEFINE (qdk_StandaloneFilterApp)
#endif
