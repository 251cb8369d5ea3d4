#include "app/App_Base.h"
#include "app/Log.h"
#include "app/SettingsFiles.h"
#include "platform/CrashReport.h"
#include "platform/OperatingSystem.h"
#include "platform/StandardFolders.h"

#include <juce_events/juce_events.h>

namespace qdk_app
{
namespace
{
constexpr auto settings_application_name = "Voxarelle-Zorva";
constexpr auto startup_file_suffix = ".startup";
constexpr int save_delay_ms = 3000;
} // namespace

juce::PropertiesFile::Options App_Base::get_own_settings_options()
{
    // Saving writes a temporary file beside the target and then replaces it (PropertiesFile saves
    // through XmlElement::writeTo, which uses a TemporaryFile), as every file write here must.
    juce::PropertiesFile::Options options;
    options.applicationName = settings_application_name;
    options.filenameSuffix = startup_file_suffix;
    options.folderName =
        qdk_platform::StandardFolders::applicationData().getChildFile (settings_application_name).getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.millisecondsBeforeSaving = save_delay_ms;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

App_Base::App_Base()
{
    // Only the standalone program sets the application-creation hook; a plug-in never installs it.
    if (juce::JUCEApplicationBase::createInstance != nullptr)
    {
        juce::String text;

        if (auto* app = juce::JUCEApplicationBase::getInstance())
            text = app->getApplicationName() + " " + app->getApplicationVersion();

        qdk_platform::CrashReport::install (text);
    }
}

App_Base::~App_Base()
{
    // What this instance logged is on disk when it goes, whatever the process does next.
    Log::flush();
}

juce::PropertiesFile* App_Base::get_own_settings_file()
{
    // Opened on first use only: an application object that overrides both settings operations
    // never opens it here. The file is checked before the framework parses it.
    if (!own_settings_opened)
    {
        own_settings_opened = true;
        own_settings = SettingsFiles::open (get_own_settings_options());
    }

    return own_settings.get();
}

juce::String App_Base::get_setting (const juce::String& key, const juce::String& default_value)
{
    if (auto* settings = get_own_settings_file())
        return settings->getValue (key, default_value);

    return default_value;
}

bool App_Base::set_setting (const juce::String& key, const juce::String& value, bool save_now)
{
    auto* settings = get_own_settings_file();

    if (settings == nullptr)
        return false;

    settings->setValue (key, value);
    return !save_now || settings->saveIfNeeded();
}

juce::String App_Base::get_platform_name()
{
    return qdk_platform::platform_name();
}

juce::String App_Base::get_os_version()
{
    return qdk_platform::os_version();
}

void App_Base::log (const juce::String& text, bool, bool clear_first)
{
    Log().write (text, clear_first);
}
} // namespace qdk_app
