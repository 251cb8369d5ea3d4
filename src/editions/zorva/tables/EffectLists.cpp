/*
 * Supplies the fixed name lists behind the effect selectors and the knob names that belong to each
 * effect type. Position is meaning here: an entry's index is the value it stands for, so
 * reordering a list changes what a stored number selects. The shared lists are function-local
 * statics returned by reference, while the knob names are copied into a new array on each call.
 */
#include "editions/zorva/tables/EffectTables.h"

#include <array>

namespace qdk_vx::Zorva::tables
{
const qdk_midi::Shared_Texts& fx_types()
{
    // The order must agree with the numbers in Fx_Type, which index this list: "Phaser" is entry
    // 4, as is Fx_Type::phaser.
    static const qdk_midi::Shared_Texts list{"Bypass", "Chorus",  "Flanger", "Rotary",   "Phaser",
                                             "Lo-Fi",  "Tremelo", "EQ",      "Compress", "Distort"};
    return list;
}

const qdk_midi::Shared_Texts& fx_sidechain_sources()
{
    static const qdk_midi::Shared_Texts list{"Off", "BPM Duck", "Tap", "Mod In 1", "Mod In 2"};
    return list;
}

const qdk_midi::Shared_Texts& delay_types()
{
    static const qdk_midi::Shared_Texts list{"Mono", "Stereo", "Pan Delay", "LRC Delay", "Reverse"};
    return list;
}

const qdk_midi::Shared_Texts& reverb_types()
{
    static const qdk_midi::Shared_Texts list{"Hall", "Room", "Plate", "Cloud"};
    return list;
}

const qdk_midi::Shared_Texts& fx_presets()
{
    static const qdk_midi::Shared_Texts list{"1", "2", "3", "4", "5", "6", "7"};
    return list;
}

const qdk_midi::Shared_Texts& fx_sync_divisions()
{
    // The 21 divisions rise in length, with triplets and dotted values sorted in between: 1/32T
    // (1/48) comes before 1/64. (3/128).
    static const qdk_midi::Shared_Texts list{"1/64T", "1/64", "1/32T", "1/64.", "1/32", "1/16T", "1/32.",
                                             "1/16",  "1/8T", "1/16.", "1/8",   "1/4T", "1/8.",  "1/4",
                                             "1/2T",  "1/4.", "1/2",   "1/1T",  "1/2.", "1/1",   "1/1."};
    return list;
}

juce::StringArray fx_param_names (int type)
{
    using Names = std::array<const char*, 5>;

    // Entry t - 1 names the knobs of effect type t.
    static const std::array<Names, Fx_Type::count - 1> table{{
        {"Rate", "Depth", "Offset", "Feedback", "Mono/Stereo"},
        {"Rate", "Depth", "Offset", "Feedback", "Mono/Stereo"},
        {"Lo-Speed", "Hi-Speed", "Lo-Depth", "Hi-Depth", "Low/High"},
        {"Rate", "Feedback", "Depth", "Phase", "Offset"},
        {"Cutoff", "Res", "Filter Type", "Output", "Sampling"},
        {"Rate", "Depth", "LFO Shape", "Phase", "Pitch Mod"},
        {"Lo Gain", "Hi Gain", "Mid Gain", "Crossover Lo", "Crossover Hi"},
        {"Ratio", "Thresh", "Attack", "Release", "Output"},
        {"Drive", "Tone", "Asym", "Curve", "Output"},
    }};

    // The table has no entry for bypass, so type 0 would index -1. Type 9 reads the last entry, 8.
    if (type <= Fx_Type::bypass || type >= Fx_Type::count)
        return {};

    juce::StringArray names;

    for (const auto* n : table[(size_t) type - 1])
        names.add (n);

    return names;
}
} // namespace qdk_vx::Zorva::tables
