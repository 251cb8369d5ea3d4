#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <optional>

/** The standalone program's application class.

    The shell itself (window, audio device, settings of the audio setup) is the framework's
    standalone plug-in support; this class decides its settings file, how the window starts and how
    the program quits.
*/
class qdk_StandaloneFilterApp : public juce::JUCEApplication
{
public:
    qdk_StandaloneFilterApp();
    ~qdk_StandaloneFilterApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String&) override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    virtual juce::StandaloneFilterWindow* createWindow();

    /** Where the window goes when it is first shown, at its real size: the place saved last time
        when that lies on a screen (moved inside it when it sticks out), else the centre of the
        main screen.
    */
    static juce::Rectangle<int> first_bounds (juce::Rectangle<int> window, std::optional<juce::Point<int>> saved,
                                              const juce::Displays& displays);

    juce::StandaloneFilterWindow* getMainWindow() const noexcept { return main_window.get(); }

    /** The ".settings" file (audio device, window, saved processor state), opened through the
        settings-file check on first use.
    */
    juce::PropertiesFile& get_settings();

protected:
    juce::PropertiesFile::Options settings_options;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> main_window;

private:
    JUCE_DECLARE_NON_COPYABLE (qdk_StandaloneFilterApp)
};
