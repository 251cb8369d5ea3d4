#pragma once

#include <juce_core/juce_core.h>

namespace qdk_midi
{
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
};
} // namespace qdk_app
