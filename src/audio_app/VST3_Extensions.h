#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>

namespace qdk_audio_app
{
/** What the plug-in answers VST3 hosts itself instead of leaving it to the framework's wrapper.

    The wrapper offers MIDI controllers to the host as hidden parameters, 130 per channel
    (controllers 0-127, channel pressure, pitch bend), and turns changes of those parameters back
    into MIDI messages for processBlock. Its answer to the host's MIDI-mapping query reads its
    16 x 130 table with whatever channel and controller number the host passes; hosts also ask for
    the special numbers from 130 on (program change, poly pressure, quarter frame), which reads
    past the table. This mixin gives the host a mapping of its own: the same parameter ids for
    channels 0-15 and controllers 0-129, so controllers, pressure and pitch bend still reach
    processBlock as MIDI, and no mapping for anything else. Program changes reach the processor
    through its program list.
*/
class VST3_Extensions : public juce::VST3ClientExtensions
{
public:
    static constexpr int midi_channels = 16;

    /** Controllers 0-127, then channel pressure (128) and pitch bend (129). */
    static constexpr int mapped_controllers = 130;

    /** The id of the wrapper's parameter for channel 0, controller 0; the others follow channel by
        channel. The wrapper uses this fixed base whenever the processor's parameters are its own
        parameter objects, which they always are here.
    */
    static constexpr std::uint32_t controller_parameter_base = 0x6d636d00;

    /** The parameter that carries a controller on a channel of event bus 0; none for another bus,
        a channel outside 0-15 or a controller number outside 0-129.
    */
    static std::optional<std::uint32_t> controller_parameter (int bus, int channel, int controller);

    /** Hands out the plug-in's own MIDI mapping; every other interface is left to the wrapper. */
    std::int32_t queryIEditController (const Steinberg::TUID iid, void** obj) override;
};
} // namespace qdk_audio_app
