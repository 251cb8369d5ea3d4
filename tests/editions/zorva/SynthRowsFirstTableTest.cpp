/*
 * Checks the rows a synth parameter set declares, looking at order, names, value ranges, MIDI
 * addressing and flags. An expected name list is built in declaration order and compared index by
 * index, while a table of spot rows is looked up by name and compared field by field. The fixture
 * tests read one set through rows; the last two tests build their own sets with a true or false
 * argument and check what that switch changes and what it leaves alone.
 */
#include "editions/zorva/SynthRowsFixture.h"

#include <gtest/gtest.h>

using vx_test::SynthRows;

namespace
{
// Builds the expected names in index order, so moving an entry here changes the index it is
// checked at. The pieces add up to 25 + 11 + 8 + 25 + 7 + 5 names before the oscillators and 48
// for them, 129 in all.
juce::StringArray first_table_names()
{
    juce::StringArray names{
        "/patch/id",      "/patch/category",    "/patch/name",       "/patch/colour",     "/patch/tempo",
        "/voice/poly",    "/voice/stmode",      "/voice/keylock",    "/voice/scale",      "/voice/snap",
        "/voice/glide",   "/voice/glidelegato", "/voice/warmmode",   "/voice/randphase",  "/voice/vibbpm",
        "/voice/density", "/voice/detune",      "/voice/stwidth",    "/voice/analogfeel", "/voice/vibamount",
        "/voice/vibrate", "/voice/glidetime",   "/voice/glidecurve", "/voice/pitchbend",  "/voice/vibratesync"};

    // Follows the 25 names above, so "/voice/scalenote1" lands at index 25 and
    // "/voice/scalenote11" at 35.
    for (int n = 1; n <= 11; ++n)
        names.add ("/voice/scalenote" + juce::String (n));
    for (int n = 1; n <= 8; ++n)
        names.add ("/voice/scalecustom" + juce::String (n));

    names.addArray (
        juce::StringArray{"/voice/unknown", "/arp/on",         "/arp/latch",       "/arp/taptrig",    "/arp/clocklock",
                          "/arp/mode",      "/arp/octavemode", "/arp/octave",      "/arp/division",   "/arp/tempo",
                          "/arp/swing",     "/arp/phrase",     "/arp/length",      "/arp/ratchet",    "/arp/gate",
                          "/arp/chance",    "/ribbon/mode",    "/ribbon/span",     "/ribbon/hold",    "/ribbon/octave",
                          "/ribbon/quant",  "/ribbon/glide",   "/ribbon/wheelvol", "/ribbon/keylock", "/ribbon/scale"});

    // Numbering starts at 2: the list has no "/ribbon/note1", and "/ribbon/scale" is directly
    // followed by "/ribbon/note2".
    for (int n = 2; n <= 8; ++n)
        names.add ("/ribbon/note" + juce::String (n));

    names.addArray (juce::StringArray{"/system/cvsource", "/system/atdelay", "/system/atfadein", "/system/atrelease",
                                      "/system/overflow"});

    // Oscillators 1 and 2 give 22 names each (mode, four common rows, wavescan, eight solo and
    // wave pairs); oscillator 3 gives only the four common ones. "/osc1/mode" is therefore at
    // index 81, "/osc2/mode" at 103 and "/osc3/type" at 125.
    for (int n = 1; n <= 3; ++n)
    {
        const juce::String osc = "/osc" + juce::String (n);

        if (n < 3)
            names.add (osc + "/mode");

        names.addArray (juce::StringArray{osc + "/type", osc + "/semi", osc + "/cent", osc + "/keytrack"});

        // Leaves before the wave rows, which are expected for the first two oscillators only.
        if (n == 3)
            break;

        names.add (osc + "/wavescan");

        // Each solo name comes before its wave, as in "/osc1/wave1solo", "/osc1/wave1",
        // "/osc1/wave2solo".
        for (int k = 1; k <= 8; ++k)
            names.addArray (
                juce::StringArray{osc + "/wave" + juce::String (k) + "solo", osc + "/wave" + juce::String (k)});
    }

    return names;
}

/** One spot row: value range, default, NRPN (msb, lsb, selector), image offset, type, control kind. */
struct Spot
{
    // Doubles as the lookup key and the trace label, so it has to be the derived name, not the
    // declared path.
    const char* name;
    // The table fills these fields by position and nearly all are int, so a swapped pair still
    // compiles and shows up only as a failed expectation.
    int min, max, def;
    int msb, lsb, selector;
    int offset, type, kind;
};

// In the NRPN columns this is compared as a plain value, so the row itself must hold -1 there. In
// the offset column it selects a different check, see expect_spot.
constexpr int none = -1;
constexpr int list = qdk_midi::Control_Kind::list;
constexpr int button = qdk_midi::Control_Kind::button;
constexpr int picker = qdk_midi::Control_Kind::list_kind6;
constexpr int slider = qdk_midi::Control_Kind::label_slider;

// With "os_2.0": spot rows across the first table.
const Spot first_table_spots[] = {
    {"/patch/id", 0, 127, 0, none, none, none, 2, 3, slider},
    {"/patch/category", 0, 127, 0, none, none, none, 4, 1, slider},
    {"/patch/name", 0, 127, 0, none, none, none, 5, 6, slider},
    {"/patch/tempo", 300, 2400, 1200, none, none, none, 24, 3, slider},
    {"/voice/poly", 0, 6, 0, 63, 19, none, 26, 3, list},
    {"/voice/keylock", 0, 11, 0, 63, 82, 0, 56, 3, list},
    {"/voice/scale", 0, 38, 1, none, none, none, 58, 3, list},
    {"/voice/snap", 0, 1, 0, 63, 53, none, none, 3, button},
    {"/voice/glide", 0, 2, 0, 63, 18, none, 48, 3, list},
    {"/voice/warmmode", 0, 1, 0, 63, 79, none, 320, 3, button},
    {"/voice/density", 1, 8, 4, 63, 60, none, 28, 3, slider},
    {"/voice/vibamount", 0, 120, 2, 63, 67, none, 42, 3, slider},
    {"/voice/glidecurve", -64, 64, 0, 63, 20, none, 52, 3, slider},
    {"/voice/vibratesync", 0, 15, 0, 63, 63, none, none, 3, list},
    {"/voice/scalenote11", 0, 127, 0, 63, 82, 11, none, 3, slider},
    {"/voice/scalecustom8", 0, 127, 0, none, none, none, 74, 3, slider},
    {"/voice/unknown", 0, 127, 0, 63, 69, 0, none, 3, slider},
    {"/arp/on", 0, 1, 0, 57, 3, 0, 828, 3, button},
    {"/arp/clocklock", 0, 1, 0, none, none, none, 464, 3, button},
    {"/arp/octave", 0, 5, 0, 57, 3, 5, 814, 3, list},
    {"/arp/division", 0, 11, 4, 57, 3, 1, 806, 3, list},
    {"/arp/tempo", 300, 2400, 1200, 63, 56, none, 804, 3, slider},
    {"/arp/length", 0, 33, 0, 57, 3, 7, 818, 3, slider},
    {"/arp/chance", 0, 100, 0, 57, 3, 11, 826, 3, slider},
    {"/ribbon/mode", 0, 7, 0, 63, 59, 0, 432, 3, list},
    {"/ribbon/glide", 0, 127, 0, 63, 59, 16, 442, 3, slider},
    {"/ribbon/note8", 0, 127, 0, none, none, none, 462, 3, slider},
    {"/system/cvsource", 0, 7, 0, 63, 76, none, none, 3, list},
    {"/system/atrelease", 0, 400, 0, 63, 77, none, none, 3, slider},
    {"/osc1/mode", 0, 1, 0, 63, 24, 0, 76, 3, list},
    {"/osc2/mode", 0, 1, 0, 63, 24, 1, 104, 3, list},
    {"/osc1/type", 0, 218, 3, 63, 25, none, 78, 3, picker},
    {"/osc2/type", 0, 218, 3, 63, 26, none, 106, 3, picker},
    {"/osc3/type", 0, 218, 3, 63, 13, none, 132, 3, picker},
    {"/osc3/semi", -36, 36, -12, 63, 17, 2, 134, 20, slider},
    {"/osc2/cent", -50, 50, 0, 65, 2, none, 110, 22, slider},
    {"/osc3/keytrack", 0, 200, 100, 63, 86, none, 138, 10, slider},
    {"/osc2/wavescan", 10, 80, 10, 65, 43, none, 114, 3, slider},
    {"/osc2/wave3solo", 0, 1, 0, 63, 28, 2, none, 10, button},
    {"/osc1/wave1", 0, 218, 3, 63, 96, none, 88, 10, picker},
    {"/osc1/wave2", 0, 220, 0, 63, 97, none, 90, 10, picker},
    {"/osc2/wave8", 0, 220, 0, 63, 111, none, 130, 10, picker},
};

void expect_spot (qdk_midi::Parameter& p, const Spot& s)
{
    // The expectations below fail at the same source lines for every spot, so the trace is what
    // tells which row was wrong.
    SCOPED_TRACE (s.name);
    EXPECT_EQ (p.midi.min, s.min);
    EXPECT_EQ (p.midi.max, s.max);
    EXPECT_EQ (p.midi.default_value, s.def);
    EXPECT_EQ (p.midi.nrpn_msb, s.msb);
    EXPECT_EQ (p.midi.nrpn_lsb, s.lsb);
    EXPECT_EQ (p.midi.nrpn_index, s.selector);
    EXPECT_EQ (p.midi.type, s.type);
    EXPECT_EQ (p.kind, s.kind);

    // A row without an image offset is checked through its flag alone; whatever sysex_offset holds
    // is not looked at.
    if (s.offset == none)
    {
        EXPECT_TRUE (p.midi.no_sysex);
    }
    else
    {
        EXPECT_FALSE (p.midi.no_sysex);
        EXPECT_EQ (p.midi.sysex_offset, s.offset);
    }
}
} // namespace

