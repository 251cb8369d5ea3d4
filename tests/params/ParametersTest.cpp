/*
 * Builds parameter sets and checks what registering a row through Parameter::add_to derives for
 * it: index, names, section defaults, sysex key and value table. The cases built on the fixture
 * start from a small ready-made set; several add rows of their own and then look them up again by
 * path, name, offset or key. One case expects a refused row to leave the set as it was. The last
 * case does without the fixture and makes a new set in each round, because the naming settings
 * have to be in place before a row is added.
 */
#include "params/Parameters.h"
#include "support/SmallParameterSet.h"
#include "support/RecordingControl.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

using qdk_midi::Parameter;

// GoogleTest makes a new fixture object for each test, so rows and links that one test adds to the
// set are gone before the next one starts.
class ParametersRegistration : public vx_test::MessageLoop
{
protected:
    // Stays declared above set: members are initialised in order of declaration, and the
    // initialiser of set calls into this one.
    vx_test::SmallParameterSet fixture;
    qdk_midi::Parameters& set = fixture.set();
};

TEST_F (ParametersRegistration, IndexesNamesAndSectionDefaults)
{
    ASSERT_EQ (set.size(), vx_test::SmallParameterSet::size);

    for (int i = 0; i < set.size(); ++i)
    {
        // Asserted rather than expected, because the next lines dereference the pointer.
        ASSERT_NE (set.get_param (i), nullptr);
        EXPECT_EQ (set.get_param (i)->index, i);
        EXPECT_EQ (set.get_param (i)->owner, &set);
        EXPECT_EQ (set.by_index.at (i), set.get_param (i));
    }

    // The index one past the end and a negative index both answer null, so a caller can test the
    // result instead of the range.
    EXPECT_EQ (set.get_param (set.size()), nullptr);
    EXPECT_EQ (set.get_param (-1), nullptr);

    // The section takes two forms here: display_name and alt_name keep the numbered "Env2", while
    // key_name starts with "envs" and path_seg2 joins both.
    auto& attack = fixture.get ("/env2/attack");
    EXPECT_EQ (attack.names.display_name, "Env2 Attack");
    EXPECT_EQ (attack.names.key_name, "envs_attack");
    EXPECT_EQ (attack.names.title, "Attack");
    EXPECT_EQ (attack.names.alt_name, "Env2 Attack");
    EXPECT_EQ (attack.path_seg1, "");
    EXPECT_EQ (attack.path_seg2, "envs-env2");
    EXPECT_EQ (attack.midi.type, 3); // from the section default
    EXPECT_EQ (attack.midi.part, 0);
    EXPECT_EQ (attack.group_order, 200);
    EXPECT_NE (attack.get_invoker(), nullptr);

    EXPECT_EQ (fixture.get ("/filter/cutoff").midi.type, 12); // 14-bit type 11 that is not coarse
    // The flags choose the kind of name: the second argument asks for the display name, the third
    // for the ident name with its underscore. With neither, the text is looked up as a path.
    EXPECT_EQ (set.find_param ("Osc1 Wave", true), &fixture.get ("/osc1/wave"));
    EXPECT_EQ (set.find_param ("Osc1_Wave", false, true), &fixture.get ("/osc1/wave"));
    EXPECT_EQ (set.find_param ("/nothing/here"), nullptr);

    EXPECT_EQ (set.name_groups["osc1"].size(), 2);
    EXPECT_EQ (set.name_groups["patch"].size(), 2);
}

TEST_F (ParametersRegistration, BuilderPathsWithUnderscoresAreFoundByTheirCanonicalName)
{
    EXPECT_EQ (set.find_param ("/arp/step_offset"), nullptr);
    // The lookup key drops the underscore, but the row keeps its path as built. The key name also
    // keeps the underscore, and the title turns it into a space.
    auto* p = set.find_param ("/arp/stepoffset");
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->path, "/arp/step_offset");
    EXPECT_EQ (p->names.key_name, "arp_step_offset");
    EXPECT_EQ (p->names.title, "Step Offset");
    EXPECT_TRUE (p->offset_mode);
}

TEST_F (ParametersRegistration, BlockOneOneStaysOutOfTheIdentMap)
{
    // The template for block 1, sub 1 has to exist first, since add_to refuses a row whose block
    // is not registered.
    set.add_sysex_template (1, 1, "Global");
    Parameter p ("/sys/device_id");
    p.midi.block_key = 1;
    p.midi.block_sub = 1;
    p.set_sysex_offset (3);
    ASSERT_TRUE (p.add_to (set));

    EXPECT_NE (set.find_param ("/sys/deviceid"), nullptr);
    EXPECT_NE (set.find_param ("Sys Deviceid", true), nullptr);
    EXPECT_EQ (set.find_param ("Sys_Deviceid", false, true), nullptr);
}

