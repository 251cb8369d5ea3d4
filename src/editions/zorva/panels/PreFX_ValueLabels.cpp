// The value texts of the type-dependent effect knobs: the instrument's raw values of rates,
// cutoffs, sample rates and crossovers read in hertz.
#include "editions/zorva/panels/PreFX.h"

#include <array>

namespace qdk_vx::Zorva
{
namespace
{
// A stepped knob shows one step for eight consecutive values; the last step is the top value alone.
constexpr int values_per_step = 8;
constexpr int stepped_label_count = 1025;
constexpr int step_count = 129;

// Rates in hundredths of a hertz.
constexpr std::array<int, step_count> rate_steps_hundredths{
    2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,
    24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  44,  46,  48,
    50,  52,  54,  56,  58,  60,  62,  64,  66,  68,  70,  72,  74,  76,  78,  80,  85,  90,  95,  100, 105, 110,
    115, 120, 125, 130, 135, 140, 145, 150, 155, 160, 165, 170, 175, 180, 185, 190, 195, 200, 210, 220, 230, 240,
    250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 360, 370, 380, 390, 400, 410, 420, 430, 440, 450, 460,
    470, 480, 500, 520, 540, 560, 580, 600, 620, 640, 660, 680, 700, 750, 800, 850, 900, 950, 1000};

// Filter cutoffs in hertz.
constexpr std::array<int, step_count> cutoff_steps_hz{
    160,   170,   180,   190,   200,   210,   220,   230,   240,   250,   260,   280,   300,   320,   340,
    360,   400,   450,   500,   550,   600,   650,   700,   750,   800,   850,   900,   950,   1000,  1050,
    1100,  1150,  1200,  1250,  1300,  1350,  1400,  1450,  1500,  1600,  1700,  1800,  1900,  2000,  2100,
    2200,  2300,  2400,  2500,  2600,  2700,  2800,  2900,  3000,  3100,  3200,  3300,  3400,  3500,  3600,
    3700,  3800,  3900,  4000,  4100,  4200,  4300,  4400,  4500,  4600,  4700,  4800,  4900,  5000,  5100,
    5200,  5300,  5400,  5500,  5600,  5700,  5800,  5900,  6000,  6100,  6200,  6300,  6400,  6500,  6600,
    6700,  6800,  6900,  7000,  7200,  7400,  7600,  7800,  8000,  8200,  8400,  8600,  8800,  9000,  9200,
    9400,  9600,  9800,  10000, 10500, 11000, 11500, 12000, 12500, 13000, 13500, 14000, 14500, 15000, 15500,
    16000, 16500, 17000, 17500, 18000, 18500, 19000, 19500, 20000};

// The Lo-Fi sample rate is the full rate divided by the knob value plus one.
constexpr int full_sample_rate = 44100;
constexpr int sampling_label_count = 16;

// Crossover frequencies grow linearly from their lowest value.
struct Linear_Labels
{
    int count, first, step;
};
constexpr Linear_Labels crossover_lo{985, 32, 2};
constexpr Linear_Labels crossover_hi{969, 512, 16};

const juce::String hertz = " Hz";
const juce::String decibels = " dB";

juce::String hundredths_text (int hundredths)
{
    return juce::String (hundredths / 100) + "." + juce::String (hundredths % 100).paddedLeft ('0', 2);
}

template <typename Text_Of> juce::StringArray stepped (const std::array<int, step_count>& steps, Text_Of text_of)
{
    juce::StringArray labels;
    labels.ensureStorageAllocated (stepped_label_count);

    for (int v = 0; v < stepped_label_count; ++v)
        labels.add (text_of (steps[(size_t) (v / values_per_step)]));

    return labels;
}

juce::StringArray linear (const Linear_Labels& l)
{
    juce::StringArray labels;
    labels.ensureStorageAllocated (l.count);

    for (int i = 0; i < l.count; ++i)
        labels.add (juce::String (l.first + l.step * i));

    return labels;
}

juce::StringArray sample_rates()
{
    juce::StringArray labels;

    // Rounded to the nearest hertz, halves upwards.
    for (int n = 0; n < sampling_label_count; ++n)
        labels.add (juce::String ((2 * full_sample_rate + n + 1) / (2 * (n + 1))));

    return labels;
}
} // namespace

static_assert ((stepped_label_count - 1) / values_per_step == step_count - 1);

PreFX::Value_Labels PreFX::build_value_labels (const juce::String& name, int type)
{
    if (name == "Rate" || name == "Lo-Speed" || name == "Hi-Speed")
        return {hertz, stepped (rate_steps_hundredths, hundredths_text)};

    if (name == "Sampling")
        return {hertz, sample_rates()};

    if (name == "Crossover Lo")
        return {hertz, linear (crossover_lo)};

    if (name == "Crossover Hi")
        return {hertz, linear (crossover_hi)};

    if (name == "Cutoff")
        return {hertz, stepped (cutoff_steps_hz, [] (int hz) { return juce::String (hz); })};

    if (name == "Lo Gain" || name == "Mid Gain" || name == "Hi Gain")
        return {decibels, {}};

    if (name == "Output")
        return {type == tables::Fx_Type::compress ? juce::String() : decibels, {}};

    return {};
}
} // namespace qdk_vx::Zorva
