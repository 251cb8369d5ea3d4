#pragma once

#include "params/Sysex_Buffer.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace qdk_midi
{
class Parameter;
class Parameters;

namespace TuningData
{
class TuningTable;
}

/** A patch as the SysEx processor reads and writes it: its own image, its values and texts by
    parameter, its name and the bytes it keeps from a decoded image.
*/
class Sysex_Preset
{
public:
    /** Bytes copied out of a decoded image, written back when the patch is encoded. */
    struct Preserved_Bytes
    {
        int position = 0;
        std::vector<juce::uint8> bytes;
    };

    virtual ~Sysex_Preset() = default;

    virtual Sysex_Buffer& get_sysex_buffer() = 0;

    virtual juce::String get_name (bool with_slot_label) const = 0;

    /** With also_in_image, the name is written into the patch's image too. */
    virtual void set_name (const juce::String& new_name, bool also_in_image) = 0;

    /** The patch's value for the parameter, or no_value. */
    virtual int get_int_for_part (const Parameter& p, int part, const juce::String& prefix) const = 0;

    /** Sets the value; returns whether the patch had no value or another one. */
    virtual bool set_value (const Parameter& p, int v) = 0;

    /** The text for the parameter; false when the patch has none. */
    virtual bool get_text (const Parameter& p, juce::String& text) const = 0;
    virtual void set_text (const Parameter& p, const juce::String& text) = 0;
    virtual void remove_text (const Parameter& p) = 0;

    virtual std::vector<Preserved_Bytes>& get_preserved_bytes() = 0;

    /** When set, encoding also writes parameters of kinds other than 0. */
    virtual bool get_all_kinds() const { return false; }

    /** Clears the values and decodes the patch's own image. */
    virtual int load_from_sysex_buffer() = 0;

    /** Applies the collection's stored attributes (category, genre, rating) for this name. */
    virtual void apply_collection_attributes() {}

    /** The kind of the collection the patch belongs to, -1 without one. */
    virtual int get_collection_kind() const { return -1; }

    /** Alive while the patch is; deferred work checks it before touching the patch. */
    virtual std::weak_ptr<const void> get_liveness() const = 0;
};

/** What the SysEx processor asks of its MIDI processor and, through it, of the application. */
class Sysex_Engine
{
public:
    virtual ~Sysex_Engine() = default;

    /** The current SysEx part and kind, -1 until set. Any thread. */
    virtual int get_sysex_part() const = 0;
    virtual int get_sysex_kind() const = 0;

    virtual Parameters* get_parameters() const = 0;

    /** Whether the MIDI monitor records lines now. Any thread. */
    virtual bool is_monitoring() const = 0;

    /** A text line for the MIDI monitor; forced lines show even while monitoring is off. Any thread. */
    virtual void log (const juce::String& text, bool force) = 0;

    /** A diagnostic line (how an image was read, value by value): the application's log, never
        the monitor, which shows MIDI. Any thread.
    */
    virtual void log_diagnostic (const juce::String& text) = 0;

    /** A received SysEx message for the monitor (data with F0 in front). Any thread. */
    virtual void log_sysex (const juce::uint8* data, int count, int kind, const juce::String& text) = 0;

    /** A monitor entry for one differing byte, shown even while monitoring is off. Any thread. */
    virtual void log_difference (const juce::String& text, int received, int previous) = 0;

    /** Sends a whole SysEx message (F0 ... F7) on a port. Any thread. */
    virtual bool send_sysex (int port, const juce::uint8* data, int count) = 0;

    /** Sends a controller on the parameter's port and the channel of its part. Any thread. */
    virtual void output_cc (const Parameter& p, int value) = 0;

    /** Asks the instrument for its current patch. Any thread. */
    virtual void fetch_current_patch() = 0;

    /** The mark that makes the main window refresh its controls. Any thread. */
    virtual void set_incoming_change() = 0;

    /** The MIDI monitor's "SysEx diff" switch. Any thread. */
    virtual bool is_sysex_diff_on() const = 0;

    /** Table of tuning index (program number - 1) of the tuning collection, none when absent. */
    virtual TuningData::TuningTable* get_tuning_table (int index) = 0;

    /** The tuning patch takes the name of its table after a received dump. */
    virtual void tuning_name_changed (int, const juce::String&) {}

    /** Temporary patch 0 of the current collection, where fetches go; none without one. */
    virtual Sysex_Preset* get_fetch_preset() = 0;

    /** An integer setting such as "dc_mode". */
    virtual int get_int_setting (const juce::String& key, int default_value) const = 0;

    // The GUI half of a completed fetch; message thread only. All of them do nothing without a
    // main window.
    /** Main window before-load notification, the patch's load into the panels, after-load notification. */
    virtual void load_fetched_preset_gui (Sysex_Preset& preset, int sysex_kind) = 0;

    /** Pushes every host-visible parameter of the part (-1: all) to the host. */
    virtual void update_host_all (int part) = 0;

    /** The main window's command -101 and its post-fetch step. */
    virtual void post_fetch_to_main_gui() = 0;
};
} // namespace qdk_midi
