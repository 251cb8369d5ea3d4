// The effect rows: pre-effect, delay, reverb and post-effect, in the instrument's order.
#include "editions/zorva/tables/EffectTables.h"
#include "editions/zorva/tables/SynthTables.h"
#include "editions/zorva/tables/ValueLists.h"
#include "params/Parameters.h"

#include <array>

namespace qdk_vx::Zorva::tables
{
namespace
{
constexpr auto fx_group_name = "fx";
constexpr int codec_type = 3;
// Marks a row that has no place in the patch image; declare then takes the branch without an
// offset.
constexpr int no_offset = -1;

// Group ids of the effect sections.
constexpr int pre_fx_order_base = 22;
// The numbers do not follow the order of the rows: the post-effect is declared last but has a
// lower id than delay and reverb.
constexpr int post_fx_order_base = 23;
constexpr int delay_order_base = 24;
constexpr int reverb_order_base = 25;

// The continuous controls: value 0..1024 on MIDI 0..8192 and image 0..1024.
constexpr int knob_midi_lo = 0, knob_midi_hi = 8192;
// With the default range 0 to 1024 one value spans eight MIDI steps and one image step. Rows with
// another range still use these ends, so /rev/tone spreads its 1280 steps over the same 8192.
constexpr int knob_image_lo = 0, knob_image_hi = 1024;
constexpr int display_mode_ranged = 2;

// Selects the one call in declare that gives the parameter its range, its names or its button
// form.
enum class Kind
{
    knob,
    list,
    picker,
    button
};

// Names a text list by number, so that the row table can hold plain constants and the list itself
// is fetched only when its row is declared.
enum class Values
{
    none,
    fx_types,
    fx_presets,
    sidechain_sources,
    delay_types,
    reverb_types,
    sync_divisions
};

// Chooses a table with one text per value, for knobs whose shown time does not follow from a
// simple display range.
enum class Labels
{
    none,
    delay_time,
    pre_delay,
    reverb_time
};

// One line of the table below. Fields that a row leaves out keep the defaults given here, so a
// plain knob needs just its path, group, address and offset. The designated initialisers must
// follow the order of these members.
struct Row
{
    const char* path;
    int order_base;
    Kind kind;
    // The two halves of the NRPN address, passed on unchanged to set_nrpn.
    int msb, lsb;
    // Place in the patch image. Neighbouring fields of a section lie two apart, as with 352, 354
    // and 356 for the first knobs.
    int offset;
    // The limits lo and hi are read for knobs alone; the other kinds take their values from names
    // or codes. The default def is applied to every kind.
    int lo = 0, hi = 1024, def = 0;
    Values values = Values::none;
    // Zero means that no value map is set, as on the continuous knobs.
    int codes = 0; // device codes of a list: 0, 8, ... out, 0, 1, ... into the image
    bool display = false;
    // Read only when display is true. They are integers for the ranged display mode and are
    // separate from the value range: /del/wet_tone holds -512 to 512 but gives -640 to 640 here.
    int display_lo = -1, display_hi = -1;
    bool option_a = false;
    bool layout_flag = false;
    bool host_1024 = false;
    Labels labels = Labels::none;
    // An empty text makes declare skip the call. The pointer must not be null, because declare
    // reads its first character.
    const char* unit = "";
    const char* name = "";
};

// clang-format off
const std::array<Row, 33> rows{{
    {.path = "/pre/type", .order_base = pre_fx_order_base, .kind = Kind::list, .msb = 59, .lsb = 127, .offset = 348, .values = Values::fx_types, .codes = 10},
    {.path = "/pre/preset", .order_base = pre_fx_order_base, .kind = Kind::list, .msb = 59, .lsb = 0, .offset = 350, .values = Values::fx_presets, .codes = 7},
    {.path = "/pre/param1", .order_base = pre_fx_order_base, .kind = Kind::knob, .msb = 65, .lsb = 111, .offset = 352, .host_1024 = true},
    {.path = "/pre/param2", .order_base = pre_fx_order_base, .kind = Kind::knob, .msb = 65, .lsb = 112, .offset = 354, .host_1024 = true},
    {.path = "/pre/param3", .order_base = pre_fx_order_base, .kind = Kind::knob, .msb = 59, .lsb = 48, .offset = 356, .host_1024 = true},
    {.path = "/pre/param4", .order_base = pre_fx_order_base, .kind = Kind::knob, .msb = 59, .lsb = 64, .offset = 358, .host_1024 = true},
    {.path = "/pre/param5", .order_base = pre_fx_order_base, .kind = Kind::knob, .msb = 59, .lsb = 80, .offset = 360, .host_1024 = true},
    {.path = "/pre/dry_wet", .order_base = pre_fx_order_base, .kind = Kind::knob, .msb = 65, .lsb = 110, .offset = 362, .def = 512, .display = true, .display_lo = 0, .display_hi = 1000, .option_a = true},
    {.path = "/pre/sidechain", .order_base = pre_fx_order_base, .kind = Kind::list, .msb = 59, .lsb = 115, .offset = no_offset, .values = Values::sidechain_sources, .codes = 5, .layout_flag = true},

    {.path = "/del/type", .order_base = delay_order_base, .kind = Kind::list, .msb = 59, .lsb = 113, .offset = 364, .values = Values::delay_types, .codes = 10},
    {.path = "/del/time", .order_base = delay_order_base, .kind = Kind::knob, .msb = 65, .lsb = 116, .offset = 368, .def = 424, .labels = Labels::delay_time},
    {.path = "/del/bpm_sync", .order_base = delay_order_base, .kind = Kind::button, .msb = 59, .lsb = 112, .offset = 366, .codes = 2, .name = "BPM Sync"},
    {.path = "/del/fback", .order_base = delay_order_base, .kind = Kind::knob, .msb = 65, .lsb = 117, .offset = 370, .def = 256, .display = true, .display_lo = 0, .display_hi = 1280},
    {.path = "/del/fback_tone", .order_base = delay_order_base, .kind = Kind::knob, .msb = 65, .lsb = 118, .offset = 372, .def = 256, .display = true, .display_lo = 0, .display_hi = 1280},
    {.path = "/del/wet_tone", .order_base = delay_order_base, .kind = Kind::knob, .msb = 65, .lsb = 119, .offset = 374, .lo = -512, .hi = 512, .display = true, .display_lo = -640, .display_hi = 640},
    {.path = "/del/dry_wet", .order_base = delay_order_base, .kind = Kind::knob, .msb = 65, .lsb = 120, .offset = 378, .display = true, .display_lo = 0, .display_hi = 1000, .option_a = true},
    {.path = "/del/time_sync", .order_base = delay_order_base, .kind = Kind::picker, .msb = 67, .lsb = 116, .offset = 376, .values = Values::sync_divisions, .codes = 21, .layout_flag = true},

    {.path = "/rev/type", .order_base = reverb_order_base, .kind = Kind::list, .msb = 60, .lsb = 114, .offset = 380, .values = Values::reverb_types, .codes = 4},
    {.path = "/rev/pre_delay", .order_base = reverb_order_base, .kind = Kind::knob, .msb = 65, .lsb = 125, .offset = 392, .def = 190, .labels = Labels::pre_delay, .unit = " ms"},
    {.path = "/rev/hi_damp", .order_base = reverb_order_base, .kind = Kind::knob, .msb = 65, .lsb = 123, .offset = 388, .def = 496, .display = true, .display_lo = 0, .display_hi = 1280},
    {.path = "/rev/time", .order_base = reverb_order_base, .kind = Kind::knob, .msb = 65, .lsb = 121, .offset = 384, .def = 368, .labels = Labels::reverb_time},
    {.path = "/rev/lo_damp", .order_base = reverb_order_base, .kind = Kind::knob, .msb = 65, .lsb = 124, .offset = 390, .display = true, .display_lo = 0, .display_hi = 1280},
    {.path = "/rev/tone", .order_base = reverb_order_base, .kind = Kind::knob, .msb = 65, .lsb = 122, .offset = 386, .lo = -640, .hi = 640, .def = -500, .display = true, .display_lo = -640, .display_hi = 640},
    {.path = "/rev/dry_wet", .order_base = reverb_order_base, .kind = Kind::knob, .msb = 65, .lsb = 126, .offset = 394, .display = true, .display_lo = 0, .display_hi = 1000, .option_a = true},

    {.path = "/post/type", .order_base = post_fx_order_base, .kind = Kind::list, .msb = 60, .lsb = 127, .offset = 396, .values = Values::fx_types, .codes = 10},
    {.path = "/post/preset", .order_base = post_fx_order_base, .kind = Kind::list, .msb = 60, .lsb = 0, .offset = 398, .values = Values::fx_presets, .codes = 7},
    {.path = "/post/param1", .order_base = post_fx_order_base, .kind = Kind::knob, .msb = 65, .lsb = 114, .offset = 400, .host_1024 = true},
    {.path = "/post/param2", .order_base = post_fx_order_base, .kind = Kind::knob, .msb = 65, .lsb = 115, .offset = 402, .host_1024 = true},
    {.path = "/post/param3", .order_base = post_fx_order_base, .kind = Kind::knob, .msb = 60, .lsb = 48, .offset = 404, .host_1024 = true},
    {.path = "/post/param4", .order_base = post_fx_order_base, .kind = Kind::knob, .msb = 60, .lsb = 64, .offset = 406, .host_1024 = true},
    {.path = "/post/param5", .order_base = post_fx_order_base, .kind = Kind::knob, .msb = 60, .lsb = 80, .offset = 408, .host_1024 = true},
    {.path = "/post/dry_wet", .order_base = post_fx_order_base, .kind = Kind::knob, .msb = 65, .lsb = 113, .offset = 410, .def = 512, .display = true, .display_lo = 0, .display_hi = 1000, .option_a = true},
    {.path = "/post/sidechain", .order_base = post_fx_order_base, .kind = Kind::list, .msb = 60, .lsb = 115, .offset = no_offset, .values = Values::sidechain_sources, .codes = 5, .layout_flag = true},
}};
// clang-format on

const qdk_midi::Shared_Texts& names_of (Values values)
{
    // The function returns a reference, so the empty list has to outlive the call; a local
    // temporary would dangle.
    static const qdk_midi::Shared_Texts none;

    // There is no default branch, which lets a compiler warn when a new enumerator is added
    // without a case.
    switch (values)
    {
        case Values::fx_types:
            return fx_types();
        case Values::fx_presets:
            return fx_presets();
        case Values::sidechain_sources:
            return fx_sidechain_sources();
        case Values::delay_types:
            return delay_types();
        case Values::reverb_types:
            return reverb_types();
        case Values::sync_divisions:
            return fx_sync_divisions();
        case Values::none:
            break;
    }

    return none;
}

const qdk_midi::Shared_Texts& labels_of (Labels labels)
{
    // Kept static for the same reason as the empty list in names_of: callers receive a reference
    // to it.
    static const qdk_midi::Shared_Texts none;

    switch (labels)
    {
        case Labels::delay_time:
            return fx_delay_time_labels();
        case Labels::pre_delay:
            return reverb_pre_delay_labels();
        case Labels::reverb_time:
            return reverb_time_labels();
        case Labels::none:
            break;
    }

    return none;
}

/** The rows' paths as texts, built once per process so that every set shares them. */
const juce::StringArray& row_paths()
{
    // Entry i belongs to rows[i]; declare_effect_rows relies on the two having the same order and
    // length.
    static const juce::StringArray paths = []
    {
        juce::StringArray p;

        for (const auto& row : rows)
            p.add (row.path);

        return p;
    }();
    return paths;
}

// Turns one table row into a parameter and hands it to the set. The optional settings are applied
// only where the row asks for them, and the result is whatever move_to returns.
bool declare (qdk_midi::Parameters& set, const Row& row, const juce::String& path)
{
    qdk_midi::Parameter p (path);
    p.set_nrpn (row.msb, row.lsb, true, codec_type);

    switch (row.kind)
    {
        case Kind::knob:
            // The ends of the value range are paired with the ends of the MIDI and image ranges.
            // For /del/wet_tone, -512 goes with 0 in both and 512 goes with 8192 and 1024.
            p.set_range2 (row.lo, row.hi, knob_midi_lo, knob_midi_hi, knob_image_lo, knob_image_hi);
            break;
        case Kind::list:
            p.set_value_names (names_of (row.values));
            break;
        case Kind::picker:
            p.set_value_names_kind6 (names_of (row.values));
            break;
        case Kind::button:
            p.set_control_kind (qdk_midi::Control_Kind::button);
            break;
    }

    // Lists, the picker and the button send stepped codes instead of their plain index: in a
    // four-entry list, entry 2 is 16 on MIDI and 2 in the image. The number of codes is stated in
    // the row, not taken from the list of names.
    if (row.codes > 0)
    {
        const auto& codes = lists::stepped_list_codes (row.codes);
        p.set_value_map (codes.midi, codes.image, true);
    }

    if (row.host_1024)
        p.set_host_range_1024();

    // Without this call the row's display limits have no effect, even if they are filled in.
    if (row.display)
        p.set_display_ints (display_mode_ranged, row.display_lo, row.display_hi);

    // Separate from value names: the knob keeps its numeric range, and the labels supply a text
    // for each value in it.
    if (row.labels != Labels::none)
        p.set_value_labels (labels_of (row.labels));

    if (*row.unit != '\0')
        p.set_unit_text (row.unit);

    if (*row.name != '\0')
        p.set_label_pair (row.name, {});

    if (row.option_a)
        p.set_panel_flag_a();

    if (row.layout_flag)
        p.set_label_flag();

    // The two sidechain rows take the first branch. Passing -1 on as if it were a real offset
    // would give them a place before the start of the image.
    if (row.offset == no_offset)
        p.set_no_sysex_value (0, false);
    else
        p.set_sysex_offset (row.offset);

    // Given in knob values, not MIDI steps: 512 on /pre/dry_wet is the middle of 0 to 1024.
    p.set_default (row.def);
    // The parameter is handed over here, so any further setting has to be made before this line.
    return p.move_to (set);
}
} // namespace

// Declares the whole table into the set, section by section. The unnamed flag has no influence:
// the same rows are declared for either value.
void declare_effect_rows (qdk_midi::Parameters& set, bool)
{
    // The effect rows are named under the group "fx"; nothing declared after them is.
    const auto previous_group = set.defaults.prefix;
    // Has to be in place before the first row is declared, since the prefix is a default held by
    // the set and not an argument of declare.
    set.defaults.prefix = fx_group_name;
    // Matches no group id in the table, so the first row is certain to set its group.
    int order_base = -1;
    const auto& paths = row_paths();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];

        // The group is set again only when it changes, giving 22, 24, 25 and 23 in turn. Rows of
        // one section should therefore stay together; a stray row would switch the group there and
        // back.
        if (row.order_base != order_base)
        {
            order_base = row.order_base;
            set.set_order_base (order_base);
        }

        // The path is taken by index from the shared array, so the text is not built anew from the
        // row's character pointer for every set.
        declare (set, row, paths[(int) i]);
    }

    // The set belongs to the caller. An early return added above would leave the "fx" prefix on
    // whatever is declared next.
    set.defaults.prefix = previous_group;
}
} // namespace qdk_vx::Zorva::tables
