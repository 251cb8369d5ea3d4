/*
 * Checks how a parameter set connects modulation slots and macro destinations to the parameters
 * they drive, and what it derives from its parameter list: menus, assignable names, name groups
 * and colours. The mapping tests write through the set and read the result back from the selector
 * and depth parameters, where a mapping is held. The menu tests turn a built menu into one line of
 * text, which covers order, nesting and item ids in a single comparison. Settings and flags come
 * from hooks or the global settings object, which the tests replace as needed.
 */
#include "app/AppState.h"
#include "editions/zorva/AppState.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"
#include "support/RecordingControl.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <map>

using qdk_midi::MappingInfo;
using qdk_midi::Parameter;
using qdk_midi::Parameters;
using qdk_midi::ValueList;

namespace
{

/** Three modulation slots and the macro destinations m1d1 and m3d2 (four per macro), over the
    list None, Env 2/Attack, Osc 1/Pitch.
*/
class Mapping : public vx_test::MessageLoop
{
protected:
    void SetUp() override
    {
        set.set_midi_processor (&engine);

        for (auto* path : {"/env2/attack", "/osc1/pitch"})
            add (path);

        for (auto* slot : {"/mod1", "/mod2", "/mod3", "/m1d1", "/m3d2"})
        {
            add (juce::String (slot) + "/dest");
            add (juce::String (slot) + "/depth", -64, 63);
        }

        ValueList list;
        list.owner = &set;
        list.opt_a = list.opt_b = true;
        list.add ("None", 0)
            .add_param_targets ("Env 2", "/env2", {"attack"}, {530}, {})
            .add_param_targets ("Osc 1", "/osc1", {"pitch"}, {513}, {});

        set.macro_dests = list;
        // Filed under link key 0, for list and slot count alike; a parameter with another key
        // finds neither.
        set.mod_dest_lists[0] = list;
        set.mod_slot_counts[0] = 3;
        // Three macros of four destinations give the combined numbers 0 to 11, although only
        // numbers 0 and 9 have parameters here.
        set.macro_count = 3;
        set.dests_per_macro = 4;
        set.link_macro_dests (-1);
        // Cleared so that a pending refresh seen later in a test was raised by the test itself.
        engine.set_refresh_pending (false);
    }

    void add (const juce::String& path, int lo = 0, int hi = 127)
    {
        Parameter p (path);
        p.set_range (lo, hi, -1, -1, false);
        ASSERT_TRUE (p.add_to (set));
    }

