#pragma once

#include "app/App_Base.h"
#include "app/AudioApp_Interface.h"
#include "app/Features.h"
#include "app/MainGUI_Interface.h"
#include "app/Skin.h"
#include "library/PresetLoaderTask.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace qdk_midi
{
class MIDIProcessor;
class Parameters;
class Preset;
class Presets;
class UserLayout;
} // namespace qdk_midi

namespace qdk_audio_app
{
class AppState;
class AudioProcessor_Base;
class BrowserDB;
class PatchLists;
class MidiPortInitialiser;
class UpdateCheck;

/** The application object of one instance: the hub the rest of the system reaches through
    App_Interface and AudioApp_Interface. It owns the instance's data model (parameter set, MIDI
    processor, patch collections), its own settings object, its main window component and its
    look-and-feel, and records once per process how the system runs (standalone or plug-in) and
    which screen layout is in force.

    Message thread (or the host thread that creates and destroys the processor), except where an
    operation says otherwise.
*/
class AudioApp_Base : public qdk_app::App_Base,
                      public qdk_app::AudioApp_Interface,
                      public juce::HighResolutionTimer,
                      public qdk_app::Storage_Base,
                      public juce::AsyncUpdater
{
public:
    static constexpr int tempo_period_ms = 62;
    static constexpr int loader_stop_timeout_ms = 1000;
    static constexpr int favourites_slots = 16;

    // The working patch's SysEx part and patch type.
    static constexpr int working_part = 1;
    static constexpr int working_patch_type = 0;

    static constexpr const char* auto_save_file_name = "auto_save.xml";
    static constexpr const char* seq_auto_save_file_name = "seq_auto_save.xml";

    /** The bank and the settings object are taken over; unused has no effect. */
    AudioApp_Base (AudioProcessor_Base* processor, const juce::String& version, qdk_midi::Presets* presets, int unused,
                   AppState* app_state);
    ~AudioApp_Base() override;

    //============================================================================== process-wide
    /** Records the wrapper type of the processor and the layout mode; called by the constructor. */
    void set_host_and_layout_flags();

    /** The simulated device screen of the layout in force (empty on the desktop). */
    static juce::Rectangle<int> get_simulated_screen();

    /** The standalone tempo clock. High-resolution timer thread. */
    void hiResTimerCallback() override;

    //============================================================================== App_Interface
    /** The application's stored state ("Save All"): "General" with the settings as "Property"
        children when the MIDI processor's save switch asks for them, then the main bank and the
        main window.
    */
    void write (juce::XmlElement& parent) override;
    /** Reads what write wrote; the settings only when the MIDI processor's load switch asks. */
    void read (const juce::XmlElement& parent) override;

    /** A value of the ".startup" file, or the default when absent. */
    juce::String get_setting (const juce::String& key, const juce::String& default_value) override;

    /** Writes the ".startup" file at once whatever save says. */
    bool set_setting (const juce::String& key, const juce::String& value, bool save) override;

    void register_skin (const qdk_app::Skin& skin) override;
    qdk_app::Skin get_skin (int skin_id) override;
    qdk_app::AppState* get_app_state() override;
    juce::String get_setting_string (const juce::String& key, const juce::String& default_value) override;
    juce::var get_setting_or_default (const juce::String& key, const juce::var& default_value) override;
    juce::var get_setting_var (const juce::String& key) override;
    juce::var get_setting_text_or (const juce::String& key, const juce::var& default_value) override;
    /** Any thread. */
    bool get_flag (const juce::String& name) override;
    bool take_pending_flag (bool clear) override;
    /** The patch name kept with the plug-in state that waits to be applied; empty without one. */
    juce::String get_pending_state_name() const;
    juce::String* get_display_text() override { return &display_text; }

    /** Creates the look-and-feel through create_look_and_feel, gives it the system's colours and,
        unless "vxcontrol" is set, makes it the framework's default. The object keeps and owns it.
    */
    juce::LookAndFeel* make_look_and_feel();
    virtual std::unique_ptr<juce::LookAndFeel> create_look_and_feel (int skin_id) = 0;
    virtual void on_init_app_data() {}
    virtual std::unique_ptr<qdk_midi::Preset> create_preset (int index, const juce::String& name, bool force) = 0;
    virtual void build_data_model (bool /*first*/) {}
    virtual void create_gui (bool first_phase) = 0;
    virtual void on_data_folder_ready() {}
    juce::String get_app_name();

    //============================================================================== AudioApp_Interface
    void before_host_map() override {}
    void update_host_display() override;
    void add_host_parameter (juce::AudioProcessorParameter* parameter) override;
    const juce::Array<juce::AudioProcessorParameter*>& get_host_parameters() override;
    int get_host_parameter_count() override;
    bool is_host_change_claimed (qdk_midi::Parameter*, float) override { return false; }
    /** Any thread. */
    void queue_host_midi (const juce::MidiMessage& message) override;

    void set_midi_processor (qdk_midi::MIDIProcessor* processor) override;
    qdk_midi::MIDIProcessor* get_midi_processor() override { return midi_processor.get(); }
    int get_instance_index() override { return instance_index; }
    qdk_app::MainGUI_Interface* get_main_gui() override { return main_gui.get(); }
    void set_main_gui (qdk_app::MainGUI_Interface* gui) override;
    qdk_app::Presets_Interface* get_presets() override;
    qdk_app::Presets_Interface* get_second_presets() override;
    qdk_app::Presets_Interface* get_current_presets() override;
    qdk_app::Presets_Interface* set_current_presets (qdk_app::Presets_Interface* presets) override;
    qdk_app::Presets_Interface* get_favourites() override;
    qdk_app::Presets_Interface* get_plugin_favourites() override;
    qdk_midi::Parameters* get_parameters() override { return parameters.get(); }
    qdk_app::Sequencer_Interface* get_sequencer() override { return sequencer.get(); }
    qdk_app::PatternSequencer_Interface* get_pattern_sequencer() override { return pattern_sequencer.get(); }
    bool get_custom_layouts_limited() override { return custom_layouts_limited; }
    qdk_app::Features* get_features() override { return &features; }
    BrowserDB* get_browser_db() override { return browser_db.get(); }
    BrowserDB* get_multi_browser_db() override { return nullptr; }

    /** Nothing before the main window's start-up command has run. With "new_auto_save" and not to
        settings, writes the main bank's patch first (every patch for -1, or when the folder is new)
        as its own file in the "patches" folder; otherwise save_auto_state. False when nothing was
        written or a write failed.
    */
    bool auto_save (int first_patch, bool to_settings, bool, bool) override;
    /** To settings: the MIDI processor's and the window's settings into the ".properties" file.
        Otherwise the whole state into "auto_save.xml" (not while the tablet performance view is on).
    */
    bool save_auto_state (bool to_settings) override;
    /** The sequencers' data into "seq_auto_save.xml", when there are sequencers. */
    bool save_seq_auto (bool) override;

    juce::File get_data_folder() override { return juce::File (data_folder); }
    int get_current_program() override;
    void set_current_program (int program) override;
    juce::AudioProcessorEditor* get_active_editor() override;
    /** Any thread. */
    void trigger_processor_update() override;
    void forward_to_main_gui (const juce::var& value, bool flag) override;
    void update_patch_state (bool a, bool b) override;
    bool is_editor_attached() override { return editor_attached; }
    bool is_external_instance() override { return external_instance; }
    juce::int64 get_clock_value() override { return clock_value; }

    /** Starts the update check (see UpdateCheck): the web requests run on a worker thread and the
        boxes follow when the answer is in, so the result is not known yet and this returns false.
        An automatic check (neither flag set) after an answered one does nothing.
    */
    bool check_for_update (bool user_requested, bool installer_only) override;
    juce::String get_upgrade_version_text() override { return upgrade_version_text; }
    int get_latest_version() override { return latest_version; }
    juce::String get_latest_version_text() override { return latest_version_text; }

    juce::String get_startup_setting (const juce::String& key, const juce::String& default_value) override;
    bool set_startup_setting_int (const juce::String& key, int value) override;
    bool set_startup_setting (const juce::String& key, const juce::String& value, bool save) override;

    /** Placeholders in the main bank, the first patch files and the favourites (PatchLists). */
    void prepare_patch_lists (bool force) override;
    void init_data_folder_and_skins() override;

    /** Once: restores the auto-saved patches (or points the main bank at its patch files) and
        sets the clock routing.
    */
    void data_init_completed() override;
    bool post_editor_init (juce::AudioProcessorEditor* editor, bool visible) override;

    /** Once unless forced, under app_data_lock: data folder and skins, the parameter rebuild with
        the stored exclusions (under the process-wide rebuild lock), the patch lists,
        data_init_completed, the favourites, the processor's update and the patch-image edits.
        Must not be called by a holder of the rebuild lock.
    */
    void init_app_data (bool force) override;
    /** Starts the "Load Presets" thread on the main bank (once). */
    void load_presets_in_bg (bool notify) override;

    juce::String get_controller_name() override { return "CTRL"; }
    bool show_midi_monitor (bool use_setting) override;
    juce::String get_version_info() override;

    void handleAsyncUpdate() override {}

    //============================================================================== start-up
    /** The start-up sequence. First (right after construction): the ".startup" file, the log, the
        custom-layout store, the ".properties" file attached to the settings object, the data model
        with the MIDI ports and the data initialisation. Not first (the tablet and phone layouts'
        second run): the log again, a new custom-layout store and data_init_completed. The
        controller variant's second run only re-applies the look-and-feel.
    */
    virtual void run_startup (bool first);

    /** The line that starts each run's log, after the time-stamp line. */
    juce::String make_version_log_line();

    //============================================================================== plug-in state
    /** Writes the instance's part of the host's project into root: the working patch, refreshed
        from the current parameters ("current_state"), port 0's device and channel ("per_instance"),
        the plug-in favourites and what the host sees of each host parameter ("host_values"). False,
        writing nothing, without a main bank or MIDI processor.
    */
    virtual bool store_plugin_state (juce::XmlElement& root);

    /** Applies what the host restores: with load_patch the "current_state" child is kept and
        loaded with load_plugin_state (a second one only when the first was not sent); each
        "per_instance" child restores port 0's device and channel (the device is the one the ports
        are reopened on) and tells the MIDI processor's listeners; "favourites" fills the plug-in
        favourites; with load_patch, "host_values" brings back every host parameter the patch did
        not. Returns whether the restored patch reached the instrument.
    */
    virtual bool restore_plugin_state (const juce::XmlElement& root, bool load_patch, bool unused);

    /** Clears the main bank's working patch and fills it from the current parameters of part 0 and
        the window's patch extras, so that it holds what is heard. Returns it, or null when there
        is none.
    */
    qdk_midi::Preset* refresh_working_patch();

    /** Loads the kept "current_state" into the working patch, sends it to the instrument's scratch
        slot and applies it to the parameters. True when it was sent; a state already sent is not
        sent again.
    */
    virtual bool load_plugin_state();

    /** Whether a restored patch is kept that has not reached the instrument yet. */
    bool has_unsent_plugin_state() const noexcept { return pending_plugin_state != nullptr && !state_restored_pending; }

    /** The host parameters' values into / out of a state's "host_values" element. */
    void write_host_values (juce::XmlElement& root);
    void read_host_values (const juce::XmlElement& values);

    qdk_midi::UserLayout* get_custom_layouts() const noexcept { return custom_layouts.get(); }
    const juce::String& get_startup_value() const noexcept { return startup_value; }
    juce::PropertiesFile* get_instance_properties() const noexcept { return instance_properties.get(); }

    /** Opens the instrument's MIDI ports; false when port 0 could not be opened (yet). done, when
        given, is told the final result, also when it comes after output retries.
    */
    virtual bool initialise_midi (std::function<void (bool opened)> done = {});

    /** What the editor shows until the main window exists: product name, connection state and
        port names. Made on first use, owned by this object, kept across editors.
    */
    juce::Component* get_placeholder();

    AudioProcessor_Base* get_processor() const noexcept { return processor; }
    qdk_midi::Presets* get_main_bank() const noexcept { return presets.get(); }
    AppState* get_own_app_state() const noexcept { return app_state.get(); }
    qdk_midi::PresetLoaderTask* get_preset_loader() const;

    /** Told on the message thread when the update check has an answer (the main window shows it). */
    std::function<void()> on_update_answered;

    /** The update check once one was started, else null. */
    UpdateCheck* get_update_check() const noexcept { return update_check.get(); }

protected:
    /** Takes over the parameter set the edition builds. */
    void set_parameters (std::unique_ptr<qdk_midi::Parameters> set);

    /** The window component of main_gui, or null. */
    juce::Component* get_window_component() const;

    /** The edition's work on a restored patch after it was read and before it is encoded. */
    virtual void on_plugin_patch_read (qdk_midi::Preset&) {}

    /** The ".properties" file of this instance: the application name, or "Voxarelle-ext-<n>" for
        an external instance.
    */
    juce::PropertiesFile::Options get_instance_settings_options() const;

    /** The ".startup" file, opened on first use; null before the start-up points at it. */
    juce::PropertiesFile* get_startup_file();

    /** The browser database the patch-list preparation made, or the edition's replacement. */
    std::unique_ptr<BrowserDB> browser_db;
    std::unique_ptr<qdk_midi::UserLayout> custom_layouts;
    std::unique_ptr<juce::PropertiesFile> startup_properties;
    std::unique_ptr<juce::PropertiesFile> instance_properties;
    // Set by the start-up: from then on the settings of this object live in this ".startup" file.
    juce::String startup_file_name;
    // A copy of the last restored "current_state" element; null before any restore.
    std::unique_ptr<juce::XmlElement> pending_plugin_state;

    juce::String data_folder;
    int instance_index = -1;
    bool custom_layouts_limited = false;
    std::unique_ptr<juce::LookAndFeel> look_and_feel;
    bool data_folder_initialised = false;
    bool app_data_initialised = false;
    bool data_init_done = false;
    bool update_checked = false;
    std::mutex app_data_lock;
    AudioProcessor_Base* processor = nullptr;
    juce::String version;
    /** The release number the constructor was given, without any pre-release suffix. */
    const juce::String release_version;
    qdk_app::Features features;
    std::unique_ptr<qdk_app::MainGUI_Interface> main_gui;
    std::unique_ptr<qdk_app::Sequencer_Interface> sequencer;
    std::unique_ptr<qdk_app::PatternSequencer_Interface> pattern_sequencer;
    std::unique_ptr<qdk_midi::MIDIProcessor> midi_processor;
    std::unique_ptr<AppState> app_state;
    std::unique_ptr<qdk_midi::Parameters> parameters;
    std::unique_ptr<qdk_midi::Presets> presets;
    qdk_midi::Presets* second_presets = nullptr;
    std::unique_ptr<qdk_midi::Presets> favourites;
    std::unique_ptr<qdk_midi::Presets> plugin_favourites;
    qdk_midi::Presets* current_presets = nullptr;
    // The main bank's loader and the patch lists that fill the collections.
    std::unique_ptr<PatchLists> patch_lists;
    bool force_auto_save_allowed = false;
    bool external_instance = false;
    int external_instance_number = -1;
    bool require_parameters_for_gui = true;
    bool state_restored_pending = false;
    juce::String display_text;
    juce::int64 clock_value = 0;
    std::atomic<int> tempo_ticks{-1};
    std::atomic<juce::int64> tempo_changed_at_ms{0};
    bool editor_attached = false;
    // Lets the auto-saves run before the MIDI processor has started; nothing sets it.
    bool auto_save_unblocked = false;
    int latest_version = 0;
    juce::String latest_version_text;
    juce::String upgrade_version_text;
    juce::String startup_value;

    // Tempo clock state, touched only by the high-resolution timer's thread.
    int last_tempo = -1;
    bool tempo_was_running = false;

private:
    /** Deletes temporary files that saves killed half-way left in the data and settings folders. */
    void remove_stale_temporary_files();

    // The steps of post_editor_init.
    void create_window();
    void attach_window (juce::AudioProcessorEditor* editor, bool visible);
    void open_extra_ports();

    // Whether the auto-saves may run: the main window's start-up command has started the MIDI processor.
    bool auto_save_started() const;
    // The tablet performance view is on: files are not auto-saved meanwhile.
    bool performing_on_tablet();

    // The steps of init_data_folder_and_skins.
    void apply_stored_midi_channels();
    void register_built_in_skins();
    void apply_stored_midi_settings();

    std::unique_ptr<juce::Component> placeholder;

    // Opens the instrument's ports; its output attempts may still be running after start-up.
    std::unique_ptr<MidiPortInitialiser> port_initialiser;

    // Declared last, so it goes first: its answers and download then find it gone.
    std::shared_ptr<UpdateCheck> update_check;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioApp_Base)
};
} // namespace qdk_audio_app
