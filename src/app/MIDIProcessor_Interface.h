#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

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

    /** A rebuilt parameter set hands its parameters by index to the SysEx processor (none: nothing). */
    virtual void set_sysex_parameters (const std::map<int, qdk_midi::Parameter*>& by_index) = 0;

    /** Registers a parameter and its control in the port's tables. */
    virtual bool map_control (int port, int index, juce::Component* control, int channel, bool pair_flag) = 0;
};
} // namespace qdk_app
