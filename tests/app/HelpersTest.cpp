/*
 * Table-driven checks of small free helpers: choosing black or white text for a background,
 * mapping a value from one range to another, naming the plug-in format from global flags, and
 * reading the integer a text starts with. Each table pairs inputs with the exact result, edge
 * cases included.
 */
#include "app/Helpers.h"
#include "app/ProcessFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace qdk_app;

TEST (HelpersTest, TextColourFollowsLuminance)
{
    struct Case
    {
        juce::uint32 background, expected;
    };

    // White changes to black between grey 7f and 80. Pure green counts as light and pure blue as
    // dark, so the channels carry different weights; a plain average would treat both alike.
    const Case cases[] = {
        {0xff000000, 0xffffffff}, {0xffffffff, 0xff000000}, {0xff7f7f7f, 0xffffffff},
        {0xff808080, 0xff000000}, {0x00ffffff, 0xff000000}, // alpha is ignored
        {0xff00ff00, 0xff000000}, {0xff0000ff, 0xffffffff},
    };

    for (const auto& c : cases)
        EXPECT_EQ (text_colour_for (c.background), c.expected) << std::hex << c.background;
}

TEST (HelpersTest, RangeMaps)
{
    struct Case
    {
        double v, in_min, in_max, out_min, out_max;
        double mapped;
        int rounded;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the last row the mapped value is far beyond int, so the rounded result stops at the
    // largest int while the double keeps 1e300.
    const Case cases[] = {
        {2.5, 0, 10, 0, 1, 0.25, 0}, {5, 0, 10, 0, 5, 2.5, 2},  // ties go to the even integer
        {7, 0, 10, 0, 5, 3.5, 4},    {0, 0, 10, 3, 5, 3.0, 3},  // both bounds are inside
        {10, 0, 10, 3, 5, 5.0, 5},   {11, 0, 10, 0, 1, 0.0, 0}, // outside: 0
        {-1, 0, 10, 7, 9, 0.0, 0},   {nan, 0, 10, 7, 9, 0.0, 0},
        {4, 4, 4, 10, 20, 10.0, 10}, // empty input range: its point maps to out_min
        {5, 4, 4, 10, 20, 0.0, 0},   {1, 0, 1, 0, 1e300, 1e300, std::numeric_limits<int>::max()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.v << " in " << c.in_min << ".." << c.in_max);
        EXPECT_DOUBLE_EQ (map_range (c.v, c.in_min, c.in_max, c.out_min, c.out_max), c.mapped);
        EXPECT_EQ (map_range_to_int (c.v, c.in_min, c.in_max, c.out_min, c.out_max), c.rounded);
    }

    EXPECT_DOUBLE_EQ (map_range_scaled (10, 0, 10, 0, 100, 127), 100.0);
    // The last argument acts as a share of 127: 5 maps to 63.5, and 63.5 * 64 / 127 is 32.
    EXPECT_DOUBLE_EQ (map_range_scaled (5, 0, 10, 0, 127, 64), 32.0);
    EXPECT_DOUBLE_EQ (map_range_scaled (3, 3, 3, 8, 100, 127), 8.0);
    EXPECT_DOUBLE_EQ (map_range_scaled (11, 0, 10, 0, 100, 127), 0.0);
}

TEST (HelpersTest, PluginQueriesFollowTheWrapperFlags)
{
    struct Case
    {
        bool vst, vst3, au;
        const char* name;
    };

    // With both vst and vst3 set, as in the last row, vst3 gives the name.
    const Case cases[] = {
        {false, false, false, ""},  {false, true, false, "vst3"}, {true, false, false, "vst"},
        {false, false, true, "au"}, {true, true, false, "vst3"},
    };

    for (const auto& c : cases)
    {
        host_is_vst = c.vst;
        host_is_vst3 = c.vst3;
        host_is_au = c.au;
        EXPECT_EQ (plugin_format_name(), c.name);
        EXPECT_EQ (is_plugin(), c.vst || c.vst3 || c.au);
    }

    // The flags are global, so values left set would carry over into later tests of the same
    // process.
    host_is_vst = host_is_vst3 = host_is_au = false;
}

TEST (HelpersTest, LeadingIntegersNeverFail)
{
    struct Case
    {
        const char* text;
        juce::int64 value;
    };

    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12x", 12},
        {" -7", -7},
        {"+3", 3},
        {"-", 0},
        {"99999999999999999999999", std::numeric_limits<juce::int64>::max()},
        {"-99999999999999999999999", std::numeric_limits<juce::int64>::min()},
    };

    for (const auto& c : cases)
        EXPECT_EQ (parse_leading_int64 (c.text), c.value) << c.text;

    // 4294967296 is 2 to the power 32, and its low 32 bits are zero: cutting the 64-bit result
    // down to int would give 0, so the value has to be clamped.
    EXPECT_EQ (parse_leading_int ("4294967296"), std::numeric_limits<int>::max());
    EXPECT_EQ (parse_leading_int ("-16776961"), -16776961);
}
} // namespace
