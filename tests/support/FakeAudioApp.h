/*
 * Answers the application interface for tests without a real application. Queries with nothing
 * behind them return null, zero, false or an empty value, while calls worth checking leave a trace
 * in public counters, text lists and a property set that tests read directly. Host MIDI is kept
 * apart: it is private, stored under a lock and handed out as a copy. The process-wide settings
 * object is handled by a separate scope class, which does not touch the fake's own settings.
 */
#pragma once

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vx_test
{
/** An application object with just enough behind it for the MIDI engine: a settings object of its
    own, a version text, a count of init_app_data calls and a record of host MIDI.
*/
class FakeAudioApp : public qdk_app::AudioApp_Interface
{
public:
    FakeAudioApp();

    void read (const juce::XmlElement&) override {}
    void write (juce::XmlElement&) override {}

    void before_host_map() override {}
    void update_host_display() override {}
    void add_host_parameter (juce::AudioProcessorParameter*) override {}
    // The array stays empty, as add_host_parameter() drops what it is given; this agrees with the
    // count of 0 below.
    const juce::Array<juce::AudioProcessorParameter*>& get_host_parameters() override { return host_parameters; }
    int get_host_parameter_count() override { return 0; }
    bool is_host_change_claimed (qdk_midi::Parameter*, float) override { return false; }
    // Appends under host_midi_lock, so a message may arrive on one thread while a test copies the
    // record on another.
    void queue_host_midi (const juce::MidiMessage& message) override;

    // Keeps a bare pointer without taking ownership: the processor must outlive its use through
    // get_midi_processor(), or be cleared by passing null here.
    void set_midi_processor (qdk_midi::MIDIProcessor* p) override { processor = p; }
    qdk_midi::MIDIProcessor* get_midi_processor() override { return processor; }
    int get_instance_index() override { return 0; }
    qdk_app::MainGUI_Interface* get_main_gui() override { return nullptr; }
    void set_main_gui (qdk_app::MainGUI_Interface*) override {}
    qdk_app::Presets_Interface* get_presets() override { return nullptr; }
    qdk_app::Presets_Interface* get_second_presets() override { return nullptr; }
    qdk_app::Presets_Interface* get_current_presets() override { return nullptr; }
    qdk_app::Presets_Interface* set_current_presets (qdk_app::Presets_Interface*) override { return nullptr; }
    qdk_app::Presets_Interface* get_favourites() override { return nullptr; }
    qdk_app::Presets_Interface* get_plugin_favourites() override { return nullptr; }
    qdk_midi::Parameters* get_parameters() override { return nullptr; }
    qdk_app::Sequencer_Interface* get_sequencer() override { return nullptr; }
    qdk_app::PatternSequencer_Interface* get_pattern_sequencer() override { return nullptr; }
    bool get_custom_layouts_limited() override { return false; }
    // The settings of this object, not the process-wide ones that ScopedGlobalAppState installs; a
    // test that needs both has to set up both.
    qdk_app::AppState* get_app_state() override { return &state; }
    qdk_app::Features* get_features() override { return nullptr; }
    qdk_audio_app::BrowserDB* get_browser_db() override { return nullptr; }
    qdk_audio_app::BrowserDB* get_multi_browser_db() override { return nullptr; }

    // Counts the call whatever its argument and reports success, though nothing is saved.
    bool save_auto_state (bool) override
    {
        ++auto_state_saves;
        return true;
    }
    /** Records "slot to_settings flag_a flag_b", e.g. "5 0 1 0". */
    bool auto_save (int slot, bool to_settings, bool flag_a, bool flag_b) override
    {
        // The spaces inside the flag texts separate the fields: slot 5 with false, true, false
        // becomes "5" + " 0" + " 1" + " 0".
        auto_saves.add (juce::String (slot) + (to_settings ? " 1" : " 0") + (flag_a ? " 1" : " 0") +
                        (flag_b ? " 1" : " 0"));
        return true;
    }
    bool save_seq_auto (bool) override { return true; }

    juce::File get_data_folder() override { return {}; }
    int get_current_program() override { return 0; }
    void set_current_program (int) override {}
    juce::AudioProcessorEditor* get_active_editor() override { return nullptr; }
    void trigger_processor_update() override {}
    void forward_to_main_gui (const juce::var&, bool) override {}
    /** Records "a b", e.g. "0 1". */
    void update_patch_state (bool a, bool b) override
    {
        patch_state_updates.add (juce::String (a ? "1" : "0") + (b ? " 1" : " 0"));
    }
    bool is_editor_attached() override { return false; }
    bool is_external_instance() override { return false; }
    juce::int64 get_clock_value() override { return 0; }

    /** Records "user_requested installer_only", e.g. "1 0". */
    bool check_for_update (bool user_requested, bool installer_only) override
    {
        update_checks.add (juce::String (user_requested ? "1" : "0") + (installer_only ? " 1" : " 0"));
        // The answer is false whatever was asked, so the recorded text is the only sign of the
        // call.
        return false;
    }
    juce::String get_upgrade_version_text() override { return {}; }
    int get_latest_version() override { return 0; }
    juce::String get_latest_version_text() override { return {}; }

    juce::String get_startup_setting (const juce::String& key, const juce::String& d) override
    {
        // A key that was never set gives d. Values are held as text, so 5 stored through
        // set_startup_setting_int() reads back as "5".
        return startup.getValue (key, d);
    }
    bool set_startup_setting_int (const juce::String& key, int value) override
    {
        startup.setValue (key, value);
        return true;
    }
    // Shares its store with the int variant, so the later write to a key wins whichever method
    // made it; the last argument has no effect.
    bool set_startup_setting (const juce::String& key, const juce::String& value, bool) override
    {
        startup.setValue (key, value);
        return true;
    }

    void prepare_patch_lists (bool) override {}
    void init_data_folder_and_skins() override {}
    void data_init_completed() override {}
    bool post_editor_init (juce::AudioProcessorEditor*, bool) override { return true; }
    void init_app_data (bool) override { ++init_app_data_calls; }
    void load_presets_in_bg (bool) override {}

    juce::String get_controller_name() override { return {}; }
    bool show_midi_monitor (bool) override { return false; }
    bool take_pending_flag (bool) override { return false; }
    // Points into this object, so a caller can change the text through it, and the pointer must
    // not be kept beyond the object's life.
    juce::String* get_display_text() override { return &display_text; }
    juce::String get_version_info() override { return "2.0.4"; }

    // Returns a copy in order of arrival; messages queued later do not appear in it.
    std::vector<juce::MidiMessage> get_host_midi();

    qdk_app::AppState state;
    // Atomic, unlike the message-thread records below, so the count can be raised on one thread
    // and read on another.
    std::atomic<int> init_app_data_calls{0};
    juce::StringArray auto_saves;          // message thread
    juce::StringArray patch_state_updates; // message thread
    int auto_state_saves = 0;              // message thread
    juce::StringArray update_checks;       // message thread
    juce::PropertySet startup;             // the ".startup" keys, message thread

private:
    juce::Array<juce::AudioProcessorParameter*> host_parameters;
    qdk_midi::MIDIProcessor* processor = nullptr;
    juce::String display_text;
    // Guards host_midi alone. The records marked as message thread have no lock and must stay on
    // that thread.
    std::mutex host_midi_lock;
    std::vector<juce::MidiMessage> host_midi;
};

/** Installs a process-wide settings object for the scope (the handshake needs one), restoring the
    previous one afterwards.
*/
class ScopedGlobalAppState
{
public:
    // Scopes that overlap must end in reverse order of creation, as each destructor installs what
    // its own constructor found.
    ScopedGlobalAppState();
    ~ScopedGlobalAppState();

    /** Takes the process-wide object away early, as shut-down does. */
    void remove();

private:
    // Shared ownership keeps the earlier object alive while it is not installed.
    std::shared_ptr<qdk_app::AppState> previous;
    bool restored = false;
};
} // namespace vx_test