TEST_F (ParametersRegistration, SysexKeysNeverCollideAndKeepTheirOrder)
{
    // Offset 100 with type 13 and offset 1001 with type 3 used to read as the same key.
    Parameter a ("/img/a");
    // Written one after the other, offset and type give the digits 10013 for both rows (100 and
    // 13, 1001 and 3), so only a key that keeps the two fields apart can tell them from each
    // other.
    a.set_type (13).set_sysex_offset (100);
    Parameter b ("/img/b");
    b.set_type (3).set_sysex_offset (1001);
    ASSERT_TRUE (a.add_to (set));
    ASSERT_TRUE (b.add_to (set));

    auto& ra = fixture.get ("/img/a");
    auto& rb = fixture.get ("/img/b");
    // A key of -1 means the row has none, so both rows need a real key before the lookups by key
    // below prove anything.
    ASSERT_NE (ra.sysex_key, -1);
    ASSERT_NE (rb.sysex_key, -1);
    EXPECT_NE (ra.sysex_key, rb.sysex_key);

    auto* buffer = set.find_sysex_template (1, 0);
    ASSERT_NE (buffer, nullptr);
    EXPECT_EQ (buffer->find_index_by_key (ra.sysex_key), ra.index);
    EXPECT_EQ (buffer->find_index_by_key (rb.sysex_key), rb.index);
    EXPECT_EQ (buffer->find_by_offset (1001), &rb);
    EXPECT_EQ (buffer->find_by_name ("/img/a"), &ra);

    // Every key of the set is distinct and orders like (offset, type, bits).
    std::vector<std::pair<int, juce::int64>> by_offset;
    for (auto* p : set.params)
        if (p->sysex_key != -1)
            by_offset.emplace_back (p->midi.sysex_offset, p->sysex_key);
    // Pairs sort by offset and then by key. Between different offsets the strict comparison below
    // shows that keys grow with the offset; at equal offsets it shows that no two keys are the
    // same.
    std::sort (by_offset.begin(), by_offset.end());
    for (size_t i = 1; i < by_offset.size(); ++i)
        EXPECT_LT (by_offset[i - 1].second, by_offset[i].second);

    using P = qdk_midi::Parameters;
    // An unset field (-1) sorts ahead of 0 in that same field. The three lines show this for the
    // offset and then for each of the two last arguments.
    EXPECT_LT (P::make_sysex_key (1, 0, -1, 3, -1, -1), P::make_sysex_key (1, 0, 0, 3, -1, -1));
    EXPECT_LT (P::make_sysex_key (1, 0, 5, 3, -1, -1), P::make_sysex_key (1, 0, 5, 3, 0, -1));
    EXPECT_LT (P::make_sysex_key (1, 0, 5, 3, 0, -1), P::make_sysex_key (1, 0, 5, 3, 0, 2));
    // Large values in every lower field of block 1 still sort below the smallest ones of block 2,
    // so no field may spill into the one above it.
    EXPECT_LT (P::make_sysex_key (1, 15, 9999, 99, 7, 7), P::make_sysex_key (2, 0, -1, 0, -1, -1));
    EXPECT_EQ (P::make_sysex_key (1, 0, 5, 300, -1, -1), -1); // a type the key cannot hold

    // A parameter at the same address as an earlier one keeps no key; the first keeps its place.
    Parameter twin ("/img/twin");
    twin.set_type (13).set_sysex_offset (100);
    // Losing the key does not refuse the row: it is added and can be found by its path.
    ASSERT_TRUE (twin.add_to (set));
    EXPECT_EQ (fixture.get ("/img/twin").sysex_key, -1);
    EXPECT_EQ (buffer->find_index_by_key (ra.sysex_key), ra.index);
}

TEST_F (ParametersRegistration, NoKeyForParametersOutsideTheImageAndValueTablesFromFirstToLast)
{
    EXPECT_EQ (fixture.get ("/patch/tempo").sysex_key, -1);
    EXPECT_NE (fixture.get ("/patch/title").sysex_key, -1);

    Parameter t ("/img/table");
    // Both ends belong to the table, so 3 to 5 gives three values.
    t.value_table_first = 3;
    t.value_table_last = 5;
    ASSERT_TRUE (t.add_to (set));
    EXPECT_EQ (fixture.get ("/img/table").midi.midi_values, juce::Array<int> ({3, 4, 5}));
}

