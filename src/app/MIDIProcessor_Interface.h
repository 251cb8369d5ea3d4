#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace juce
{
class Component;
}

namespace qdk_midi
{
class Parameter;
class Parameters;
} // namespace qdk_midi

namespace qdk_app
{
/** A SysEx block: the part and patch type whose parameters the editor shows and stores. */
struct Sysex_Block
{
    int key = 1;
    int sub = 0;
};

/** The MIDI engine as panels and the application object see it. Message thread unless an
    operation says otherwise.
*/
class MIDIProcessor_Interface
{
public:
    virtual ~MIDIProcessor_Interface() = default;

    /** Any thread. */
    virtual bool is_input_active() = 0;
    virtual void set_forward_unmapped (bool forward) = 0;

    /** Sends one SysEx message (F0 ... F7) on a port; false when it could not go out. Any thread. */
    virtual bool send_sysex (int port, const juce::uint8* bytes, int length, int repeat_ms, int unused) = 0;

    /** Any thread. */
    virtual void set_values_changed (bool changed) = 0;
    virtual void all_notes_off (bool skip) = 0;
    virtual qdk_midi::Parameters* get_parameters() const = 0;
    virtual void refresh_osc() = 0;
    virtual void fetch_edit_patch (bool flag) = 0;

    /** Any thread. */
    virtual void set_output_enabled (bool enabled) = 0;
    virtual bool get_show_val() = 0;
    virtual bool get_show_vals() = 0;
    virtual bool get_show_vals_above() = 0;

    //==============================================================================
    // What the parameter model and the patch ask of the engine: they sit below the MIDI folder
    // and reach the engine and its SysEx processor through these alone.

    /** Asks the timers to refresh the controls of parameters that await it. Any thread. */
    virtual void set_refresh_pending (bool pending) = 0;

    /** The option "midi_sets_dirty": whether a change that came from MIDI input updates the dirty
        state. Any thread.
    */
    virtual bool get_midi_sets_dirty() const = 0;

    /** Whether `cc_pair` counts towards the eight-bit rule for NRPN parameters too. Any thread. */
    virtual bool get_cc_pair_eight_bit_for_nrpn() const = 0;

    /** The SysEx processor's 8-bit mode; empty when the engine has no SysEx processor. Any thread. */
    virtual std::optional<bool> get_sysex_eight_bit() const = 0;

    /** The SysEx processor's fallback for an image value that converted out of the parameter's
        range; empty when the engine has no SysEx processor. Any thread.
    */
    virtual std::optional<int> convert_sysex_fallback (const qdk_midi::Parameter& p, int raw, int converted) = 0;

    /** A rebuilt parameter set hands its parameters by index to the SysEx processor (none: nothing).
        Taken under the input lock.
    */
    virtual void set_sysex_parameters (const std::vector<std::pair<int, qdk_midi::Parameter*>>& by_index) = 0;

    /** Held by the MIDI input thread while it handles one message. A rebuild of the parameter set
        holds it too (after the rebuild lock), so that the input never reads a half-built set, nor
        the SysEx processor's or the ports' tables while they are replaced. Recursive.
    */
    virtual const juce::CriticalSection& get_input_lock() const = 0;

    /** A rebuild is about to delete parameters: every table of the engine that holds one drops it,
        or takes the parameter that `successor` names in its place. `successor` answers the
        parameter itself for one that stays, and null for one to drop. The synthesizer port drops
        the entries of bound controls, which the rebuild maps again. Message thread.
    */
    virtual void replace_parameters (const std::function<qdk_midi::Parameter*(qdk_midi::Parameter*)>& successor) = 0;

    /** Registers a parameter and its control in the port's tables. */
    virtual bool map_control (int port, int index, juce::Component* control, int channel, bool pair_flag) = 0;

    /** The block being edited: the engine's current part and patch type. Any thread. */
    virtual Sysex_Block get_current_block() const = 0;

    /** The central value change: sets the parameter of `index` (unless `apply` is false) and sends
        it on the port; channel -1 is the port's default. Message thread or host thread.
    */
    virtual bool set_param_value (int port, int channel, int index, int value, bool apply, bool mark_awaiting,
                                  juce::uint8* sent_as_sysex = nullptr, bool keep_parameter = false,
                                  bool skip_apply = false) = 0;

    /** Sends the parameter's current value. Any thread. */
    virtual bool send_param (qdk_midi::Parameter& parameter, bool mark_awaiting, bool allow_sysex, bool force) = 0;

    /** Forgets the parameter's last sent value, so that the next send is not taken for a repeat. */
    virtual void clear_last_value (qdk_midi::Parameter& parameter) = 0;

    /** The channel a part's output takes on a port (see the engine for the special values). */
    virtual int get_part_channel (int port, int part) const = 0;

    /** "remote_mode": 0 off, 1 the remote parameters drive their targets, 2 they are automated. */
    virtual int get_remote_mode() const = 0;

    /** "dc_mode": which reference marker the controls show (0 none). */
    virtual int get_marker_mode() const = 0;

    /** The pause after each value of a bulk send, in milliseconds. */
    virtual int get_send_interval_ms() const = 0;

    /** A line for the MIDI monitor (and, when asked, the application's log). Any thread. */
    virtual void log (const juce::String& text, bool force = false, bool to_app_log = false) = 0;
    virtual bool is_monitoring() = 0;

    /** Uploads the edited patch (the current values) to the instrument's edit buffer; false when it
        could not go out. Message thread.
    */
    virtual bool send_current_patch() = 0;

    /** Reads the current block's values from a patch image (null: the SysEx processor's own) into
        the set; the number of parameters read. Message thread.
    */
    virtual int load_parameters_from_image (qdk_midi::Parameters& set, const juce::uint8* data, int flags) = 0;

    /** Writes the set's values of the current block into a patch image (null: the SysEx processor's
        own); the number of parameters written. Message thread.
    */
    virtual int store_parameters_to_image (qdk_midi::Parameters& set, juce::uint8* data, int flags) = 0;
};
} // namespace qdk_app
