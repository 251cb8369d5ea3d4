/*
 * Pins the synthesizer rows declared after the oscillators: their MIDI addresses, places in the
 * patch image, order, codes and display texts. GoogleTest builds a fresh fixture for each TEST_F,
 * so those tests start from a newly declared set of the os2 variant, then look rows up by name or
 * index and only read them. Single rows are compared with a table of literal expectations, while
 * sections are checked by the index and group of chosen rows. The last test builds its own set
 * with the flag off and checks where that variant differs.
 */
#include "editions/zorva/SynthRowsFixture.h"

#include <gtest/gtest.h>

using vx_test::SynthRows;

namespace
{
// An expected value, not a wildcard: the comparison still runs, so a row listed with it must
// really hold -1. The maximum of the "dest" rows is written as a plain -1 and is compared in the
// same way.
constexpr int none = -1;

/** A spot row of the later tables: NRPN (msb, lsb, selector), image offset, type, maximum, default. */
struct Spot
{
    const char* name;
    // Several rows may share one msb and lsb and differ only in the selector: "/env5/loop",
    // "/env5/delay" and "/env5/delaysync" all sit on 63, 10 with selectors 6, 8 and 24. Without a
    // selector the number belongs to one row alone.
    int msb, lsb, selector;
    // The offset counts bytes from the start of the patch image. For list rows, max and def are
    // positions in the list, not the codes sent over MIDI.
    int offset, type, max, def;
};

// Rows late in a run are the useful ones, since a wrong stride shows there. Steps 9 to 64 take 64
// NRPN numbers per LFO but only 56 two-byte image fields. For "/lfo5/step64" the number is 4 * 64
// + 55 = 311, which is 2 * 128 + 55 and so 76, 55 counting from 74, 0; its offset is 1766 + (4 *
// 56 + 55) * 2 = 2324.
const Spot later_spots[] = {
    // Mutators: interleaved blocks, mutator 4 off the NRPN run.
    {"/mutant1/mode", 63, 33, 0, 140, 3, 7, 0},
    {"/mutant2/source1", 63, 36, 1, 156, 3, 12, 2},
    {"/mutant3/source2", 63, 34, 2, none, 3, 2, 2},
    {"/mutant4/depth", 64, 22, none, 220, 3, 1024, 512},
    {"/mutant4/feedback", 64, 27, none, 224, 3, 150, 0},
    {"/mutant4/drywet", 64, 23, none, 226, 3, 100, 0},
    {"/mutant1/ratio", 65, 44, none, 144, 3, 1024, 512},
    {"/mutant3/warp1", 64, 112, none, 228, 3, 1024, 0},
    {"/mutant4/warp8", 64, 127, none, 258, 3, 1024, 0},
    // Ring modulation, mixer, filters, amplifier.
    {"/ringnoise/source2", 63, 38, 1, 262, 3, 9, 1},
    {"/ringnoise/noisetype", 63, 39, none, 268, 3, 6, 0},
    {"/mixer/osc1", 64, 7, none, 270, 3, 1024, 1024},
    {"/mixer/osc2", 64, 9, none, 272, 3, 1024, 0},
    {"/mixer/ring", 64, 1, none, 276, 3, 1024, 0},
    {"/mixer/ringfltroute", 64, 53, none, 300, 3, 100, 0},
    {"/filter1/type", 63, 40, none, 304, 3, 15, 0},
    {"/filter1/routing", 63, 44, none, 298, 3, 1, 0},
    {"/filter1/keytrack", 65, 102, none, 318, 3, 200, 100},
    {"/filter2/morph", 64, 46, none, 328, 3, 128, 128},
    {"/amp/level", 64, 2, none, 346, 3, 1024, 512},
    // Envelopes: envelope 5 uses selector LSB 10; triggers in their own block.
    {"/env1/delay", 63, 0, 8, 484, 3, 127, 0},
    {"/env5/delay", 63, 10, 8, 596, 3, 127, 0},
    {"/env5/attack", 65, 21, none, 586, 3, 128, 0},
    {"/env5/relcurve", 63, 126, none, 604, 3, 64, 32},
    {"/env5/loop", 63, 10, 6, 612, 3, 50, 0},
    {"/env1/trig1", 58, 96, none, 2336, 3, 11, 1},
    {"/env1/trig2", 58, 97, none, 2338, 3, 11, 0},
    {"/env5/trig4", 58, 115, none, 2382, 3, 11, 0},
    {"/env5/delaysync", 63, 10, 24, none, 3, 27, 0},
    {"/env2/releasesync", 67, 38, none, none, 3, 27, 0},
    // LFOs: steps 9..64 in the shared block.
    {"/lfo1/wave", 63, 4, 0, 614, 3, 10, 0},
    {"/lfo5/rate", 65, 9, none, 768, 3, 1024, 449},
    {"/lfo2/phase", 63, 49, none, 664, 3, 360, 0},
    {"/lfo3/ratesync", 67, 7, none, none, 3, 26, 0},
    {"/lfo1/step1", 58, 16, none, 636, 3, 512, 480},
    {"/lfo1/step2", 58, 17, none, 638, 3, 512, -480},
    {"/lfo5/step8", 58, 55, none, 802, 3, 512, 0},
    {"/lfo1/step9", 74, 0, none, 1766, 3, 512, 0},
    {"/lfo2/step64", 74, 119, none, 1988, 3, 512, 0},
    {"/lfo4/step9", 75, 64, none, 2102, 3, 512, 0},
    {"/lfo5/step64", 76, 55, none, 2324, 3, 512, 0},
    // Macros and the modulation matrix.
    {"/m1/pos", 63, 88, none, 1602, 3, 1024, 0},
    {"/m8/name", none, none, none, 1745, 19, 127, 0},
    {"/m8/renamed", none, none, none, 427, 3, 127, 1},
    {"/m8/button", none, none, none, 1625, 1, 127, 0},
    {"/m1t1/dest", 62, 48, none, 1218, 3, -1, 0},
    {"/m8t8/dest", 62, 111, none, 1344, 3, -1, 0},
    {"/m8t8/button", 61, 111, none, 1472, 3, 512, 0},
    {"/m8t8/depth", 54, 111, none, 1216, 3, 512, 0},
    {"/m8t8/key", none, none, none, 1600, 3, 127, 0},
    {"/mod32/source", 62, 31, none, 960, 3, 162, 0},
    {"/mod32/dest", 61, 31, none, 1024, 3, -1, 0},
    {"/mod32/depth", 65, 95, none, 896, 3, 512, 0},
    {"/mod32/key", none, none, none, 1088, 3, 127, 0},
    {"/misc/extend", none, none, none, 466, 3, 127, 2},
    {"/misc/mixsolo", none, none, none, 832, 3, 127, 5},
};
} // namespace

