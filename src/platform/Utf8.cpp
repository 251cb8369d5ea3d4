#include "platform/Utf8.h"

#include <cstdint>
#include <cstring>

namespace qdk_platform
{
bool is_strict_utf8 (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < size)
    {
        // Markup and numbers are ASCII: eight bytes at a time while they are, none of them NUL.
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;

        for (std::uint64_t word; size - i >= sizeof (word); i += sizeof (word))
        {
            std::memcpy (&word, bytes + i, sizeof (word));

            if (((word | ((word - ones) & ~word)) & highs) != 0)
                break;
        }

        if (i == size)
            break;

        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        juce::uint32 code = 0, lowest = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            code = lead & 0x1fu;
            lowest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            code = lead & 0x0fu;
            lowest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            code = lead & 0x07u;
            lowest = 0x10000;
        }
        else
        {
            return false; // a continuation byte or a lead byte no valid sequence starts with
        }

        if (size - i <= (size_t) extra)
            return false; // the sequence runs past the end

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];

            if ((next & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (next & 0x3fu);
        }

        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}
} // namespace qdk_platform
