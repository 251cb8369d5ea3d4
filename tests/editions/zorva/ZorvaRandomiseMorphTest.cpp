#include "editions/zorva/ZorvaMidiFixture.h"
#include "editions/zorva/ZorvaPreset.h"
#include "library/BrowserDB.h"

#include <gtest/gtest.h>

#include <set>

#include <functional>
#include <map>

// Randomise, morph and their stored exclusions on the edition's whole parameter set, with the
// shipped MIDI processor and the emulated instrument receiving what is sent.

namespace
{
using namespace vx_test;
using Values = std::map<juce::String, int>;
using Nrpn = qdk_platform::EmulatedZorvasynth::Nrpn;

constexpr int mode_abs = 0, mode_rel = 1, mode_preset = 2, mode_combi = 3;
constexpr int direction_up = 0;
constexpr juce::uint32 fixed_seed = 4242;

Values block_values (qdk_midi::Parameters& set)
{
    Values values;
    for (auto* p : set.params)
        if (p != nullptr && set.is_in_current_block (*p))
            values[p->name] = p->get_value();
    return values;
}

/** The values of the parameters without a value table: a kept value of one with a table still
    goes through its table, so it moves at every run.
*/
Values untabled_values (qdk_midi::Parameters& set)
{
    Values values;
    for (auto* p : set.params)
        if (p != nullptr && set.is_in_current_block (*p) && p->midi.midi_values.isEmpty())
            values[p->name] = p->get_value();
    return values;
}

/** A parameter whose wire numbers are its values over its whole range, so that a rule stated on
    wire numbers can be checked on the value.
*/
bool is_plain (const qdk_midi::Parameter& p)
{
    const int lo = p.midi.min, hi = p.midi.max;
    return !p.midi.bipolar && p.midi.midi_lo == -1 && p.midi.midi_hi == -1 && p.midi.midi_values.isEmpty() && lo >= 0 &&
           hi > lo && p.value_to_midi (lo, false, false) == lo && p.value_to_midi (hi, false, false) == hi &&
           p.midi_to_value (hi, false) == hi && p.group_order != -1;
}

class Zorva_Rand : public Zorva_Midi_With_Bank
{
protected:
    /** A connected instance at its defaults, with a fixed seed and a bank of its own. */
    Zorva_Instance& connected()
    {
        auto& z = connected_at_defaults();
        z.set->random_seed_source = [] { return fixed_seed; };
        bank = std::make_unique<qdk_midi::Presets> ("Bank", "Patch", "Patches", 4, 1);
        z.app.main_bank = bank.get();
        z.set->set_owner (&z.app);
        settle (z);
        return z;
    }

    qdk_midi::Preset& add_patch (Zorva_Instance& z, const Values& values)
    {
        auto* preset = bank->attach_preset (
            std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), bank->get_count(), "Stored", false), false);
        preset->values = values;
        return *preset;
    }

    /** Every plain parameter of the edited block that passes the test. */
    std::vector<qdk_midi::Parameter*> plain (Zorva_Instance& z,
                                             const std::function<bool (const qdk_midi::Parameter&)>& extra = {})
    {
        std::vector<qdk_midi::Parameter*> out;
        for (auto* p : z.set->params)
            if (p != nullptr && z.set->is_in_current_block (*p) && is_plain (*p) && (!extra || extra (*p)))
                out.push_back (p);
        return out;
    }

    const juce::String no_filter;
};

//==============================================================================
// Abs with affinity keeps every value it gives in the fifth of the range at that end; the undo
// puts back every value exactly.
TEST_F (Zorva_Rand, AbsoluteValuesLeanTowardsTheAffinitysEndAndUndoRestoresThem)
{
    auto& z = connected();
    auto& set = *z.set;
    const auto before = block_values (set);
    const auto candidates = plain (z);
    ASSERT_GT (candidates.size(), 100u);

    for (const int affinity : {50, -50})
    {
        SCOPED_TRACE (affinity);
        set.randomise (mode_abs, 100, affinity, 1, 0, false, -1, &no_filter, false, true, true);

        int changed = 0;
        for (auto* p : candidates)
        {
            const int lo = p->midi.min, hi = p->midi.max, v = p->get_value();
            const int reach = (int) (0.2 * (hi - lo));

            if (v == before.at (p->name))
                continue;

            ++changed;
            if (affinity > 0)
                EXPECT_GE (v, std::min (hi, hi + lo - reach)) << p->name;
            else
                EXPECT_LE (v, lo + reach) << p->name;
            EXPECT_TRUE (p->dirty.load()) << p->name;
        }
        EXPECT_GT (changed, 50);

        ASSERT_TRUE (set.undo_randomise());
        EXPECT_EQ (block_values (set), before);
    }

    EXPECT_FALSE (set.undo_randomise());
}

