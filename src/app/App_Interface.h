#pragma once

#include "app/Storage_Interface.h"

namespace qdk_app
{
class AppState;
struct Skin;

/** The platform-facing half of an instance's application object: its settings, skins, log,
    look-and-feel and plug-in state. Message thread unless an operation says otherwise.
*/
class App_Interface : public Storage_Interface
{
public:
    ~App_Interface() override = default;

    /** A value of the ".startup" settings (the base: its own store), or the default. */
    virtual juce::String get_setting (const juce::String& key, const juce::String& default_value) = 0;

    /** Stores a start-up value; returns whether the write succeeded. */
    virtual bool set_setting (const juce::String& key, const juce::String& value, bool save) = 0;

    virtual juce::String get_platform_name() = 0;
    virtual juce::String get_os_version() = 0;

    virtual void register_skin (const Skin& skin) = 0;
    virtual Skin get_skin (int skin_id) = 0;

    /** The application's own settings object. */
    virtual AppState* get_app_state() = 0;

    /** Appends a line to the log file; clear_first starts a new file. Any thread. */
    virtual void log (const juce::String& text, bool echo, bool clear_first) = 0;

    /** The stored text when present and not empty, else the default. */
    virtual juce::String get_setting_string (const juce::String& key, const juce::String& default_value) = 0;

    /** The stored text (also when empty) when the key is present, else a copy of the default. */
    virtual juce::var get_setting_or_default (const juce::String& key, const juce::var& default_value) = 0;

    /** The stored text, empty when absent. */
    virtual juce::var get_setting_var (const juce::String& key) = 0;

    /** get_setting_string with the default converted to text. */
    virtual juce::var get_setting_text_or (const juce::String& key, const juce::var& default_value) = 0;

    /** A feature flag of the application's settings object. Any thread. */
    virtual bool get_flag (const juce::String& name) = 0;

    /** Whether a restored plug-in state is waiting; clear resets it. */
    virtual bool take_pending_flag (bool clear) = 0;

    /** The patch name recorded by the last plug-in state restore. */
    virtual juce::String* get_display_text() = 0;
};
} // namespace qdk_app
