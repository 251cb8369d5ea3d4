/*
 * Checks how lists of modulation targets are built from the parameters in a set, and how selectors
 * are then given those lists. Each test files parameters in the shared set, builds a list that
 * points back to it, and reads both sides: the entries in the list and the destination ids written
 * into the parameters found. Parameters must therefore be added before the targets that name them.
 * The last tests cover linking and the paths made for slots.
 */
#include "params/Parameters.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

using qdk_midi::Parameter;
using qdk_midi::Parameters;
using qdk_midi::ValueList;

namespace
{
class ParameterTargets : public vx_test::MessageLoop
{
protected:
    // Files a parameter in the set, with a label that replaces its title if one is given. A failed
    // assertion leaves only this helper; the test itself runs on.
    void add (const juce::String& path, const juce::String& label = {})
    {
        Parameter p (path);

        if (label.isNotEmpty())
            p.set_label_pair (label, {});

        ASSERT_TRUE (p.add_to (set));
    }

    // The part counts from 0 and -1 means none: part 1 looks under "/s2" when the prefix is "/s".
    // The 4 is the link key the tests later find in the parameters.
    ValueList make_list (int part = -1)
    {
        ValueList list;
        list.owner = &set;
        list.opt_a = list.opt_b = true;
        list.number_a = 4;
        list.number_b = part;
        return list;
    }

    // Lists hold a pointer to this set, so it has to outlive them.
    Parameters set;
};
} // namespace

TEST_F (ParameterTargets, ParamTargetsNameByTitleAndSkipMissingNames)
{
    add ("/osc1/wave_scan");
    add ("/osc1/semi", "Coarse");
    auto list = make_list();

    // No parameter is called "absent", so it and its value 1 are passed over. The name "wavescan"
    // finds wave_scan because paths are filed without underscores.
    list.add ("None", 0).add_param_targets ("Osc 1", "/osc1", {"wavescan", "absent", "semi"}, {554, 1, 513}, {});

    ASSERT_EQ (list.entries.size(), 3u);
    EXPECT_EQ (list.entries[1].name, "Osc 1/Wave Scan");
    EXPECT_EQ (list.entries[2].name, "Osc 1/Coarse");
    EXPECT_EQ (list.entries[2].value, 513);
    EXPECT_EQ (list.entries[2].position, 2); // running count: the missing name took no place

    const auto* semi = set.find_param ("/osc1/semi");
    EXPECT_EQ (semi->midi.dest_id, 2);
    EXPECT_EQ (semi->midi.dest_id2, 2);
    EXPECT_EQ (semi->midi.dest_group2, -1);
    EXPECT_EQ (semi->midi.link_key, 4);
}

TEST_F (ParameterTargets, PositionsPlaceholderAndQualification)
{
    add ("/fx/rate");
    add ("/s2/rate");
    set.part_prefix = "/s";

    auto list = make_list (1);
    list.add_param_targets ("A", ":/fx", {"rate", "absent"}, {5, 9}, {-1});
    list.add_param_targets ("B", "", {"rate"}, {7}, {});

    ASSERT_EQ (list.entries.size(), 2u);
    EXPECT_EQ (list.entries[0].position, 5); // -1 alone: positions are the values
    // The empty position list means a running count, and one entry is already there.
    EXPECT_EQ (list.entries[1].position, 1);
    EXPECT_EQ (set.find_param ("/fx/rate")->midi.dest_id, 0); // ":" base: never qualified
    EXPECT_EQ (set.find_param ("/s2/rate")->midi.dest_id, 1);
    EXPECT_EQ (set.find_param ("/s2/rate")->midi.dest_group, 1);

    // "/dummy" is the blank placeholder line.
    auto blank = make_list();
    // No parameter is filed under this name, yet it gets an entry, unlike "absent" above, which is
    // skipped.
    blank.add_param_targets ("C", ":", {"dummy"}, {3}, {});
    ASSERT_EQ (blank.entries.size(), 1u);
    EXPECT_TRUE (blank.entries[0].name.isEmpty());
    EXPECT_EQ (blank.entries[0].value, 3);
}

