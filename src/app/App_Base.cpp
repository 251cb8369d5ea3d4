#include "app/App_Base.h"
#include "app/Log.h"
#include "platform/CrashReport.h"
#include "platform/OperatingSystem.h"

#include <juce_events/juce_events.h>

namespace qdk_app
{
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

App_Base::~App_Base() = default;

juce::String App_Base::get_setting (const juce::String& key, const juce::String& default_value)
{
    if (auto* settings = app_base_properties.getUserSettings())
        return settings->getValue (key, default_value);

    return default_value;
}

bool App_Base::set_setting (const juce::String& key, const juce::String& value, bool save_now)
{
    auto* settings = app_base_properties.getUserSettings();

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
