/*
 * Checks how make_names turns one raw "group::name" text into the names used for paths, display,
 * identifiers and keys. The helper calls it and gathers the return value and the rewritten
 * arguments in one record. The first test compares whole records against a table of examples; the
 * second looks at words left out of the display name and at the two naming options.
 */
#include "params/ParameterNames.h"

#include <gtest/gtest.h>

namespace
{
// The examples fill this by position, so the order of the fields matters.
struct Names
{
    juce::String canonical, display, ident, short_ident, key, title;
};

// The title and key go in with a value and come out rewritten. The other three start as "stale",
// so a name that make_names failed to write would show up in the comparison.
Names names_of (const juce::String& full_name, const juce::String& segment, const juce::String& key_in,
                qdk_midi::Naming_Options options = {})
{
    Names n;
    n.key = key_in;
    n.title = segment;
    n.display = n.ident = n.short_ident = "stale";
    n.canonical = qdk_midi::make_names (full_name, n.display, n.ident, n.short_ident, n.title, n.key, options);
    return n;
}
} // namespace

TEST (ParameterNames, WorkedExamples)
{
    struct Example
    {
        const char* full_name;
        const char* segment;
        const char* key_in;
        Names expected;
    };

    // In the path, underscores are dropped and known words shortened: sidechain becomes sc, and
    // macro becomes m, but only once, so macro1macro1 gives m1macro1. The title comes from the
    // segment and keeps a blank for each underscore, so a__b gives "A  B". With "envs-" or
    // "sidechains-" in the group the key is rebuilt, which is why "k" becomes sidechains_level.
    const std::vector<Example> examples = {
        {"osc1::wave", "wave", "osc1_wave", {"/osc1/wave", "Osc1 Wave", "Osc1_Wave", "Wave", "osc1_wave", "Wave"}},
        {"envs-env1::attack",
         "attack",
         "envs-env1_attack",
         {"/env1/attack", "Env1 Attack", "Env1_Attack", "Attack", "envs_attack", "Attack"}},
        {"arp::step_offset",
         "step_offset",
         "arp_step_offset",
         {"/arp/stepoffset", "Arp Stepoffset", "Arp_Stepoffset", "Stepoffset", "arp_step_offset", "Step Offset"}},
        {"pre::sidechain",
         "sidechain",
         "pre_sidechain",
         {"/pre/sc", "Pre Sc", "Pre_Sc", "Sc", "pre_sidechain", "Sidechain"}},
        {"m1::pos", "pos", "m1_pos", {"/m1/pos", "M1 Pos", "M1_Pos", "Pos", "m1_pos", "Pos"}},
        {"pfx::osc1::wave",
         "wave",
         "osc1_wave",
         {"/pfx/osc1/wave", "Pfx Osc1 Wave", "Pfx_Osc1_Wave", "Osc1_Wave", "osc1_wave", "Wave"}},
        {"xenvs-1::level",
         "level",
         "xenvs-1_level",
         {"/x1/level", "X1 Level", "X1_Level", "Level", "envs_level", "Level"}},
        {"sidechains-2::level",
         "level",
         "k",
         {"/-2/level", "-2 Level", "-2_Level", "Level", "sidechains_level", "Level"}},
        {"macro1macro1::a__b", "a__b", "k", {"/m1macro1/ab", "M1macro1 Ab", "M1macro1_Ab", "Ab", "k", "A  B"}},
        {"osc1::", "", "k", {"/osc1/", "Osc1 ", "Osc1_", "", "k", ""}},
    };

    for (const auto& e : examples)
    {
        SCOPED_TRACE (e.full_name);
        const auto got = names_of (e.full_name, e.segment, e.key_in);
        EXPECT_EQ (got.canonical, e.expected.canonical);
        EXPECT_EQ (got.display, e.expected.display);
        EXPECT_EQ (got.ident, e.expected.ident);
        EXPECT_EQ (got.short_ident, e.expected.short_ident);
        EXPECT_EQ (got.key, e.expected.key);
        EXPECT_EQ (got.title, e.expected.title);
    }
}

TEST (ParameterNames, LeftOutWordsAcronymsAndTheCorvaltFamily)
{
    // Left out of the display words, kept in the ident words.
    auto middle = names_of ("a::mono", "mono", "k");
    // Only the word goes; its separating blank stays. In the middle of a name that leaves two
    // blanks, while a left-out first word leaves none.
    EXPECT_EQ (middle.display, "A ");
    auto inner = names_of ("pfx::mono::x", "x", "k");
    EXPECT_EQ (inner.display, "Pfx  X");
    EXPECT_EQ (inner.ident, "Pfx_Mono_X");
    auto first = names_of ("ss::volume", "volume", "k");
    EXPECT_EQ (first.display, "Volume");
    EXPECT_EQ (first.ident, "Ss_Volume");

    qdk_midi::Naming_Options acronyms;
    acronyms.capitalise_acronyms = true;
    EXPECT_EQ (names_of ("lfo2::rate", "rate", "k", acronyms).display, "LFO2 Rate");
    // Only the leading fx of fxmix is raised; the rest of the word keeps its case.
    EXPECT_EQ (names_of ("fx::fxmix", "fxmix", "k", acronyms).display, "FX FXmix");
    EXPECT_EQ (names_of ("lfo2::rate", "rate", "k").display, "Lfo2 Rate");

    qdk_midi::Naming_Options corvalt;
    corvalt.corvalt_family = true;
    const auto session = names_of ("ss::volume", "volume", "k", corvalt);
    // The family option changes the ident alone: ss reads Session and s1 reads Patch, while the
    // display name still leaves the group out.
    EXPECT_EQ (session.ident, "Session_Volume");
    EXPECT_EQ (session.display, "Volume");
    EXPECT_EQ (names_of ("s1::volume", "volume", "k", corvalt).ident, "Patch_Volume");
    EXPECT_EQ (names_of ("s1::volume", "volume", "k").ident, "S1_Volume");
}
