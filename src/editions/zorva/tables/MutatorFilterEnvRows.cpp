/*
 * Fills a parameter set with one row per sound parameter of these sections. Every declare function
 * first sets an order base for its group, then builds each Row from a path, chains its list or
 * range, NRPN number and, where the row has one, image offset, and finishes with add(). Mutators
 * and envelopes are numbered from 1: their loops fetch a path holder for unit n and derive its
 * numbers from strides or small tables. Those strides and tables are packed closely, so a changed
 * count or offset can run into a neighbouring row. The os2 flag alters just the mutator ratio and
 * the filter 1 type.
 */
#include "editions/zorva/tables/TableRow.h"
#include "editions/zorva/tables/ValueLists.h"

// Mutators, ring modulation and noise, mixer, filters, amplifier and envelopes, in declaration
// order.

namespace qdk_vx::Zorva::tables
{
namespace
{
namespace group
{
// Mutator n uses 15 + n - 1, so the four mutators fill 15 to 18 and ring_noise follows directly at
// 19.
constexpr int mutator_1 = 15;
constexpr int ring_noise = 19;
constexpr int mixer = 20;
constexpr int filter_1 = 3;
constexpr int filter_2 = 4;
constexpr int amplifier = 21;
// Envelope n uses 5 + n - 1, so the five envelopes fill 5 to 9.
constexpr int envelope_1 = 5;
} // namespace group

constexpr int curve_kind = qdk_midi::Control_Kind::label_slider_c;
constexpr int level_kind = qdk_midi::Control_Kind::label_slider_b;
constexpr int bar_number = 15;

/** Image blocks and NRPN numbers of one mutator. Its blocks interleave with the warp blocks,
    and mutator 4 uses NRPN numbers outside the run of the first three.
*/
struct Mutator_Fields
{
    // Image offsets of the two blocks. Main fields sit at block + 0 to block + 12 and the eight
    // warps at warps + 0 to warps + 14, both in steps of two. Mutator 1 thus uses 140 to 152 and
    // 168 to 182, while 154 to 166 in between belongs to mutator 2.
    int block, warps;
    int depth_lsb, feedback_lsb, window_lsb, dry_wet_lsb;
};

// Indexed with n - 1. A table is needed because no single stride gives these numbers: depth runs
// 31, 32, 33 and then drops to 22, and the blocks start at 140, 154, 200 and 214.
constexpr Mutator_Fields mutator_fields[] = {
    {140, 168, 31, 37, 28, 34},
    {154, 184, 32, 38, 29, 35},
    {200, 228, 33, 39, 30, 36},
    {214, 244, 22, 27, 26, 23},
};

// mutator_count has to match the number of entries in mutator_fields, since the loop reads one
// entry per mutator. The warp NRPN formula also spaces the mutators by a literal 8, which equals
// warp_count.
constexpr int mutator_count = 4, warp_count = 8;
constexpr int env_count = 5, env_trigger_count = 4;

struct Mutator_Paths
{
    explicit Mutator_Paths (int n)
        : base (numbered ("/mutants-mutant", n))
    {
    }

    // Must stay the first member: members are initialised in declaration order, and the
    // initialisers below all read base.
    juce::String base;
    juce::String mode = base + "/mode", source1 = base + "/source1", source2 = base + "/source2";
    juce::String ratio = base + "/ratio", depth = base + "/depth", feedback = base + "/feedback";
    juce::String window = base + "/window", dry_wet = base + "/dry_wet";
    juce::StringArray warps = numbered_paths (base, "/warp_", warp_count);
};

struct Env_Paths
{
    explicit Env_Paths (int n)
        : base (numbered ("/envs-env", n))
    {
        // Runs after the default member initialisers, so base is ready and both arrays are still
        // empty. The order of the suffixes fixes the indexes that the envelope loop uses.
        for (const auto* curve : {"/attack_curve", "/decay_curve", "/rel_curve"})
            curves.add (base + curve);

        for (const auto* time : {"/attack_sync", "/hold_sync", "/decay_sync", "/release_sync"})
            synced.add (base + time);
    }