    Parameter& get (const juce::String& name)
    {
        auto* p = set.find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    int value (const juce::String& name) { return get (name).get_value(); }

    /** Points slot n (1..3) at list entry u with the given depth. */
    void point (int n, int u, int depth)
    {
        // Slot numbers are one-based in the names and zero-based in set_mod_dest, so /mod1 here is
        // slot 0 there.
        const auto slot = "/mod" + juce::String (n);
        get (slot + "/dest").set_val (u, false);
        get (slot + "/depth").set_val (depth, false);
    }

    qdk_midi::MIDIProcessor engine;
    Parameters set;
};
} // namespace

TEST_F (Mapping, ModMapSetsOnlyTheDestinationAndUnmapClearsBothAndRepaintsTheOldOne)
{
    auto& attack = get ("/env2/attack");
    auto& pitch = get ("/osc1/pitch");
    // These ids equal the positions in the list, where None is 0, and they are the numbers the
    // selectors must hold below.
    ASSERT_EQ (attack.midi.dest_id2, 1);
    ASSERT_EQ (pitch.midi.dest_id2, 2);
    get ("/mod1/depth").set_val (20, false);

    set.set_mod_dest (0, attack, false);
    EXPECT_EQ (value ("/mod1/dest"), 1);
    EXPECT_EQ (value ("/mod1/depth"), 20);
    EXPECT_FALSE (attack.needs_repaint); // the slot held None: nothing to repaint

    // Mapping the slot elsewhere repaints the destination it leaves.
    set.set_mod_dest (0, pitch, false);
    EXPECT_EQ (value ("/mod1/dest"), 2);
    EXPECT_TRUE (attack.needs_repaint);
    EXPECT_FALSE (pitch.needs_repaint);
    EXPECT_TRUE (engine.is_refresh_pending());

    set.set_mod_dest (0, pitch, true);
    EXPECT_EQ (value ("/mod1/dest"), 0);
    EXPECT_EQ (value ("/mod1/depth"), 0);
    EXPECT_TRUE (pitch.needs_repaint);
}

TEST_F (Mapping, MacroCombinedNumberAddressesMacroAndDestination)
{
    auto& pitch = get ("/osc1/pitch");
    get ("/m3d2/depth").set_val (-30, false);

    set.set_macro_dest (9, pitch, false); // 9 with 4 per macro: third macro, second destination
    // Macro selectors are compared with dest_id, the modulation selectors above with the values of
    // dest_id2: the two kinds number their targets through separate fields.
    EXPECT_EQ (value ("/m3d2/dest"), pitch.midi.dest_id);
    EXPECT_EQ (value ("/m1d1/dest"), 0);

    // Only m1d1 and m3d2 exist, and m2d1 has a selector without a depth: every list still has one
    // entry per destination, so entry 9 of each is the third macro's second destination.
    add ("/m2d1/dest");
    const auto info = set.get_macro_targets (pitch);
    ASSERT_EQ (info.names.size(), 12);
    EXPECT_EQ (info.names[9], "Macro 3-Dest: 2");
    ASSERT_EQ (info.texts.size(), 12);
    ASSERT_EQ (info.mapped.size(), 12u);
    ASSERT_EQ (info.targets.size(), 12u);
    ASSERT_EQ (info.selectors.size(), 12u);
    EXPECT_EQ (info.texts[0], "None (0)");
    // Entry 4 is 1 * 4 + 0, the second macro's first destination: with no depth there is no text,
    // but its selector is still listed. Entry 5 has no parameters, so its selector is null.
    EXPECT_EQ (info.texts[4], "");
    EXPECT_EQ (info.selectors[4], &get ("/m2d1/dest"));
    EXPECT_EQ (info.selectors[5], nullptr);
    EXPECT_EQ (info.texts[9], "Osc 1 Pitch (-30)");
    for (size_t i = 0; i < info.mapped.size(); ++i)
        EXPECT_EQ (info.mapped[i], i == 9) << i;
    EXPECT_EQ (info.targets[9], &pitch);
    EXPECT_TRUE (set.is_macro_mapped (pitch));

    set.set_macro_dest (9, pitch, true);
    EXPECT_EQ (value ("/m3d2/dest"), 0);
    EXPECT_EQ (value ("/m3d2/depth"), 0);
    EXPECT_FALSE (set.is_macro_mapped (pitch));

    // A set without destinations per macro maps nothing (it used to divide by zero).
    set.dests_per_macro = 0;
    // With no destinations per macro, 9 cannot be split into a macro and a destination, so the
    // call must leave the selector at None.
    set.set_macro_dest (9, pitch, false);
    EXPECT_EQ (value ("/m3d2/dest"), 0);
    EXPECT_TRUE (set.get_macro_targets (pitch).names.isEmpty());
}

// Slot 1 points at Env 2 Attack with depth 0, slot 2 at Osc 1 Pitch with depth 40, slot 3 at None.
TEST_F (Mapping, TargetsTextsAndMappedFlagsFollowTheMapOption)
{
    auto& attack = get ("/env2/attack");
    auto& pitch = get ("/osc1/pitch");
    point (1, 1, 0);
    point (2, 2, 40);
    point (3, 0, 5);

    struct Case
    {
        bool option;
        std::vector<bool> attack_mapped;
        std::vector<Parameter*> targets;
        bool attack_painted, pitch_painted;
    };

    // With the option on, a slot at depth 0 counts as unmapped, so slot 1 loses its target and
    // Attack is not painted. With it off the selector alone decides, and slot 1 maps Attack. Slot
    // 2 has depth 40 and maps Pitch either way.
    const Case cases[] = {
        {true, {false, false, false}, {nullptr, &pitch, nullptr}, false, true},
        {false, {true, false, false}, {&attack, &pitch, nullptr}, true, true},
    };

    for (const auto& c : cases)
    {
        set.mod_map_option = c.option;
        const auto info = set.get_mod_targets (attack);

        EXPECT_EQ (info.names, juce::StringArray ({"Mod 1", "Mod 2", "Mod 3"}));
        EXPECT_EQ (info.texts, juce::StringArray ({"Env 2 Attack (0)", "Osc 1 Pitch (40)", "None (5)"}));
        EXPECT_EQ (info.selectors,
                   (std::vector<Parameter*>{&get ("/mod1/dest"), &get ("/mod2/dest"), &get ("/mod3/dest")}));
        EXPECT_EQ (info.mapped, c.attack_mapped) << c.option;
        EXPECT_EQ (info.targets, c.targets) << c.option;
        EXPECT_EQ (set.is_mod_mapped (attack), c.attack_painted) << c.option;
        EXPECT_EQ (set.is_mod_mapped (pitch), c.pitch_painted) << c.option;
    }
}

// A link key the set has no list or count for lists and maps nothing instead of throwing.
TEST_F (Mapping, UnknownLinkKeyListsNothing)
{
    auto& pitch = get ("/osc1/pitch");
    point (1, 2, 40);
    // Slot 1 does point at Pitch, so only the key, which has no entry in either table, can make
    // the set report nothing.
    pitch.midi.link_key = 7;

    EXPECT_NO_THROW ({
        EXPECT_TRUE (set.get_mod_targets (pitch).names.isEmpty());
        EXPECT_FALSE (set.is_mod_mapped (pitch));
    });

    // The count alone would promise three slots, but without a list their values have no texts, so
    // nothing may be listed.
    set.mod_slot_counts[7] = 3; // a count without a list
    EXPECT_NO_THROW (EXPECT_TRUE (set.get_mod_targets (pitch).texts.isEmpty()));
}

TEST_F (Mapping, DestinationHighlightNeedsOptionFlagAndSetting)
{
    vx_test::Recording_Control control;
    get ("/osc1/pitch").control = &control;
    point (2, 2, 40);
    get ("/m1d1/dest").set_val (2, false);

    bool flag = true, setting = true;
    // The hooks read the two locals by reference, so flipping a local changes the next answer, and
    // any other name gets false.
    set.context.has_feature_flag = [&] (const juce::String& f) { return flag && f == "has_extended_macro_mod_map"; };
    set.context.get_bool_setting = [&] (const juce::String& s) { return setting && s == "show_macro_mod_map"; };

    set.show_mod_map (get ("/mod2/depth"));
    set.show_macro_map (get ("/m1d1/depth"));
    EXPECT_EQ (control.destinations, 2);

    set.show_mod_map (get ("/mod1/depth")); // slot 1 holds None
    EXPECT_EQ (control.destinations, 2);

    // From here one condition at a time is switched off, with the others on. The count must still
    // be 2 at the end, so a highlight let through in any of the three calls shows.
    set.mod_map_option = false;
    set.show_mod_map (get ("/mod2/depth"));
    set.mod_map_option = true;
    flag = false;
    set.show_mod_map (get ("/mod2/depth"));
    flag = true;
    setting = false;
    set.show_macro_map (get ("/m1d1/depth"));
    EXPECT_EQ (control.destinations, 2);
}

//==============================================================================
namespace
{
/** Every item of a menu as "sub-menu/.../text=id", in menu order. */
juce::StringArray items_of (const juce::PopupMenu& menu, const juce::String& path = {})
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
            lines.addArray (items_of (*item.subMenu, path + item.text + "/"));
        else
            lines.add (path + item.text + "=" + juce::String (item.itemID));
    }

