/*
 * Checks the value texts and the unit that PreFX::build_value_labels gives for a knob name and an
 * effect type. The result pairs a list indexed by knob value with a suffix; some knobs get a
 * suffix alone, others neither. The tests share no state, so each can run by itself.
 */
#include "editions/zorva/panels/PreFX.h"

#include <gtest/gtest.h>

using qdk_vx::Zorva::PreFX;

TEST (EffectValueLabels, SteppedRatesAndCutoffs)
{
    struct Case
    {
        const char* name;
        int value;
        const char* text;
    };

    // Eight neighbouring values share one label: 0 to 7 read 0.02, 8 starts 0.03, and 1016 to 1023
    // read 9.50. 1024 is a step of its own, hence the 1025 entries.
    const Case cases[] = {
        {"Rate", 0, "0.02"},    {"Rate", 7, "0.02"},       {"Rate", 8, "0.03"},       {"Rate", 1016, "9.50"},
        {"Rate", 1023, "9.50"}, {"Rate", 1024, "10.00"},   {"Rate", 328, "0.44"},     {"Rate", 888, "4.80"},
        {"Rate", 896, "5.00"},  {"Cutoff", 0, "160"},      {"Cutoff", 128, "400"},    {"Cutoff", 135, "400"},
        {"Cutoff", 120, "360"}, {"Cutoff", 1016, "19500"}, {"Cutoff", 1023, "19500"}, {"Cutoff", 1024, "20000"},
    };

    for (const auto& c : cases)
    {
        const auto labels = PreFX::build_value_labels (c.name, 1);
        ASSERT_EQ (labels.labels.size(), 1025) << c.name;
        EXPECT_EQ (labels.labels[c.value], c.text) << c.name << " " << c.value;
        EXPECT_EQ (labels.suffix, " Hz") << c.name;
    }

    // The rotary's two speeds read as rates; no rate step is skipped or repeated.
    const auto rate = PreFX::build_value_labels ("Rate", 1).labels;
    EXPECT_EQ (PreFX::build_value_labels ("Lo-Speed", 3).labels, rate);
    EXPECT_EQ (PreFX::build_value_labels ("Hi-Speed", 3).labels, rate);

    // v opens a step and v - 1 closes the one before, such as 8 against 7, so a repeated label at
    // a step border fails here.
    for (int v = 8; v <= 1024; v += 8)
        EXPECT_GT (rate[v].getDoubleValue(), rate[v - 1].getDoubleValue()) << v;

    EXPECT_FALSE (rate.contains ("4.90"));
    EXPECT_FALSE (PreFX::build_value_labels ("Cutoff", 5).labels.contains ("380"));
}

TEST (EffectValueLabels, SampleRatesAndCrossovers)
{
    const auto sampling = PreFX::build_value_labels ("Sampling", 5);
    EXPECT_EQ (sampling.suffix, " Hz");
    // Entry n is 44100 / (n + 1), rounded: n = 7 gives 5512.5, shown as 5513.
    EXPECT_EQ (sampling.labels, (juce::StringArray{"44100", "22050", "14700", "11025", "8820", "7350", "6300", "5513",
                                                   "4900", "4410", "4009", "3675", "3392", "3150", "2940", "2756"}));

    const auto lo = PreFX::build_value_labels ("Crossover Lo", 7);
    ASSERT_EQ (lo.labels.size(), 985);
    // The ends fit even steps of 2: 32 + 984 * 2 = 2000.
    EXPECT_EQ (lo.labels[0], "32");
    EXPECT_EQ (lo.labels[1], "34");
    EXPECT_EQ (lo.labels[984], "2000");
    EXPECT_EQ (lo.suffix, " Hz");

    const auto hi = PreFX::build_value_labels ("Crossover Hi", 7);
    ASSERT_EQ (hi.labels.size(), 969);
    // Here the ends fit steps of 16: 512 + 968 * 16 = 16000.
    EXPECT_EQ (hi.labels[0], "512");
    EXPECT_EQ (hi.labels[968], "16000");
    EXPECT_EQ (hi.suffix, " Hz");
}

TEST (EffectValueLabels, UnitsWithoutLabels)
{
    struct Case
    {
        const char* name;
        int type;
        const char* suffix;
    };

    // The type matters as well as the name: Output has a unit for types 5 and 9 but not for 8.
    // Names must match exactly, so neither lower case nor a trailing space is forgiven.
    const Case cases[] = {
        {"Output", 5, " dB"},  {"Output", 9, " dB"}, {"Output", 8, ""}, {"Lo Gain", 7, " dB"}, {"Mid Gain", 7, " dB"},
        {"Hi Gain", 7, " dB"}, {"Depth", 1, ""},     {"", 0, ""},       {"rate", 1, ""},       {"Cutoff ", 5, ""},
    };

    for (const auto& c : cases)
    {
        const auto labels = PreFX::build_value_labels (c.name, c.type);
        EXPECT_TRUE (labels.labels.isEmpty()) << c.name;
        EXPECT_EQ (labels.suffix, c.suffix) << c.name << " " << c.type;
    }
}