// Rel upwards with clipping only ever raises a value; a noise hit turns the rest of the run to
// up and down, so some values then fall.
TEST_F (Zorva_Rand, RelativeStepsFollowTheDirectionUntilNoiseSwitchesItToBoth)
{
    auto& z = connected();
    auto& set = *z.set;
    const auto candidates = plain (z, [] (const qdk_midi::Parameter& p) { return p.midi.max - p.midi.min >= 8; });

    for (auto* p : candidates)
        p->set_val ((p->midi.min + p->midi.max) / 2, false);

    const auto before = block_values (set);

    struct Case
    {
        int noise;
        bool some_fall;
    };

    for (const auto& c : {Case{0, false}, Case{50, true}})
    {
        SCOPED_TRACE (c.noise);
        set.randomise (mode_rel, 20, 1, direction_up, c.noise, false, -1, &no_filter, false, true, true);

        int rose = 0, fell = 0;
        for (auto* p : candidates)
        {
            rose += p->get_value() > before.at (p->name) ? 1 : 0;
            fell += p->get_value() < before.at (p->name) ? 1 : 0;
        }

        EXPECT_GT (rose, 50);
        EXPECT_EQ (fell > 0, c.some_fall) << fell;
        ASSERT_TRUE (set.undo_randomise());
        EXPECT_EQ (block_values (set), before);
    }
}

// Between two stored patches: a parameter whose two values are equal keeps its own value; the
// others land between them, at the upper end with a positive affinity.
TEST_F (Zorva_Rand, PresetModeKeepsEqualValuesAndDrawsTheOthersBetweenThePatches)
{
    auto& z = connected();
    auto& set = *z.set;
    const auto candidates = plain (z, [] (const qdk_midi::Parameter& p) { return p.midi.min == 0 && p.midi.max >= 5; });
    ASSERT_GT (candidates.size(), 50u);

    Values first, second;
    std::map<juce::String, bool> equal;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const auto& name = candidates[i]->name;
        equal[name] = i % 2 == 0;
        first[name] = 2;
        second[name] = equal[name] ? 2 : 5;
        candidates[i]->set_val (0, false);
    }
    add_patch (z, first);
    add_patch (z, second);

    struct Case
    {
        int affinity, low, high;
    };

    for (const auto& c : {Case{0, 2, 5}, Case{50, 4, 5}})
    {
        SCOPED_TRACE (c.affinity);
        set.randomise (mode_preset, 0, 1, c.affinity, 0, false, -1, &no_filter, false, true, true);

        int moved = 0;
        for (auto* p : candidates)
        {
            if (equal[p->name])
            {
                EXPECT_EQ (p->get_value(), 0) << p->name;
                continue;
            }

            if (p->get_value() == 0)
                continue; // not drawn this run

            ++moved;
            EXPECT_GE (p->get_value(), c.low) << p->name;
            EXPECT_LE (p->get_value(), c.high) << p->name;
        }
        EXPECT_GT (moved, 20);
        ASSERT_TRUE (set.undo_randomise());
    }
}