    return lines;
}

juce::String describe (const juce::PopupMenu& menu)
{
    return items_of (menu).joinIntoString (", ");
}

class ParamMenu : public vx_test::MessageLoop
{
protected:
    void SetUp() override
    {
        set.context.get_section_name = [] (int order)
        { return sections.count (order) ? sections.at (order) : "Unknown"; };
    }

    /** A path "/fx/..." is declared as the edition declares its effects: under the prefix "fx". */
    int add (const juce::String& path, int order, int cc = 20)
    {
        const bool effect = path.startsWith ("/fx/");
        // The prefix is set on each call, so an effect does not pass its prefix on to the next
        // parameter. For "/fx/pre/type" the first three characters are cut from the path and the
        // prefix supplies them.
        set.defaults.prefix = effect ? "fx" : "";
        Parameter p (effect ? path.substring (3) : path);
        p.group_order = order;
        p.midi.cc = cc;
        EXPECT_TRUE (p.add_to (set));
        return set.size() - 1;
    }

    std::vector<int> all() const
    {
        std::vector<int> indices;
        for (int i = 0; i < set.size(); ++i)
            indices.push_back (i);
        return indices;
    }

    inline static const std::map<int, juce::String> sections{
        {101, "Osc 1"}, {102, "Osc 2"}, {110, "LFO 10"}, {111, "LFO 2"}, {120, "Env 1"}, {121, "Env 2"}, {130, "Pre"}};
    Parameters set;
};
} // namespace

