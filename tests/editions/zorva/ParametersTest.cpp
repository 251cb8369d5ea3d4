/*
 * Checks the edition's parameter set: which rows it declares and in what order, how values turn
 * into MIDI numbers and back, how destinations are linked, and how a patch leaves as one image. A
 * test either runs the whole creation with build(), or takes an empty set from make_set() and
 * declares rows itself to watch one step alone. Both leave the result in the fixture's set, which
 * the lookups read, so anything needed from an earlier set has to be copied out before the next
 * build. The sizes add up: 25 editor rows, 1159 synthesizer rows, 33 effect rows and 28 for the
 * second operating system make 1245.
 */
#include "app/AppState.h"
#include "editions/zorva/ZorvaTestSet.h"
#include "editions/zorva/tables/ParameterSetTables.h"
#include "editions/zorva/tables/SynthTables.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"

#include <gtest/gtest.h>

#include <tuple>

using qdk_midi::Parameter;
using qdk_vx::Zorva::Parameters;
namespace tables = qdk_vx::Zorva::tables;

namespace
{
constexpr int editor_parameter_count = 25; // 16 custom controls, 4 XY pads x 2 axes, the morph position
class ZorvaParameters : public vx_test::ZorvaSetFixture
{
protected:
    /** Stand-ins for the synthesizer rows that the destination list and the macro names reach,
        declared under paths of the same derived names.
    */
    void declare_stand_in_targets (const juce::StringArray& except = {})
    {
        // Paths are gathered first and declared in one loop at the end, so the exclusions are
        // applied in a single place.
        juce::StringArray paths;
        auto add_all = [&paths] (const juce::String& prefix, const juce::StringArray& names)
        {
            for (const auto& n : names)
                paths.add (prefix + "/" + n);
        };

        // The lists have to cover every synthesizer row the destination table names: a missing one
        // drops out of the linked list without an error, just as the two left out on purpose turn
        // 330 entries into 328.
        add_all ("/arp", {"mode", "division", "swing", "gate", "octave", "octavemode", "length", "phrase", "ratchet",
                          "chance"});
        add_all ("/oscs-osc1", {"semi", "type", "wave_scan"});
        add_all ("/oscs-osc2", {"semi", "type", "wave_scan"});
        add_all ("/oscs-osc3", {"semi", "type"});

        for (int n = 1; n <= 4; ++n)
            add_all ("/mutants-mutant" + juce::String (n),
                     {"ratio", "depth", "window", "feedback", "dry_wet", "warp1", "warp2", "warp3", "warp4", "warp5",
                      "warp6", "warp7", "warp8"});

        add_all ("/ring_noise", {"depth"});
        add_all ("/mixer",
                 {"osc1", "osc2", "osc3", "ring", "noise", "osc1pan", "osc2pan", "osc3pan", "ringpan", "noisepan",
                  "osc1fltroute", "osc2fltroute", "osc3fltroute", "ringfltroute", "noisefltroute"});
        add_all ("/filters-filter1", {"cutoff", "res", "drive", "control", "env1_amt", "lfo1_amt", "keytrack"});
        add_all ("/filters-filter2", {"morph", "cutoff", "res", "env1_amt", "lfo1_amt", "keytrack"});
        add_all ("/amp", {"lfo2_amt", "level"});

        for (int n = 1; n <= 5; ++n)
        {
            add_all ("/envs-env" + juce::String (n), {"attack", "hold", "decay", "sustain", "release"});
            add_all ("/lfos-lfo" + juce::String (n), {"rate", "level"});
        }

        for (int n = 1; n <= 32; ++n)
            add_all ("/mod_" + juce::String (n), {"depth", "dest"});

        for (int m = 1; m <= 8; ++m)
        {
            add_all ("/macro_" + juce::String (m), {"pos", "name"});

            for (int t = 1; t <= 8; ++t)
                add_all ("/macro_" + juce::String (m) + "_t_" + juce::String (t), {"dest"});
        }

        add_all ("/voice", {"detune", "analog_feel", "pitch_bend", "vib_amount", "vib_rate", "glide_time"});

        // Exclusions are compared with the path as written here, not with the derived name:
        // "/mod_3/depth" works, while "/mod3/depth" would exclude nothing. The rows go into the
        // current set, so make_set() has to run first.
        for (const auto& path : paths)
            if (!except.contains (path))
                Parameter (path).set_sysex_offset (-1).add_to (*set);
    }

    // Finds a destination by its exact name, or returns null if it was not linked. The pointer
    // leads into the set's own list, so use it before the set is relinked or replaced.
    const qdk_midi::ValueList::Entry* entry (const juce::String& name)
    {
        for (const auto& e : set->get_destination_list().entries)
            if (e.name == name)
                return &e;

        return nullptr;
    }
};

/** A settings object without the edition's flags. */
class PlainSettings : public qdk_app::AppState
{
public:
    PlainSettings()
        : qdk_app::AppState ("Plain", "Plain", "Plain", 0, {})
    {
    }
};
} // namespace