TEST_F (SynthRows, LaterTablesSpotRows)
{
    for (const auto& s : later_spots)
    {
        // A missing name does not stop the loop: get() records the failure and returns a
        // placeholder row, so the comparisons below may then fail as well for that same name.
        auto& p = rows.get (s.name);
        SCOPED_TRACE (s.name);
        EXPECT_EQ (p.midi.nrpn_msb, s.msb);
        EXPECT_EQ (p.midi.nrpn_lsb, s.lsb);
        EXPECT_EQ (p.midi.nrpn_index, s.selector);
        EXPECT_EQ (p.midi.type, s.type);
        EXPECT_EQ (p.midi.max, s.max);
        EXPECT_EQ (p.midi.default_value, s.def);
        // Checked in both directions, so a row that wrongly enters the image fails just like one
        // that wrongly stays out.
        EXPECT_EQ (p.midi.no_sysex, s.offset == none);

        // A row outside the image has no offset worth comparing; its sysex_offset is left
        // unchecked.
        if (s.offset != none)
        {
            EXPECT_EQ (p.midi.sysex_offset, s.offset);
        }
    }
}

TEST_F (SynthRows, LaterTablesSectionSizesAndOrder)
{
    // The mutators follow the oscillators, the remaining settings close the table.
    const std::pair<int, const char*> anchors[] = {
        {129, "/mutant1/mode"},   {193, "/ringnoise/source1"}, {197, "/mixer/solo"},     {213, "/filter1/type"},
        {225, "/filter2/type"},   {233, "/amp/lfo2amt"},       {236, "/env1/delay"},     {351, "/lfo1/wave"},
        {741, "/m1/pos"},         {1029, "/mod1/source"},      {1157, "/misc/extend"},   {1158, "/misc/mixsolo"},
        {152, "/mutant2/drywet"}, {250, "/env1/trig1"},        {254, "/env1/delaysync"}, {365, "/lfo1/step1"},
        {372, "/lfo1/step8"},     {373, "/lfo1/step9"},        {745, "/m1t1/dest"},      {777, "/m2/pos"},
    };

    // Indexes follow from the section sizes, so adding or removing one row shifts every later
    // anchor. The first table's 129 rows put the mutators at 129, and 222 more put the LFOs at
    // 351. Five LFOs of 78 rows lead to 741, eight macros of 36 rows to 1029, and 32 slots of 4
    // rows to 1157.
    for (const auto& [index, name] : anchors)
        EXPECT_EQ (rows.set.get_param (index)->name, name) << index;

    // Groups: 15.. mutators, 5.. envelopes, 10.. LFOs, 29.. macros with their targets, 37.. slots.
    const std::pair<const char*, int> groups[] = {
        {"/mutant4/warp8", 18},  {"/ringnoise/depth", 19}, {"/mixer/noisepan", 20},  {"/filter1/velenv", 3},
        {"/filter2/lfo1amt", 4}, {"/amp/level", 21},       {"/env5/releasesync", 9}, {"/lfo5/step64", 14},
        {"/m8t8/key", 36},       {"/mod32/key", 68},       {"/misc/mixsolo", 70}};

    // The last member of a run is its base plus its number less one: "/lfo5/step64" gives 10 + 4 =
    // 14, "/m8t8/key" 29 + 7 = 36 and "/mod32/key" 37 + 31 = 68.
    for (const auto& [name, group] : groups)
        EXPECT_EQ (rows.get (name).group_order, group) << name;
}