    juce::String base;
    juce::String delay = base + "/delay", attack = base + "/attack", hold = base + "/hold";
    juce::String decay = base + "/decay", sustain = base + "/sustain", release = base + "/release";
    juce::String bpm_sync = base + "/bpm_sync", legato = base + "/legato", loop = base + "/loop";
    juce::String free = base + "/free", reset = base + "/reset", delay_sync = base + "/delay_sync";
    juce::StringArray curves, synced; // attack, decay, release; attack to release
    juce::StringArray triggers = numbered_paths (base, "/trig", env_trigger_count);
};

/** Captions shared by several rows. */
struct Captions
{
    juce::String source{"Source"}, bpm_sync{"BPM Sync"}, delay{"Delay"};
    // Same order as Env_Paths::synced, because one index picks the path and its caption.
    juce::StringArray synced_times{"Attack", "Hold", "Decay", "Release"};
};

const Captions& captions()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // between declare calls.
    static const Captions c;
    return c;
}

} // namespace

void declare_mutator_rows (qdk_midi::Parameters& set, bool os2)
{
    using namespace lists;

    const auto& c = captions();

    for (int n = 1; n <= mutator_count; ++n)
    {
        set.set_order_base (group::mutator_1 + n - 1);

        // n counts from 1, while the table and the third NRPN number count from 0.
        const auto& f = mutator_fields[n - 1];
        const auto& m = instance<Mutator_Paths, mutator_count> (n);

        Row (set, m.mode).list (mutant_modes()).nrpn (63, 33, n - 1).at (f.block).add();
        Row (set, m.source1)
            .name (c.source)
            .list (mutant_sources())
            .def (2)
            .nrpn (63, 36, n - 1)
            .at (f.block + 2)
            .add();
        // Has no at() call, and the block has no offset for it either: ratio follows source1
        // directly, at block + 4 after block + 2.
        Row (set, m.source2)
            .name (c.source)
            .list (mutant_sync_sources())
            .def (2)
            .nrpn (63, 34, n - 1)
            .kept()
            .layout_flag()
            .add();

        // Both branches share the NRPN number, the image offset and the last two range pairs. Only
        // the first pair and the default differ, and the default is the middle of the range in
        // both: 512 of 1024 or 32 of 64.
        if (os2)
            Row (set, m.ratio)
                .range_image (0, 1024, 0, 8192, 0, 1024)
                .def (512)
                .nrpn (65, 43 + n)
                .at (f.block + 4)
                .add();
        else
            Row (set, m.ratio).range_image (0, 64, 0, 8192, 0, 1024).def (32).nrpn (65, 43 + n).at (f.block + 4).add();

        Row (set, m.depth).std_range().def (512).nrpn (64, f.depth_lsb).at (f.block + 6).add();
        Row (set, m.feedback)
            .range_image (0, 150, 0, 8192, 0, 1024)
            .nrpn (64, f.feedback_lsb)
            .at (f.block + 10)
            .option_a()
            .add();
        Row (set, m.window).std_range().nrpn (64, f.window_lsb).at (f.block + 8).add();
        Row (set, m.dry_wet)
            .range_image (0, 100, 0, 8192, 0, 1024)
            .nrpn (64, f.dry_wet_lsb)
            .at (f.block + 12)
            .option_a()
            .add();

        // Warp k of mutator n gets 96 + 8 * (n - 1) + k - 1. Mutator 1 starts at 96 and warp 8 of
        // mutator 4 reaches 127, the highest 7-bit number, so the run cannot grow. In the image,
        // warp 8 of mutator 4 lies at 244 + 14 = 258, just before the ring modulator's 260.
        for (int k = 1; k <= warp_count; ++k)
            Row (set, m.warps[k - 1]).std_range().nrpn (64, 96 + 8 * (n - 1) + k - 1).at (f.warps + 2 * (k - 1)).add();
    }
}