TEST_F (ZorvaParameters, CreationRegistersTheImageAndWiresTheSet)
{
    build (edition_settings.get());

    const auto* image = set->find_sysex_template (Parameters::patch_block_key, Parameters::patch_block_sub);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->name, "Patch");
    EXPECT_EQ (Parameters::template_key (Parameters::patch_block_key, Parameters::patch_block_sub), 0);
    // The image's offset lookup has to give the very same parameter object as the name lookup;
    // pointers are compared here, not values.
    EXPECT_EQ (image->find_by_offset (348), set->find_param ("/fx/pre/type"));

    EXPECT_EQ (engine.parameters, set.get());
    EXPECT_FALSE (set->randomise_sends_patch);
    EXPECT_EQ (set->macro_count, 8);
    EXPECT_EQ (set->dests_per_macro, 8);
    EXPECT_EQ (set->mod_slot_counts.at (0), 32);

    // The editor's own remote parameters come first and live in no SysEx block.
    for (auto* p : set->params)
    {
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->owner, set.get());
        // Creation order decides the block: indices 0 to 24 expect -1 and -1, index 25 and up
        // expect 1 and 0. A new editor parameter therefore also needs the constant raised.
        const bool editor_own = p->index < editor_parameter_count;
        EXPECT_EQ (p->midi.block_key, editor_own ? -1 : 1) << p->name;
        EXPECT_EQ (p->midi.block_sub, editor_own ? -1 : 0) << p->name;
    }

    EXPECT_EQ (set->name_groups["fx"].size(), 33);
}

// The synthesizer and effect tables are entry points of their own; the whole creation runs them in
// that order, so their rows keep the running indices the host map and stored exclusions use.
TEST_F (ZorvaParameters, SynthAndEffectTablesAreEntryPointsOfTheirOwn)
{
    make_set (edition_settings.get());
    set->create_synth_parameters();
    EXPECT_EQ (set->size(), 1159);
    EXPECT_NE (set->find_param ("/osc3/semi"), nullptr);
    EXPECT_EQ (set->find_param ("/fx/pre/type"), nullptr);

    set->create_fx_parameters();
    ASSERT_EQ (set->size(), 1159 + 33);
    EXPECT_NE (set->find_param ("/fx/post/param5"), nullptr);

    // The names are copied because the build below replaces the set they come from.
    juce::StringArray declared;
    for (int i = 0; i < set->size(); ++i)
        declared.add (set->get_param (i)->name);

    build (edition_settings.get());
    // Synthesizer and effect rows fill indices 25 to 1216 of the full set. The 28 rows of the
    // second operating system are not made by the two calls above, even with these settings, and
    // so come after them, leaving the older indices unmoved.
    for (int i = 0; i < declared.size(); ++i)
        ASSERT_EQ (set->get_param (editor_parameter_count + i)->name, declared[i]) << i;
}

TEST_F (ZorvaParameters, SecondOperatingSystemRowsFollowTheFlag)
{
    const char* const os2_names[] = {"/arp/stepoffset", "/voice/mod1",    "/voice/mod8",
                                     "/voice/suspedal", "/osc1/bitredux", "/osc3/bitredux",
                                     "/env1/quantize",  "/lfo5/quantize", "/lfo5/semilock"};

    PlainSettings plain;
    build (&plain);
    for (const auto* name : os2_names)
        EXPECT_EQ (set->find_param (name), nullptr) << name;

    const int without = set->size();
    EXPECT_EQ (without, editor_parameter_count + 1192);
    build (edition_settings.get());
    EXPECT_EQ (set->size(), editor_parameter_count + 1220);
    // The 28 are one step offset, eight voice mods, one pedal, three bit reductions, and three
    // rows for each of five envelope and LFO pairs: 1 + 8 + 1 + 3 + 15.
    EXPECT_EQ (set->size() - without, 28);

    for (const auto* name : os2_names)
        EXPECT_NE (set->find_param (name), nullptr) << name;

    // Envelope and LFO instances are declared together.
    EXPECT_EQ (param ("/lfo1/quantize").index, param ("/env1/quantize").index + 1);
    // Each pair takes three rows in turn: envelope quantize, LFO quantize, LFO semilock. The
    // second envelope's quantize thus lies three after the first's.
    EXPECT_EQ (param ("/lfo1/semilock").index, param ("/env1/quantize").index + 2);
    EXPECT_EQ (param ("/env2/quantize").index, param ("/env1/quantize").index + 3);

    // With the map's option off the entry number goes out, the codes are still read back.
    auto& pedal = param ("/voice/suspedal");
    EXPECT_EQ (pedal.value_to_midi (2, false, false), 2);
    EXPECT_EQ (pedal.value_to_midi (2, true, true), 2);
    // Reading is not the mirror of sending here: the incoming code 16 selects entry 2, while entry
    // 2 goes out as plain 2.
    EXPECT_EQ (pedal.midi_to_value (16, false), 2);

    auto& bits = param ("/osc2/bitredux");
    EXPECT_EQ (bits.midi.nrpn_index, 1);
    EXPECT_EQ (bits.midi.sysex_offset, 2482);
    EXPECT_EQ (bits.midi.max, 11);

    auto& lock = param ("/lfo3/semilock");
    EXPECT_EQ (lock.kind, qdk_midi::Control_Kind::button);
    EXPECT_EQ (lock.midi.sysex_offset, 2330);
    EXPECT_EQ (lock.midi.nrpn_msb, -1);

    auto& offset = param ("/arp/stepoffset");
    EXPECT_EQ (offset.midi.min, -32);
    // The signed value goes out shifted up by 32, so the top value 32 becomes 64.
    EXPECT_EQ (offset.value_to_midi (32, true, true), 64);
    EXPECT_EQ (param ("/voice/mod8").midi.sysex_offset, 2410);
    // This one is scaled instead: 128 x 16 = 2048.
    EXPECT_EQ (param ("/voice/mod8").value_to_midi (128, false, false), 2048);
}

