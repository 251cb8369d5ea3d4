/*
 * Answers which plug-in wrapper is running, picks a readable text colour, maps numbers between
 * ranges and reads integers from text. Nothing here keeps state of its own; the wrapper queries
 * read the shared process flags afresh on each call. The three mapping functions share one range
 * test, and the int parser clamps the result of the 64-bit one.
 */
#include "app/Helpers.h"
#include "app/ProcessFlags.h"

#include <cmath>
#include <limits>

namespace qdk_app
{
bool is_plugin() noexcept
{
    return host_is_vst.load() || host_is_vst3.load() || host_is_au.load();
}

juce::String plugin_format_name()
{
    if (host_is_vst3.load())
        return "vst3";

    if (host_is_vst.load())
        return "vst";

    if (host_is_au.load())
        return "au";

    return {};
}

juce::uint32 text_colour_for (juce::uint32 background) noexcept
{
    const auto red = (float) ((background >> 16) & 0xff);
    const auto green = (float) ((background >> 8) & 0xff);
    const auto blue = (float) (background & 0xff);
    const float luminance = 0.299f * red / 255.0f + 0.587f * green / 255.0f + 0.114f * blue / 255.0f;

    // Pure green (0.587) gets black text, pure red (0.299) white.
    return luminance <= 0.5f ? 0xffffffffu : 0xff000000u;
}

static bool inside (double v, double lo, double hi) noexcept
{
    // Written so that NaN counts as outside.
    return v >= lo && v <= hi;
}

double map_range (double v, double in_min, double in_max, double out_min, double out_max) noexcept
{
    // A reversed input range contains no value and so gives 0.0, while a reversed output range
    // works: 32 from 0..128 onto 10..0 gives 7.5.
    if (!inside (v, in_min, in_max))
        return 0.0;

    if (in_max == in_min)
        return out_min;

    return (v - in_min) / (in_max - in_min) * (out_max - out_min) + out_min;
}

int map_range_to_int (double v, double in_min, double in_max, double out_min, double out_max) noexcept
{
    if (!inside (v, in_min, in_max))
        return 0;

    // nearbyint follows the default rounding mode: nearest, ties to even.
    const auto rounded = std::nearbyint (map_range (v, in_min, in_max, out_min, out_max));

    // Infinite output bounds can yield NaN, which would pass through jlimit, and casting it to int
    // is undefined.
    if (std::isnan (rounded))
        return 0;

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                               rounded);
}

double map_range_scaled (double v, double in_min, double in_max, double out_min, double out_max, double scale) noexcept
{
    if (!inside (v, in_min, in_max))
        return 0.0;

    if (in_max == in_min)
        return out_min;

    // Only the span is scaled, so out_min stays put and a scale of 127 equals map_range.
    return (v - in_min) / (in_max - in_min) * ((out_max - out_min) * scale / 127.0) + out_min;
}

juce::int64 parse_leading_int64 (juce::StringRef text) noexcept
{
    auto p = text.text;

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;

    while (p.isDigit())
    {
        const auto digit = (juce::int64) (p.getAndAdvance() - '0');

        // Tested before multiplying, because signed overflow is undefined. After
        // 922337203685477580 a digit 7 still fits, while an 8 saturates.
        if (value > (limit - digit) / 10)
            return negative ? std::numeric_limits<juce::int64>::min() : limit;

        value = value * 10 + digit;
    }

    return negative ? -value : value;
}

int parse_leading_int (juce::StringRef text) noexcept
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), parse_leading_int64 (text));
}
} // namespace qdk_app