TEST_F (SynthRows, FirstTableDeclaresItsRowsInOrderUnderDerivedNames)
{
    const auto names = first_table_names();
    // Stops the test on a count mismatch, because the loop takes its bound from names and uses it
    // to index the set.
    ASSERT_EQ (names.size(), vx_test::first_table_rows);

    for (int i = 0; i < names.size(); ++i)
    {
        auto* p = rows.set.get_param (i);
        // Has to be an ASSERT, since the next line dereferences p.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->name, names[i]) << "index " << i;
        // Comparing pointers ties lookup to position: if two rows shared a name, the lookup could
        // match only one of them and the other index would fail.
        EXPECT_EQ (rows.set.find_param (names[i]), p);
    }

    // The next row is the first of the mutators.
    ASSERT_GT (rows.set.size(), vx_test::first_table_rows);
    // Pins the border between the tables: an extra row at the end of the first table would push
    // this name one index further.
    EXPECT_EQ (rows.set.get_param (vx_test::first_table_rows)->name, "/mutant1/mode");
}

TEST_F (SynthRows, DeclaredPathsAreNotNames)
{
    for (auto* declared : {"/oscs-osc1/semi", "/voice/scale_note_3", "/arp/octave_mode", "/ribbon/wheel_vol"})
        EXPECT_EQ (rows.set.find_param (declared), nullptr) << declared;

    // Counterpart of "/voice/scale_note_3" above: the row exists without the underscores, so that
    // null result comes from the spelling and not from an absent row.
    EXPECT_NE (rows.set.find_param ("/voice/scalenote3"), nullptr);
}