// Combi over every marked section takes each value from the drawn patch, and what is sent is
// what the parameters now hold.
TEST_F (Zorva_Rand, CombiTakesThePatchValuesSectionBySectionAndSendsThem)
{
    auto& z = connected();
    auto& set = *z.set;
    const auto candidates = plain (z, [] (const qdk_midi::Parameter& p) { return p.midi.max - p.midi.min >= 2; });
    ASSERT_GT (candidates.size(), 100u);

    Values stored;
    for (auto* p : candidates)
        stored[p->name] = p->get_value() == p->midi.min ? p->midi.min + 1 : p->midi.min.load();
    add_patch (z, stored);
    set.random_sections.assign (100, true);
    const auto before = block_values (set);

    set.randomise (mode_combi, 1, 100, 0, 0, false, -1, &no_filter, true, true, true);
    ASSERT_TRUE (devices.wait_until_idle (5000));

    std::map<int, int> last_sent;
    for (const auto& n : z.synth.get_nrpns())
        last_sent[n.parameter] = n.value;

    for (auto* p : candidates)
    {
        if (!p->random_include || !p->random_allowed)
            continue;

        EXPECT_EQ (p->get_value(), stored[p->name]) << p->name;

        if (p->midi.nrpn_msb != -1 && p->midi.nrpn_index == -1)
        {
            const auto it = last_sent.find (p->midi.nrpn_msb * 128 + p->midi.nrpn_lsb);
            ASSERT_NE (it, last_sent.end()) << p->name;
            EXPECT_EQ (it->second, p->value_to_midi (stored[p->name], false, false)) << p->name;
        }
    }

    ASSERT_TRUE (set.undo_randomise());
    EXPECT_EQ (block_values (set), before);
}

// Each section of a combination draws its own patch: the sections go on along one sequence of
// the run's seed, instead of each starting it again and all taking the same patch.
TEST_F (Zorva_Rand, CombiSectionsDrawTheirOwnPatches)
{
    auto& z = connected();
    auto& set = *z.set;
    constexpr int patches = 4;
    const auto candidates = plain (z, [] (const qdk_midi::Parameter& p) { return p.midi.max - p.midi.min >= patches; });
    ASSERT_GT (candidates.size(), 100u);

    // Patch k holds every value at its minimum plus k, so a value tells the patch it came from.
    for (int k = 0; k < patches; ++k)
    {
        Values values;
        for (auto* p : candidates)
            values[p->name] = p->midi.min + k;
        add_patch (z, values);
    }

    set.random_sections.assign (100, true);
    set.randomise (mode_combi, patches, 100, 0, 0, false, -1, &no_filter, false, true, true);

    std::set<int> taken;
    for (auto* p : candidates)
        if (p->random_include && p->random_allowed)
            taken.insert (p->get_value() - p->midi.min);

    EXPECT_GT (taken.size(), 1u);
}

// The noise of Combi draws below the width of its interval: a width of 0 (the value equal to the
// current one, or no patch to take it from) leaves the value, with or without a collection.
TEST_F (Zorva_Rand, CombiWithoutAnIntervalOrAPatchLeavesTheValues)
{
    auto& z = connected();
    auto& set = *z.set;
    set.random_sections.assign (100, true);
    const auto before = untabled_values (set);

    set.randomise (mode_combi, 1, 0, -50, 0, false, -1, &no_filter, false, true, true);
    EXPECT_EQ (untabled_values (set), before) << "negative noise around an unchanged value";

    // An empty collection, and a number of patches of 0.
    for (const int patches : {1, 0})
    {
        set.randomise (mode_combi, patches, 100, 0, 0, false, -1, &no_filter, false, true, false);
        EXPECT_EQ (untabled_values (set), before);
    }

    z.set->set_owner (nullptr);
    set.randomise (mode_combi, 1, 100, 0, 0, false, -1, &no_filter, false, true, false);
    EXPECT_EQ (untabled_values (set), before) << "no application";
}

// The storage source with a database that finds no patch (a path, nothing scanned): the run takes
// the collection's patch instead.
TEST_F (Zorva_Rand, CombiFromAStorageWithoutPatchesTakesTheCollectionsPatch)
{
    struct Browsing_App : Zorva_Test_App
    {
        qdk_audio_app::BrowserDB* get_browser_db() override { return database; }
        qdk_audio_app::BrowserDB* database = nullptr;
    } app;

    auto& z = connected();
    auto& set = *z.set;
    qdk_vx::Zorva::Preset preview (z.processor.get(), 0, "Preview", false);
    qdk_audio_app::BrowserDB database (&app, &preview, "random_browser", "random_browser");
    database.add_path (homeFolder().getChildFile ("nothing").getFullPathName());
    app.database = &database;
    app.main_bank = bank.get();
    set.set_owner (&app);

    auto& p = *plain (z, [] (const qdk_midi::Parameter& q)
                      { return q.midi.max - q.midi.min >= 2 && q.random_include && q.random_allowed; })
                   .front();
    const int stored = p.get_value() == p.midi.min ? p.midi.min + 1 : p.midi.min.load();
    add_patch (z, {{p.name, stored}});

    for (const int source : {1, 2})
    {
        p.set_val (stored == p.midi.min ? p.midi.min + 1 : p.midi.min.load(), false);
        set.randomise (mode_combi, 1, 100, 0, source, false, p.group_order, &no_filter, false, true, false);
        EXPECT_EQ (p.get_value(), stored) << source;
    }

    set.set_owner (nullptr);
}

