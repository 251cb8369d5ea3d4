/*
 * Declares numbered families of parameters by computing each address from the number of the LFO,
 * macro or slot, instead of listing every row. Each declare function first sets the order base of
 * an instance, then fetches its path texts, then builds rows as chains of settings that end in
 * add(). Numbers count from 1 in paths and loops, and the formulas subtract 1 to reach zero-based
 * offsets. The image offsets of the families interlock, so a changed count or stride can run into
 * a neighbour. The os2 flag alters some defaults, lists and control forms, but no address.
 */
#include "editions/zorva/tables/TableRow.h"
#include "editions/zorva/tables/ValueLists.h"

#include <vector>

// LFOs with their 64 steps, macros with their destinations, the modulation matrix and the
// remaining settings, in declaration order.

namespace qdk_vx::Zorva::tables
{
namespace
{
namespace group
{
// Each instance takes its own id: LFOs use 10 to 14, macros 29 to 36 and modulation slots 37 to
// 68. The macros end directly below the first slot, so a ninth macro would share id 37.
constexpr int lfo_1 = 10;
constexpr int macro_1 = 29;
constexpr int mod_1 = 37;
constexpr int misc = 70;
} // namespace group

constexpr int curve_kind = qdk_midi::Control_Kind::label_slider_c;
constexpr int bar_number = 15;
constexpr int type_byte = 1;
constexpr int type_text = qdk_midi::Value_Type::text;
// Serves both as the text length of a name and as the distance between two names in the image, so
// the two cannot drift apart.
constexpr int macro_name_length = 17;

/** A step of an LFO: std bipolar, layout flag, no mapping. */
Row& step_row (Row& row)
{
    // Takes and returns a reference to the caller's row, so the chain can go on. A temporary Row
    // cannot bind to this parameter, which is why the callers create a named one first.
    return row.std_bipolar().layout_flag().clear_mapping_flags();
}

// These counts drive the loops and also the instance lookups, so both cover the same numbers.
constexpr int lfo_count = 5, lfo_steps = 64;
constexpr int macro_count = 8, macro_targets = 8;
constexpr int mod_count = 32;

// The path texts of one LFO. Members are initialised in the order of declaration, so base must
// stay first: the others are built from it.
struct Lfo_Paths
{
    explicit Lfo_Paths (int n)
        : base (numbered ("/lfos-lfo", n))
    {
    }

    juce::String base;
    juce::String wave = base + "/wave", trig_sync = base + "/trig_sync", bpm_sync = base + "/bpm_sync";
    juce::String one_shot = base + "/one_shot", delay = base + "/delay", fadein = base + "/fadein";
    juce::String rate = base + "/rate", phase = base + "/phase", smooth = base + "/smooth";
    juce::String level = base + "/level", rate_sync = base + "/rate_sync", delay_sync = base + "/delay_sync";
    juce::String fadein_sync = base + "/fadein_sync", num_steps = base + "/num_steps";
    // Zero-based, unlike the step numbers: step k is found at steps[k - 1].
    juce::StringArray steps = numbered_paths (base, "/step", lfo_steps);
};

// Paths of one macro target; both numbers count from 1, so macro 2, target 3 has the base
// "/macro_2_t_3".
struct Macro_Target_Paths
{
    Macro_Target_Paths (int n, int k)
        : base ("/macro_" + juce::String (n) + "_t_" + juce::String (k))
    {
    }

    juce::String base;
    juce::String dest = base + "/dest", button = base + "/button", depth = base + "/depth", key = base + "/key";
};

struct Macro_Paths
{
    // The constructor body runs after the member initialisers, so targets is already an empty
    // vector when it is filled. Target k ends up at index k - 1.
    explicit Macro_Paths (int n)
        : base (numbered ("/macro_", n))
        , default_name (numbered ("Macro", n))
    {
        for (int k = 1; k <= macro_targets; ++k)
            targets.emplace_back (n, k);
    }

    juce::String base, default_name;
    juce::String pos = base + "/pos", name = base + "/name", renamed = base + "/renamed", button = base + "/button";
    std::vector<Macro_Target_Paths> targets;
};

/** The copy keys of a macro's k-th target, the same for every macro. */
struct Macro_Target_Keys
{
    // Copy keys count from 0 although the targets count from 1: target 1 has the key base
    // "macro_dest_0". No macro number enters the key, so equal targets of different macros have
    // equal keys.
    explicit Macro_Target_Keys (int k)
        : base ("macro_dest_" + juce::String (k - 1))
    {
    }

    juce::String base;
    juce::String dest = base + "_dest", value = base + "_val", depth = base + "_depth";
};

// Paths of one modulation slot, with base first because the other members are derived from it.
struct Mod_Paths
{
    explicit Mod_Paths (int n)
        : base (numbered ("/mod_", n))
    {
    }

