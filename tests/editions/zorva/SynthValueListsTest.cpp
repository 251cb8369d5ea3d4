/*
 * Pins the tables that turn raw parameter values into display text and instrument codes. The
 * expectations are literals, so a shifted or respelled entry at a checked position fails even when
 * the list still agrees with itself. Time labels are probed around the positions where the step or
 * the number format changes, and the rounding and the seconds text are also tested on their own.
 * Names and codes are joined by position: a name's index in one list selects its code in the
 * matching table, so an insertion has to be made in both.
 */
#include "editions/zorva/tables/ValueLists.h"

#include <gtest/gtest.h>

namespace lists = qdk_vx::Zorva::tables::lists;

TEST (SynthValueLists, WaveNames)
{
    const auto& waves = lists::waves();
    ASSERT_EQ (waves.size(), 219);

    const std::pair<int, const char*> given[] = {
        {0, "Sine"},       {4, "Square"},     {5, "Pulse 1"},    {10, "Pulse 6"},   {11, "Horizon1"},
        {18, "Horizon8"},  {34, "Spect A1"},  {47, "Spect X7"},  {48, "Klangor 1"}, {55, "Induct 3"},
        {93, "Particl1"},  {96, "Vokz 1"},    {106, "Flux 5"},   {115, "Tronic 1"}, {126, "Interval 6"},
        {131, "Melotic1"}, {145, "Cluster8"}, {173, "Resyn 1"},  {176, "Resyn 4"},  {196, "Harmon 1"},
        {204, "Harmon 9"}, {205, "Harmon10"}, {218, "Harmon23"},
    };

    for (const auto& [position, name] : given)
        EXPECT_EQ (waves[position], name) << position;

    // Every name is distinct and fits the instrument's display.
    for (int i = 0; i < waves.size(); ++i)
    {
        // indexOf gives the first match, so a repeated name returns the earlier position and fails
        // at its second copy.
        EXPECT_EQ (waves.indexOf (waves[i]), i) << waves[i];
        EXPECT_LE (waves[i].length(), 10) << waves[i];
    }

    // Two entries stand ahead of the waves, so wave n sits at n + 2: "Harmon23" moves from 218 to
    // 220.
    const auto with_off = lists::waves_with_off();
    ASSERT_EQ (with_off.size(), 221);
    EXPECT_EQ (with_off[0], "Off");
    EXPECT_EQ (with_off[1], "Silence");
    EXPECT_EQ (with_off[2], "Sine");
    EXPECT_EQ (with_off[220], "Harmon23");
}

TEST (SynthValueLists, TimeLabels)
{
    const auto delay = lists::delay_time_labels();
    const auto attack = lists::attack_time_labels();
    const auto decay = lists::decay_time_labels();

    ASSERT_EQ (delay.size(), 129);
    ASSERT_EQ (attack.size(), 129);
    ASSERT_EQ (decay.size(), 129);

    EXPECT_EQ (delay[0], "0 ms");
    EXPECT_EQ (delay[19], "19 ms");
    EXPECT_EQ (delay[20], "20 ms");
    // From 20 to 29 the delay gains 18 ms over 9 positions, so 2 ms a step.
    EXPECT_EQ (delay[29], "38 ms");
    EXPECT_EQ (delay[75], "960 ms");
    EXPECT_EQ (juce::StringArray (delay.begin() + 76, 6),
               juce::StringArray ({"1.02 S", "1.08 S", "1.15 S", "1.21 S", "1.28 S", "1.41 S"}));
    // Below 10 S a trailing zero is dropped ("2.3 S"), while from 10 S up one decimal stays ("10.0
    // S").
    EXPECT_EQ (delay[88], "2.3 S");
    EXPECT_EQ (delay[96], "4.1 S");
    EXPECT_EQ (delay[99], "4.86 S");
    EXPECT_EQ (delay[100], "5.12 S");
    EXPECT_EQ (delay[109], "9.73 S");
    EXPECT_EQ (delay[110], "10.0 S");
    EXPECT_EQ (delay[127], "32.0 S");
    EXPECT_EQ (delay[128], "34.0 S");

    EXPECT_EQ (attack[76], "1.02 S");
    EXPECT_EQ (attack[119], "19.0 S");
    EXPECT_EQ (attack[120], "20.0 S");
    EXPECT_EQ (attack[128], "36.0 S");

    EXPECT_EQ (decay[1], "2 ms");
    EXPECT_EQ (decay[19], "38 ms");
    EXPECT_EQ (decay[20], "40 ms");
    EXPECT_EQ (decay[66], "1.02 S");
    // Decay can't be derived from the delay labels: at 20 it is double (40 ms against 20 ms), but
    // here twice "1.02" would give 2.04, and at 127 it is 58.0 against 32.0.
    EXPECT_EQ (decay[76], "2.05 S");
    EXPECT_EQ (decay[105], "15.0 S");
    EXPECT_EQ (decay[106], "16.0 S");
    EXPECT_EQ (decay[127], "58.0 S");
    EXPECT_EQ (decay[128], "60.0 S");
}