TEST_F (ParamMenu, ItemsBySectionWithBracketsNestingAndNaturalOrder)
{
    add ("/osc1/wave", 101);
    add ("/osc2/wave", 102, -1); // no MIDI numbers: bracketed
    add ("/lfo10/rate", 110);
    add ("/lfo2/rate", 111);
    add ("/fx/pre/type", 130);

    juce::PopupMenu menu;
    set.build_param_menu (all(), menu, false, {});

    // An id is 1000 plus the index in the set, so the effect added fifth gets 1004. LFO 2 comes
    // before LFO 10 because numbers inside names are compared as numbers.
    EXPECT_EQ (describe (menu),
               "fx/Pre/Type=1004, LFO 2/Rate=1003, LFO 10/Rate=1002, Osc 1/Wave=1000, Osc 2/[Wave]=1001");

    // Below a prefix, large ids.
    set.build_param_menu (all(), menu, true, "/fx");
    // The same effect, index 4, now gets 10000 + 4. The items of the first build are gone, so this
    // build replaced the menu's contents.
    EXPECT_EQ (describe (menu), "Pre/Type=10004");

    // A cleared menu flag leaves the menu as it is.
    set.menu_flag = false;
    set.build_param_menu ({0}, menu, false, {});
    EXPECT_EQ (describe (menu), "Pre/Type=10004");
}

TEST_F (ParamMenu, RenameMergeGroupAndNestLists)
{
    add ("/osc1/wave", 101);
    add ("/osc2/wave", 102);
    add ("/lfo10/rate", 110);
    add ("/lfo2/rate", 111);
    add ("/env1/attack", 120);
    add ("/env2/decay", 121);
    add ("/fx/pre/type", 130);

    set.group_names = {"fx:FX"};
    set.menu_merges = {"Envs:Env 2,Env 1"};
    // The first entry gathers Osc 1 and Osc 2 under their common start. The second sends LFO
    // sections to Mods but holds back those starting with LFO 1, so LFO 10 stays on its own and
    // LFO 2 moves.
    set.menu_groups = {"Osc", "Mods:LFO:LFO 1"};
    set.menu_nests = {"FX:Envs"};

    juce::PopupMenu menu;
    set.build_param_menu (all(), menu, false, {});

    // Nesting appends the child after what the parent holds; names a group holds twice are told apart
    // by the parameters' full names.
    EXPECT_EQ (describe (menu), "FX/Pre/Type=1006, FX/Envs/Attack=1004, FX/Envs/Decay=1005, LFO 10/Rate=1002, "
                                "Mods/Rate=1003, Osc/Osc1 Wave=1000, Osc/Osc2 Wave=1001");
}

//==============================================================================
TEST_F (Mapping, AssignablesAreBoundMappableParametersOfDrivableTypes)
{
    juce::Component control;
    auto& attack = get ("/env2/attack");
    auto& pitch = get ("/osc1/pitch");
    auto& depth = get ("/mod1/depth");
    auto& dest = get ("/mod1/dest");
    for (auto* p : {&attack, &pitch, &depth, &dest})
        p->control = &control;
    pitch.midi.type = 6; // the patch name
    dest.mappable = false;

    // A leftover entry, which must be gone afterwards: collecting starts from an empty list.
    set.assignable_indices = {99};
    set.collect_assignables();

    // Pitch drops out by its type and the selector by its mappable flag; the parameters with no
    // control bound are not candidates.
    EXPECT_EQ (set.assignable_indices, (std::vector<int>{attack.index, depth.index}));
    EXPECT_EQ (set.assignable_names, juce::StringArray (attack.names.display_name, depth.names.display_name));
}

TEST_F (Mapping, NameGroupIsACopyOrEmpty)
{
    set.build_name_groups();
    EXPECT_EQ (set.get_name_group ("mod1").size(), 2);
    EXPECT_TRUE (set.get_name_group ("nothing").isEmpty());
}

TEST_F (Mapping, ColourComesFromTheSettingsTableWithinItsLength)
{
    // The state is process-wide, so the earlier one is kept and put back at the end for the tests
    // that follow.
    const auto previous = qdk_app::exchange_global_app_state (nullptr);
    EXPECT_EQ (set.get_colour (0), 0xffffffffu); // no settings object

    auto state = std::make_shared<qdk_vx::Zorva::AppState> (nullptr);
    qdk_app::exchange_global_app_state (state);
    state->colours = {0x11223344, 0x55667788};

    EXPECT_EQ (set.get_colour (1), 0x55667788u);
    // The table has two entries, so 2 is the first index past it and gives opaque white, as does a
    // negative index.
    EXPECT_EQ (set.get_colour (2), 0xffffffffu); // past the table's end
    EXPECT_EQ (set.get_colour (-1), 0xffffffffu);

    qdk_app::exchange_global_app_state (previous);
}