// The undo stack keeps the newest snapshots up to its bound.
TEST_F (Zorva_Rand, TheUndoStackIsBounded)
{
    auto& z = connected();
    auto& set = *z.set;
    const auto first = block_values (set);

    for (size_t i = 0; i < qdk_midi::Parameters::max_undo_snapshots + 5; ++i)
        set.randomise (mode_abs, 100, 0, 1, 0, true, -1, &no_filter, false, true, true);

    EXPECT_EQ (set.undo_snapshots.size(), qdk_midi::Parameters::max_undo_snapshots);

    while (set.undo_randomise())
    {
    }
    EXPECT_NE (block_values (set), first) << "the oldest snapshots were dropped";
}

//==============================================================================
class Zorva_Morph : public Zorva_Rand
{
protected:
    /** A patch of the edited type whose image holds `raw` at each parameter's place. */
    std::unique_ptr<qdk_midi::Preset> image_patch (Zorva_Instance& z, const std::vector<qdk_midi::Parameter*>& params,
                                                   int raw,
                                                   size_t length = qdk_vx::Zorva::Parameters::patch_image_length)
    {
        auto patch = std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), 0, "Morph", false);
        patch->image.patch_type = qdk_vx::Zorva::Parameters::patch_block_key;
        patch->image.data.assign (length, 0);
        for (auto* p : params)
            if (p->midi.sysex_offset >= 0 && p->midi.sysex_offset < (int) length)
                patch->image.data[(size_t) p->midi.sysex_offset] = (juce::uint8) raw;
        return patch;
    }

    /** Single-byte plain parameters sent as NRPN that morph may move from 10 to 110. */
    std::vector<qdk_midi::Parameter*> morphable (Zorva_Instance& z)
    {
        return plain (z,
                      [] (const qdk_midi::Parameter& p)
                      {
                          const int t = p.midi.type;
                          return p.midi.nrpn_msb != -1 && p.midi.nrpn_index == -1 && p.midi.sysex_offset >= 0 &&
                                 p.midi.min == 0 && p.midi.max >= 110 && p.midi_to_value (110, false) == 110 &&
                                 p.midi_to_value (10, false) == 10 && t != 10 && t != 11 && t != 16 && t != 17 &&
                                 p.random_allowed && p.morph_include;
                      });
    }
};

// 0, 64 and 127 between raw 10 and raw 110: 10, 60 and 109, one short of the second patch.
// An excluded parameter keeps its value; what changes goes out.
TEST_F (Zorva_Morph, MorphPositionsGiveThePartsValuesAndSkipExcludedParameters)
{
    auto& z = connected();
    auto& set = *z.set;
    const auto params = morphable (z);
    ASSERT_GE (params.size(), 10u);
    auto first = image_patch (z, params, 10);
    auto second = image_patch (z, params, 110);
    auto* excluded = params[3];
    excluded->morph_include = false;

    for (const auto& [position, expected] : {std::pair (0.0f, 10), std::pair (64.0f, 60), std::pair (127.0f, 109)})
    {
        SCOPED_TRACE (position);
        for (auto* p : params)
            p->set_val (1, false);
        settle (z);

        set.morph (first.get(), second.get(), position, 0, 0, true);
        ASSERT_TRUE (devices.wait_until_idle (5000));

        std::map<int, int> sent;
        for (const auto& n : z.synth.get_nrpns())
            sent[n.parameter] = n.value;

        for (auto* p : params)
        {
            const int nrpn = p->midi.nrpn_msb * 128 + p->midi.nrpn_lsb;

            if (p == excluded)
            {
                EXPECT_EQ (p->get_value(), 1);
                EXPECT_EQ (sent.count (nrpn), 0u);
                continue;
            }

            EXPECT_EQ (p->get_value(), expected) << p->name;
            ASSERT_EQ (sent.count (nrpn), 1u) << p->name;
            EXPECT_EQ (sent[nrpn], p->value_to_midi (expected, false, false)) << p->name;
        }
    }

    // Equal numbers in both patches and no noise: the parameter is left alone.
    for (auto* p : params)
        p->set_val (1, false);
    set.morph (first.get(), first.get(), 64.0f, 0, 0, false);
    for (auto* p : params)
        EXPECT_EQ (p->get_value(), 1) << p->name;
}