TEST_F (ParametersRegistration, AParameterOfAnUnregisteredBlockIsRefused)
{
    // Taken before the attempt, so that a refused row which still used up an index would show in
    // next_index. A gap there would break the rule that a row's index is its position.
    const int before = set.size();
    Parameter p ("/other/block");
    p.midi.block_key = 3;
    p.midi.block_sub = 2;
    EXPECT_FALSE (p.add_to (set));
    EXPECT_EQ (set.size(), before);
    EXPECT_EQ (set.next_index, before);
    EXPECT_EQ (set.find_param ("/other/block"), nullptr);
}

TEST_F (ParametersRegistration, PartPathsMappingsAndLinkedControls)
{
    set.part_prefix = "/part";
    // The part argument counts from zero, with -1 for no part: 0 gives "/part1".
    EXPECT_EQ (set.get_part_path ("/osc1/wave", -1), "/osc1/wave");
    EXPECT_EQ (set.get_part_path ("/osc1/wave", 0), "/part1/osc1/wave");
    // Here the number is used as it stands: 2 selects "/part2", and 0 clears the prefix.
    set.set_name_suffix (2);
    EXPECT_EQ (set.selected_part_prefix, "/part2");
    set.set_name_suffix (0);
    EXPECT_TRUE (set.selected_part_prefix.isEmpty());

    EXPECT_FALSE (set.has_mappings());
    set.mod_dest_lists[3].add ("x", 1); // a list without list 0 does not throw
    EXPECT_FALSE (set.has_mappings());
    // Only the entry in list 0 turns the answer to true; the one in list 3 did not count.
    set.mod_dest_lists[0].add ("y", 2);
    EXPECT_TRUE (set.has_mappings());

    vx_test::Recording_Control control;

    auto& selector = fixture.get ("/osc1/wave");
    // Instance 1 and value 2 equal the dest_group2 and dest_id given to both rows below, which
    // ties those rows to this selector.
    selector.instance = 1;
    selector.set_val (2, false);
    auto& destination = fixture.get ("/fx/mix");
    destination.midi.dest_id = 2;
    destination.midi.dest_group2 = 1;
    destination.control = &control;
    juce::Component plain;
    fixture.get ("/osc1/level").control = &plain; // not a bindable control: skipped
    // The same ids as the destination row, so only the kind of control can keep this row out of
    // the refresh.
    fixture.get ("/osc1/level").midi.dest_id = 2;
    fixture.get ("/osc1/level").midi.dest_group2 = 1;

    set.refresh_linked_controls (selector);
    EXPECT_EQ (control.destinations, 1);
}

// Names are remembered across sets by what they derive from: the naming settings and the
// internal-parameter underscore are not part of what a later set may take over.
TEST (ParametersNaming, RememberedNamesFollowTheSettingsAndTheInternalFlag)
{
    // One round: the two inputs that shape the names, and the display and ident names expected
    // from them.
    struct Case
    {
        bool acronyms;
        bool internal;
        const char* display;
        const char* ident;
    };

    // All rounds register the same path, and the last repeats the first, so a name kept from a
    // round with other settings would show up in either direction.
    const Case cases[] = {
        {false, false, "Lfo7 Rate", "Lfo7_Rate"},
        {true, false, "LFO7 Rate", "LFO7_Rate"},
        {false, true, "Lfo7 Rate", "_Lfo7_Rate"},
        {false, false, "Lfo7 Rate", "Lfo7_Rate"},
    };

    for (const auto& c : cases)
    {
        qdk_midi::Parameters set ("Naming");
        // Gives one answer whatever flag is asked for. Capturing c by reference holds because the
        // set ends with the round, before c moves on.
        set.context.has_feature_flag = [&c] (const juce::String&) { return c.acronyms; };
        set.context.is_corvalt_family = [] { return false; };

        Parameter row ("/lfo7/rate");
        // The flag puts an underscore in front of the ident name only; display name, title and key
        // name stay the same.
        row.midi.name_flag_a = c.internal;
        ASSERT_TRUE (row.add_to (set));

        const auto* p = set.get_param (0);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->name, "/lfo7/rate");
        EXPECT_EQ (p->names.display_name, c.display);
        EXPECT_EQ (p->names.ident_name, c.ident);
        EXPECT_EQ (p->names.title, "Rate");
        EXPECT_EQ (p->names.key_name, "lfo7_rate");
        EXPECT_EQ (set.find_param (c.display, true), p);
    }
}
