#pragma once

#include "app/App_Interface.h"

#include <juce_data_structures/juce_data_structures.h>

namespace qdk_app
{
/** The platform layer at the bottom of every application object: log, crash report, platform
    and operating-system names and a keyed-settings store of its own that the application object
    replaces with its start-up file.
*/
class App_Base : public App_Interface
{
public:
    /** In the standalone program, installs the crash report handler. */
    App_Base();
    ~App_Base() override;

    /** Where this object's own settings live: the application's ".startup" file, in the folder
        named after the application in the per-user application-data folder.
    */
    static juce::PropertiesFile::Options get_own_settings_options();

    /** A value of this object's own settings, or the default when absent. */
    juce::String get_setting (const juce::String& key, const juce::String& default_value) override;

    /** Stores a value; with save_now the file is saved when it has changes. False when that save failed. */
    bool set_setting (const juce::String& key, const juce::String& value, bool save_now) override;

    juce::String get_platform_name() override;
    juce::String get_os_version() override;

    /** Appends one line to the log; echo has no effect. Any thread. */
    void log (const juce::String& text, bool echo, bool clear_first) override;

protected:
    /** The own settings file, opened (through the checked opener) on first use. */
    juce::PropertiesFile* get_own_settings_file();

private:
    std::unique_ptr<juce::PropertiesFile> own_settings;
    bool own_settings_opened = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (App_Base)
};
} // namespace qdk_app
