/*
 * Declares the rows of the three oscillators in one pass per oscillator. The pass takes its
 * irregular addresses from a small table and computes the regular ones from a stride, while the
 * parameter paths come from records shared by every rebuild. Each chain fills a Row, and add()
 * hands the parameter to the set. Oscillator 3 leaves the pass early, after the fields that all
 * three have in common.
 */
#include "editions/zorva/tables/OscSemiCodec.h"
#include "editions/zorva/tables/TableRow.h"
#include "editions/zorva/tables/ValueLists.h"

// The three oscillators. Oscillator 3 has no mode, wavescan or wave slots, and its type,
// semitone, cent and key-track fields sit in a block of their own.

namespace qdk_vx::Zorva::tables
{
namespace
{
constexpr int type_wide_byte = 10;
// A whole 16-bit slot: the wave type, and wavescan, which reaches 1024 in the image.
constexpr int type_word = 3;
constexpr int type_semi = 20;
constexpr int type_cent = 22;
constexpr int wave_slots = 8;
// Image bytes from a field of oscillator 1 to the same field of oscillator 2: the mode sits at 76
// and 104, the type at 78 and 106.
constexpr int osc_stride = 28;
constexpr int osc_count = 3;

struct Osc_Fields
{
    int type_nrpn_lsb;
    int type_offset, semi_offset, cent_offset, key_track_offset;
    int default_semi;
};

// Indexed by n - 1. The third line can't be computed from the stride: 78 + 2 * 28 would put its
// type at 134, but it sits at 132.
constexpr Osc_Fields osc_fields[] = {
    {25, 78, 80, 82, 84, 0},
    {26, 106, 108, 110, 112, 0},
    {13, 132, 134, 136, 138, -12},
};

struct Osc_Paths
{
    explicit Osc_Paths (int n)
        : base (numbered ("/oscs-osc", n))
    {
        for (const auto& wave : waves)
            solos.add (wave + "_solo");
    }

    // Must stay the first member: members are initialised in declaration order, and the paths
    // below are built from it.
    juce::String base;
    juce::String mode = base + "/mode", type = base + "/type", semi = base + "/semi", cent = base + "/cent";
    juce::String key_track = base + "/key_track", wave_scan = base + "/wave_scan";
    juce::StringArray waves = numbered_paths (base, "/wave_", wave_slots), solos;
};

const juce::String& solo_caption()
{
    static const juce::String caption{"Solo"};
    return caption;
}
} // namespace

void declare_oscillator_rows (qdk_midi::Parameters& set)
{
    using namespace lists;

    for (int n = 1; n <= osc_count; ++n)
    {
        set.set_order_base (n - 1);

        const auto& f = osc_fields[n - 1];
        const auto& osc = instance<Osc_Paths, osc_count> (n);
        const bool full = n < osc_count;
        const int block = osc_stride * (n - 1);

        if (full)
            Row (set, osc.mode).list (osc_modes()).nrpn (63, 24, n - 1).at (76 + block).add();

        Row (set, osc.type)
            .type (type_word)
            .picker (waves(), layout::wide_picker (10, -1, 65))
            .def (3)
            .nrpn (63, f.type_nrpn_lsb)
            .at (f.type_offset)
            .add();
        {
            // A named Row, because the codec hooks are set through param(), and that must happen
            // before add() gives the parameter away.
            Row semi (set, osc.semi);
            semi.type (type_semi).values (-36, 36).def (f.default_semi).nrpn (63, 17, n - 1).at (f.semi_offset);
            semi.param().custom_writer = osc_semi_encode;
            semi.param().custom_reader = osc_semi_decode;
            semi.add();
        }
        Row (set, osc.cent).type (type_cent).range (-50, 50, 0, 8192).nrpn (65, n).at (f.cent_offset).add();
        Row (set, osc.key_track)
            .type (type_wide_byte)
            .range (0, 200, 0, 200, true)
            .def (100)
            .nrpn (63, 83 + n)
            .at (f.key_track_offset)
            .option_a()
            .add();

        if (!full)
            continue;

        Row (set, osc.wave_scan)
            .type (type_word)
            .range_image (10, 80, 0, 8192, 0, 1024)
            .display (2, -1, -1)
            .def (10)
            .nrpn (65, 41 + n)
            .at (86 + block)
            .add();

        // The solo comes before its slot, and this alternation is part of the fixed row order.
        for (int k = 1; k <= wave_slots; ++k)
        {
            // Without at(), add() marks the solo as not in the image. The selector k - 1 picks the
            // slot within one NRPN per oscillator.
            Row (set, osc.solos[k - 1])
                .type (type_wide_byte)
                .name (solo_caption())
                .button()
                .nrpn (63, 26 + n, k - 1)
                .add();

            // Slot 1 has no "Off" entry, so its default 3 is "Saw"; in the other slots 0 is "Off"
            // and "Saw" is 5. Offsets run from 88 to 102 for oscillator 1 and from 116 to 130 for
            // oscillator 2, ending just before oscillator 3's type at 132.
            Row slot (set, osc.waves[k - 1]);
            slot.type (type_wide_byte)
                .picker (k == 1 ? waves() : waves_with_off(), layout::at (10, 12))
                .def (k == 1 ? 3 : 0)
                .nrpn (63, 96 + wave_slots * (n - 1) + k - 1)
                .at (88 + block + 2 * (k - 1));
            slot.param().panel_flag_f = false; // the panels place the slot pickers themselves
            slot.add();
        }
    }
}
} // namespace qdk_vx::Zorva::tables
