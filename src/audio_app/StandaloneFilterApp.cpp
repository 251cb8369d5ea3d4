#include "audio_app/StandaloneFilterApp.h"
#include "app/SettingsFiles.h"
#include "platform/BareDisplaySupport.h"
#include "platform/QuitSignals.h"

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

namespace
{
constexpr auto window_x_key = "windowX", window_y_key = "windowY";
constexpr int no_position = -100; // what the framework's window reads for a missing key

/** The framework's window places itself while the editor inside is still 1 x 1; this one places
    itself again when it is first shown, at its real size.
*/
class Standalone_Window : public juce::StandaloneFilterWindow
{
public:
    Standalone_Window (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow (title, background, settings, false, {}, nullptr, {})
        , saved_settings (settings)
    {
    }

    void setVisible (bool should_be_visible) override
    {
        if (should_be_visible && !placed)
        {
            placed = true;
            std::optional<juce::Point<int>> saved;

            if (saved_settings != nullptr)
                if (const int x = saved_settings->getIntValue (window_x_key, no_position),
                    y = saved_settings->getIntValue (window_y_key, no_position);
                    x != no_position && y != no_position)
                    saved = juce::Point<int> (x, y);

            setBounds (
                qdk_StandaloneFilterApp::first_bounds (getBounds(), saved, juce::Desktop::getInstance().getDisplays()));
        }

        juce::StandaloneFilterWindow::setVisible (should_be_visible);
    }

    /** A window that grows (a side panel opened, a larger view) stays on its display: it moves up
        or left as far as it must, frame included.
    */
    void resized() override
    {
        juce::StandaloneFilterWindow::resized();

        if (!placed || !isOnDesktop())
            return;

        juce::BorderSize<int> frame;
        if (auto* peer = getPeer())
            if (const auto size = peer->getFrameSizeIfPresent())
                frame = *size;

        const auto outer = frame.addedTo (getBounds());
        const auto kept = qdk_StandaloneFilterApp::first_bounds (outer, outer.getPosition(),
                                                                 juce::Desktop::getInstance().getDisplays());
        if (kept.getPosition() != outer.getPosition())
            setTopLeftPosition (kept.getPosition() + juce::Point<int> (frame.getLeft(), frame.getTop()));
    }

private:
    juce::PropertySet* saved_settings = nullptr;
    bool placed = false;
};
} // namespace

juce::Rectangle<int> qdk_StandaloneFilterApp::first_bounds (juce::Rectangle<int> window,
                                                            std::optional<juce::Point<int>> saved,
                                                            const juce::Displays& displays)
{
    if (saved.has_value())
    {
        const auto at = window.withPosition (*saved);

        for (const auto& display : displays.displays)
            if (const auto area = display.userArea; area.intersects (at))
                return at.withPosition (
                    juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - at.getWidth()), at.getX()),
                    juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - at.getHeight()), at.getY()));
    }

    const auto* primary = displays.getPrimaryDisplay();
    return primary != nullptr ? window.withCentre (primary->userArea.getCentre()) : window;
}

juce::StandaloneFilterWindow* qdk_StandaloneFilterApp::createWindow()
{
    return new Standalone_Window (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        &get_settings());
}

void qdk_StandaloneFilterApp::initialise (const juce::String&)
{
    // A request to end the program from outside quits as the close button does, settings saved.
    qdk_platform::QuitSignals::install (
        [] (int)
        {
            juce::MessageManager::callAsync (
                []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
        });

    main_window.reset (createWindow());
    main_window->setResizable (false, false);
    main_window->setUsingNativeTitleBar (true);

    // Stays hidden until the processor's start-up has run; its asynchronous update shows it.
    main_window->setVisible (false);
}

void qdk_StandaloneFilterApp::shutdown()
{
    qdk_platform::QuitSignals::remove();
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