TEST_F (SynthRows, DeviceCodesOfListRows)
{
    // With "os_2.0" "Vowel" is listed last but keeps the instrument's code 10.
    auto& filter_type = rows.get ("/filter1/type");
    EXPECT_EQ (filter_type.value_names[15], "Vowel");
    // One entry has three numbers here: "Vowel" is at position 15, has MIDI code 10 and has image
    // value 16. Since it takes code 10, the entry at position 10 has to move up to 11.
    EXPECT_EQ (filter_type.value_to_midi (15, false, false), 10);
    EXPECT_EQ (filter_type.value_to_midi (10, false, false), 11);
    EXPECT_EQ (filter_type.midi.sysex_values[15], 16);

    auto& source = rows.get ("/mod32/source");
    const int cc87 = source.value_names.indexOf ("CC 87");
    const int cc88 = source.value_names.indexOf ("CC 88");
    // Also guards the lookups: if both names were absent, indexOf would give -1 twice and this
    // would stop the test before -1 is used as a position.
    ASSERT_EQ (cc88, cc87 + 1);
    EXPECT_EQ (source.value_to_midi (cc87, false, false), 255);
    // The codes are not one continuous run: they jump from 255 to 384 between neighbouring
    // entries, then go on by one, so "CC 127" is 384 + 39 = 423. The way back must undo the jump,
    // as the 384 below does.
    EXPECT_EQ (source.value_to_midi (cc88, false, false), 384);
    EXPECT_EQ (source.value_to_midi (source.value_names.indexOf ("CC 127"), false, false), 423);
    EXPECT_EQ (source.midi_to_value (384, false), cc88);
    EXPECT_EQ (source.value_to_midi (cc88, true, false), cc88); // the image takes the position

    auto& trigger = rows.get ("/env3/trig2");
    // Codes of this row and of the sync rows below are eight apart: 11 * 8 = 88, 27 * 8 = 216, 26
    // * 8 = 208. The image keeps the bare position, 11.
    EXPECT_EQ (trigger.value_to_midi (11, false, false), 88);
    EXPECT_EQ (trigger.midi.sysex_values[11], 11);

    auto& attack_sync = rows.get ("/env1/attacksync");
    EXPECT_EQ (attack_sync.value_to_midi (27, false, false), 216);
    EXPECT_TRUE (attack_sync.midi.panel_flag_b);
    EXPECT_FALSE (rows.get ("/env1/holdsync").midi.panel_flag_b);
    EXPECT_TRUE (rows.get ("/env1/delaysync").midi.midi_values.isEmpty()); // a selector NRPN carries the position

    auto& rate_sync = rows.get ("/lfo5/ratesync");
    EXPECT_EQ (rate_sync.midi.midi_values.size(), 28);
    EXPECT_EQ (rate_sync.value_to_midi (26, false, false), 208);
}