// A patch image that ends early: parameters past its end are left alone, nothing is read beyond it.
TEST_F (Zorva_Morph, AShortImageMorphsOnlyWhatItHolds)
{
    auto& z = connected();
    auto& set = *z.set;
    const auto params = morphable (z);
    ASSERT_GE (params.size(), 2u);

    const auto inside = (size_t) params[0]->midi.sysex_offset + 1;
    auto first = image_patch (z, params, 10, inside);
    auto second = image_patch (z, params, 110, inside);

    for (auto* p : params)
        p->set_val (1, false);

    set.morph (first.get(), second.get(), 127.0f, 50, 0, false);

    for (auto* p : params)
    {
        if (p->midi.sysex_offset >= (int) inside)
        {
            EXPECT_EQ (p->get_value(), 1) << p->name;
        }
    }

    EXPECT_NE (params[0]->get_value(), 1);
}

//==============================================================================
// Stored through the application's settings: clearing every exclusion leaves no list behind to
// come back at the next start.
TEST_F (Zorva_Rand, ClearedExclusionsStayClearedAfterARestart)
{
    auto& z = connected();
    auto& set = *z.set;
    set.get_param (5)->random_include = false;
    set.get_param (9)->morph_include = false;
    set.random_sections = {true, false, true};

    set.save_rand_morph_exclusions (true);
    set.save_rand_morph_exclusions (false);
    EXPECT_EQ (z.app.settings.get_setting ("exclude_rand").toString(), "5");
    EXPECT_EQ (z.app.settings.get_setting ("exclude_morph").toString(), "9");
    EXPECT_EQ (z.app.settings.get_setting ("rand_sections").toString(), "1,0,1");

    set.get_param (5)->random_include = true;
    set.save_rand_morph_exclusions (true);
    EXPECT_FALSE (z.app.settings.has_setting ("exclude_rand"));

    set.recreate_parameters (true);
    EXPECT_TRUE (set.get_param (5)->random_include.load());
    EXPECT_FALSE (set.get_param (9)->morph_include.load());
    EXPECT_EQ (set.random_sections, (std::vector<bool>{true, false, true}));
}
} // namespace

namespace
{
//==============================================================================
// A virtual modulator sends the target's value moved by the depth-scaled LFO value, as a wire
// number on the target's channel; the stored value stays.
TEST_F (Zorva_Rand, AVirtualModulatorSendsTheModulatedNumberAndKeepsTheStoredValue)
{
    auto& z = connected();
    const auto targets =
        plain (z, [] (const qdk_midi::Parameter& p)
               { return p.midi.nrpn_msb != -1 && p.midi.nrpn_index == -1 && p.midi.min == 0 && p.midi.max >= 127; });
    ASSERT_FALSE (targets.empty());
    auto& target = *targets.front();
    target.set_val (64, false);
    settle (z);

    auto& vmod = z.processor->vmods[2];
    vmod.target = &target;

    struct Case
    {
        int depth, lfo, sent_value;
    };

    // Depth 0 reaches 128 below the value whatever the LFO says.
    for (const auto& c : {Case{127, -20, 44}, Case{64, 0, 1}, Case{0, 90, -64}})
    {
        SCOPED_TRACE (c.depth);
        vmod.depth = c.depth;
        z.synth.clear_received();
        vmod.lfo_value (c.lfo);
        ASSERT_TRUE (devices.wait_until_idle (5000));

        const auto nrpns = z.synth.get_nrpns();
        ASSERT_EQ (nrpns.size(), 1u);
        EXPECT_EQ (nrpns[0].parameter, target.midi.nrpn_msb * 128 + target.midi.nrpn_lsb);
        EXPECT_EQ (nrpns[0].value, target.value_to_midi (c.sent_value, false, false));
        EXPECT_EQ (nrpns[0].channel, 1);
        EXPECT_EQ (target.get_value(), 64);
    }

    vmod.target = nullptr;
}
} // namespace
