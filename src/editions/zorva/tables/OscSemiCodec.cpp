/*
 * Converts an oscillator's semitone setting between its image number and two image bytes, low byte
 * first, with negative values sign-extended to 16 bits.
 */
#include "editions/zorva/tables/OscSemiCodec.h"

#include "params/Parameter.h"

namespace qdk_vx::Zorva::tables
{
namespace
{
constexpr int largest_positive_raw = 128;
constexpr int signed_byte_span = 256;
constexpr int sign_extension = 0xFF00;
constexpr int largest_positive_number = 0x3FFF;
constexpr int word_span = 0x10000;
} // namespace

Osc_Semi_Bytes osc_semi_bytes (int raw)
{
    // A caller that hands over the signed semitone instead of its image number gets the same bytes.
    if (raw < 0)
        raw += signed_byte_span;

    // Numbers up to 128 keep a high byte of 0; larger ones stand for negatives. For -12, raw
    // becomes 244, then 0xFFF4, giving the bytes 0xF4 and 0xFF.
    const int t = raw <= largest_positive_raw ? raw : raw + sign_extension;
    return {static_cast<juce::uint8> (t & 0xFF), static_cast<juce::uint8> ((t / 256) & 0xFF)};
}

int osc_semi_number (juce::uint8 low, juce::uint8 high)
{
    const int x = low + 256 * high;
    // Undoes the sign extension: 0xFFF4 is 65524, and 65524 - 65536 = -12.
    return x > largest_positive_number ? x - word_span : x;
}

void osc_semi_encode (const qdk_midi::Parameter& parameter, int raw, juce::uint8* image)
{
    const int offset = parameter.midi.sysex_offset;

    // Leaves the image untouched. Otherwise the buffer must reach at least offset + 1.
    if (image == nullptr || offset < 0)
        return;

    const auto bytes = osc_semi_bytes (raw);
    image[offset] = bytes.low;
    image[offset + 1] = bytes.high;
}

int osc_semi_decode (const qdk_midi::Parameter& parameter, const juce::uint8* image)
{
    const int offset = parameter.midi.sysex_offset;

    if (image == nullptr || offset < 0)
        return qdk_midi::unset_value;

    // Passes on the signed number, so 244 written by the encoder arrives here as -12.
    return parameter.midi_to_value (osc_semi_number (image[offset], image[offset + 1]), true);
}
} // namespace qdk_vx::Zorva::tables