TEST_F (SynthRows, FirstTableSpotRows)
{
    // These expectations hold for the fixture's set only; several differ with the switch off, for
    // example "/voice/glide" is a list up to 2 here and a button up to 1 there.
    for (const auto& s : first_table_spots)
        expect_spot (rows.get (s.name), s);
}

TEST_F (SynthRows, SectionDefaultsReachEveryRow)
{
    // Runs over the whole set, beyond the first table, so a row added to a later table must meet
    // these defaults too.
    for (int i = 0; i < rows.set.size(); ++i)
    {
        auto& p = *rows.set.get_param (i);
        SCOPED_TRACE (p.name);
        EXPECT_NE (p.midi.type, 0);
        EXPECT_TRUE (p.midi.fourteen_bit); // every NRPN value goes out as MSB and LSB
        EXPECT_EQ (p.midi.block_key, 1);
        EXPECT_EQ (p.midi.block_sub, 0);
        EXPECT_EQ (p.port, 0);
    }

    // Group ids: the patch rows keep the starting default, each section takes its own.
    const std::pair<const char*, int> groups[] = {{"/voice/poly", 27},      {"/arp/mode", 26}, {"/ribbon/mode", 69},
                                                  {"/system/overflow", 28}, {"/osc1/type", 0}, {"/osc2/semi", 1},
                                                  {"/osc3/keytrack", 2}};

    // The oscillator groups count from zero, so "/osc1" rows expect 0 and "/osc3" rows expect 2.
    for (const auto& [name, group] : groups)
        EXPECT_EQ (rows.get (name).group_order, group) << name;

    EXPECT_EQ (rows.get ("/patch/id").group_order, -1);
}

