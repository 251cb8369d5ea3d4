/*
 * Declares the non-sound-source rows that open the synthesizer table, one function per section.
 * Each function adds its rows to the set it is given, relying on the section defaults being in
 * place and, after the patch rows, on an order base it sets first. Where the os2 flag changes a
 * row, the path and address stay the same and just the control, range, default or codes differ, so
 * the number and order of rows here don't depend on the flag.
 */
#include "editions/zorva/tables/TableRow.h"
#include "editions/zorva/tables/ValueLists.h"

// Patch, voice, arpeggiator, ribbon and system rows, in declaration order.

namespace qdk_vx::Zorva::tables
{
namespace
{
namespace group
{
constexpr int voice = 27;
constexpr int arpeggiator = 26;
constexpr int ribbon = 69;
constexpr int system = 28;
} // namespace group

constexpr int type_byte = 1;
constexpr int type_name = 6;

/** 1 .. count, built once per length. */
template <int count> const qdk_midi::Shared_Codes& numbers_from_1()
{
    // Each count used as template argument has its own static array, filled on the first call;
    // numbers_from_1<4> gives 1, 2, 3, 4. The returned reference stays valid for later calls, so
    // rows can share it.
    static const qdk_midi::Shared_Codes numbers = []
    {
        juce::Array<int> a;

        for (int i = 1; i <= count; ++i)
            a.add (i);

        return a;
    }();
    return numbers;
}
} // namespace

// Has to run before declare_voice_rows, which sets an order base that these rows would otherwise
// pick up.
void declare_patch_rows (qdk_midi::Parameters& set, bool os2)
{
    // No group id of their own: they take the one the defaults hold when the table starts.
    Row (set, "/patch/id").at (2).no_dirty().host_hidden().clear_patch_flags().add();
    Row (set, "/patch/category").type (type_byte).def (os2 ? 0 : 7).at (4).host_hidden().clear_patch_flags().add();
    Row (set, "/patch/name").type (type_name).at (5).no_dirty().host_hidden().clear_patch_flags().add();
    Row (set, "/patch/colour").def (1).at (22).no_dirty().clear_patch_flags().add();
    Row (set, "/patch/tempo").range (300, 2400, 300, 2400).def (1200).at (24).add();
}

void declare_voice_rows (qdk_midi::Parameters& set, bool os2)
{
    set.set_order_base (group::voice);
    using namespace lists;

    Row (set, "/voice/poly").list (voice_modes(), layout::style2()).nrpn (63, 19).at (26).add();
    Row (set, "/voice/st_mode").list (stereo_modes(), layout::style2()).def (1).nrpn (63, 72).at (36).add();
    // The list counts from 0 but the device codes count from 1, in MIDI and image alike: "C" is
    // entry 0 and code 1, "B" is entry 11 and code 12. Selector 0 is the key; selectors 1 to 11 of
    // the same NRPN belong to the scale notes below.
    Row (set, "/voice/key_lock")
        .list (key_names(), layout::style2())
        .nrpn (63, 82, 0)
        .codes (numbers_from_1<12>(), numbers_from_1<12>())
        .at (56)
        .add();
    Row (set, "/voice/scale").list (scales(), layout::style2()).def (1).at (58).add();
    Row (set, "/voice/snap").button().nrpn (63, 53).add();

    // One of the two rows is declared, with the same path, NRPN and offset, so the rows after it
    // keep their place. The flag decides between a three-way list and a button.
    if (os2)
        Row (set, "/voice/glide").list (glide_modes()).nrpn (63, 18).at (48).add();
    else
        Row (set, "/voice/glide").button().nrpn (63, 18).at (48).add();

    Row (set, "/voice/glide_legato").button().nrpn (63, 31).at (54).add();
    Row (set, "/voice/warm_mode").button().nrpn (63, 79).at (320).add();
    Row (set, "/voice/rand_phase").button().nrpn (63, 30).at (34).add();
    Row (set, "/voice/vib_bpm").button().nrpn (63, 73).at (46).add();
    Row (set, "/voice/density").range (1, 8, 1, 8).def (4).nrpn (63, 60).at (28).add();
    Row (set, "/voice/detune").def (32).nrpn (63, 57).at (30).add();
    Row (set, "/voice/st_width").nrpn (63, 68).at (38).add();
    Row (set, "/voice/analog_feel").nrpn (63, 70).at (32).add();

    // The scale depends on the flag: the top value is 120 with it and 12 without, at the same NRPN
    // and offset.
    if (os2)
        Row (set, "/voice/vib_amount").range (0, 120, 0, 120).display (2, -1, -1).def (2).nrpn (63, 67).at (42).add();
    else
        Row (set, "/voice/vib_amount").max (12).def (2).nrpn (63, 67).at (42).add();

    Row (set, "/voice/vib_rate").def (102).nrpn (63, 66).at (44).add();
    Row (set, "/voice/glide_time").def (16).nrpn (63, 21).at (50).layout_flag().add();
    Row (set, "/voice/glide_curve").range (-64, 64, 0, 128).nrpn (63, 20).at (52).layout_flag().add();
    Row (set, "/voice/pitch_bend").max (24).def (2).nrpn (63, 65).at (40).add();
    // It names no image offset, so without kept() add() would also leave it out of patch files.
    Row (set, "/voice/vib_rate_sync").list (vibrato_divisions()).nrpn (63, 63).kept().layout_flag().add();

    // Selectors 1 to 11 of NRPN 63/82. These rows have no offset, so they are not part of the
    // image.
    for (int n = 1; n <= 11; ++n)
        Row (set, numbered ("/voice/scale_note_", n))
            .nrpn (63, 82, n)
            .layout_flag()
            .clear_patch_flags()
            .host_hidden()
            .add();

    // Offsets 60, 62 and so on up to 74, directly after the scale at 58. These rows have no NRPN,
    // so their values travel in the image.
    for (int n = 1; n <= 8; ++n)
        Row (set, numbered ("/voice/scale_custom_", n)).at (60 + 2 * (n - 1)).clear_mapping_flags().add();

    Row (set, "/voice/unknown").nrpn (63, 69, 0).clear_patch_flags().host_hidden().add();
}

void declare_arp_rows (qdk_midi::Parameters& set, bool os2)
{
    set.set_order_base (group::arpeggiator);
    using namespace lists;

    // Must have as many codes as arp_octaves (os2) has names, 4 or 6, because the codes are
    // matched to the list entries. Entry 0, named "1", has code 1.
    const auto& octave_codes = os2 ? numbers_from_1<6>() : numbers_from_1<4>();

    // Most rows here share NRPN 57/3 and differ by selector, 0 to 11, each used once. Neither
    // selectors nor offsets follow the declaration order, so a new row needs a free number rather
    // than the next one.
    Row (set, "/arp/on").button().nrpn (57, 3, 0).at (828).add();
    Row (set, "/arp/latch").button().at (830).add();
    Row (set, "/arp/tap_trig").button().nrpn (57, 3, 8).at (820).add();
    Row (set, "/arp/clock_lock").button().at (464).add(); // outside the arpeggiator's block
    Row (set, "/arp/mode").list (arp_modes()).nrpn (57, 3, 6).at (816).add();
    Row (set, "/arp/octave_mode").list (arp_octave_modes()).nrpn (57, 3, 4).at (812).add();
    Row (set, "/arp/octave").list (arp_octaves (os2)).nrpn (57, 3, 5).codes (octave_codes, octave_codes).at (814).add();
    Row (set, "/arp/division").list (arp_divisions()).def (4).nrpn (57, 3, 1).at (806).add();
    // The tempo has an NRPN of its own, 63/56, instead of a selector of 57/3, though its offset
    // 804 opens the arpeggiator's block.
    Row (set, "/arp/tempo").range (300, 2400, 300, 2400).display (2, -1, -1).def (1200).nrpn (63, 56).at (804).add();
    Row (set, "/arp/swing").range (50, 75, 50, 75).def (50).nrpn (57, 3, 2).at (808).option_a().add();
    Row (set, "/arp/phrase").range (1, 64, 1, 64).def (1).nrpn (57, 3, 9).at (822).add();
    Row (set, "/arp/length").max (33).nrpn (57, 3, 7).at (818).add();
    Row (set, "/arp/ratchet").nrpn (57, 3, 10).at (824).add();
    Row (set, "/arp/gate").range (5, 100, 5, 100).def (50).nrpn (57, 3, 3).at (810).option_a().add();
    Row (set, "/arp/chance").range (0, 100, 0, 100).nrpn (57, 3, 11).at (826).option_a().add();
}

void declare_ribbon_rows (qdk_midi::Parameters& set, bool os2)
{
    set.set_order_base (group::ribbon);

    // The flag changes just the defaults of mode and octave in this section. Rows without nrpn(),
    // such as hold, have an image offset as their sole address.
    Row (set, "/ribbon/mode").list (lists::ribbon_modes()).def (os2 ? 0 : 2).nrpn (63, 59, 0).at (432).add();
    Row (set, "/ribbon/span").def (1).nrpn (63, 59, 1).at (434).add();
    Row (set, "/ribbon/hold").def (4).at (436).add();
    Row (set, "/ribbon/octave").def (os2 ? 0 : 1).nrpn (63, 59, 2).at (438).add();
    Row (set, "/ribbon/quant").nrpn (63, 59, 3).at (440).add();
    Row (set, "/ribbon/glide").nrpn (63, 59, 16).at (442).add();
    Row (set, "/ribbon/wheel_vol").def (1).at (444).add();
    Row (set, "/ribbon/key_lock").def (1).at (446).add();
    Row (set, "/ribbon/scale").def (1).at (448).add();

    // Counting starts at note 2, so the offset uses n - 2: note 2 is at 450, right after the scale
    // at 448, and note 8 is at 462.
    for (int n = 2; n <= 8; ++n)
        Row (set, numbered ("/ribbon/note_", n)).at (450 + 2 * (n - 2)).add();
}

// These rows call neither at() nor kept(), and that omission is what keeps them out of the image
// and the files.
void declare_system_rows (qdk_midi::Parameters& set)
{
    // Instrument settings: not in the image and not kept in patch files.
    set.set_order_base (group::system);

    Row (set, "/system/cv_source").list (lists::ribbon_modes()).nrpn (63, 76).add();
    Row (set, "/system/at_delay").max (400).nrpn (63, 61).add();
    Row (set, "/system/at_fade_in").max (400).nrpn (63, 62).add();
    Row (set, "/system/at_release").max (400).nrpn (63, 77).add();
    Row (set, "/system/overflow").button().nrpn (63, 75).add();
}
} // namespace qdk_vx::Zorva::tables
