#pragma once

#include <juce_osc/juce_osc.h>

#include <optional>

namespace qdk_midi
{
/** Reads one OSC 1.0 datagram (a message or a bundle) into the framework's message objects.

    The framework's own reader runs text it has not checked through its address tokeniser, which
    reads past its buffer on malformed UTF-8; this one checks every size, alignment and text first.
    Arguments of the types int32, float32, string, blob and colour are read; a datagram with
    anything else, with an address the framework would refuse, or nested deeper than a few bundles
    gives none. Any thread.
*/
std::optional<juce::OSCBundle::Element> decode_osc_packet (const void* data, size_t size);
} // namespace qdk_midi
