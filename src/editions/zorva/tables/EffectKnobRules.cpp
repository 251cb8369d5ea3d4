// The range, display and unit of the five type-dependent effect knobs, by knob name.
#include "editions/zorva/tables/EffectTables.h"
#include "params/Parameter.h"

#include <array>

namespace qdk_vx::Zorva::tables
{
namespace
{
struct Span
{
    int lo = 0, hi = 0;
};

// The plain knob: what every rule starts from.
constexpr Span plain_range{0, 1024};
constexpr Span plain_midi{0, 8192};
constexpr Span plain_image{0, 1024};
constexpr int display_mode_ranged = 2;

enum class Action
{
    reset_only,
    set_range
};

struct Knob_Rule
{
    std::array<const char*, 6> names{}; // unused places are null
    std::array<int, 3> types{};         // all 0 (no effect type): any type
    Action action = Action::reset_only;
    Span range{}, midi{}, image{};
    bool display = false;
    Span display_range{};
    const char* unit = "";
};

using namespace Fx_Type;

// First rule whose name (exact, case-sensitive) and type match wins. These rules are the one
// source of the knobs' ranges: the effect panel gives each knob the range of its parameter. Where
// the instrument takes only part of the plain 0..1024 for a knob, the rule names that part with the
// plain form's scaling (eight wire steps per value, the image holding the value itself), so every
// value means on the wire and in a stored patch what it always meant, and knobs, randomising,
// morphing and the host only offer values the instrument takes.
const std::array<Knob_Rule, 28>& knob_rules()
{
    static const std::array<Knob_Rule, 28> rules{{
        {{"Depth"}, {chorus, flanger, tremelo}, Action::set_range, {0, 1024}, {0, 8192}, {0, 1024}, true, {0, 1280}},
        {{"Depth"}, {}, Action::set_range, {0, 127}, {0, 1016}, {0, 127}},
        {{"Offset"}, {}, Action::set_range, {-180, 180}, {0, 2880}, {0, 360}},
        {{"Phase"}, {phaser}, Action::set_range, {0, 127}, {0, 1016}, {0, 127}},
        {{"Phase"}, {}, Action::set_range, {-180, 180}, {0, 2880}, {0, 1016}},
        {{"Low/High"}, {}, Action::set_range, {-63, 63}, {8, 1016}, {0, 1024}},
        {{"Feedback"}, {chorus, flanger}, Action::set_range, {-63, 63}, {8, 1016}, {0, 127}},
        {{"Feedback"}, {}, Action::set_range, {-630, 630}, {64, 8128}, {0, 1024}, true, {-630, 630}},
        {{"Lo-Depth", "Hi-Depth", "Pitch Mod"}, {}, Action::set_range, {0, 127}, {0, 1016}, {0, 127}},
        {{"Res"}, {}, Action::set_range, {10, 120}, {0, 8192}, {0, 1024}, true, {10, 120}},
        {{"Ratio"}, {}, Action::set_range, {10, 200}, {408, 8160}, {0, 1024}, true, {10, 200}, ":1"},
        {{"Output"}, {lo_fi}, Action::set_range, {-6, 36}, {464, 800}, {0, 1024}, false, {}, " dB"},
        {{"Output"}, {distort}, Action::set_range, {-360, 240}, {0, 4800}, {0, 600}, true, {-360, 240}, " dB"},
        {{"Output"}, {}, Action::set_range, {0, 512}, {0, 4096}, {0, 512}},
        {{"Mid Gain"}, {}, Action::set_range, {-360, 240}, {0, 4800}, {0, 600}, true, {-360, 240}, " dB"},
        {{"Lo Gain", "Hi Gain"}, {}, Action::set_range, {-360, 240}, {0, 8160}, {0, 1024}, true, {-360, 240}, " dB"},
        {{"Crossover Lo"}, {}, Action::set_range, {0, 984}, {128, 8000}, {16, 1000}, false, {}, " Hz"},
        {{"Crossover Hi"}, {}, Action::set_range, {0, 968}, {256, 8000}, {32, 1000}, false, {}, " Hz"},
        {{"Thresh"}, {}, Action::set_range, {-640, 0}, {0, 8192}, {0, 1024}, true, {-640, 0}, " dB"},
        {{"Attack"}, {}, Action::set_range, {1, 400}, {8, 3200}, {1, 400}, false, {}, " ms"},
        {{"Release"}, {}, Action::set_range, {5, 560}, {40, 4480}, {5, 560}, false, {}, " ms"},
        {{"Rate", "Lo-Speed", "Hi-Speed", "Cutoff"}, {}, Action::reset_only, {}, {}, {}, false, {}, " Hz"},
        {{"Asym", "Curve"}, {}, Action::set_range, {0, 128}, {0, 1024}, {0, 128}},
        // The choice knobs: one value per entry of the list the panel offers.
        {{"Mono/Stereo", "LFO Shape"}, {}, Action::set_range, {0, 1}, {0, 8}, {0, 1}},
        {{"Filter Type"}, {}, Action::set_range, {0, 5}, {0, 40}, {0, 5}},
        {{"Sampling"}, {}, Action::set_range, {0, 15}, {8, 128}, {1, 16}, false, {}, " Hz"},
        {{"Tone"}, {}, Action::set_range, {-640, 640}, {0, 8192}, {0, 1024}, true, {-640, 640}},
        {{"Drive"}, {}, Action::set_range, {0, 1280}, {0, 8192}, {0, 1024}, true, {0, 1280}},
    }};

    return rules;
}

bool rule_matches (const Knob_Rule& rule, const juce::String& name, int type)
{
    bool name_matches = false;

    for (const auto* n : rule.names)
        name_matches = name_matches || (n != nullptr && name == n);

    if (!name_matches)
        return false;

    if (rule.types == std::array<int, 3>{})
        return true;

    for (int t : rule.types)
        if (t != bypass && t == type)
            return true;

    return false;
}

/** What a knob shows for one effect type. */
struct Knob_Setting
{
    Span range = plain_range, midi = plain_midi, image = plain_image;
    int display_mode = 0;
    Span display{-1, -1};
    const char* unit = "";
};

Knob_Setting setting_for (const juce::String& name, int type)
{
    Knob_Setting s;

    for (const auto& rule : knob_rules())
    {
        if (!rule_matches (rule, name, type))
            continue;

        if (rule.action == Action::set_range)
        {
            s.range = rule.range;
            s.midi = rule.midi;
            s.image = rule.image;
        }

        if (rule.display)
        {
            s.display_mode = display_mode_ranged;
            s.display = rule.display_range;
        }

        s.unit = rule.unit;
        break;
    }

    return s;
}

/** Writes each field once, with its final value: the message thread reads these while a patch is
    decoded on the MIDI input thread, and must never see a passing plain range. The range is stored
    as the builder sets it on a registered parameter: a range through zero is bipolar, its offset
    minus the minimum, already moved where registration keeps it.
*/
void apply_setting (qdk_midi::Parameter& p, const Knob_Setting& s)
{
    p.midi.min = s.range.lo;
    p.midi.max = s.range.hi;
    p.midi.midi_lo = s.midi.lo;
    p.midi.midi_hi = s.midi.hi;
    p.midi.sysex_lo = s.image.lo;
    p.midi.sysex_hi = s.image.hi;

    const bool bipolar = s.range.lo < 0 && s.range.hi > 0;
    p.midi.bipolar = bipolar;
    p.midi.bipolar_offset = -1;
    p.offset_mode = bipolar;
    p.midi.alt_offset = bipolar ? -s.range.lo : 0;

    p.range_flag = false;
    p.range_set = true;
    p.midi_range_set = true;

    p.labels.display_mode = s.display_mode;
    p.labels.display_lo = s.display.lo;
    p.labels.display_hi = s.display.hi;
    p.set_unit_text (s.unit);
}
} // namespace

bool apply_fx_knob_rule (qdk_midi::Parameter& p, const juce::String& knob_name, int type)
{
    const auto setting = setting_for (knob_name, type);
    apply_setting (p, setting);
    return juce::String (setting.unit).isNotEmpty();
}
} // namespace qdk_vx::Zorva::tables