void declare_ring_noise_rows (qdk_midi::Parameters& set)
{
    set.set_order_base (group::ring_noise);
    using namespace lists;

    Row (set, "/ring_noise/source_1").list (ring_sources()).nrpn (63, 38, 0).at (260).add();
    Row (set, "/ring_noise/source_2").list (ring_sources()).def (1).nrpn (63, 38, 1).at (262).add();
    Row (set, "/ring_noise/noise_type").list (noise_types()).nrpn (63, 39).at (268).add();
    Row (set, "/ring_noise/depth").std_range().def (512).nrpn (64, 3).at (264).add();
}

void declare_mixer_rows (qdk_midi::Parameters& set)
{
    set.set_order_base (group::mixer);

    // One mixer input, which yields three rows: level, pan and filter route. The numbers are
    // stored per channel because they follow no common stride.
    struct Channel
    {
        const char* path;
        const char* caption;
        int level_lsb, pan_lsb, route_lsb;
        int level_offset, pan_offset, route_offset;
        int default_level;
    };

    // Only the first oscillator starts with its level up. The ring channel is declared last but
    // lies before the noise channel in the image (276 against 278), and its level and pan use NRPN
    // numbers 1 and 4 instead of continuing the run from 7 to 14.
    static constexpr Channel channels[] = {
        {"osc_1", "Osc 1", 7, 8, 49, 270, 282, 288, 1024}, {"osc_2", "Osc 2", 9, 10, 50, 272, 284, 290, 0},
        {"osc_3", "Osc 3", 11, 12, 51, 274, 286, 292, 0},  {"noise", "Noise", 13, 14, 52, 278, 296, 302, 0},
        {"ring", "Ring", 1, 4, 53, 276, 294, 300, 0},
    };

    Row (set, "/mixer/solo").button().nrpn (63, 37).at (280).add();

    for (const auto& c : channels)
    {
        // The level row uses this path as it is, and the other two append a suffix, as in
        // "/mixer/osc_1", "/mixer/osc_1_pan" and "/mixer/osc_1_flt_route".
        const juce::String path = juce::String ("/mixer/") + c.path;

        Row (set, path)
            .kind (level_kind)
            .std_range()
            .def (c.default_level)
            .nrpn (64, c.level_lsb)
            .at (c.level_offset)
            .add();
        Row (set, path + "_pan").std_bipolar().nrpn (64, c.pan_lsb).at (c.pan_offset).add();
        Row (set, path + "_flt_route")
            .name (juce::String (c.caption) + " Flt Rt")
            .kind (curve_kind)
            .range_image (0, 100, 0, 8192, 0, 1024)
            .bipolar_zero()
            .display (4, -1, -1)
            .nrpn (64, c.route_lsb)
            .at (c.route_offset)
            .add();
    }
}

