#pragma once

#include "library/TuningTable.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"

#include <juce_events/juce_events.h>

#include <map>
#include <thread>
#include <vector>

namespace vx_test
{
/** A patch held in plain maps, keyed by parameter name, with an image of the processor's layout. */
class MapPreset : public qdk_midi::Sysex_Preset
{
public:
    explicit MapPreset (qdk_midi::Sysex_Processor& processor_in);

    qdk_midi::Sysex_Buffer& get_sysex_buffer() override { return buffer; }
    juce::String get_name (bool) const override { return name; }
    void set_name (const juce::String& n, bool also_in_image) override;
    int get_int_for_part (const qdk_midi::Parameter& p, int, const juce::String&) const override;
    bool set_value (const qdk_midi::Parameter& p, int v) override;
    bool get_text (const qdk_midi::Parameter& p, juce::String& text) const override;
    void set_text (const qdk_midi::Parameter& p, const juce::String& text) override { texts[p.name] = text; }
    void remove_text (const qdk_midi::Parameter& p) override { texts.erase (p.name); }
    std::vector<Preserved_Bytes>& get_preserved_bytes() override { return preserved; }
    bool get_all_kinds() const override { return all_kinds; }
    int load_from_sysex_buffer() override;
    void apply_collection_attributes() override { ++attribute_calls; }
    int get_collection_kind() const override { return collection_kind; }
    std::weak_ptr<const void> get_liveness() const override { return token; }

    qdk_midi::Sysex_Processor& processor;
    qdk_midi::Sysex_Buffer buffer;
    juce::String name;
    std::map<juce::String, int> values;
    std::map<juce::String, juce::String> texts;
    std::vector<Preserved_Bytes> preserved;
    bool all_kinds = false;
    int collection_kind = 2;
    int attribute_calls = 0;
    std::thread::id decoded_on;
    std::shared_ptr<int> token = std::make_shared<int> (0);
};

/** The MIDI processor side of the SysEx processor: records what is logged, sent and shown. */
class FakeSysexEngine : public qdk_midi::Sysex_Engine
{
public:
    int get_sysex_part() const override { return part; }
    int get_sysex_kind() const override { return kind; }
    qdk_midi::Parameters* get_parameters() const override { return parameters; }
    bool is_monitoring() const override { return monitoring; }
    void log (const juce::String& text, bool force) override;
    void log_diagnostic (const juce::String& text) override;
    void log_sysex (const juce::uint8* data, int count, int monitor_kind, const juce::String& text) override;
    void log_difference (const juce::String& text, int received, int previous) override;
    bool send_sysex (int port, const juce::uint8* data, int count) override;
    void output_cc (const qdk_midi::Parameter& p, int value) override;
    void fetch_current_patch() override { ++fetches; }
    void set_incoming_change() override { ++incoming_changes; }
    bool is_sysex_diff_on() const override { return diff_on; }
    qdk_midi::TuningData::TuningTable* get_tuning_table (int index) override;
    void tuning_name_changed (int index, const juce::String& name) override { tuning_names[index] = name; }
    qdk_midi::Sysex_Preset* get_fetch_preset() override { return fetch_preset; }
    int get_int_setting (const juce::String& key, int default_value) const override;
    void load_fetched_preset_gui (qdk_midi::Sysex_Preset& preset, int sysex_kind) override;
    void update_host_all (int host_part) override;
    void post_fetch_to_main_gui() override;

    std::vector<juce::String> texts_containing (const juce::String& fragment) const;

    int part = 1, kind = 0;
    bool monitoring = true;
    bool diff_on = false;
    qdk_midi::Parameters* parameters = nullptr;
    qdk_midi::Sysex_Preset* fetch_preset = nullptr;
    std::map<juce::String, int> int_settings;

    mutable juce::CriticalSection lock;
    std::vector<juce::String> lines;
    std::vector<juce::String> diagnostics; ///< lines meant for the application's log
    std::vector<juce::String> sysex_texts;
    std::vector<std::vector<juce::uint8>> sent;
    std::vector<std::pair<juce::String, int>> controllers;
    std::vector<juce::String> gui_events;
    std::vector<std::thread::id> gui_threads;
    std::map<int, juce::String> tuning_names;
    std::map<int, qdk_midi::TuningData::TuningTable> tunings;
    int fetches = 0;
    int incoming_changes = 0;
};

/** A parameter set whose parameters live in one patch image (part 1, kind 0, 64 bytes, name at 0
    over 8 bytes), with the processor and engine wired as the edition wires them:
    "/patch/name" (type 6), "/osc/shape" (bits 0-2 of byte 10, 0..7), "/osc/sync" (bit 3 of byte 10),
    "/lfo/depth" (type 22 at 12, -100..100), "/amp/level" (type 1 at 14, 0..127, default 100),
    "/patch/notes" (type 19 at 20, 12 bytes). Create on the message thread.
*/
class ImageLayout
{
public:
    ImageLayout();

    qdk_midi::Parameter& get (const juce::String& name);

    static constexpr int image_length = 64;
    static constexpr int name_offset = 0;
    static constexpr int name_length = 8;

    qdk_midi::Sysex_Processor sysex;
    qdk_midi::MIDIProcessor midi;
    FakeSysexEngine engine;
    std::unique_ptr<qdk_midi::Parameters> parameters;
};
} // namespace vx_test
