#pragma once

#include <juce_core/juce_core.h>

namespace qdk_midi
{
class Parameter;
}

namespace qdk_vx::Zorva::tables
{
/** The oscillator semitone field of the patch image.

    The parameter model converts a semitone for the image as a signed byte (negative values plus
    256), but the instrument stores it as a 16-bit little-endian number with negative values
    sign-extended: -12 is F4 FF, +7 is 07 00. The semitone rows carry these two functions as their
    own image reader and writer, which the patch codec calls instead of the type's layout.
*/
struct Osc_Semi_Bytes
{
    juce::uint8 low = 0;
    juce::uint8 high = 0;
};

/** The two image bytes of a type-20 image number (0..255); a negative semitone is taken as its
    image number (plus 256).
*/
Osc_Semi_Bytes osc_semi_bytes (int raw);

/** The signed number of two image bytes: above 0x3FFF the 16-bit number is negative. */
int osc_semi_number (juce::uint8 low, juce::uint8 high);

/** Writer: `raw` is the image number of the value (`Parameter::value_to_midi` with the image
    flag); writes two bytes at the parameter's offset of `image`, which holds the whole patch.
*/
void osc_semi_encode (const qdk_midi::Parameter& parameter, int raw, juce::uint8* image);

/** Reader: the semitone value at the parameter's offset of `image` (the whole patch), through the
    parameter's image conversion; the no-value marker when the parameter has no offset.
*/
int osc_semi_decode (const qdk_midi::Parameter& parameter, const juce::uint8* image);
} // namespace qdk_vx::Zorva::tables