TEST_F (SynthRows, LaterTablesNotesAndLabels)
{
    auto& env5_attack = rows.get ("/env5/attack");
    // These labels are indexed by the row's value, so a maximum of 128 needs 129 of them and the
    // last is at 128. The delay rows stop at 127.
    EXPECT_EQ (env5_attack.labels.value_labels[128], "36.0 S");
    EXPECT_EQ (rows.get ("/env2/delay").labels.value_labels[127], "32.0 S");
    EXPECT_EQ (rows.get ("/env1/release").labels.value_labels[128], "60.0 S");
    EXPECT_EQ (rows.get ("/env4/hold").labels.value_labels.size(), 129);
    EXPECT_EQ (rows.get ("/lfo1/delay").labels.value_labels[76], "1.02 S");

    auto& rate = rows.get ("/lfo3/rate");
    // Ties the default to position 449 without repeating the label's text here.
    EXPECT_EQ (rate.labels.value_labels[rate.midi.default_value], rate.labels.value_labels[449]);
    EXPECT_EQ (rate.get_unit_text(), " Hz");
    EXPECT_EQ (rows.get ("/lfo1/fadein").labels.value_labels[127], "5943");
    EXPECT_EQ (rows.get ("/lfo1/fadein").get_unit_text(), " ms");

    auto& route = rows.get ("/mixer/osc2fltroute");
    EXPECT_EQ (route.labels.label, "Osc 2 Flt Rt");
    EXPECT_TRUE (route.midi.bipolar);
    EXPECT_EQ (route.labels.display_mode, 4);
    EXPECT_EQ (rows.get ("/mixer/noisefltroute").labels.label, "Noise Flt Rt");

    auto& routing = rows.get ("/filter1/driveroute");
    EXPECT_EQ (routing.kind, qdk_midi::Control_Kind::button);
    EXPECT_EQ (routing.buttons.texts, juce::StringArray ({"Pre", "Post"}));

    auto& curve = rows.get ("/env1/attackcurve");
    EXPECT_EQ (curve.kind, qdk_midi::Control_Kind::label_slider_c);
    EXPECT_TRUE (curve.value_box_left);
    EXPECT_EQ (curve.value_box_width, 15);
    EXPECT_EQ (rows.get ("/env1/sustain").value_box_width, 50); // the table's default bar number

    auto& name = rows.get ("/m3/name");
    EXPECT_EQ (name.get_text(), "Macro3");
    // Includes every byte the name takes in the image: "/m8/name" starts at 1745 and 1745 + 17 =
    // 1762, where the constant bytes begin.
    EXPECT_EQ (name.midi.text_length, 17);
    EXPECT_EQ (name.kind, qdk_midi::Control_Kind::label);
    // Giving the row its initial text must not count as an edit.
    EXPECT_FALSE (name.is_dirty());

    // The target number is counted from 0 in these names and the macro number is left out. The
    // name ending in "_7_depth" belongs to the "key" row, so the "depth" row carries a different
    // one, with both numbers counted from 1.
    EXPECT_EQ (rows.get ("/m3t1/dest").names.key_name, "macro_dest_0_dest");
    EXPECT_EQ (rows.get ("/m3t8/button").names.key_name, "macro_dest_7_val");
    EXPECT_EQ (rows.get ("/m3t8/key").names.key_name, "macro_dest_7_depth");
    EXPECT_EQ (rows.get ("/m3t8/depth").names.key_name, "macro_3_t_8_depth"); // no copy key of its own
    EXPECT_EQ (rows.get ("/m5/pos").names.key_name, "macro_pos");
    EXPECT_EQ (rows.get ("/mod7/depth").names.key_name, "mod_depth");
    EXPECT_EQ (rows.get ("/mod7/dest").layout.size_a, 100);
    EXPECT_EQ (rows.get ("/mod7/source").layout.size_a, 65);
    EXPECT_TRUE (rows.get ("/m1t1/dest").is_list);
    EXPECT_FALSE (rows.get ("/lfo2/step40").mappable);
}

TEST (SynthRowsWithoutOs2, LaterTablesDifferences)
{
    // Built by hand because the fixture's own set is always the os2 variant.
    vx_test::Synth_Rows_Set rows (false);

    // The range is coarser here, but the default stays at its middle: 32 of 64, against 512 of
    // 1024 for "/mutant1/ratio" in the other variant.
    EXPECT_EQ (rows.get ("/mutant2/ratio").midi.max, 64);
    EXPECT_EQ (rows.get ("/mutant2/ratio").midi.default_value, 32);

    auto& filter_type = rows.get ("/filter1/type");
    EXPECT_EQ (filter_type.value_names[10], "Vowel");
    EXPECT_EQ (filter_type.midi.max, 15);
    // No code list is needed: "Vowel" already stands at position 10, the same number the other
    // variant has to map it to.
    EXPECT_TRUE (filter_type.midi.midi_values.isEmpty());
    EXPECT_TRUE (filter_type.midi.panel_flag_b);

    EXPECT_EQ (rows.get ("/lfo4/oneshot").kind, qdk_midi::Control_Kind::button);
    EXPECT_EQ (rows.get ("/lfo4/oneshot").midi.max, 1);
    EXPECT_EQ (rows.get ("/lfo4/step1").midi.default_value, 512);
    EXPECT_EQ (rows.get ("/lfo4/step2").midi.default_value, -512);
    // Two positions fewer than the 162 of the other variant; indexOf gives -1 for a text the list
    // does not hold.
    EXPECT_EQ (rows.get ("/mod1/source").midi.max, 160);
    EXPECT_EQ (rows.get ("/mod1/source").value_names.indexOf ("Voice Mod"), -1);
}
