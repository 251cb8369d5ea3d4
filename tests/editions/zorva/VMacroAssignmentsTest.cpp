/*
 * Drives Preset::apply_vmacros with a real engine and the edition's parameter set. Values under
 * "/vmN/destX" and the patch's macro names go in; the engine's macro targets, names and
 * custom-name flags come out, and keys absent from the patch are filled in on the way. Most tests
 * therefore check both the macros and the patch's own values afterwards. The "has_vmacro" flag
 * decides whether the call does anything, so each test installs its own flags first.
 */
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "library/Preset.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "support/PresetFixture.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <limits>

// A loaded patch hands its virtual macro assignments to the MIDI processor's macros, with the
// destinations numbered as the edition's parameter set lists them.

namespace
{
// The edition lists 198 destination parameters, "Arp Mode" first and "Voice Glidetime" last; the
// list's entries without a parameter ("None", "All Osc Pitch", the controller numbers) are not
// numbered.
constexpr int listed_destinations = 198;

class VMacroAssignments : public vx_test::TempHome
{
protected:
    // The order matters: the parameter set takes the settings and the engine before it creates its
    // parameters, param() finds nothing until that is done, and the patch is built on the engine.
    void SetUp() override
    {
        TempHome::SetUp();
        settings = std::make_unique<qdk_vx::Zorva::AppState> (nullptr);
        engine = std::make_unique<qdk_midi::MIDIProcessor> (nullptr, nullptr, nullptr, new qdk_midi::Sysex_Processor);
        set = std::make_unique<qdk_vx::Zorva::Parameters> (settings.get());
        set->set_midi_processor (engine.get());
        set->create_parameters();
        patch = std::make_unique<qdk_midi::Preset> (engine.get(), 0, "Patch", "Patch");
    }

    // Takes things down in reverse, since the patch and the parameter set were both given a bare
    // pointer to the engine.
    void TearDown() override
    {
        patch.reset();
        set.reset();
        engine.reset();
        TempHome::TearDown();
    }

    qdk_midi::Parameter* param (const juce::String& name)
    {
        auto* p = set->find_param (name);
        // A missing parameter is recorded as a failure but does not stop the test, so a null
        // returned here can't pass unnoticed in a later comparison with an empty target.
        EXPECT_NE (p, nullptr) << name;
        return p;
    }

    /** The patch's keys under "/vm", with their values. */
    std::map<juce::String, int> vm_values() const
    {
        std::map<juce::String, int> found;

        for (const auto& [key, value] : patch->values)
            if (key.startsWith ("/vm"))
                found[key] = value;

        return found;
    }

    // Counts from 0 while the patch's keys count from 1: macro (0) belongs to "/vm1".
    qdk_midi::VMacro_Data& macro (int i) { return engine->vmacros[(size_t) i]; }

    std::unique_ptr<qdk_vx::Zorva::AppState> settings;
    std::unique_ptr<qdk_midi::MIDIProcessor> engine;
    std::unique_ptr<qdk_vx::Zorva::Parameters> set;
    std::unique_ptr<qdk_midi::Preset> patch;
};
} // namespace

TEST_F (VMacroAssignments, APatchWithoutAssignmentsClearsEveryDestinationAndHoldsThe32DestinationKeys)
{
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"has_vmacro"}));
    for (int i = 0; i < 8; ++i)
    {
        // Leaves an old target in a different slot from macro to macro (slot 1 for macro 5), so
        // that clearing just the first slot would not pass.
        macro (i).targets[(size_t) (i % 4)] = {param ("/amp/level"), 5, 90, 60};
        macro (i).set_name ("Old " + juce::String (i));
    }
    // A value outside "/vm", which the call has to leave in place; it is the extra 1 in the size
    // check below.
    patch->set_value ("/amp/level", 70, false);

    patch->apply_vmacros();

    std::map<juce::String, int> expected;
    // 8 macros with 4 slots each give the 32 keys, all with destination 0, meaning none.
    for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "8"})
        for (const char* l : {"a", "b", "c", "d"})
            expected[juce::String ("/vm") + n + "/dest" + l + "/dest"] = 0;
    EXPECT_EQ (vm_values(), expected); // no start, end or depth for an empty destination
    EXPECT_EQ (patch->values.size(), expected.size() + 1);

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        for (const auto& t : macro (i).targets)
            EXPECT_EQ (t.parameter, nullptr);
        // Only the destination goes; the range stays with the slot.
        EXPECT_EQ (macro (i).targets[(size_t) (i % 4)].start, 5);
        // The brackets mark a macro without a destination. The number shown is the index plus 1.
        EXPECT_EQ (macro (i).name, "[V-Macro " + juce::String (i + 1) + "]");
        EXPECT_FALSE (macro (i).custom_name);
    }
}

