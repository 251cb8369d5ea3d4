#pragma once

#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"

namespace vx_test
{
/** A parameter set of ten parameters in one SysEx block (1, 0), built through the same builder
    path as the edition's table, with a MIDI engine and SysEx processor of its own.

    Canonical names: "/osc1/wave" (list of 3, CC 20), "/osc1/level" (0..127, default 100, CC 21),
    "/env1/attack" and "/env2/attack" (multi-instance group "envs"), "/arp/stepoffset" (-64..63,
    type 20), "/filter/cutoff" (14-bit NRPN), "/filter/mode" (value table 0, 10, 20),
    "/fx/mix" (0..100 on MIDI 0..127), "/patch/tempo" (0..300, default 120, not in the image),
    "/patch/title" (text). Create it on the message thread.
*/
class SmallParameterSet
{
public:
    SmallParameterSet();

    qdk_midi::Parameters& set() { return *parameters; }
    qdk_midi::Parameter& get (const juce::String& canonical_name);

    static constexpr int size = 10;

    qdk_midi::Sysex_Processor sysex;
    qdk_midi::MIDIProcessor engine;
    std::unique_ptr<qdk_midi::Parameters> parameters;
};
} // namespace vx_test
