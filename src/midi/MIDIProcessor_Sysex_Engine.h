#pragma once

#include "midi/Sysex_Engine.h"

#include <atomic>
#include <functional>

namespace qdk_midi
{
class MIDIProcessor;

/** Connects a SysEx processor to the MIDI processor that owns it: current part and kind, monitor,
    sending, settings and the incoming-change mark come from the MIDI processor. What the
    application does not offer yet (the fetch patch, the main window's part of a fetch) is
    reached through hooks that the application sets; unset hooks answer none
    or do nothing.
*/
class MIDIProcessor_Sysex_Engine : public Sysex_Engine
{
public:
    explicit MIDIProcessor_Sysex_Engine (MIDIProcessor& processor_in)
        : processor (processor_in)
    {
    }

    int get_sysex_part() const override;
    int get_sysex_kind() const override;
    Parameters* get_parameters() const override;
    bool is_monitoring() const override;
    void log (const juce::String& text, bool force) override;
    void log_diagnostic (const juce::String& text) override;
    void log_sysex (const juce::uint8* data, int count, int kind, const juce::String& text) override;
    void log_difference (const juce::String& text, int received, int previous) override;
    bool send_sysex (int port, const juce::uint8* data, int count) override;
    void output_cc (const Parameter& p, int value) override;
    void fetch_current_patch() override;
    void set_incoming_change() override;
    bool is_sysex_diff_on() const override { return sysex_diff; }
    TuningData::TuningTable* get_tuning_table (int index) override;
    void tuning_name_changed (int index, const juce::String& name) override;
    Sysex_Preset* get_fetch_preset() override { return fetch_preset ? fetch_preset() : nullptr; }
    int get_int_setting (const juce::String& key, int default_value) const override;
    void load_fetched_preset_gui (Sysex_Preset& preset, int sysex_kind) override;
    void update_host_all (int part) override;
    void post_fetch_to_main_gui() override;

    /** The MIDI monitor's "SysEx diff" switch. Any thread. */
    std::atomic<bool> sysex_diff{false};

    std::function<Sysex_Preset*()> fetch_preset;
    std::function<void (Sysex_Preset&, int)> show_fetched_preset;
    std::function<void (int)> host_update;
    std::function<void()> post_fetch;

private:
    MIDIProcessor& processor;
};
} // namespace qdk_midi