TEST_F (ParameterTargets, ModDepthAndMacroPositionsKeepTheirNumbers)
{
    // Filed under the short paths looked up below: /mod1/depth, /mod32/depth and /m3/pos.
    add ("/mod_1/depth");
    add ("/mod_32/depth");
    add ("/macro_3/position");
    auto list = make_list();

    list.add_mod_depth_targets ("Mod Depth").add_macro_pos_targets ("Macro");

    ASSERT_EQ (list.entries.size(), 3u);
    EXPECT_EQ (list.entries[1].name, "Mod Depth/32");
    // Values follow the slot number, not the place in the list: slot 32 is the second entry here
    // and still gets 607.
    EXPECT_EQ (list.entries[1].value, 607);
    EXPECT_EQ (list.entries[2].name, "Macro/3");
    EXPECT_EQ (list.entries[2].value, 338);

    // Depth targets keep their link key; macro positions take the list's.
    EXPECT_EQ (set.find_param ("/mod32/depth")->midi.link_key, 0);
    EXPECT_EQ (set.find_param ("/mod32/depth")->midi.dest_id2, 1);
    EXPECT_EQ (set.find_param ("/m3/pos")->midi.link_key, 4);
}

TEST_F (ParameterTargets, LinkingGivesEverySelectorItsList)
{
    add ("/m1d2/dest");
    add ("/mod2/dest");
    set.macro_count = 1;
    set.dests_per_macro = 2;

    set.link_macro_dests (-1); // no list 0 yet: only the macro selectors, with an empty list
    // The last index of an empty list, 0 - 1.
    EXPECT_EQ (set.find_param ("/m1d2/dest")->midi.max, -1);
    EXPECT_TRUE (set.find_param ("/mod2/dest")->value_list.entries.empty());

    ValueList list;
    list.add ("None", 0).add ("Env 1", 129).add ("Env 2", 130);
    set.macro_dests = list;
    set.mod_dest_lists[0] = list;
    set.mod_slot_counts[0] = 2;
    set.link_macro_dests (-1);

    for (auto* name : {"/m1d2/dest", "/mod2/dest"})
    {
        const auto* p = set.find_param (name);
        // Three entries, so the last index is 2; the codes sent are the entries' values 0, 129 and
        // 130.
        EXPECT_EQ (p->midi.max, 2) << name;
        EXPECT_EQ (p->value_list.entries.size(), 3u) << name;
        EXPECT_EQ (p->midi.midi_values, (juce::Array<int>{0, 129, 130})) << name;
    }

    // The selectors of one list refer to one table of codes; a change to one selector's codes
    // stays its own.
    add ("/m1d1/dest");
    // Linking reaches only the selectors present at the time, so the one just added needs another
    // run.
    set.link_macro_dests (-1);
    auto& first = *set.find_param ("/m1d1/dest");
    auto& second = *set.find_param ("/m1d2/dest");
    EXPECT_TRUE (first.midi.midi_values.shares_table_with (second.midi.midi_values));
    EXPECT_TRUE (first.midi.sysex_values.shares_table_with (second.midi.sysex_values));
    // Changing a shared table gives this selector its own; the second still reads the old codes.
    first.midi.midi_values.clear();
    first.midi.sysex_values.add (7);
    EXPECT_EQ (second.midi.midi_values, (juce::Array<int>{0, 129, 130}));
    EXPECT_EQ (second.midi.sysex_values, (juce::Array<int>{0, 1, 2}));
}

TEST_F (ParameterTargets, SlotNamesAndPaths)
{
    // Slot numbers go in from 0 and come out from 1; a destination of -1 leaves the "d" part out
    // of the path.
    const std::pair<juce::String, juce::String> cases[] = {
        {set.get_macro_path (0, -1, "pos"), "/m1/pos"},
        {set.get_macro_path (0, 2, "amount"), "/m1d3/amount"},
        {set.get_mod_path (5, 31, "depth"), "/mod32/depth"}, // the link key is not part of the path
        {set.get_mod_name (5, 9), "Mod 10"},
        {set.get_macro_dest_name (1, 7), "Macro 2-Dest: 8"},
    };

    for (const auto& [got, expected] : cases)
        EXPECT_EQ (got, expected);

    // Qualified for part 2 under the prefix /part.
    set.defaults.prefix = "part2";
    add ("/mod1/depth");
    set.part_prefix = "/part";
    auto list = make_list (1);
    list.add_mod_depth_targets ("Mod Depth");
    ASSERT_EQ (list.entries.size(), 1u);
    EXPECT_EQ (set.find_param ("/part2/mod1/depth")->midi.dest_group2, 1);
}