TEST_F (ZorvaParameters, DestinationListSkipsUndeclaredTargets)
{
    make_set (edition_settings.get());
    tables::declare_effect_rows (*set, true);
    declare_stand_in_targets ({"/arp/chance", "/mod_3/depth"});
    // Linking comes last because it only finds targets that are already declared.
    set->link_macro_dests (-1);

    const auto& list = set->get_destination_list();
    EXPECT_EQ (list.entries.size(), 328u);
    EXPECT_EQ (entry ("Arp/Chance"), nullptr);
    EXPECT_EQ (entry ("Mod Depth/3"), nullptr);
    // A destination parameter holds a position in the list, so its maximum is the entry count less
    // one: 328 entries give 327.
    EXPECT_EQ (param ("/mod1/dest").midi.max, 327);
}

TEST_F (ZorvaParameters, CreationLinksEveryTargetOfTheTable)
{
    build (edition_settings.get());

    const auto& list = set->get_destination_list();
    ASSERT_FALSE (list.entries.empty());
    EXPECT_EQ (list.entries.front().name, "None");
    EXPECT_EQ (list.entries.back().value, 767);
    EXPECT_EQ (list.names, (juce::StringArray{"Osc", "Mutant", "Env", "LFO", "Filter"}));

    for (const auto* name : {"Pre-FX/Param1", "Delay/Wet Tone", "Reverb/Lo Damp", "Post-FX/Dry Wet"})
        EXPECT_NE (entry (name), nullptr) << name;

    // The declared table reaches every target.
    ASSERT_EQ (list.entries.size(), 330u);
    EXPECT_EQ (list.entries.back().name, "CC/127");

    // Position and value are different numbers. Positions run without gaps from 0 to 329, whereas
    // values are sparse and reach 767.
    for (size_t i = 0; i < list.entries.size(); ++i)
        EXPECT_EQ (list.entries[i].position, (int) i);

    const std::pair<const char*, int> spots[] = {
        {"Osc 1/Wave Scan", 554}, {"All Osc Pitch", 516}, {"Delay/Fback", 629},  {"Pre-FX/Dry Wet", 622},
        {"Mod Depth/32", 607},    {"Macro/8", 343},       {"CV/Mod Out 2", 262}, {"Arp/Chance", 569},
    };

    for (const auto& [name, value] : spots)
    {
        const auto* e = entry (name);
        ASSERT_NE (e, nullptr) << name;
        EXPECT_EQ (e->value, value) << name;
    }

    const auto& fback = param ("/fx/del/fback");
    // The stored id is a position in the list, not the entry's value: "Delay/Fback" has the value
    // 629, but the list has only 330 entries.
    EXPECT_EQ (list.entries[(size_t) fback.midi.dest_id2].name, "Delay/Fback");
    EXPECT_EQ (fback.midi.dest_group2, -1);
    EXPECT_EQ (fback.midi.link_key, 0);
    EXPECT_EQ (list.entries[(size_t) param ("/m2/pos").midi.dest_id].name, "Macro/2");

    for (int m = 0; m < 8; ++m)
        for (int d = 0; d < 8; ++d)
            EXPECT_EQ (param (set->get_macro_path (m, d, "dest")).midi.max, 329);

    for (int slot = 1; slot <= 32; ++slot)
        EXPECT_EQ (param ("/mod" + juce::String (slot) + "/dest").midi.max, 329);
}