TEST (SynthValueLists, RoundingToThreeFigures)
{
    // Zero has no leading figure to scale by. A NaN result would fail here, as NaN equals nothing.
    EXPECT_EQ (lists::round_to_3_figures (0.0), 0.0);
    EXPECT_DOUBLE_EQ (lists::round_to_3_figures (1234.5), 1230.0);
    EXPECT_DOUBLE_EQ (lists::round_to_3_figures (0.012345), 0.0123);
    EXPECT_DOUBLE_EQ (lists::round_to_3_figures (-98.76), -98.8);
    // Rounding may carry into a new digit: 999.5 becomes 1000.
    EXPECT_DOUBLE_EQ (lists::round_to_3_figures (999.5), 1000.0);
    EXPECT_DOUBLE_EQ (lists::round_to_3_figures (-0.0045678), -0.00457);

    EXPECT_EQ (lists::seconds_label (1.084), "1.08 S");
    // 2.304 rounds to 2.30 and loses its last zero, which gives the text expected at delay[88].
    EXPECT_EQ (lists::seconds_label (2.304), "2.3 S");
    EXPECT_EQ (lists::seconds_label (4.096), "4.1 S");
}

TEST (SynthValueLists, LfoLabelsAndTimes)
{
    const auto& rate = lists::lfo_rate_labels();
    ASSERT_EQ (rate.size(), 1025);

    const std::pair<int, const char*> given[] = {{0, "0.02"},    {256, "0.19"},    {512, "1.73"},   {608, "4.00"},
                                                 {768, "16.12"}, {1023, "148.71"}, {1024, "150.00"}};

    for (const auto& [raw, text] : given)
        EXPECT_EQ (rate[raw], text) << raw;

    // Starts at 1 because each label is compared with the one before. Equal neighbours are
    // allowed: raw 0 to 256 covers 0.02 to 0.19, just 18 two-decimal values for 257 positions.
    for (int raw = 1; raw < rate.size(); ++raw)
    {
        EXPECT_GE (rate[raw].getDoubleValue(), rate[raw - 1].getDoubleValue()) << raw;
        // A label without a point yields an empty string here, so its length 0 fails as well.
        EXPECT_EQ (rate[raw].fromFirstOccurrenceOf (".", false, false).length(), 2) << raw;
    }

    const auto& fade = lists::lfo_fadein_times();
    ASSERT_EQ (fade.size(), 128);
    EXPECT_EQ (fade.getFirst(), 0);
    EXPECT_EQ (fade[14], 334);
    EXPECT_EQ (fade.getLast(), 5943);
}

TEST (SynthValueLists, ListsAndCodeTables)
{
    EXPECT_EQ (lists::scales().size(), 39);
    EXPECT_EQ (lists::vibrato_divisions().size(), 16);
    EXPECT_EQ (lists::arp_octaves (false), juce::StringArray ({"1", "2", "3", "4"}));
    EXPECT_EQ (lists::arp_octaves (true).size(), 6);
    EXPECT_EQ (lists::ribbon_modes(), lists::arp_modes());
    EXPECT_NE (&lists::ribbon_modes(), &lists::arp_modes()); // a list of its own
    EXPECT_EQ (lists::ring_sources()[9], "Mod in 2");

    EXPECT_EQ (lists::filter1_types (true)[15], "Vowel");
    EXPECT_EQ (lists::filter1_types (true)[10], "LP Stn12");
    // The flag changes what a position means: 10 is "LP Stn12" with it and "Vowel" without it, so
    // a raw value can't be named without knowing the flag.
    EXPECT_EQ (lists::filter1_types (false)[10], "Vowel");
    EXPECT_EQ (lists::filter1_types (false).size(), 16);

    EXPECT_EQ (lists::sync_times().size(), 28);
    EXPECT_EQ (lists::sync_time_codes().get().getLast(), 216);
    EXPECT_EQ (lists::env_trigger_codes().size(), 12);
    EXPECT_EQ (lists::env_trigger_codes().get().getLast(), 88);
    EXPECT_EQ (lists::lfo_sync_divisions().size(), 27);
    // The code table is one entry longer than the list of divisions, so its size is no bound for
    // indexing the names.
    EXPECT_EQ (lists::lfo_sync_division_codes().size(), 28);

    const auto with = lists::mod_sources (true);
    const auto without = lists::mod_sources (false);
    EXPECT_EQ (with.names.size(), 163);
    EXPECT_EQ (without.names.size(), 161);
    EXPECT_EQ (with.codes.size(), 163);
    EXPECT_EQ (with.positions.get().getLast(), 162);
    EXPECT_EQ (with.codes[with.names.indexOf ("Voice Mod +")], 432);
    EXPECT_EQ (with.codes[with.names.indexOf ("LFO 5+")], 143);
    EXPECT_EQ (with.codes[with.names.indexOf ("CC 0")], 168);
    // Controller codes run in two stretches: CC 0 is 168 and CC 87 is 168 + 87 = 255, but CC 88
    // jumps to 384. One fixed offset does not cover them.
    EXPECT_EQ (without.codes[without.names.indexOf ("CC 87")], 255);
    EXPECT_EQ (without.codes[without.names.indexOf ("CC 88")], 384);
    EXPECT_EQ (without.codes.get().getLast(), 423);
}