    juce::String base;
    juce::String source = base + "/source", dest = base + "/dest", depth = base + "/depth", key = base + "/key";
};

/** Captions and keys shared by several rows. */
struct Texts
{
    juce::String bpm_sync{"BPM Sync"}, fade_in{"Fade In"}, rate{"Rate"}, delay{"Delay"}, steps{"Steps"};
    juce::String hz{" Hz"}, ms{" ms"};
    juce::String macro_pos{"macro_pos"}, macro_button{"macro_button"};
    juce::String dest{"Dest"}, button_value{"Button Val"}, depth{"Depth"};
    juce::String mod_source{"mod_source"}, mod_dest{"mod_dest"}, mod_depth{"mod_depth"}, mod_key{"mod_key"};
};

const Texts& texts()
{
    // Built on first use and then shared, so the rows of all instances refer to the same text
    // objects.
    static const Texts t;
    return t;
}
} // namespace

void declare_lfo_rows (qdk_midi::Parameters& set, bool os2)
{
    using namespace lists;

    // The stride follows from the layout of the block: settings at offsets 0 to 20, then eight
    // steps of two bytes from offset 22, and 22 + 16 = 38. LFO 2 therefore starts at 652.
    constexpr int block_first = 614, block_stride = 38;
    constexpr int steps_in_block = 8;
    // 56 steps of two bytes make the stride of 112 for each LFO.
    constexpr int shared_steps_first = 1766, shared_steps_stride = 112;
    constexpr int first_step_msb = 58, shared_step_msb = 74;
    constexpr int lfo_rate_default = 449;

    const auto& delay_labels = delay_time_labels();
    // The flag changes the size of the starting swing only; the second step takes the same amount
    // with the opposite sign.
    const int first_step_default = os2 ? 480 : 512;

    const auto& t = texts();

    for (int n = 1; n <= lfo_count; ++n)
    {
        set.set_order_base (group::lfo_1 + n - 1);

        const auto& lfo = instance<Lfo_Paths, lfo_count> (n);
        const int sel = 3 + n; // the LFO's selector NRPN 63/(3 + n)
        // Start of this LFO's block; for LFO 5 it is 614 + 38 * 4 = 766.
        const int base = block_first + block_stride * (n - 1);

        Row (set, lfo.wave).list (lfo_waves()).nrpn (63, sel, 0).at (base).add();
        Row (set, lfo.trig_sync).list (lfo_trig_modes()).nrpn (63, sel, 3).at (base + 6).add();
        Row (set, lfo.bpm_sync).name (t.bpm_sync).button().nrpn (63, sel, 1).at (base + 4).add();

        // The same address and image offset serve both forms. Just the control differs: a list of
        // modes with the flag, a button without it.
        if (os2)
            Row (set, lfo.one_shot).list (lfo_one_shot_modes()).nrpn (63, sel, 20).at (base + 20).add();
        else
            Row (set, lfo.one_shot).button().nrpn (63, sel, 20).at (base + 20).add();

        Row (set, lfo.delay).nrpn (63, sel, 17).at (base + 8).labels (delay_labels).add();
        Row (set, lfo.fadein)
            .name (t.fade_in)
            .nrpn (63, sel, 18)
            .at (base + 10)
            .labels (lfo_fadein_labels())
            .unit (t.ms)
            .add();
        // Uses NRPN 65/5 to 65/9, one per LFO, while the synced rate below has the same second
        // number under 67. The level row starts at 65/11 and so stays clear of the rates.
        Row (set, lfo.rate)
            .range_image (0, 1024, 0, 8192, 0, 1024)
            .def (lfo_rate_default)
            .nrpn (65, 4 + n)
            .at (base + 2)
            .labels (lfo_rate_labels())
            .unit (t.hz)
            .add();
        Row (set, lfo.phase).max (360).nrpn (63, 47 + n).at (base + 12).add();
        Row (set, lfo.smooth).nrpn (63, sel, 6).at (base + 18).add();
        Row (set, lfo.level).std_range().def (1024).nrpn (65, 10 + n).at (base + 14).add();
        // This row and the two synced times after it are given no image offset, unlike their
        // free-running counterparts.
        Row (set, lfo.rate_sync)
            .name (t.rate)
            .picker (lfo_sync_divisions(), layout::at (3, -1))
            .nrpn (67, 4 + n)
            .codes (lfo_sync_division_codes(), {})
            .kept()
            .add();
        Row (set, lfo.delay_sync)
            .name (t.delay)
            .picker (sync_times(), layout::at (2, -1))
            .nrpn (63, sel, 33)
            .kept()
            .layout_flag()
            .add();
        Row (set, lfo.fadein_sync)
            .name (t.fade_in)
            .picker (sync_times(), layout::at (2, -1))
            .nrpn (63, sel, 19)
            .kept()
            .layout_flag()
            .add();
        // Value, MIDI and default are on the same scale here: the smallest pattern has two steps,
        // which is also the default.
        Row (set, lfo.num_steps)
            .name (t.steps)
            .kind (curve_kind)
            .range (2, 64, 2, 64)
            .def (2)
            .nrpn (63, sel, 7)
            .at (base + 16)
            .bar (true, bar_number)
            .layout_flag()
            .add();

        // The first eight steps live inside the LFO's own block. Their second NRPN number runs on
        // from one LFO to the next: 16 to 23 for LFO 1, up to 48 to 55 for LFO 5.
        for (int k = 1; k <= steps_in_block; ++k)
        {
            Row row (set, lfo.steps[k - 1]);
            // Step 1 starts high, step 2 equally far below zero and the rest at zero, which
            // together with the default length of two gives an alternating pattern.
            step_row (row)
                .def (k == 1   ? first_step_default
                      : k == 2 ? -first_step_default
                               : 0)
                .nrpn (first_step_msb, 16 + steps_in_block * (n - 1) + k - 1)
                .at (base + 22 + 2 * (k - 1))
                .add();
        }

        // Steps 9 to 64 of all five LFOs share one block; two LFOs share an NRPN MSB.
        for (int k = steps_in_block + 1; k <= lfo_steps; ++k)
        {
            Row row (set, lfo.steps[k - 1]);
            // Integer division pairs the LFOs, and the remainder picks the lower or upper half of
            // the 128 second numbers. LFO 2, step 64 is 74/119, and LFO 3, step 9 is 75/0. In the
            // image LFO 2 starts at 1766 + 112 = 1878.
            step_row (row)
                .nrpn (shared_step_msb + (n - 1) / 2, 64 * ((n - 1) % 2) + k - 9)
                .at (shared_steps_first + shared_steps_stride * (n - 1) + 2 * (k - 9))
                .add();
        }
    }
}

void declare_macro_rows (qdk_midi::Parameters& set)
{
    // These fields are packed without gaps: eight positions of two bytes fill 1602 to 1617, eight
    // buttons of one byte fill 1618 to 1625, and the names follow at 1626.
    constexpr int pos_first = 1602, name_first = 1626, renamed_first = 413, button_first = 1618;
    // Each of these areas holds 8 macros * 16 bytes = 128, so depth, destination, value and key
    // lie end to end from 1090 to 1601, just before the positions.
    constexpr int dest_first = 1218, value_first = 1346, depth_first = 1090, key_first = 1474;
    // Eight targets of two bytes each; it has to change together with macro_targets.
    constexpr int macro_stride = 16;

    const auto& t = texts();

    for (int n = 1; n <= macro_count; ++n)
    {
        set.set_order_base (group::macro_1 + n - 1);

        const auto& macro = instance<Macro_Paths, macro_count> (n);

        // MIDI carries the value unscaled here, 0 to 1024, whereas the target rows below spread
        // theirs over 0 to 8192.
        Row (set, macro.pos)
            .kind (curve_kind)
            .range_image (0, 1024, 0, 1024, 0, 1024)
            .display (2, 0, 1280)
            .nrpn (63, 87 + n)
            .at (pos_first + 2 * (n - 1))
            .copy_key (t.macro_pos)
            .add();
        {
            // The row is held in a variable because its parameter needs settings of its own
            // between the chained calls and add(). The braces end its scope before the next row.
            Row name (set, macro.name);
            name.type (type_text).kind (qdk_midi::Control_Kind::label).at (name_first + macro_name_length * (n - 1));
            name.clear_mapping_flags();

            // A text parameter: its default text and its field length live in the parameter.
            auto& p = name.param();
            p.midi.text_length = macro_name_length;
            // The current and the saved text start out equal, both as the macro's default name.
            p.set_val (macro.default_name, false);
            p.set_saved_text (macro.default_name);
            name.add();
        }
        Row (set, macro.renamed)
            .def (1)
            .at (renamed_first + 2 * (n - 1))
            .clear_mapping_flags()
            .clear_patch_flags()
            .add();
        // A single byte, so the offset moves by 1 per macro and not by 2 as for the neighbouring
        // rows.
        Row (set, macro.button)
            .type (type_byte)
            .at (button_first + (n - 1))
            .copy_key (t.macro_button)
            .clear_mapping_flags()
            .add();

        for (int k = 1; k <= macro_targets; ++k)
        {
            const auto& target = macro.targets[(size_t) k - 1];
            const auto& key = instance<Macro_Target_Keys, macro_targets> (k);
            // One number is shared by the target's destination, value and depth, which differ in
            // the first NRPN number: 62, 61 and 54. It runs from 48 to 111 and so stays above the
            // modulation slots, which use 0 to 31 under 62 and 61.
            const int lsb = 48 + 8 * (n - 1) + k - 1;
            // Offset within each of the four areas: macro 2, target 3 gives 16 + 4 = 20, so its
            // destination lies at 1238.
            const int field = macro_stride * (n - 1) + 2 * (k - 1);

            // The destination list is attached once the whole set exists. The instrument uses
            // destinations 768 and 769 for itself: such a value heard from it is not taken.
            Row destination (set, target.dest);
            destination.name (t.dest)
                .value_list (qdk_midi::ValueList(), layout::wide_picker (8, 8, 65))
                .nrpn (62, lsb)
                .at (dest_first + field)
                .copy_key (key.dest)
                .clear_mapping_flags()
                .heard_from_instrument();
            destination.param().add_midi_in_callback ([] (int v) { return v != 768 && v != 769; });
            destination.add();
            // The stored range is centred on zero and scaled for display by 2.5: the end value 512
            // corresponds to 1280, and MIDI 4096 lies at the centre.
            Row (set, target.button)
                .name (t.button_value)
                .kind (curve_kind)
                .range_image (-512, 512, 0, 8192, 0, 1024)
                .display (2, -1280, 1280)
                .nrpn (61, lsb)
                .at (value_first + field)
                .copy_key (key.value)
                .clear_mapping_flags()
                .heard_from_instrument()
                .add();
            Row (set, target.depth)
                .name (t.depth)
                .kind (curve_kind)
                .range_image (-512, 512, 0, 8192, 0, 1024)
                .display (2, -1280, 1280)
                .nrpn (54, lsb)
                .at (depth_first + field)
                .add();
            Row (set, target.key).at (key_first + field).copy_key (key.depth).clear_mapping_flags().add();
        }
    }
}

void declare_mod_rows (qdk_midi::Parameters& set, bool os2)
{
    // Four areas of 32 slots * 2 bytes = 64, end to end from 834 to 1089. The macro depths begin
    // at 1090, so a further slot would overlap the next area.
    constexpr int source_first = 898, dest_first = 962, depth_first = 834, key_first = 1026;
    // Names, codes and positions come from one object chosen by the flag, so they have to be used
    // together.
    const auto& sources = lists::mod_sources (os2);

    const auto& t = texts();

    for (int n = 1; n <= mod_count; ++n)
    {
        set.set_order_base (group::mod_1 + n - 1);

        const auto& mod = instance<Mod_Paths, mod_count> (n);
        // The same offset applies in all four areas; slot 3 has its depth at 838 and its source at
        // 902.
        const int field = 2 * (n - 1);

        Row (set, mod.source)
            .list (sources.names, layout::wide_picker (8, 8, 65))
            .nrpn (62, n - 1)
            .codes (sources.codes, sources.positions)
            .at (source_first + field)
            .copy_key (t.mod_source)
            .clear_mapping_flags()
            .heard_from_instrument() // the slot's destination arrives on this address too
            .add();
        // The list is empty at this point, so the row declares the address and the picker layout
        // but no choices yet.
        Row (set, mod.dest)
            .value_list (qdk_midi::ValueList(), layout::wide_picker (8, 8, 100))
            .nrpn (61, n - 1)
            .at (dest_first + field)
            .copy_key (t.mod_dest)
            .clear_mapping_flags()
            .add();
        // NRPN 65/64 to 65/95, above the numbers that the LFO rates and levels use under 65.
        Row (set, mod.depth)
            .range_image (-512, 512, 0, 8192, 0, 1024)
            .display (2, -1280, 1280)
            .nrpn (65, 63 + n)
            .at (depth_first + field)
            .copy_key (t.mod_depth)
            .add();
        // Has an image offset but is given no NRPN address, like the key rows of the macro
        // targets.
        Row (set, mod.key).at (key_first + field).copy_key (t.mod_key).clear_mapping_flags().add();
    }
}

void declare_misc_rows (qdk_midi::Parameters& set)
{
    // One group for both rows, beyond id 68 of the last modulation slot.
    set.set_order_base (group::misc);

    // These two exist once, so path and offset are written out directly, and neither is given an
    // NRPN address.
    Row (set, "/misc/extend").def (2).at (466).add();
    Row (set, "/misc/mixsolo").def (5).at (832).add();
}
} // namespace qdk_vx::Zorva::tables