// Macro and destination are counted from 0 in the call and from 1 in the path, so (2, 4) gives
// "/m3t5/dest". A destination of -1 addresses the macro itself and leaves the "t" part out.
TEST (ZorvaMacroPaths, DestinationsUseT)
{
    Parameters set (nullptr);
    EXPECT_EQ (set.get_macro_path (7, -1, "name"), "/m8/name");
    EXPECT_EQ (set.get_macro_path (0, -1, "pos"), "/m1/pos");
    EXPECT_EQ (set.get_macro_path (0, 0, "dest"), "/m1t1/dest");
    EXPECT_EQ (set.get_macro_path (2, 4, "dest"), "/m3t5/dest");
}

// The cases cover both signs, sizes far from 1, zero, which has no leading digit to count from,
// and 999.5, where rounding carries into a fourth digit before the point.
TEST (ZorvaRounding, ThreeSignificantFigures)
{
    const std::pair<double, double> cases[] = {
        {0.0, 0.0},       {1234.5, 1230.0}, {0.012345, 0.0123},
        {-98.76, -98.8},  {999.5, 1000.0},  {-0.0045678, -0.00457},
        {1000.0, 1000.0}, {0.5, 0.5},       {12345678.0, 12300000.0},
        {-2.5, -2.5},
    };

    for (const auto& [x, expected] : cases)
        EXPECT_DOUBLE_EQ (Parameters::round_to_3_figures (x), expected) << x;
}

TEST_F (ZorvaParameters, ColoursComeFromTheSettingsTable)
{
    edition_settings->colours = {0x11, 0x22, 0x33, 0x44};
    make_set (edition_settings.get());

    EXPECT_EQ (set->get_colour (2), 0x33u);
    // An index past the four table entries gives 0, but index 10 gives opaque white although the
    // table does not reach that far. Without settings, index 0 gives 0 as well.
    EXPECT_EQ (set->get_colour (9), 0u);
    EXPECT_EQ (set->get_colour (10), 0xffffffffu);
    EXPECT_EQ ((int) set->get_colour (10), -1);

    Parameters without (nullptr);
    EXPECT_EQ (without.get_colour (0), 0u);
}

TEST_F (ZorvaParameters, FullResetRenamesTheMacros)
{
    make_set (edition_settings.get());
    declare_stand_in_targets();

    // Only the fourth argument differs between the two calls: with 5 the macro names stay empty,
    // with -1 they are written.
    set->set_defaults (false, false, 0, 5, {});
    EXPECT_EQ (param ("/m1/name").get_text(), "");

    set->set_defaults (false, false, 0, -1, {});
    EXPECT_EQ (param ("/m1/name").get_text(), "Macro1");
    EXPECT_EQ (param ("/m8/name").get_text(), "Macro8");
}

TEST_F (ZorvaParameters, APatchGoesOutAsOneUploadOfItsImage)
{
    // Fills the image with four known bytes, so the test can recognise them in the upload without
    // a real encoder.
    struct Encoding_Services : qdk_midi::Preset_Services
    {
        int encode_preset (qdk_midi::Preset&, qdk_midi::Patch_Image& image, int, bool, bool, bool) override
        {
            image.data.assign (4, 0x42);
            return 0;
        }
    } services;

    make_set (edition_settings.get());
    // make_set() is used here rather than build(), so the engine is given its set by hand.
    engine.parameters = set.get();
    qdk_midi::Preset_Services::attach (&engine, &services);
    qdk_midi::Preset preset (&engine, 0, "Init", "Patch");

    std::vector<std::tuple<int, int, std::vector<juce::uint8>>> uploads;
    set->edit_slot_upload = [&uploads] (int part, int patch_type, qdk_midi::Patch_Image& image)
    {
        // The bytes are copied at the moment of the call, so the checks below see what was handed
        // over then.
        uploads.emplace_back (part, patch_type, image.data);
        return true;
    };

    set->apply_preset_values (&preset, 1, 7, false);
    EXPECT_TRUE (uploads.empty());
    EXPECT_TRUE (preset.image.data.empty()); // without send not even the image is written

    // The 1 arrives as the upload's part; the 7 does not show up in it.
    set->apply_preset_values (&preset, 1, 7, true);
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (std::get<0> (uploads[0]), 1);
    EXPECT_EQ (std::get<1> (uploads[0]), 0);
    EXPECT_EQ (std::get<2> (uploads[0]), std::vector<juce::uint8> (4, 0x42));

    // The services object is local to this test while the engine belongs to the fixture, so it is
    // detached before it goes out of scope.
    qdk_midi::Preset_Services::attach (&engine, nullptr);
}
