// The modulation destinations: the instrument's destination number of every target, grouped as
// the instrument lists them.
#include "editions/zorva/tables/ParameterSetTables.h"
#include "params/ParameterRecords.h"

#include <array>
#include <utility>

namespace qdk_vx::Zorva::tables
{
namespace
{
using Target = std::pair<const char*, int>;

/** Targets prefix/name; unused places of the array have a null name. */
void add_group (qdk_midi::ValueList& list, const juce::String& label, const juce::String& prefix,
                const std::array<Target, 15>& targets)
{
    juce::StringArray names;
    juce::Array<int> values;

    for (const auto& [name, value] : targets)
    {
        if (name == nullptr)
            break;

        names.add (name);
        values.add (value);
    }

    list.add_param_targets (label, prefix, names, values, {});
}

void add_mutant (qdk_midi::ValueList& list, int n, std::array<int, 5> numbers, int first_warp)
{
    std::array<Target, 15> targets{{{"ratio", numbers[0]},
                                    {"depth", numbers[1]},
                                    {"window", numbers[2]},
                                    {"feedback", numbers[3]},
                                    {"drywet", numbers[4]}}};
    static const std::array<const char*, 8> warps{"warp1", "warp2", "warp3", "warp4",
                                                  "warp5", "warp6", "warp7", "warp8"};

    for (size_t i = 0; i < warps.size(); ++i)
        targets[5 + i] = {warps[i], first_warp + (int) i};

    add_group (list, "Mutant " + juce::String (n), "/mutant" + juce::String (n), targets);
}

constexpr int none_value = 0;
constexpr int all_osc_pitch_value = 516;
constexpr int cv_mod_out_1_value = 261;
constexpr int cv_mod_out_2_value = 262;
constexpr int env_lfo_count = 5;
constexpr int env_attack_base = 528, env_hold_base = 533, env_decay_base = 538;
constexpr int env_sustain_base = 543, env_release_base = 548;
constexpr int lfo_rate_base = 516, lfo_level_base = 522;
} // namespace

void add_destination_entries (qdk_midi::ValueList& list)
{
    list.add ("None", none_value);

    // clang-format off
    add_group (list, "Arp", "/arp", {{{"mode", 560}, {"division", 566}, {"swing", 567}, {"gate", 565}, {"octave", 562},
                                      {"octavemode", 563}, {"length", 564}, {"phrase", 561}, {"ratchet", 568},
                                      {"chance", 569}}});
    add_group (list, "Osc 1", "/osc1", {{{"semi", 513}, {"type", 570}, {"wavescan", 554}}});
    add_group (list, "Osc 2", "/osc2", {{{"semi", 514}, {"type", 571}, {"wavescan", 555}}});
    add_group (list, "Osc 3", "/osc3", {{{"semi", 515}, {"type", 572}}});
    list.add ("All Osc Pitch", all_osc_pitch_value);

    add_mutant (list, 1, {556, 287, 284, 293, 290}, 352);
    add_mutant (list, 2, {557, 288, 285, 294, 291}, 360);
    add_mutant (list, 3, {558, 289, 286, 295, 292}, 368);
    add_mutant (list, 4, {559, 278, 282, 283, 279}, 376);

    add_group (list, "Ring Mod", "/ringnoise", {{{"depth", 259}}});
    add_group (list, "Mixer", "/mixer", {{{"osc1", 263}, {"osc2", 265}, {"osc3", 267}, {"ring", 257}, {"noise", 269},
                                         {"osc1pan", 264}, {"osc2pan", 266}, {"osc3pan", 268}, {"ringpan", 260},
                                         {"noisepan", 270}, {"osc1fltroute", 305}, {"osc2fltroute", 306},
                                         {"osc3fltroute", 307}, {"ringfltroute", 309}, {"noisefltroute", 308}}});
    add_group (list, "Filter 1", "/filter1", {{{"cutoff", 296}, {"res", 297}, {"drive", 299}, {"control", 298},
                                               {"env1amt", 609}, {"lfo1amt", 608}, {"keytrack", 614}}});
    add_group (list, "Filter 2", "/filter2", {{{"morph", 302}, {"cutoff", 300}, {"res", 301}, {"env1amt", 611},
                                               {"lfo1amt", 610}, {"keytrack", 615}}});
    add_group (list, "Amp", "/amp", {{{"lfo2amt", 612}, {"level", 258}}});
    add_group (list, "Pre-FX", "/fx/pre", {{{"param1", 623}, {"param2", 624}, {"drywet", 622}}});
    add_group (list, "Delay", "/fx/del", {{{"time", 628}, {"fback", 629}, {"wettone", 631}, {"fbacktone", 630},
                                           {"drywet", 632}}});
    add_group (list, "Reverb", "/fx/rev", {{{"time", 633}, {"tone", 634}, {"hidamp", 635}, {"lodamp", 636},
                                            {"drywet", 638}}});
    add_group (list, "Post-FX", "/fx/post", {{{"param1", 626}, {"param2", 627}, {"drywet", 625}}});
    // clang-format on

    for (int n = 1; n <= env_lfo_count; ++n)
        add_group (list, "Env " + juce::String (n), "/env" + juce::String (n),
                   {{{"attack", env_attack_base + n},
                     {"hold", env_hold_base + n},
                     {"decay", env_decay_base + n},
                     {"sustain", env_sustain_base + n},
                     {"release", env_release_base + n}}});

    for (int n = 1; n <= env_lfo_count; ++n)
        add_group (list, "LFO " + juce::String (n), "/lfo" + juce::String (n),
                   {{{"rate", lfo_rate_base + n}, {"level", lfo_level_base + n}}});

    list.add_mod_depth_targets ("Mod Depth");
    list.add_macro_pos_targets ("Macro");

    add_group (list, "Voice", "/voice",
               {{{"detune", 346},
                 {"analogfeel", 347},
                 {"pitchbend", 348},
                 {"vibamount", 349},
                 {"vibrate", 350},
                 {"glidetime", 351}}});

    list.add ("CV/Mod Out 1", cv_mod_out_1_value);
    list.add ("CV/Mod Out 2", cv_mod_out_2_value);
    list.add_numbered_0_127 ("CC");
}
} // namespace qdk_vx::Zorva::tables
