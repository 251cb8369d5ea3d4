// The modulation destinations: the instrument's destination number of every target, grouped as
// the instrument lists them.
#include "editions/zorva/tables/ParameterSetTables.h"
#include "params/ParameterRecords.h"

#include <array>
#include <utility>
#include <vector>

namespace qdk_vx::Zorva::tables
{
namespace
{
using Target = std::pair<const char*, int>;

/** A group of destinations: entries label/<title> for the parameters prefix/name. Built once per
    process, so that every list shares the texts. */
struct Target_Group
{
    Target_Group (const juce::String& label_in, const juce::String& prefix_in, std::initializer_list<Target> targets)
        : label (label_in)
        , prefix (prefix_in)
    {
        for (const auto& [name, value] : targets)
        {
            names.add (name);
            values.add (value);
        }
    }

    void add_to (qdk_midi::ValueList& list) const { list.add_param_targets (label, prefix, names, values, {}); }

    // names[i] belongs to values[i]: code that appends to one must append to the other, as
    // mutant_group() does.
    juce::String label, prefix;
    juce::StringArray names;
    juce::Array<int> values;
};

// Makes the 13 entries of one mutant: five with numbers passed in the order ratio, depth, window,
// feedback, drywet, then eight warps numbered in sequence from first_warp. The five are matched by
// position only; a shorter list would still compile and be filled up with 0, the value of "None".
Target_Group mutant_group (int n, std::array<int, 5> numbers, int first_warp)
{
    Target_Group g ("Mutant " + juce::String (n), "/mutant" + juce::String (n),
                    {{"ratio", numbers[0]},
                     {"depth", numbers[1]},
                     {"window", numbers[2]},
                     {"feedback", numbers[3]},
                     {"drywet", numbers[4]}});
    constexpr int warp_count = 8;

    // Names count from 1 and numbers from first_warp: for mutant 1, warp1 is 352 and warp8 is 359,
    // just below mutant 2's first warp at 360.
    for (int i = 0; i < warp_count; ++i)
    {
        g.names.add ("warp" + juce::String (i + 1));
        g.values.add (first_warp + i);
    }

    return g;
}

constexpr int none_value = 0;
// Follows the three oscillators' semi numbers, 513 to 515. lfo_rate_base is also 516 without a
// clash, because at least 1 is added to it.
constexpr int all_osc_pitch_value = 516;
constexpr int cv_mod_out_1_value = 261;
constexpr int cv_mod_out_2_value = 262;
constexpr int env_lfo_count = 5;
// Each base is one less than envelope 1's number, since n starts at 1: attack runs from 529 to
// 533, hold from 534 to 538, and so on to release at 549 to 553. The ranges touch, so
// env_lfo_count cannot grow on these bases: a sixth envelope's attack would be 534, the hold of
// envelope 1.
constexpr int env_attack_base = 528, env_hold_base = 533, env_decay_base = 538;
constexpr int env_sustain_base = 543, env_release_base = 548;
constexpr int lfo_rate_base = 516, lfo_level_base = 522;

/** Groups from "Arp" to "Osc 3", before "All Osc Pitch". */
const std::vector<Target_Group>& oscillator_groups()
{
    // clang-format off
    static const std::vector<Target_Group> groups{
        {"Arp", "/arp", {{"mode", 560}, {"division", 566}, {"swing", 567}, {"gate", 565}, {"octave", 562},
                         {"octavemode", 563}, {"length", 564}, {"phrase", 561}, {"ratchet", 568}, {"chance", 569}}},
        {"Osc 1", "/osc1", {{"semi", 513}, {"type", 570}, {"wavescan", 554}}},
        {"Osc 2", "/osc2", {{"semi", 514}, {"type", 571}, {"wavescan", 555}}},
        {"Osc 3", "/osc3", {{"semi", 515}, {"type", 572}}},
    };
    // clang-format on
    return groups;
}

/** Groups from "Mutant 1" to "LFO 5", before the modulation depths. */
const std::vector<Target_Group>& sound_groups()
{
    // The lambda runs once, on the first call, so the vector can be filled by loops and still be
    // const afterwards.
    static const std::vector<Target_Group> groups = []
    {
        // The five separate numbers follow no common step, so they are spelled out: depth is 287
        // to 289 for mutants 1 to 3 but 278 for mutant 4.
        std::vector<Target_Group> g{
            mutant_group (1, {556, 287, 284, 293, 290}, 352),
            mutant_group (2, {557, 288, 285, 294, 291}, 360),
            mutant_group (3, {558, 289, 286, 295, 292}, 368),
            mutant_group (4, {559, 278, 282, 283, 279}, 376),
        };

        // clang-format off
        g.push_back ({"Ring Mod", "/ringnoise", {{"depth", 259}}});
        // Entries stand in list order, not numeric order: osc1 and osc1pan have the neighbouring
        // numbers 263 and 264 but are five entries apart, and the ring route, 309, comes before
        // the noise route, 308.
        g.push_back ({"Mixer", "/mixer", {{"osc1", 263}, {"osc2", 265}, {"osc3", 267}, {"ring", 257}, {"noise", 269},
                                          {"osc1pan", 264}, {"osc2pan", 266}, {"osc3pan", 268}, {"ringpan", 260},
                                          {"noisepan", 270}, {"osc1fltroute", 305}, {"osc2fltroute", 306},
                                          {"osc3fltroute", 307}, {"ringfltroute", 309}, {"noisefltroute", 308}}});
        g.push_back ({"Filter 1", "/filter1", {{"cutoff", 296}, {"res", 297}, {"drive", 299}, {"control", 298},
                                                {"env1amt", 609}, {"lfo1amt", 608}, {"keytrack", 614}}});
        g.push_back ({"Filter 2", "/filter2", {{"morph", 302}, {"cutoff", 300}, {"res", 301}, {"env1amt", 611},
                                                {"lfo1amt", 610}, {"keytrack", 615}}});
        g.push_back ({"Amp", "/amp", {{"lfo2amt", 612}, {"level", 258}}});
        g.push_back ({"Pre-FX", "/fx/pre", {{"param1", 623}, {"param2", 624}, {"drywet", 622}}});
        g.push_back ({"Delay", "/fx/del", {{"time", 628}, {"fback", 629}, {"wettone", 631}, {"fbacktone", 630},
                                            {"drywet", 632}}});
        // These numbers cannot be found by counting on from the first: drywet is 638, not 637.
        g.push_back ({"Reverb", "/fx/rev", {{"time", 633}, {"tone", 634}, {"hidamp", 635}, {"lodamp", 636},
                                             {"drywet", 638}}});
        // Uses the same parameter names as Pre-FX; the prefix and the numbers, 625 to 627 against
        // 622 to 624, keep the two apart.
        g.push_back ({"Post-FX", "/fx/post", {{"param1", 626}, {"param2", 627}, {"drywet", 625}}});
        // clang-format on

        for (int n = 1; n <= env_lfo_count; ++n)
            g.push_back ({"Env " + juce::String (n),
                          "/env" + juce::String (n),
                          {{"attack", env_attack_base + n},
                           {"hold", env_hold_base + n},
                           {"decay", env_decay_base + n},
                           {"sustain", env_sustain_base + n},
                           {"release", env_release_base + n}}});

        // LFO 1 gets rate 517 and level 523, LFO 5 gets 521 and 527.
        for (int n = 1; n <= env_lfo_count; ++n)
            g.push_back ({"LFO " + juce::String (n),
                          "/lfo" + juce::String (n),
                          {{"rate", lfo_rate_base + n}, {"level", lfo_level_base + n}}});

        return g;
    }();
    return groups;
}

// Kept apart from sound_groups() because its entries come after the modulation depth and macro
// targets.
const Target_Group& voice_group()
{
    static const Target_Group group{"Voice",
                                    "/voice",
                                    {{"detune", 346},
                                     {"analogfeel", 347},
                                     {"pitchbend", 348},
                                     {"vibamount", 349},
                                     {"vibrate", 350},
                                     {"glidetime", 351}}};
    return group;
}

} // namespace

// Appends the destinations to the caller's list in a fixed order. Entries that belong to no group
// are added between the groups, which is why the groups come from three functions and not from one
// table.
void add_destination_entries (qdk_midi::ValueList& list)
{
    // Static, so that repeated calls reuse these strings; copies of a juce::String share their
    // text.
    static const juce::String none{"None"}, all_osc_pitch{"All Osc Pitch"};
    static const juce::String mod_depth{"Mod Depth"}, macro{"Macro"};
    static const juce::String cv_mod_out_1{"CV/Mod Out 1"}, cv_mod_out_2{"CV/Mod Out 2"};

    list.add (none, none_value);

    for (const auto& g : oscillator_groups())
        g.add_to (list);

    list.add (all_osc_pitch, all_osc_pitch_value);

    for (const auto& g : sound_groups())
        g.add_to (list);

    // These two calls pass a label and no numbers, so a change to the tables above does not affect
    // the numbers of their entries.
    list.add_mod_depth_targets (mod_depth);
    list.add_macro_pos_targets (macro);
    voice_group().add_to (list);

    list.add (cv_mod_out_1, cv_mod_out_1_value);
    list.add (cv_mod_out_2, cv_mod_out_2_value);

    list.add_numbered_0_127 ("CC");
}
} // namespace qdk_vx::Zorva::tables
