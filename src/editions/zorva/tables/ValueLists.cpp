/*
 * Supplies the display texts and device codes that the table rows attach to their values. A text's
 * position in its list is the parameter value, so inserting, removing or sorting entries changes
 * what stored values mean. Where the device counts differently, a code array of matching length
 * runs alongside the texts. The tables are function-local statics, built on first call and handed
 * out by const reference, so rows and rebuilds share them. Longer lists are generated by small
 * helpers from families, runs or a formula.
 */
#include "editions/zorva/tables/ValueLists.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace qdk_vx::Zorva::tables::lists
{
namespace
{
constexpr int sync_code_step = 8;
constexpr int sync_code_count = 28;

// Gives 0, step, 2 * step and so on: count 3 and step 8 yield 0, 8, 16. A count of 0 yields an
// empty array.
juce::Array<int> stepped_codes (int count, int step)
{
    juce::Array<int> codes;

    for (int i = 0; i < count; ++i)
        codes.add (i * step);

    return codes;
}

// Appends to the list, so the position of a family depends on what was added before it. "Bright"
// with 15 spaced entries gives "Bright 1" to "Bright 9", then "Bright10"; "Spect A" unspaced gives
// "Spect A1".
void add_family (juce::StringArray& out, const juce::String& word, int count, bool spaced)
{
    // Names stay within eight characters on the instrument's display: a spaced family drops the
    // space once its numbers reach two digits.
    for (int i = 1; i <= count; ++i)
        out.add (word + ((spaced && i < 10) ? " " : "") + juce::String (i));
}
} // namespace

//==============================================================================
const qdk_midi::Shared_Texts& voice_modes()
{
    static const qdk_midi::Shared_Texts list{"Poly", "Mono", "Mono Lo", "Mono Hi", "Unison", "Unison Lo", "Unison Hi"};
    return list;
}

const qdk_midi::Shared_Texts& stereo_modes()
{
    // The stereo mode row's default of 1 is "Alter".
    static const qdk_midi::Shared_Texts list{"Rotate", "Alter", "Random"};
    return list;
}

const qdk_midi::Shared_Texts& key_names()
{
    static const qdk_midi::Shared_Texts list{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return list;
}

const qdk_midi::Shared_Texts& scales()
{
    // Position 1, "Chromat", is the default of the voice scale row, so the first two entries in
    // particular must keep their places.
    static const qdk_midi::Shared_Texts list{
        "Custom",     "Chromat",  "Major",    "Bebop Maj", "Bebop",    "Mixolydn",   "Harm Maj",      "Lydian",
        "Lydian Aug", "Acoustic", "Pent Maj", "Locr Maj",  "Promeths", "Whole Tone", "Melodic Minor", "Half Dim",
        "Aeolian",    "Dorian",   "Harm Min", "Algerian",  "Gypsy",    "Hungarian",  "Ukrain",        "Dim Whole",
        "Locrian",    "Neap Maj", "Neap Min", "Phrygian",  "Flamenco", "Persian",    "PhyrDom",       "Enigmat",
        "Tritone",    "In",       "Insen",    "Augment",   "Blues",    "Penta Min",  "Hirajosh"};
    return list;
}

const qdk_midi::Shared_Texts& vibrato_divisions()
{
    // Grouped into straight, triplet and dotted values rather than sorted by length.
    static const qdk_midi::Shared_Texts list{"1/4",   "1/8",   "1/16", "1/32", "1/1T", "1/2T", "1/4T",  "1/8T",
                                             "1/16T", "1/32T", "1/1.", "1/2.", "1/4.", "1/8.", "1/16.", "1/32."};
    return list;
}

const qdk_midi::Shared_Texts& glide_modes()
{
    static const qdk_midi::Shared_Texts list{"Off", "Glide", "Gliss"};
    return list;
}

const qdk_midi::Shared_Texts& arp_modes()
{
    static const qdk_midi::Shared_Texts list{"Up",    "Down",   "Up/Down", "Up & Down",
                                             "Order", "Random", "Chord",   "Phrase"};
    return list;
}

const qdk_midi::Shared_Texts& ribbon_modes()
{
    static const qdk_midi::Shared_Texts list{"Up",    "Down",   "Up/Down", "Up & Down",
                                             "Order", "Random", "Chord",   "Phrase"};
    return list;
}

const qdk_midi::Shared_Texts& arp_octave_modes()
{
    static const qdk_midi::Shared_Texts list{"Up", "Down", "Up/Down", "Alt", "Alt 2"};
    return list;
}

const qdk_midi::Shared_Texts& arp_octaves (bool os2)
{
    // Both lists are built on the first call, whichever flag it passes. The extended one starts as
    // a copy of the base list, so "1" to "4" have the same positions in both.
    static const qdk_midi::Shared_Texts base{"1", "2", "3", "4"};
    static const qdk_midi::Shared_Texts extended = []
    {
        juce::StringArray list (base);
        list.addArray (juce::StringArray{"5", "6"});
        return list;
    }();

    return os2 ? extended : base;
}

const qdk_midi::Shared_Texts& arp_divisions()
{
    // Six straight divisions, then the same six as triplets, so adding 6 to a position gives the
    // triplet: "1/8" is 3 and "1/8T" is 9. The arpeggiator row's default of 4 is "1/16".
    static const qdk_midi::Shared_Texts list{"1/1",  "1/2",  "1/4",  "1/8",  "1/16",  "1/32",
                                             "1/1T", "1/2T", "1/4T", "1/8T", "1/16T", "1/32T"};
    return list;
}

//==============================================================================
const qdk_midi::Shared_Texts& osc_modes()
{
    static const qdk_midi::Shared_Texts list{"Single", "Wavescan"};
    return list;
}

const qdk_midi::Shared_Texts& waves()
{
    static const qdk_midi::Shared_Texts list = []
    {
        // The number ranges beside the calls are list positions: "Pulse 1" is 5 and "Harmon23" is
        // 218, which makes 219 waves. Changing a family's count shifts every wave after it, and
        // the ranges have to be updated with it.
        juce::StringArray w{"Sine", "Triangle", "TriSaw", "Saw", "Square"};
        add_family (w, "Pulse", 6, true);    // 5-10
        add_family (w, "Horizon", 8, false); // 11-18
        add_family (w, "Glass", 5, true);    // 19-23
        add_family (w, "Reed", 4, true);     // 24-27
        add_family (w, "Bell", 6, true);     // 28-33
        add_family (w, "Spect A", 7, false); // 34-40
        add_family (w, "Spect X", 7, false); // 41-47
        add_family (w, "Klangor", 5, true);  // 48-52
        add_family (w, "Induct", 3, true);   // 53-55
        add_family (w, "Metal", 9, true);    // 56-64
        add_family (w, "Choir", 5, true);    // 65-69
        add_family (w, "Organ", 8, true);    // 70-77
        add_family (w, "String", 7, true);   // 78-84
        add_family (w, "Pluck", 2, true);    // 85-86
        add_family (w, "Brass", 3, true);    // 87-89
        add_family (w, "Wood", 3, true);     // 90-92
        add_family (w, "Particl", 3, false); // 93-95
        add_family (w, "Vokz", 6, true);     // 96-101
        add_family (w, "Flux", 5, true);     // 102-106
        add_family (w, "Digital", 8, false); // 107-114
        add_family (w, "Tronic", 6, true);   // 115-120
        add_family (w, "Interval", 6, true); // 121-126
        add_family (w, "Noisy", 4, true);    // 127-130
        add_family (w, "Melotic", 7, false); // 131-137
        add_family (w, "Cluster", 8, false); // 138-145
        add_family (w, "Formant", 5, false); // 146-150
        add_family (w, "Chime", 8, true);    // 151-158
        add_family (w, "Growl", 7, true);    // 159-165
        add_family (w, "Buzz", 7, true);     // 166-172
        add_family (w, "Resyn", 4, true);    // 173-176
        add_family (w, "Hollow", 4, true);   // 177-180
        add_family (w, "Bright", 15, true);  // 181-195
        add_family (w, "Harmon", 23, true);  // 196-218
        return w;
    }();
    return list;
}

const qdk_midi::Shared_Texts& waves_with_off()
{
    static const qdk_midi::Shared_Texts list = []
    {
        // The two leading entries push each wave up by two, so "Sine" is 0 in waves() and 2 here.
        // A wave number can't be copied between slot 1 of an oscillator and its other slots
        // without this shift.
        juce::StringArray w{"Off", "Silence"};
        w.addArray (waves());
        return w;
    }();
    return list;
}

//==============================================================================
const qdk_midi::Shared_Texts& mutant_modes()
{
    static const qdk_midi::Shared_Texts list{"FM-Lin",     "WavStack", "OSC Sync", "PW-Orig",
                                             "PW-Squeeze", "PW-KLD",   "Harmonic", "PhazDiff"};
    return list;
}

const qdk_midi::Shared_Texts& mutant_sources()
{
    // The source lists don't share their numbering: "Osc 1" is 2 here, but 0 in the sync and ring
    // source lists.
    static const qdk_midi::Shared_Texts list{"Sine",     "Tri",      "Osc 1",    "Osc 2",    "Osc 3",
                                             "Ring",     "Noise",    "Mutant 1", "Mutant 2", "Mutant 3",
                                             "Mutant 4", "Mod In 1", "Mod In 2"};
    return list;
}

const qdk_midi::Shared_Texts& mutant_sync_sources()
{
    static const qdk_midi::Shared_Texts list{"Osc 1", "Osc 2", "Osc 3"};
    return list;
}

const qdk_midi::Shared_Texts& ring_sources()
{
    // The instrument writes the last entry with a lower-case "in".
    static const qdk_midi::Shared_Texts list{"Osc 1",    "Osc 2",    "Osc 3",    "Noise",    "Mutant 1",
                                             "Mutant 2", "Mutant 3", "Mutant 4", "Mod In 1", "Mod in 2"};
    return list;
}

const qdk_midi::Shared_Texts& noise_types()
{
    static const qdk_midi::Shared_Texts list{"White", "Pink", "Brown", "Red", "Blue", "Violet", "Grey"};
    return list;
}

const qdk_midi::Shared_Texts& filter1_types (bool os2)
{
    // Builds the filter list for one of the two vowel positions. With the vowel at 10, "LP Stn12"
    // and the entries after it move up by one; with the vowel last, at 15, they keep 10 to 14. A
    // stored type from 10 upwards therefore names a different filter depending on the flag, while
    // 0 to 9 agree.
    const auto with_vowel_at = [] (bool last)
    {
        juce::StringArray list{"LP Ldr12", "LP Ldr24", "LP Fat12", "LP Fat24",  "LP Gate",
                               "LP MS20",  "HP MS20",  "LP 3-Ler", "BP 3-Ler",  "HP 3-Ler",
                               "LP Stn12", "BP Stn12", "HP Stn12", "LP 1 Pole", "LP 8 Pole"};
        constexpr int vowel_code = 10;
        list.insert (last ? list.size() : vowel_code, "Vowel");
        return list;
    };

    static const qdk_midi::Shared_Texts os1_list = with_vowel_at (false);
    static const qdk_midi::Shared_Texts os2_list = with_vowel_at (true);
    return os2 ? os2_list : os1_list;
}

const qdk_midi::Shared_Texts& vowel_orders()
{
    static const qdk_midi::Shared_Texts list{"AEIOU", "AIUEO", "AUIOE", "AOUIE", "IOUAE", "UEOAI", "IOEAU", "UIEAO"};
    return list;
}

const qdk_midi::Shared_Texts& filter2_types()
{
    static const qdk_midi::Shared_Texts list{"LP-BP-HP", "LP-NO-BP"};
    return list;
}

const qdk_midi::Shared_Texts& filter_routings()
{
    static const qdk_midi::Shared_Texts list{"Ser", "Par"};
    return list;
}

const qdk_midi::Shared_Texts& drive_routings()
{
    static const qdk_midi::Shared_Texts list{"Pre", "Post"};
    return list;
}

//==============================================================================
const qdk_midi::Shared_Texts& env_triggers()
{
    static const qdk_midi::Shared_Texts list{"Off",   "Note On", "LFO 1",   "LFO 2",  "LFO 3",    "LFO 4",
                                             "LFO 5", "Rbn On",  "Rbn Rel", "Sus On", "Mod in 1", "Mod in 2"};
    return list;
}

const qdk_midi::Shared_Codes& env_trigger_codes()
{
    // Uses the ready-made table for this list length instead of a static of its own. The code is
    // the position times 8, so "LFO 1" at position 2 has code 16.
    return stepped_list_codes (env_triggers().size()).midi;
}

const qdk_midi::Shared_Texts& sync_times()
{
    // Apart from the leading "0", the entries rise from the shortest time to the longest.
    static const qdk_midi::Shared_Texts list{"0",     "1/64T", "1/64", "1/32T", "1/64.", "1/32", "1/16T",
                                             "1/32.", "1/16",  "1/8T", "1/16.", "1/8",   "1/4T", "1/8.",
                                             "1/4",   "1/2T",  "1/4.", "1/2",   "1/1T",  "1/2.", "1/1",
                                             "1/1.",  "8'",    "12'",  "16'",   "24'",   "32'",  "64'"};
    return list;
}

const qdk_midi::Shared_Codes& sync_time_codes()
{
    // The length follows the text list, so texts and codes can't drift apart. "1/4" is at position
    // 14 and has code 112; the last entry, "64'", has 216.
    static const qdk_midi::Shared_Codes codes = stepped_codes (sync_times().size(), sync_code_step);
    return codes;
}

//==============================================================================
double round_to_3_figures (double x)
{
    // The logarithm of zero is minus infinity, so zero has to leave before the scale is computed.
    if (x == 0.0)
        return 0.0;

    // The scale moves three significant digits in front of the decimal point. For 1.084 the
    // logarithm rounds up to 1, so p is 100; 108.4 is rounded to 108 and the result is 1.08.
    const double p = std::pow (10.0, 3.0 - std::ceil (std::log10 (std::abs (x))));
    return std::round (x * p) / p; // std::round takes halves away from zero
}

juce::String seconds_label (double seconds)
{
    char text[32];
    // %.6g drops trailing zeros: 2.304 rounds to 2.3 and prints as "2.3 S", not "2.30 S".
    std::snprintf (text, sizeof (text), "%.6g", round_to_3_figures (seconds));
    return juce::String (text) + " S";
}

namespace
{
/** One run of a time label list; `ms` runs print integers, others seconds. */
struct Time_Run
{
    enum Kind
    {
        ms,
        seconds,
        whole_seconds
    };

    Kind kind;
    double start;
    double step;
    // Number of labels, start included. The value start + step * count is no longer part of the
    // run; in the shared runs, 40 + 4 * 10 = 80 is where the next run begins.
    int count;
};

// Appends the runs in the order given and doesn't sort them or look for gaps and overlaps, so the
// caller must pass runs that join up.
juce::StringArray build_time_labels (std::initializer_list<Time_Run> runs)
{
    juce::StringArray labels;

    for (const auto& run : runs)
    {
        for (int i = 0; i < run.count; ++i)
        {
            // Computed from the start each time instead of adding the step repeatedly, so rounding
            // errors don't build up along a run.
            const double v = run.start + run.step * i;

            switch (run.kind)
            {
                case Time_Run::ms:
                    labels.add (juce::String (juce::roundToInt (v)) + " ms");
                    break;
                case Time_Run::seconds:
                    labels.add (seconds_label (v));
                    break;
                case Time_Run::whole_seconds:
                    // The ".0" is written by hand because seconds_label would print 10 as "10 S".
                    labels.add (juce::String (juce::roundToInt (v)) + ".0 S");
                    break;
            }
        }
    }

    return labels;
}

// The runs from 40 ms to 9.73 S that all three lists share.
constexpr Time_Run shared_runs[] = {
    {Time_Run::ms, 40, 4, 10},
    {Time_Run::ms, 80, 8, 10},
    {Time_Run::ms, 160, 16, 10},
    {Time_Run::ms, 320, 32, 10},
    {Time_Run::ms, 640, 64, 6},
    {Time_Run::seconds, 1.02, 0.064, 4},
    {Time_Run::seconds, 1.28, 0.128, 10},
    {Time_Run::seconds, 2.56, 0.256, 10},
    {Time_Run::seconds, 5.12, 0.512, 10},
};

// Joins head, shared runs and tail into one list. The shared runs contribute 80 labels, so head
// and tail together must supply the other 49 for the 129 labels, positions 0 to 128, that each of
// the three lists has.
juce::StringArray time_labels (std::initializer_list<Time_Run> head, std::initializer_list<Time_Run> tail)
{
    auto labels = build_time_labels (head);

    for (const auto& run : shared_runs)
        labels.addArray (build_time_labels ({run}));

    labels.addArray (build_time_labels (tail));
    return labels;
}
} // namespace

const qdk_midi::Shared_Texts& delay_time_labels()
{
    // The head gives 30 labels, 0 to 19 ms singly and 20 to 38 ms in twos. The tail gives 19, 10
    // to 21 seconds singly and 22 to 34 in twos.
    static const qdk_midi::Shared_Texts labels =
        time_labels ({{Time_Run::ms, 0, 1, 20}, {Time_Run::ms, 20, 2, 10}},
                     {{Time_Run::whole_seconds, 10, 1, 12}, {Time_Run::whole_seconds, 22, 2, 7}});
    return labels;
}

const qdk_midi::Shared_Texts& attack_time_labels()
{
    // Same head as the delay list, but the tail changes to two-second steps at 20 instead of 22.
    // Its 19 labels therefore reach 36 seconds, and the total stays at 129.
    static const qdk_midi::Shared_Texts labels =
        time_labels ({{Time_Run::ms, 0, 1, 20}, {Time_Run::ms, 20, 2, 10}},
                     {{Time_Run::whole_seconds, 10, 1, 10}, {Time_Run::whole_seconds, 20, 2, 9}});
    return labels;
}

const qdk_midi::Shared_Texts& decay_time_labels()
{
    // Coarser at the start, with 20 labels from 0 to 38 ms in twos. The 10 labels saved go to the
    // tail, whose 29 entries reach 60 seconds: 16 + 2 * 22.
    static const qdk_midi::Shared_Texts labels = time_labels (
        {{Time_Run::ms, 0, 2, 20}}, {{Time_Run::whole_seconds, 10, 1, 6}, {Time_Run::whole_seconds, 16, 2, 23}});
    return labels;
}

//==============================================================================
const qdk_midi::Shared_Texts& lfo_waves()
{
    static const qdk_midi::Shared_Texts list{"Sine",      "Tri",   "Saw Up", "Saw Down", "Square", "Pulse 27%",
                                             "Pulse 13%", "S & H", "Noise",  "Rand",     "Step"};
    return list;
}

const qdk_midi::Shared_Texts& lfo_trig_modes()
{
    // "Off" is the last entry here, position 2, but position 0 in the one-shot list, so a zero
    // does not mean off in both.
    static const qdk_midi::Shared_Texts list{"Poly", "Single", "Off"};
    return list;
}

const qdk_midi::Shared_Texts& lfo_one_shot_modes()
{
    static const qdk_midi::Shared_Texts list{"Off", "On", "Step"};
    return list;
}

const qdk_midi::Shared_Texts& lfo_sync_divisions()
{
    // Runs from longest to shortest, the reverse of sync_times() and without its "0". The same
    // division sits at p here and at 27 - p there: "64'" is 0 and 27.
    static const qdk_midi::Shared_Texts list{"64'",   "32'",  "24'",   "16'",   "12'",  "8'",   "1/1.",
                                             "1/1",   "1/2.", "1/1T",  "1/2",   "1/4.", "1/2T", "1/4",
                                             "1/8.",  "1/4T", "1/8",   "1/16.", "1/8T", "1/16", "1/32.",
                                             "1/16T", "1/32", "1/64.", "1/32T", "1/64", "1/64T"};
    return list;
}

const qdk_midi::Shared_Codes& lfo_sync_division_codes()
{
    static const qdk_midi::Shared_Codes codes = stepped_codes (sync_code_count, sync_code_step);
    return codes;
}

const qdk_midi::Shared_Texts& lfo_rate_labels()
{
    static const qdk_midi::Shared_Texts list = []
    {
        // The instrument's curve is close to 0.02 Hz x 7500^(raw / 1024); the rows the device
        // documents are taken as they are where its rounding differs.
        constexpr int count = 1025;
        // The curve starts here at raw 0 and ends at 0.02 * 7500 = 150 at raw 1024. Raw 512 gives
        // 0.02 times the square root of 7500, printed as "1.73".
        constexpr double lowest_hz = 0.02;
        constexpr double span = 7500.0;

        juce::StringArray labels;

        for (int raw = 0; raw < count; ++raw)
        {
            char text[32];
            std::snprintf (text, sizeof (text), "%.2f", lowest_hz * std::pow (span, raw / 1024.0));
            labels.add (text);
        }

        const std::pair<int, const char*> documented[] = {{0, "0.02"},     {256, "0.19"},  {512, "1.73"},
                                                          {608, "4.00"},   {768, "16.12"}, {1023, "148.71"},
                                                          {1024, "150.00"}};

        // Has to follow the loop, because set() replaces an entry that already exists. At raw 1023
        // the formula prints "148.70", and the documented "148.71" takes its place.
        for (const auto& [raw, text] : documented)
            labels.set (raw, text);

        return labels;
    }();
    return list;
}

const juce::Array<int>& lfo_fadein_times()
{
    // 128 entries that never fall but do repeat: positions 52 and 53 are both 1218. A position
    // gives one time, but a time may belong to several positions, so the position is what
    // identifies a setting.
    static const juce::Array<int> times{
        0,    22,   45,   68,   91,   115,  138,  161,  184,  207,  231,  254,  277,  300,  334,  346,
        370,  395,  416,  439,  465,  484,  510,  533,  558,  578,  601,  624,  650,  668,  698,  719,
        742,  766,  791,  805,  833,  863,  879,  896,  931,  950,  969,  989,  1010, 1032, 1055, 1079,
        1104, 1131, 1158, 1187, 1218, 1218, 1250, 1284, 1284, 1320, 1357, 1357, 1397, 1397, 1440, 1440,
        1485, 1485, 1533, 1533, 1533, 1584, 1584, 1638, 1638, 1638, 1697, 1697, 1697, 1760, 1760, 1828,
        1828, 1828, 1901, 1901, 1901, 1980, 1980, 2066, 2066, 2066, 2160, 2160, 2160, 2263, 2263, 2376,
        2376, 2376, 2501, 2501, 2501, 2640, 2640, 2796, 2796, 2796, 2971, 2971, 2971, 3169, 3169, 3395,
        3395, 3395, 3657, 3657, 3657, 3961, 3961, 4322, 4322, 4322, 4754, 4754, 4754, 5282, 5282, 5943};
    return times;
}

const qdk_midi::Shared_Texts& lfo_fadein_labels()
{
    static const qdk_midi::Shared_Texts labels = []
    {
        // One text per time, repeats included, so that positions match those of
        // lfo_fadein_times().
        juce::StringArray texts;

        for (auto ms : lfo_fadein_times())
            texts.add (juce::String (ms));

        return texts;
    }();
    return labels;
}

//==============================================================================
const Stepped_Codes& stepped_list_codes (int count)
{
    // Holds a pair of code arrays for every list length from 0 to the maximum, hence the + 1. For
    // length 3 the MIDI codes are 0, 8, 16 and the image codes 0, 1, 2. The vector isn't changed
    // after it is built, so references into it stay valid.
    static const std::vector<Stepped_Codes> by_count = []
    {
        std::vector<Stepped_Codes> all ((size_t) max_stepped_entries + 1);

        for (int n = 0; n <= max_stepped_entries; ++n)
        {
            all[(size_t) n].midi = stepped_codes (n, sync_code_step);
            all[(size_t) n].image = stepped_codes (n, 1);
        }

        return all;
    }();

    jassert (count >= 0 && count <= max_stepped_entries);
    // Where the assertion is compiled out, the limit keeps the index inside the table: a negative
    // count gets empty arrays, and one above the maximum gets the codes of the longest list.
    return by_count[(size_t) juce::jlimit (0, max_stepped_entries, count)];
}

//==============================================================================
namespace
{
// Fills three parallel arrays in menu order, which is not code order: "Keytrack" with 150 comes
// before "Vel On" with 148.
Coded_List build_mod_sources (bool os2)
{
    Coded_List list;

    auto add = [&list] (const juce::String& name, int code)
    {
        // Read before the name is added, so the size is the zero-based position of the new entry.
        list.positions.add (list.names.size());
        list.names.add (name);
        list.codes.add (code);
    };

    constexpr int env_first = 129, lfo_first = 134, lfo_plus_first = 139;

    add ("None", 0);

    for (int i = 0; i < 5; ++i)
        add ("Env " + juce::String (i + 1), env_first + i);

    for (int i = 0; i < 5; ++i)
        add ("LFO " + juce::String (i + 1), lfo_first + i);

    for (int i = 0; i < 5; ++i)
        add ("LFO " + juce::String (i + 1) + "+", lfo_plus_first + i);

    add ("Mono Aft T", 146);
    add ("Poly Aft T", 147);
    add ("Keytrack", 150);
    add ("Vel On", 148);
    add ("Vel Off", 427);
    add ("Pitch Wheel", 151);
    add ("Mod Wheel", 152);
    add ("Ribbon Abs", 155);
    add ("Ribbon Abs+", 153);
    add ("Ribbon Rel", 156);
    add ("Expr Pedal", 159);
    // 232 is also the code that the loop below gives to "CC 64", 168 + 64. Codes are therefore not
    // unique, and a search from the front finds this entry first.
    add ("Sust Pedal", 232);
    add ("Mod In 1", 157);
    add ("Mod In 2", 158);
    add ("MPE X", 424);
    add ("MPE Y abs", 426);
    add ("MPE Y rel", 430);

    // These two entries push the controllers down the list: "CC 0" is at position 33 without the
    // flag and 35 with it. Its code is 168 in both, so the code identifies a source across the two
    // lists and the position doesn't.
    if (os2)
    {
        add ("Voice Mod", 431);
        add ("Voice Mod +", 432);
    }

    // Controllers 0..87 take the codes 168..255, the rest continue at 384.
    constexpr int cc_first_code = 168, cc_last_low_code = 255, cc_high_code = 384;
    int code = cc_first_code;

    for (int cc = 0; cc < 128; ++cc)
    {
        add ("CC " + juce::String (cc), code);
        // Jumps over the gap once the low range is used up: "CC 87" gets 255, "CC 88" gets 384 and
        // "CC 127" gets 423, just below the 424 of "MPE X".
        code = code == cc_last_low_code ? cc_high_code : code + 1;
    }

    return list;
}
} // namespace

const Coded_List& mod_sources (bool os2)
{
    // The first call builds both lists, so either flag value can be asked for later without
    // rebuilding.
    static const Coded_List os1_list = build_mod_sources (false);
    static const Coded_List os2_list = build_mod_sources (true);
    return os2 ? os2_list : os1_list;
}
} // namespace qdk_vx::Zorva::tables::lists
