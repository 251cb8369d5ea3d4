/*
 * Builds three tables of display texts, each with one text per knob value 0 to 1024, so that a
 * value can index its text directly. Delay times are interpolated between known curve points and
 * then given a unit by size; pre-delays come from a linear formula; reverb times are spread out
 * from a fixed list. The arithmetic stays in scaled integers until the digits are printed, so no
 * floating-point rounding can alter a text. Each table is a function-local static filled by a
 * lambda on first use, and callers get a reference to that one object.
 */
#include "editions/zorva/tables/EffectTables.h"

#include <array>

namespace qdk_vx::Zorva::tables
{
namespace
{
// Delay time: the instrument's curve is known at every 64th value (in tenths of a millisecond);
// between those points it is taken as a straight line.
constexpr int delay_curve_step = 64;
// Seventeen points bound sixteen segments of 64 values, so the last point sits at 16 * 64 = 1024.
// A change to the step or to the number of points must keep that product.
constexpr std::array<int, 17> delay_curve_tenths{10,   90,   250,  550,   950,   1350,  2000,  2800, 3600,
                                                 4800, 6400, 8500, 10900, 15000, 19000, 23000, 30000};

constexpr int tenths_per_ms = 10;
constexpr int tenths_per_centisecond = 100;
constexpr int one_decimal_below_tenths = 100; // below 10 ms
constexpr int ms_per_second = 1000;

// Reverb pre-delay: 0.5 + v * 249.5 / 1024 ms, that is (5 * 1024 + 2495 * v) / 1024 tenths.
constexpr juce::int64 pre_delay_base_tenths = 5;
constexpr juce::int64 pre_delay_span_tenths = 2495;
constexpr juce::int64 pre_delay_divisor = 1024;

// Reverb time: one text per eight values, "Freeze" at the top.
constexpr int reverb_time_values_per_text = 8;

/** n / d rounded to the nearest integer, halves up (n, d >= 0). */
juce::int64 divide_round_half_up (juce::int64 n, juce::int64 d)
{
    // Doubling both sides adds the half without a fraction: 5 / 2 becomes (10 + 2) / 4 = 3.
    return (2 * n + d) / (2 * d);
}

/** n / d rounded to the nearest integer, halves to the even neighbour (n, d >= 0). */
juce::int64 divide_round_half_even (juce::int64 n, juce::int64 d)
{
    const auto q = n / d;
    const auto r2 = 2 * (n % d);

    // Twice the remainder is compared with d, so a tie is detected exactly. A tie moves up only
    // from an odd quotient: 5 / 2 stays 2, while 7 / 2 becomes 4.
    if (r2 > d || (r2 == d && (q % 2) != 0))
        return q + 1;

    return q;
}

juce::String fixed_point (juce::int64 scaled, int decimals)
{
    // A decimals value other than 1 is handled as 2. The padding keeps leading zeros of the
    // fraction: 205 with two decimals gives "2.05", not "2.5".
    const juce::int64 unit = decimals == 1 ? 10 : 100;
    return juce::String (scaled / unit) + "." + juce::String (scaled % unit).paddedLeft ('0', decimals);
}

/** A delay time given in 1/64 tenths of a millisecond. */
juce::String delay_time_text (juce::int64 sixty_fourth_tenths)
{
    // Each unit is rounded afresh from the unrounded input, so errors of two roundings do not add
    // up.
    const auto tenths = divide_round_half_up (sixty_fourth_tenths, delay_curve_step);

    if (tenths < one_decimal_below_tenths)
        return fixed_point (tenths, 1) + " ms";

    const auto ms = divide_round_half_up (sixty_fourth_tenths, (juce::int64) delay_curve_step * tenths_per_ms);

    // The test uses the rounded number, so 999.5 ms counts as 1000 and goes on to be shown as
    // "1.00 s".
    if (ms < ms_per_second)
        return juce::String (ms) + " ms";

    const auto centiseconds =
        divide_round_half_up (sixty_fourth_tenths, (juce::int64) delay_curve_step * tenths_per_centisecond);
    return fixed_point (centiseconds, 2) + " s";
}
} // namespace

const qdk_midi::Shared_Texts& fx_delay_time_labels()
{
    static const qdk_midi::Shared_Texts labels = []
    {
        juce::StringArray texts;

        for (int v = 0; v < fx_label_count; ++v)
        {
            const auto point = (size_t) (v / delay_curve_step);
            const int k = v % delay_curve_step;
            const juce::int64 a = delay_curve_tenths[point];
            // On a curve point the slope is not needed, and at v = 1024 there is no next entry to
            // read. Value 424 lies 40 steps past point 6: 2000 * 64 + 800 * 40 = 160000, which is
            // shown as "250 ms".
            const juce::int64 b = k == 0 ? a : delay_curve_tenths[point + 1];
            texts.add (delay_time_text (a * delay_curve_step + (b - a) * k));
        }

        return texts;
    }();

    return labels;
}

const qdk_midi::Shared_Texts& reverb_pre_delay_labels()
{
    static const qdk_midi::Shared_Texts labels = []
    {
        juce::StringArray texts;

        for (int v = 0; v < fx_label_count; ++v)
        {
            // Value 190 gives 5120 + 474050 = 479170, rounded to 468 tenths and written "46.8".
            // The text carries no unit.
            const auto n = pre_delay_base_tenths * pre_delay_divisor + pre_delay_span_tenths * v;
            texts.add (fixed_point (divide_round_half_even (n, pre_delay_divisor), 1));
        }

        return texts;
    }();

    return labels;
}

const qdk_midi::Shared_Texts& reverb_time_labels()
{
    static const qdk_midi::Shared_Texts labels = []
    {
        static constexpr std::array<const char*, 128> texts{
            "120 ms", "130 ms", "140 ms", "155 ms", "170 ms", "185 ms", "200 ms", "215 ms", "230 ms", "245 ms",
            "260 ms", "280 ms", "300 ms", "320 ms", "345 ms", "370 ms", "400 ms", "420 ms", "440 ms", "460 ms",
            "480 ms", "500 ms", "520 ms", "540 ms", "560 ms", "570 ms", "600 ms", "630 ms", "660 ms", "700 ms",
            "730 ms", "765 ms", "800 ms", "860 ms", "930 ms", "1.00 s", "1.02 s", "1.04 s", "1.06 s", "1.08 s",
            "1.10 s", "1.15 s", "1.20 s", "1.25 s", "1.30 s", "1.35 s", "1.40 s", "1.45 s", "1.50 s", "1.55 s",
            "1.60 s", "1.67 s", "1.75 s", "1.80 s", "1.90 s", "2.00 s", "2.05 s", "2.10 s", "2.15 s", "2.20 s",
            "2.25 s", "2.30 s", "2.36 s", "2.43 s", "2.50 s", "2.60 s", "2.70 s", "2.80 s", "2.90 s", "3.00 s",
            "3.10 s", "3.20 s", "3.30 s", "3.40 s", "3.50 s", "3.60 s", "3.70 s", "3.80 s", "3.90 s", "3.95 s",
            "4.00 s", "4.10 s", "4.20 s", "4.40 s", "4.60 s", "4.80 s", "5.00 s", "5.20 s", "5.40 s", "5.60 s",
            "5.90 s", "6.20 s", "6.50 s", "6.80 s", "7.20 s", "7.60 s", "8.00 s", "8.80 s", "9.60 s", "10.4 s",
            "11.0 s", "12.0 s", "13.0 s", "14.0 s", "15.0 s", "16.0 s", "17.0 s", "18.0 s", "19.0 s", "20.0 s",
            "21.0 s", "22.0 s", "23.0 s", "24.0 s", "25.0 s", "27.0 s", "29.0 s", "31.0 s", "33.0 s", "35.0 s",
            "38.0 s", "42.0 s", "45.0 s", "51.0 s", "58.0 s", "65.0 s", "75.0 s", "90.0 s"};
        // 128 texts of eight values fill 0 to 1023, which leaves exactly one value for the top
        // text.
        static_assert (texts.size() * reverb_time_values_per_text == fx_label_count - 1);

        juce::StringArray all;

        // Integer division repeats each text eight times: values 368 to 375 all take entry 46,
        // "1.40 s".
        for (int v = 0; v < fx_label_count - 1; ++v)
            all.add (texts[(size_t) (v / reverb_time_values_per_text)]);

        all.add ("Freeze");
        return all;
    }();

    return labels;
}
} // namespace qdk_vx::Zorva::tables