void declare_filter_rows (qdk_midi::Parameters& set, bool os2)
{
    using namespace lists;

    set.set_order_base (group::filter_1);
    {
        // Held in a variable instead of one chain, because the code tables or option_b() must be
        // applied between the common settings and add().
        Row type (set, "/filters-filter1/type");
        type.list (filter1_types (os2)).nrpn (63, 40).at (304);

        // With "os_2.0" the list shows "Vowel" last while the instrument keeps it at code 10.
        static const qdk_midi::Shared_Codes os2_codes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 10};
        // Matches the list above except in the last place. Entry 10 uses 11 in both lists, but
        // entry 15 goes out as 10 and is stored as 16, so the image skips 10 altogether.
        static const qdk_midi::Shared_Codes os2_image_codes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16};

        if (os2)
            type.codes (os2_codes, os2_image_codes);
        else
            type.option_b();

        type.add();
    }
    Row (set, "/filters-filter1/routing").button (filter_routings()).nrpn (63, 44).at (298).add();
    Row (set, "/filters-filter1/drive_route").button (drive_routings()).nrpn (63, 41).at (324).add();
    Row (set, "/filters-filter1/drive").std_range().nrpn (64, 43).at (322).add();
    Row (set, "/filters-filter1/cutoff").std_range().def (1024).nrpn (64, 40).at (306).add();
    Row (set, "/filters-filter1/res").std_range().nrpn (64, 41).at (308).add();
    Row (set, "/filters-filter1/keytrack")
        .range_image (-200, 200, 0, 8192, 0, 1024)
        .def (100)
        .nrpn (65, 102)
        .at (318)
        .option_a()
        .add();
    Row (set, "/filters-filter1/control").std_range().nrpn (64, 42).at (310).add();
    Row (set, "/filters-filter1/vowels").picker (vowel_orders()).nrpn (63, 46).at (326).add();
    Row (set, "/filters-filter1/env1_amt").std_bipolar().nrpn (65, 97).at (312).add();
    Row (set, "/filters-filter1/lfo1_amt").std_bipolar().nrpn (65, 96).at (314).add();
    Row (set, "/filters-filter1/vel_env").std_bipolar().nrpn (65, 105).at (316).add();

    set.set_order_base (group::filter_2);
    // Stored at 468, away from the other filter 2 rows, which occupy 328 to 340.
    Row (set, "/filters-filter2/type").list (filter2_types()).nrpn (63, 35).at (468).add();
    Row (set, "/filters-filter2/morph")
        .range_image (0, 128, 0, 8192, 0, 1024)
        .display (2, 0, 1280)
        .def (128)
        .nrpn (64, 46)
        .at (328)
        .add();
    Row (set, "/filters-filter2/cutoff").std_range().nrpn (64, 44).at (330).add();
    Row (set, "/filters-filter2/res").std_range().nrpn (64, 45).at (332).add();
    Row (set, "/filters-filter2/keytrack")
        .range_image (-200, 200, 0, 8192, 0, 1024)
        .nrpn (65, 103)
        .at (340)
        .option_a()
        .add();
    Row (set, "/filters-filter2/env1_amt").std_bipolar().nrpn (65, 99).at (334).add();
    Row (set, "/filters-filter2/vel_env").std_bipolar().nrpn (65, 106).at (338).add();
    Row (set, "/filters-filter2/lfo1_amt").std_bipolar().nrpn (65, 98).at (336).add();
}

void declare_amp_rows (qdk_midi::Parameters& set)
{
    set.set_order_base (group::amplifier);

    Row (set, "/amp/lfo2_amt").name ("LFO2 Amt").std_bipolar().nrpn (65, 100).at (342).add();
    Row (set, "/amp/vel_env").std_bipolar().nrpn (65, 107).at (344).add();
    Row (set, "/amp/level").std_range().def (512).nrpn (64, 2).at (346).add();
}

