#include "midi/VMacro_Data.h"
#include "params/Parameter.h"

#include <gtest/gtest.h>

// The name of a virtual macro: the user's name, or a label that follows its destinations.

TEST (VMacroData, TheLabelFollowsTheDestinationsUnlessTheUserNamedAMacroThatDrivesSomething)
{
    qdk_midi::Parameter cutoff ("/filter/cutoff"), pitch ("/osc1/semi");
    cutoff.names.display_name = "Filter Cutoff";
    pitch.names.display_name = "Osc1 Semi";

    struct Case
    {
        std::vector<qdk_midi::Parameter*> targets; // slots from A on
        juce::String user_name;                    // given with set_name after the targets
        juce::String expected;
        bool custom;
    };

    const std::vector<Case> cases{
        {{}, "", "[V-Macro 3]", false},
        {{}, "Mine", "Mine", true}, // the user's name stays without destinations too
        {{&cutoff}, "", "Filter Cutoff", false},
        {{nullptr, nullptr, nullptr, &pitch}, "", "Osc1 Semi", false},
        {{&cutoff, nullptr, &pitch}, "", "V-Macro 3", false},
        {{&cutoff}, "Mine", "Mine", true},
        {{&cutoff, &pitch}, "Mine", "Mine", true},
    };

    for (const auto& c : cases)
    {
        qdk_midi::VMacro_Data macro (2);
        macro.name = "Old";

        for (size_t i = 0; i < c.targets.size(); ++i)
            macro.targets[i].parameter = c.targets[i];

        macro.set_name (c.user_name);
        SCOPED_TRACE (c.expected + " from " + juce::String ((int) c.targets.size()) + " slots, name '" + c.user_name +
                      "'");
        EXPECT_EQ (macro.name, c.expected);
        EXPECT_EQ (macro.custom_name, c.custom);
    }
}

TEST (VMacroData, AnEmptyNameHandsTheNameBackToTheDestinations)
{
    qdk_midi::Parameter cutoff ("/filter/cutoff");
    cutoff.names.display_name = "Filter Cutoff";

    qdk_midi::VMacro_Data macro (0);
    macro.targets[1].parameter = &cutoff;
    macro.set_name ("Sweep");
    ASSERT_EQ (macro.name, "Sweep");

    macro.set_name ("");
    EXPECT_FALSE (macro.custom_name);
    EXPECT_EQ (macro.name, "Filter Cutoff");

    // The user's name stays when the last destination goes and when one comes back.
    macro.set_name ("Sweep");
    macro.targets[1].parameter = nullptr;
    macro.update_label();
    EXPECT_EQ (macro.name, "Sweep");
    EXPECT_TRUE (macro.custom_name);
    macro.targets[2].parameter = &cutoff;
    macro.update_label();
    EXPECT_EQ (macro.name, "Sweep");
}