TEST_F (SynthRows, FirstTableNotesAndFlags)
{
    auto& key_lock = rows.get ("/voice/keylock");
    EXPECT_EQ (key_lock.midi.midi_values[0], 1); // entry i goes out as i + 1
    EXPECT_EQ (key_lock.midi.midi_values[11], 12);
    // Goes through the conversion itself, where the two lines above read only the stored table:
    // value 0 must come out as 1.
    EXPECT_EQ (key_lock.value_to_midi (0, false, false), 1);

    auto& octave = rows.get ("/arp/octave");
    // One name per value of the range 0 to 5; the top value 5 then goes out as 6.
    EXPECT_EQ (octave.value_names.size(), 6);
    EXPECT_EQ (octave.value_to_midi (5, false, false), 6);

    EXPECT_TRUE (rows.get ("/patch/id").no_dirty);
    EXPECT_FALSE (rows.get ("/patch/id").host_exposed);
    EXPECT_FALSE (rows.get ("/patch/colour").random_allowed);
    EXPECT_FALSE (rows.get ("/voice/scalecustom1").mappable);
    EXPECT_TRUE (rows.get ("/voice/vibratesync").sysex_default); // kept in patch files
    // Neither this row nor "/voice/vibratesync" has an image offset in the spot table, yet they
    // differ here, so the flag cannot be derived from a missing offset.
    EXPECT_FALSE (rows.get ("/voice/snap").sysex_default);
    EXPECT_TRUE (rows.get ("/arp/swing").midi.panel_flag_a);
    EXPECT_TRUE (rows.get ("/osc1/keytrack").range_flag);
    EXPECT_EQ (rows.get ("/osc1/wave1solo").labels.label, "Solo");
    EXPECT_EQ (rows.get ("/osc1/type").layout.size_a, 65);
    EXPECT_EQ (rows.get ("/osc1/wave4").layout.place_b, 12);
    EXPECT_EQ (rows.get ("/osc1/wavescan").midi.sysex_hi, 1024);
    // The outgoing bound is held apart from the value range: the matching "/osc2/cent" spot row
    // runs only from -50 to 50.
    EXPECT_EQ (rows.get ("/osc1/cent").midi.midi_hi, 8192);
}

TEST (SynthRowsCounts, SameRowsWithAndWithoutOs2)
{
    vx_test::Synth_Rows_Set with (true), without (false);

    ASSERT_EQ (with.set.size(), vx_test::synth_rows);
    // Both sizes are asserted first because the loop below is bounded by one set and indexes the
    // other.
    ASSERT_EQ (without.set.size(), vx_test::synth_rows);
    EXPECT_EQ ((int) with.set.by_name.size(), vx_test::synth_rows); // every derived name is distinct

    // Stops at the first difference, since one inserted row would shift every later name and
    // repeat the failure.
    for (int i = 0; i < with.set.size(); ++i)
        ASSERT_EQ (with.set.get_param (i)->name, without.set.get_param (i)->name) << i;
}

// Covers rows whose contents depend on the switch; names and order stay equal, as the test above
// checks.
TEST (SynthRowsCounts, FirstTableWithoutOs2)
{
    vx_test::Synth_Rows_Set rows (false);

    // With the switch on, the spot table expects 0 here.
    EXPECT_EQ (rows.get ("/patch/category").midi.default_value, 7);
    EXPECT_EQ (rows.get ("/voice/glide").kind, button);
    EXPECT_EQ (rows.get ("/voice/glide").midi.max, 1);
    // A tenth of the 120 expected with the switch on.
    EXPECT_EQ (rows.get ("/voice/vibamount").midi.max, 12);
    EXPECT_EQ (rows.get ("/voice/vibamount").midi.midi_hi, -1);
    EXPECT_EQ (rows.get ("/voice/vibamount").labels.display_mode, 0);
    EXPECT_EQ (rows.get ("/arp/octave").midi.max, 3);
    // One entry for each value from 0 to 3, so the table must shrink together with the range.
    EXPECT_EQ (rows.get ("/arp/octave").midi.midi_values.size(), 4);
    EXPECT_EQ (rows.get ("/ribbon/mode").midi.default_value, 2);
    EXPECT_EQ (rows.get ("/ribbon/octave").midi.default_value, 1);
}