void declare_envelope_rows (qdk_midi::Parameters& set)
{
    using namespace lists;

    // Hold shares the attack labels and release shares the decay labels; delay has its own set.
    const auto& delay_labels = delay_time_labels();
    const auto& attack_labels = attack_time_labels();
    const auto& decay_labels = decay_time_labels();

    // Second NRPN number of the envelope's switches, loop amount and delay rows. Envelope 5 uses
    // 10, so it can't be computed as n - 1.
    constexpr int selector_lsb[] = {0, 1, 2, 3, 10};
    // The stride of 28 is full: fourteen fields, two apart, at base + 0 to base + 26. Envelope 1
    // covers 474 to 500 and envelope 2 starts at 502, so another field would fall into the next
    // envelope.
    constexpr int block_first = 474, block_stride = 28;
    // Triggers lie outside the envelope blocks. Four of them take 8 of the 10 steps: envelope 1
    // uses 2336 to 2342 and envelope 2 starts at 2346.
    constexpr int trigger_first = 2336, trigger_stride = 10;

    const auto sync_layout = layout::at (2, -1).set_number_b_10();

    const auto& c = captions();

    for (int n = 1; n <= env_count; ++n)
    {
        set.set_order_base (group::envelope_1 + n - 1);

        const auto& env = instance<Env_Paths, env_count> (n);
        const int e = selector_lsb[n - 1];
        const int base = block_first + block_stride * (n - 1);

        Row (set, env.delay).range (0, 127, 0, 127).nrpn (63, e, 8).at (base + 10).labels (delay_labels).add();
        // The bases 16, 21, 26, 31 and 36 for attack, hold, decay, sustain and release are five
        // apart, one number per envelope. A sixth envelope would collide: its attack would be 16 +
        // 6 = 22, which is the hold of envelope 1.
        Row (set, env.attack)
            .range_image (0, 128, 0, 8192, 0, 1024)
            .nrpn (65, 16 + n)
            .at (base)
            .labels (attack_labels)
            .add();
        Row (set, env.hold)
            .range_image (0, 128, 0, 8192, 0, 1024)
            .nrpn (65, 21 + n)
            .at (base + 12)
            .labels (attack_labels)
            .add();
        Row (set, env.decay)
            .range_image (0, 128, 0, 8192, 0, 1024)
            .nrpn (65, 26 + n)
            .at (base + 2)
            .labels (decay_labels)
            .option_b()
            .add();
        Row (set, env.sustain).std_range().def (1024).nrpn (65, 31 + n).at (base + 4).add();
        Row (set, env.release)
            .range_image (0, 128, 0, 8192, 0, 1024)
            .nrpn (65, 36 + n)
            .at (base + 6)
            .labels (decay_labels)
            .option_b()
            .add();

        // Same order as Env_Paths::curves. With n from 1 to 5, attack uses 112 to 116, decay 117
        // to 121 and release 122 to 126, leaving no gap between them.
        const int curve_lsb[] = {111, 116, 121};
        const int curve_offsets[] = {14, 16, 18};

        for (int i = 0; i < 3; ++i)
            Row (set, env.curves[i])
                .kind (curve_kind)
                .range (-64, 64, 0, 128)
                .def (32)
                .nrpn (63, curve_lsb[i] + n)
                .at (base + curve_offsets[i])
                .bar (true, bar_number)
                .add();

        // This row and the four after it share the pair 63 and e, so the third number alone tells
        // them apart, also from delay (8) and delay_sync (24).
        Row (set, env.bpm_sync).name (c.bpm_sync).button().nrpn (63, e, 12).at (base + 8).add();
        Row (set, env.legato).button().nrpn (63, e, 7).at (base + 20).add();
        Row (set, env.loop).kind (curve_kind).max (50).nrpn (63, e, 6).at (base + 26).bar (true, bar_number).add();
        Row (set, env.free).button().nrpn (63, e, 13).at (base + 24).add();
        Row (set, env.reset).button().nrpn (63, e, 15).at (base + 22).add();

        // Entry k goes out as k x 8 and is stored as k.
        const auto& trigger_codes = lists::stepped_list_codes (env_triggers().size());

        // Only the first trigger slot defaults to entry 1; the others start at entry 0. The NRPN
        // numbers run on across envelopes, from 96 for slot 1 of envelope 1 to 95 + 16 + 4 = 115
        // for slot 4 of envelope 5.
        for (int k = 1; k <= env_trigger_count; ++k)
            Row (set, env.triggers[k - 1])
                .list (env_triggers())
                .def (k == 1 ? 1 : 0)
                .nrpn (58, 95 + 4 * (n - 1) + k)
                .codes (trigger_codes.midi, trigger_codes.image)
                .at (trigger_first + trigger_stride * (n - 1) + 2 * (k - 1))
                .add();

        // The sync partners of the time rows: sent as NRPN and kept in patch files, not in the image.
        Row (set, env.delay_sync)
            .name (c.delay)
            .picker (sync_times(), sync_layout)
            .nrpn (63, e, 24)
            .kept()
            .layout_flag()
            .add();

        // The same second numbers as the matching time rows, under 67 instead of 65: attack of
        // envelope 1 is 65/17 and its sync partner 67/17. The base 31 is left out because it
        // belongs to sustain, which has no sync partner.
        const int sync_lsb[] = {16, 21, 26, 36};

        for (int s = 0; s < 4; ++s)
        {
            Row row (set, env.synced[s]);
            row.name (c.synced_times[s])
                .picker (sync_times(), sync_layout)
                .nrpn (67, sync_lsb[s] + n)
                .codes (sync_time_codes(), {})
                .kept()
                .layout_flag();

            // Only the attack partner gets this option, so the row is finished with add() after
            // the test.
            if (s == 0)
                row.option_b();

            row.add();
        }
    }
}
} // namespace qdk_vx::Zorva::tables
