#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace qdk_midi
{
/** The base64 alphabet of RFC 4648 (section 4); a character's position is its 6-bit value. */
extern const char* const base64_alphabet;

/** Makes sure the process-wide CRC table is built. The table is built once, on first use, and never
    written again, so this may be called from any thread, any number of times.
*/
void make_crc_table();

/** The device's CRC-32 over length bytes: reflected CRC-32 with polynomial 0x04C11DB7, initial value
    0xFFFFFFFF and no final XOR, i.e. the bitwise complement of zlib's crc32. A length of zero or less
    gives 0xFFFFFFFF. Reentrant; any thread.
*/
uint32_t crc32 (const uint8_t* data, int32_t length);

/** Standard base64 with "=" padding on one line. Reentrant. */
juce::String base64_encode (const uint8_t* data, uint32_t count);

/** Decodes base64 text; decoding stops without error at the first "=" or at the first character
    outside the alphabet. A trailing group of two or three characters gives one or two bytes; a
    single leftover character gives nothing. Damage is left to the caller's CRC check. Reentrant.
*/
std::vector<uint8_t> base64_decode (const juce::String& text);
} // namespace qdk_midi
