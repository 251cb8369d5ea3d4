#include "editions/zorva/ZorvaWiredSet.h"
#include "editions/zorva/tables/EffectTables.h"

#include "params/Parameter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

// A fetched patch switches the effect knobs' ranges on the MIDI input thread while the message
// thread shows them: readers must only ever see a field of the old type or of the new one.

namespace
{
namespace tables = qdk_vx::Zorva::tables;
using qdk_midi::Parameter;

constexpr int knob_count = 5;
constexpr int decode_rounds = 20;
constexpr int image_part = 1;

/** Everything the type switch writes, as the message thread reads it. */
struct Knob_State
{
    static constexpr int field_count = 13;
    static constexpr std::array<const char*, field_count> field_names{
        "min",        "max",         "midi_lo",      "midi_hi",    "sysex_lo",  "sysex_hi", "bipolar", "bipolar_offset",
        "alt_offset", "offset_mode", "display_mode", "display_lo", "display_hi"};

    std::array<int, field_count> fields{};
    juce::String unit;

    explicit Knob_State (const Parameter& p)
        : fields{p.midi.min,         p.midi.max,          p.midi.midi_lo,        p.midi.midi_hi,
                 p.midi.sysex_lo,    p.midi.sysex_hi,     (int) p.midi.bipolar,  p.midi.bipolar_offset,
                 p.midi.alt_offset,  (int) p.offset_mode, p.labels.display_mode, p.labels.display_lo,
                 p.labels.display_hi}
        , unit (p.get_unit_text())
    {
    }

    juce::String describe() const
    {
        juce::StringArray parts;
        for (size_t i = 0; i < fields.size(); ++i)
            parts.add (juce::String (field_names[i]) + "=" + juce::String (fields[i]));
        return parts.joinIntoString (" ") + " unit='" + unit + "'";
    }

    /** The first field that has neither a's nor b's value, else an empty text. */
    juce::String stray_field (const Knob_State& a, const Knob_State& b) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] != a.fields[i] && fields[i] != b.fields[i])
                return juce::String (field_names[i]) + "=" + juce::String (fields[i]);
        return unit != a.unit && unit != b.unit ? "unit='" + unit + "'" : juce::String();
    }
};

class EffectSwitchThread : public vx_test::Zorva_Wired_Set
{
protected:
    void SetUp() override
    {
        vx_test::Zorva_Wired_Set::SetUp();
        build (true);
    }

    Parameter& param (const juce::String& name)
    {
        auto* p = set->find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return p != nullptr ? *p : fallback;
    }

    /** A patch image whose only content is the two slots' effect types. */
    std::vector<juce::uint8> image_with_types (int pre, int post)
    {
        std::vector<juce::uint8> bytes ((size_t) qdk_vx::Zorva::patch_image::length, 0);
        for (const auto& [name, type] : {std::pair{"/fx/pre/type", pre}, std::pair{"/fx/post/type", post}})
        {
            auto& p = param (name);
            sysex.set_param_sysex_buf (p, p.value_to_midi (type, true, true), bytes.data());
        }
        return bytes;
    }

    Parameter fallback{"/missing/param"};
};
} // namespace

TEST_F (EffectSwitchThread, ReadersSeeOneTypeOrTheOtherWhileDecodesSwitchTypes)
{
    // Two images with every knob of both slots changing between them; equaliser knobs are never
    // plain, so a passing plain range shows.
    using namespace tables::Fx_Type;
    const std::array<std::pair<int, int>, 2> types{{{eq, distort}, {distort, eq}}};
    const std::array<std::vector<juce::uint8>, 2> images{image_with_types (types[0].first, types[0].second),
                                                         image_with_types (types[1].first, types[1].second)};

    std::vector<Parameter*> knobs;
    for (const auto* slot : {"pre", "post"})
        for (int i = 1; i <= knob_count; ++i)
            knobs.push_back (&param ("/fx/" + juce::String (slot) + "/param" + juce::String (i)));

    // What each image's types give, switched directly on this thread.
    std::array<std::vector<Knob_State>, 2> expected;
    for (size_t image = 0; image < types.size(); ++image)
    {
        set->set_fx_param_names (types[image].first, true, false);
        set->set_fx_param_names (types[image].second, false, false);
        for (auto* k : knobs)
            expected[image].emplace_back (*k);
    }
    for (size_t k = 0; k < knobs.size(); ++k)
        ASSERT_NE (expected[0][k].describe(), expected[1][k].describe()) << knobs[k]->name;

    // The fetch path: the edition's patch decode switches the types before it reads the knobs.
    qdk_vx::Zorva::Preset patch (&engine, 1, "Fetched", false);
    std::atomic<bool> decoding{true};
    std::thread midi_input (
        [&]
        {
            for (int round = 0; round < decode_rounds; ++round)
            {
                patch.image.data = images[(size_t) round % images.size()];
                patch.load_from_sysex_buffer (false, false, image_part);
            }
            decoding = false;
        });

    int reads = 0;
    juce::String first_stray;
    while (decoding)
    {
        for (size_t k = 0; k < knobs.size(); ++k)
        {
            const auto& p = *knobs[k];
            const Knob_State seen (p);
            const auto stray = seen.stray_field (expected[0][k], expected[1][k]);
            if (first_stray.isEmpty() && stray.isNotEmpty())
                first_stray = p.name + " " + stray;

            // What a panel does with the knob: its value text and position through the conversions.
            const int v = p.get_value();
            const auto value_text =
                juce::String (p.midi_to_value (p.value_to_midi (v, false, true), true)) + p.get_unit_text();
            const auto position = p.get_position (v, qdk_midi::unset_value, qdk_midi::unset_value);
            if (first_stray.isEmpty() && (value_text.isEmpty() || position < 0.0 || position > 1.0))
                first_stray = p.name + " shows '" + value_text + "' at " + juce::String (position);
            ++reads;
        }
    }
    midi_input.join();

    EXPECT_TRUE (first_stray.isEmpty()) << first_stray;
    EXPECT_GT (reads, 0);

    const auto& last = expected[(size_t) (decode_rounds - 1) % images.size()];
    for (size_t k = 0; k < knobs.size(); ++k)
        EXPECT_EQ (Knob_State (*knobs[k]).describe(), last[k].describe()) << knobs[k]->name;

    EXPECT_EQ (patch.get_int_for_part ("/fx/pre/type", -1, "t"), types[(size_t) (decode_rounds - 1) % 2].first);
}
