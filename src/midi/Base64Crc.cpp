/*
 * Computes the CRC-32 and converts bytes to and from base64 text. The CRC shifts its register left
 * through a 256-entry table and reverses the bits of each input byte and of the final value, which
 * gives the reflected form. The base64 functions work in groups of three bytes and four characters
 * and do not depend on the CRC. The table is the only state that calls share.
 */
#include "midi/Base64Crc.h"

#include <array>

namespace qdk_midi
{
const char* const base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace
{
constexpr uint32_t crc_polynomial = 0x04C11DB7u;
constexpr uint32_t crc_initial = 0xFFFFFFFFu;
constexpr char base64_pad = '=';

using CrcTable = std::array<uint32_t, 256>;

CrcTable build_crc_table()
{
    CrcTable table{};

    for (uint32_t i = 0; i < 256; ++i)
    {
        // The index goes into the top byte because the register shifts out at the top. Entry 1
        // reaches the top bit after seven shifts, so the eighth leaves just the polynomial,
        // 0x04C11DB7.
        uint32_t r = i << 24;

        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) != 0 ? (r << 1) ^ crc_polynomial : (r << 1);

        table[i] = r;
    }

    return table;
}

// Built once, on first use, and read-only afterwards: a second application object's start-up can
// then never write the table while another instance's MIDI thread reads it, and a CRC asked for
// before start-up still gets the right table.
const CrcTable& crc_table()
{
    static const CrcTable table = build_crc_table();
    return table;
}

uint8_t reverse_bits8 (uint8_t b) noexcept
{
    // Swaps nibbles, then bit pairs, then neighbouring bits: 0x01 becomes 0x10, 0x40 and at last
    // 0x80.
    b = (uint8_t) (((b & 0xF0u) >> 4) | ((b & 0x0Fu) << 4));
    b = (uint8_t) (((b & 0xCCu) >> 2) | ((b & 0x33u) << 2));
    b = (uint8_t) (((b & 0xAAu) >> 1) | ((b & 0x55u) << 1));
    return b;
}

uint32_t reverse_bits32 (uint32_t v) noexcept
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// The 6-bit value of an accepted character, or -1 for a character that ends the decoding.
int base64_value (juce::juce_wchar c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return (int) (c - 'A');
    if (c >= 'a' && c <= 'z')
        return (int) (c - 'a') + 26;
    if (c >= '0' && c <= '9')
        return (int) (c - '0') + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Padding and white space end up here too, so text wrapped over several lines decodes only as
    // far as its first break.
    return -1;
}
} // namespace

void make_crc_table()
{
    (void) crc_table();
}

uint32_t crc32 (const uint8_t* data, int32_t length)
{
    uint32_t reg = crc_initial;

    // Needs no bit reversal, since a value of all ones reads the same both ways.
    if (data == nullptr || length <= 0)
        return reg;

    const auto& table = crc_table();

    for (int32_t i = 0; i < length; ++i)
    {
        const auto index = (uint8_t) ((reg >> 24) ^ reverse_bits8 (data[i]));
        reg = (reg << 8) ^ table[index];
    }

    return reverse_bits32 (reg);
}

juce::String base64_encode (const uint8_t* data, uint32_t count)
{
    if (data == nullptr || count == 0)
        return {};

    std::string out;
    // Four characters per started group of three bytes: 4 bytes need 8. The cast keeps the + 2
    // from overflowing 32 bits.
    out.reserve (((size_t) count + 2) / 3 * 4);

    for (uint32_t i = 0; i < count; i += 3)
    {
        const uint32_t remaining = count - i;
        const uint8_t b0 = data[i];
        // Absent bytes count as zero, so the spare bits of the last character are zero: the single
        // byte 0x4D gives "TQ==".
        const uint8_t b1 = remaining > 1 ? data[i + 1] : 0;
        const uint8_t b2 = remaining > 2 ? data[i + 2] : 0;

        out += base64_alphabet[b0 >> 2];
        out += base64_alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += remaining > 1 ? base64_alphabet[((b1 & 15) << 2) | (b2 >> 6)] : base64_pad;
        out += remaining > 2 ? base64_alphabet[b2 & 63] : base64_pad;
    }

    return juce::String (out);
}

std::vector<uint8_t> base64_decode (const juce::String& text)
{
    std::vector<uint8_t> out;
    out.reserve ((size_t) text.length() / 4 * 3 + 2);

    int group[4]{};
    int filled = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const int v = base64_value (*p);

        if (v < 0)
            break;

        group[filled++] = v;

        if (filled == 4)
        {
            // The masks drop the bits the previous byte has already taken: "TWFu" gives 77, 97,
            // 110.
            out.push_back ((uint8_t) ((group[0] << 2) | (group[1] >> 4)));
            out.push_back ((uint8_t) (((group[1] & 15) << 4) | (group[2] >> 2)));
            out.push_back ((uint8_t) (((group[2] & 3) << 6) | group[3]));
            filled = 0;
        }
    }

    // Two characters carry 12 bits, enough for one byte, and three carry 18, enough for two; the
    // bits left over are dropped unchecked.
    if (filled >= 2)
        out.push_back ((uint8_t) ((group[0] << 2) | (group[1] >> 4)));
    if (filled == 3)
        out.push_back ((uint8_t) (((group[1] & 15) << 4) | (group[2] >> 2)));

    return out;
}
} // namespace qdk_midi
