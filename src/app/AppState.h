#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <memory>

namespace qdk_app
{
/** The keyed settings and feature-flag store of one instance (or of the process).

    Feature flags live in memory only: the constructors of the settings classes set them (base
    first, then the audio class, then the edition) and a flag nobody set reads false. Settings are
    text under string keys ("1"/"0" for booleans, signed decimal for integers and colours); they go
    to the attached properties file once there is one, else to an in-memory store.

    Message thread, except get_flag and the setting getters and setters, which any thread may call:
    each store has its own lock.
*/
class AppState
{
public:
    AppState (const juce::String& app_name, const juce::String& synth_display_name, const juce::String& device_name,
              int unused, const juce::StringArray& auto_key_names);
    virtual ~AppState();

    /** Makes file the settings store from now on (not owned). Returns false when the file does not
        exist yet (it stays attached and the first save creates it); otherwise fills in the display
        defaults that are absent and returns true. The file must have been opened through
        SettingsFiles::open, which checks it before the framework parses it.
    */
    virtual bool attach_settings_file (juce::PropertiesFile* file);

    /** Replaces the attached file's keys by those of the in-memory store; with save, writes it. */
    virtual void write_back_settings (bool save);

    //==============================================================================
    /** The flag's value; false when no constructor set it. Any thread. */
    bool get_flag (const juce::String& name) const;

    /** The stored text, empty when absent. */
    juce::var get_setting (const juce::String& key) const;

    /** The stored text (possibly empty); the default as text when the key is absent. */
    juce::var get_setting_or (const juce::String& key, const juce::var& default_value) const;

    /** The stored text when present and not empty; else the default. */
    juce::String get_setting_string (const juce::String& key, const juce::String& default_value) const;

    bool has_setting (const juce::String& key) const;

    /** Stores the value's text; with save, the attached file writes itself now if it has changes. */
    void set_setting (const juce::String& key, const juce::var& value, bool save);

    /** set_setting (key, value, true) when the key is absent. */
    void set_default_setting (const juce::String& key, const juce::var& value);

    /** Removes the key, then saves as set_setting with save does. */
    void remove_setting (const juce::String& key);

    /** Appends "_auto_" + key for each name. */
    void add_auto_keys (const juce::StringArray& key_names);

    juce::String get_device_name() const { return device_name; }

    /** Records the version text and, for a beta ("b3") or release-candidate ("rc2") suffix, the
        process-wide release_stage.
    */
    void set_version (const juce::String& v);

    /** Appends the defaults to the colour table, then replaces entry i by the stored "colour_<i>"
        for every i below the defaults' count.
    */
    void load_colours (const juce::Array<int>& defaults);

    /** Sets a counter that exists; false when there is none of that name. */
    bool set_counter_if_present (const juce::String& name, int value);

    /** The counter, -1 when absent. */
    int get_counter (const juce::String& name) const;

    /** Sets the counter to 0, creating it. */
    void reset_counter (const juce::String& name);

    /** Chooses simulated_screen from the simulation flags, or the primary display's work area on
        the desktop layout. Any thread: off the message thread the display is read there, later.
    */
    void apply_simulation_mode();

    /** The attached file, or null. */
    juce::PropertiesFile* get_settings_file() const noexcept { return settings_file.load(); }

    //==============================================================================
    bool rand_select_mode = false;
    bool morph_select_mode = false;
    bool xml_only_patches = false;
    int default_font_height = 20;
    int version_number = 0;
    juce::String version;
    std::map<juce::String, int> counters;
    juce::StringArray auto_keys;
    juce::Array<int> colours;
    juce::uint32 theme_colour_a = 0x00000000;
    juce::uint32 theme_colour_b = 0xffffffff;
    juce::uint32 theme_colour_c = 0x00000000;
    juce::String app_name;
    juce::String synth_display_name;
    juce::String device_name;

    /** Sent as "app" by the update check. */
    juce::String product_code;

    /** The copyright years the settings page shows. */
    juce::String year_range{"2017-25"};

    /** 1 while the main window edits the parts of a multi, else 0. Message thread. */
    juce::uint8 multi_mode = 0;

    /** The source of the browser database that belongs to the window's editing mode (the multi
        bank's in multi mode, the main one otherwise); empty when there is none. Message thread.
    */
    juce::String browser_path;

protected:
    /** Flags are set by constructors only, before any other thread sees the object. */
    void set_flag (const juce::String& name, bool value);

    /** The attached file when there is one, else the in-memory store. */
    juce::PropertySet& store() const noexcept;

    /** Lets the attached file write itself now when it has unsaved changes. */
    void save_now();

    std::atomic<juce::PropertiesFile*> settings_file{nullptr};
    juce::NamedValueSet flags;
    mutable juce::PropertySet own_settings;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppState)
};

//==============================================================================
/** The process-wide settings object; null while no processor exists. Read it afresh at each use:
    the shared pointer keeps the object alive while a caller on another thread is reading it, even
    if a new processor replaces it meanwhile. Any thread.
*/
std::shared_ptr<AppState> global_app_state();

/** Installs a new process-wide settings object (null clears it) and returns the previous one. */
std::shared_ptr<AppState> exchange_global_app_state (std::shared_ptr<AppState> replacement);

/** 0 for a release; the beta number, or 100 + the release-candidate number, for a pre-release. */
inline std::atomic<int> release_stage{0};

/** The screen area that the layouts assume; set by apply_simulation_mode. Message thread. */
inline juce::Rectangle<int> simulated_screen;
} // namespace qdk_app