TEST_F (VMacroAssignments, WithoutTheFeatureThePatchAndTheMacrosStayAsTheyAre)
{
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{}));
    macro (0).targets[0] = {param ("/amp/level"), 5, 90, 60};
    macro (0).name = "Level";
    // With the feature on, 11 would select "/osc1/semi"; here the slot keeps its old target.
    patch->set_value ("/vm1/desta/dest", 11, false);
    patch->vmacro_names.set (0, "Pitch");
    const auto values_before = patch->values;

    patch->apply_vmacros();

    EXPECT_EQ (patch->values, values_before);
    EXPECT_EQ (macro (0).targets[0].parameter, param ("/amp/level"));
    EXPECT_EQ (macro (0).name, "Level");
    EXPECT_EQ (macro (1).targets[0].parameter, nullptr);
}

TEST_F (VMacroAssignments, StoredDestinationsPointTheMacrosAtTheListedParameters)
{
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"has_vmacro"}));
    // Destination numbers count from 1, so 1 is the first listed parameter and 198 the last.
    // Several keys are left out on purpose, to see them filled in.
    const std::map<juce::String, int> stored{
        {"/vm1/desta/dest", 1},
        {"/vm1/desta/start", 10},
        {"/vm1/desta/end", 100},
        {"/vm1/desta/depth", 64},
        {"/vm2/destb/dest", 11},
        {"/vm2/destd/dest", 19}, // 19: past "All Osc Pitch", which has no parameter
        {"/vm3/destc/dest", listed_destinations},
        {"/vm4/destb/dest", 12},
    };
    for (const auto& [key, value] : stored)
        patch->set_value (key, value, false);
    // Names are indexed from 0: 3 belongs to "/vm4", which has a destination, and 4 to "/vm5",
    // which has none.
    patch->vmacro_names.set (3, "Shape");
    patch->vmacro_names.set (4, "Unused");
    macro (5).set_name ("Mine");

    patch->apply_vmacros();

    const auto& one = macro (0).targets[0];
    EXPECT_EQ (one.parameter, param ("/arp/mode"));
    EXPECT_EQ (std::vector<int> ({one.start, one.end, one.depth}), std::vector<int> ({10, 100, 64}));
    // With a single destination and no name in the patch, the macro takes the parameter's name.
    EXPECT_EQ (macro (0).name, "Arp Mode");

    // A missing start, end or depth is added to the patch as 0 and read as such.
    EXPECT_EQ (macro (1).targets[1].parameter, param ("/osc1/semi"));
    EXPECT_EQ (macro (1).targets[3].parameter, param ("/mutant1/ratio"));
    EXPECT_EQ (macro (1).targets[3].end, 0);
    EXPECT_EQ (patch->values.at ("/vm2/destd/depth"), 0);
    // An empty slot gets its destination key but no range, even beside used slots of the same
    // macro.
    EXPECT_EQ (patch->values.count ("/vm2/desta/start"), 0u);
    // Two destinations give no single parameter name, so the macro shows its number, without the
    // brackets of an empty one.
    EXPECT_EQ (macro (1).name, "V-Macro 2");

    EXPECT_EQ (macro (2).targets[2].parameter, param ("/voice/glidetime"));
    // The patch's name wins over the name of the one assigned parameter.
    EXPECT_EQ (macro (3).name, "Shape");
    EXPECT_TRUE (macro (3).custom_name);
    EXPECT_EQ (macro (4).name, "Unused"); // named, but without a destination: the name stays
    EXPECT_TRUE (macro (4).custom_name);
    EXPECT_EQ (macro (5).name, "[V-Macro 6]"); // the patch names none: the user's name goes
    EXPECT_FALSE (macro (5).custom_name);
}

TEST_F (VMacroAssignments, ADestinationNumberOutsideTheListGivesNoDestination)
{
    vx_test::ScopedAppState flags (std::make_shared<vx_test::FlagAppState> (juce::StringArray{"has_vmacro"}));

    // The first number past the end, one far past it, and negatives. The lowest int is the value
    // at which subtracting 1 to get an index would overflow.
    for (const int d : {listed_destinations + 1, 5000, -1, std::numeric_limits<int>::min()})
    {
        SCOPED_TRACE (d);
        // Set afresh in every round, because the round before cleared the target and changed its
        // range. Refreshing the label as well means the bracketed name expected below has to come
        // from apply_vmacros.
        macro (6).targets[2] = {param ("/amp/level"), 0, 127, 127};
        macro (6).update_label();
        patch->set_value ("/vm7/destc/dest", d, false);
        patch->set_value ("/vm7/destc/end", 40, false);

        patch->apply_vmacros();

        EXPECT_EQ (macro (6).targets[2].parameter, nullptr);
        EXPECT_EQ (macro (6).targets[2].end, 40);
        EXPECT_EQ (macro (6).name, "[V-Macro 7]");
        // The patch keeps the number it was given; it is not rewritten to 0.
        EXPECT_EQ (patch->values.at ("/vm7/destc/dest"), d);
        // Unlike destination 0, an unusable number still gets its missing range keys. The patch is
        // shared by the rounds, so the first one adds the key and the later ones find it there.
        EXPECT_EQ (patch->values.count ("/vm7/destc/start"), 1u);
    }
}
