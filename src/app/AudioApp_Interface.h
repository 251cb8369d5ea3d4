#pragma once

#include "app/MainGUI_Options.h"
#include "app/Storage_Interface.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qdk_midi
{
class MIDIProcessor;
class Parameter;
class Parameters;
} // namespace qdk_midi

namespace qdk_audio_app
{
class BrowserDB;
} // namespace qdk_audio_app

namespace qdk_app
{
class AppState;
class MainGUI_Interface;
class Presets_Interface;
struct Features;

/** The model-facing half of an instance's application object: processor services, the data
    model's objects, patch collections, auto-save and the start-up steps. Panels, the MIDI engine
    and the patch library hold this interface, never the concrete class. Message thread unless an
    operation says otherwise.
*/
class AudioApp_Interface : public Storage_Interface
{
public:
    ~AudioApp_Interface() override = default;

    //============================================================================== host
    /** Called before the host map is built. */
    virtual void before_host_map() = 0;
    virtual void update_host_display() = 0;

    /** Adds a host parameter to the processor, which takes ownership. */
    virtual void add_host_parameter (juce::AudioProcessorParameter* parameter) = 0;
    virtual const juce::Array<juce::AudioProcessorParameter*>& get_host_parameters() = 0;
    virtual int get_host_parameter_count() = 0;

    /** Lets the application take over a host change before it is sent; host's parameter thread. */
    virtual bool is_host_change_claimed (qdk_midi::Parameter* parameter, float value) = 0;

    /** Queues a copy of the message for the host's MIDI output. Any thread. */
    virtual void queue_host_midi (const juce::MidiMessage& message) = 0;

    //============================================================================== model
    virtual void set_midi_processor (qdk_midi::MIDIProcessor* processor) = 0;
    virtual qdk_midi::MIDIProcessor* get_midi_processor() = 0;
    virtual int get_instance_index() = 0;
    virtual MainGUI_Interface* get_main_gui() = 0;
    virtual void set_main_gui (MainGUI_Interface* main_gui) = 0;

    /** The main bank. */
    virtual Presets_Interface* get_presets() = 0;
    virtual Presets_Interface* get_second_presets() = 0;

    /** The collection the GUI works on; the main bank unless another was made current. */
    virtual Presets_Interface* get_current_presets() = 0;

    /** Makes a collection current (null: the main bank); one of a foreign class makes it null. */
    virtual Presets_Interface* set_current_presets (Presets_Interface* presets) = 0;

    virtual Presets_Interface* get_favourites() = 0;
    virtual Presets_Interface* get_plugin_favourites() = 0;
    virtual qdk_midi::Parameters* get_parameters() = 0;
    virtual Sequencer_Interface* get_sequencer() = 0;
    virtual PatternSequencer_Interface* get_pattern_sequencer() = 0;
    virtual bool get_custom_layouts_limited() = 0;
    virtual AppState* get_app_state() = 0;
    virtual Features* get_features() = 0;

    /** The main window's options; an application without options of its own answers the defaults. */
    virtual const MainGUI_Options& get_main_gui_options()
    {
        static const MainGUI_Options defaults;
        return defaults;
    }
    virtual qdk_audio_app::BrowserDB* get_browser_db() = 0;
    virtual qdk_audio_app::BrowserDB* get_multi_browser_db() = 0;

    //============================================================================== auto-save
    virtual bool save_auto_state (bool to_settings) = 0;
    virtual bool auto_save (int first_patch, bool to_settings, bool flag_a, bool flag_b) = 0;
    virtual bool save_seq_auto (bool forced) = 0;

    //============================================================================== processor
    virtual juce::File get_data_folder() = 0;
    virtual int get_current_program() = 0;
    virtual void set_current_program (int program) = 0;
    virtual juce::AudioProcessorEditor* get_active_editor() = 0;

    /** Asks for the processor's asynchronous update; requests before it runs are merged. Any thread. */
    virtual void trigger_processor_update() = 0;

    virtual void forward_to_main_gui (const juce::var& value, bool flag) = 0;

    /** Passes both values on to the main window's patch-state update; nothing without a window. */
    virtual void update_patch_state (bool a, bool b) = 0;
    virtual bool is_editor_attached() = 0;
    virtual bool is_external_instance() = 0;
    virtual juce::int64 get_clock_value() = 0;

    //============================================================================== update check
    virtual bool check_for_update (bool user_requested, bool installer_only) = 0;
    virtual juce::String get_upgrade_version_text() = 0;
    virtual int get_latest_version() = 0;
    virtual juce::String get_latest_version_text() = 0;

    //============================================================================== start-up settings
    /** A value of the ".startup" file, or the default. */
    virtual juce::String get_startup_setting (const juce::String& key, const juce::String& default_value) = 0;

    /** Stores the decimal text and writes the ".startup" file at once; returns the write's success. */
    virtual bool set_startup_setting_int (const juce::String& key, int value) = 0;

    /** Stores the value and writes the ".startup" file at once; returns the write's success. */
    virtual bool set_startup_setting (const juce::String& key, const juce::String& value, bool save) = 0;

    //============================================================================== start-up steps
    virtual void prepare_patch_lists (bool force) = 0;
    virtual void init_data_folder_and_skins() = 0;
    virtual void data_init_completed() = 0;
    virtual bool post_editor_init (juce::AudioProcessorEditor* editor, bool visible) = 0;
    virtual void init_app_data (bool force) = 0;
    virtual void load_presets_in_bg (bool notify) = 0;

    //============================================================================== misc
    virtual juce::String get_controller_name() = 0;
    virtual bool show_midi_monitor (bool use_setting) = 0;
    virtual bool take_pending_flag (bool clear) = 0;
    virtual juce::String* get_display_text() = 0;
    virtual juce::String get_version_info() = 0;
};
} // namespace qdk_app
