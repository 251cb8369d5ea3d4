#pragma once

#include <atomic>

namespace qdk_midi
{
class Parameters;
class Sysex_Processor;

/** The MIDI engine as far as the parameter model reaches it. The engine proper (ports, sending,
    incoming routing) extends this class; the members here are the ones parameters read or raise.
    The flags are read on the MIDI input and host threads, so they are atomics.
*/
class MIDIProcessor
{
public:
    virtual ~MIDIProcessor() = default;

    /** Asks the timers to refresh the controls of parameters that await it. Any thread. */
    virtual void set_refresh_pending (bool pending) { refresh_pending = pending; }
    bool is_refresh_pending() const { return refresh_pending; }

    Parameters* get_parameters() const { return parameters; }
    Sysex_Processor* get_sysex_processor() const { return sysex_processor; }

    Parameters* parameters = nullptr;
    Sysex_Processor* sysex_processor = nullptr;

    /** "midi_sets_dirty": when off, a change that came from MIDI input leaves the dirty state. */
    std::atomic<bool> midi_sets_dirty{true};

    /** Lets `cc_pair` count towards the eight-bit rule for NRPN parameters too. */
    std::atomic<bool> cc_pair_eight_bit_for_nrpn{false};

protected:
    std::atomic<bool> refresh_pending{false};
};
} // namespace qdk_midi
