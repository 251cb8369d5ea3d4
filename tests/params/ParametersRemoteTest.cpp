/*
 * Checks the indices, host indices and flags of the parameters that create_remote_parameters and
 * create_vmacro_parameters add, and the MIDI that a custom control sends for its target. The first
 * two tests build into an empty set, so the expected indices and counts start from zero. The last
 * uses the fixture's own set with an engine, and runs the message loop after a change before it
 * reads sent().
 */
#include "support/MidiIoFixture.h"

#include <gtest/gtest.h>

// The editor's own parameters: the remote ones the host and the performance page drive, and the
// virtual macros' settings that a patch stores.

using qdk_midi::Parameter;

namespace
{
// Sixteen custom controls (0 to 15), four x/y pairs (16 to 23) and the morph parameter (24).
constexpr int remote_count = 25;
constexpr int vmacro_parameter_count = 8 * 19;

void enable_vmacros (qdk_midi::Parameters& set, bool on)
{
    // The flag is captured by value, so the stored function still answers correctly after this
    // call has returned.
    set.context.has_feature_flag = [on] (const juce::String& flag) { return on && flag == "has_vmacro"; };
}
} // namespace

class RemoteParameters : public vx_test::MidiIoFixture
{
protected:
    qdk_midi::Parameters fresh{"Fresh"};
};

TEST_F (RemoteParameters, TakeTheFirstIndicesAndTheirFixedHostIndices)
{
    fresh.create_remote_parameters (false, 0);
    ASSERT_EQ (fresh.size(), remote_count);

    struct Case
    {
        const char* name;
        int index;
        int host_index;
    };
    // Pair n has its x at 16 + 2 * (n - 1), so /xy4/x is at 22 and its y at 23. The morph
    // parameter has an index but no host index, hence -1.
    const Case cases[] = {{"/custom/1", 0, 0}, {"/custom/16", 15, 15}, {"/xy1/x", 16, 16}, {"/xy1/y", 17, 17},
                          {"/xy4/x", 22, 22},  {"/xy4/y", 23, 23},     {"/morph/", 24, -1}};

    for (const auto& c : cases)
    {
        auto* p = fresh.find_param (c.name);
        ASSERT_NE (p, nullptr) << c.name;
        EXPECT_EQ (p->index, c.index) << c.name;
        EXPECT_EQ (p->host_index, c.host_index) << c.name;
        EXPECT_FALSE (p->random_allowed) << c.name;
        EXPECT_FALSE (p->mappable) << c.name;
        EXPECT_EQ (p->midi.block_key, -1) << c.name;
    }

    EXPECT_TRUE (fresh.find_param ("/xy2/y")->midi.remote);
    EXPECT_FALSE (fresh.find_param ("/morph/")->midi.remote);
}

TEST_F (RemoteParameters, VirtualMacrosFollowTheFeatureFlag)
{
    enable_vmacros (fresh, false);
    fresh.create_vmacro_parameters();
    EXPECT_EQ (fresh.size(), 0);
    EXPECT_EQ (fresh.defaults.block_key, 1) << "the section defaults are set all the same";
    EXPECT_EQ (fresh.defaults.block_sub, 0);

    enable_vmacros (fresh, true);
    fresh.create_vmacro_parameters();
    ASSERT_EQ (fresh.size(), vmacro_parameter_count);

    auto& pos = *fresh.find_param (fresh.get_param (1)->name);
    EXPECT_EQ (pos.names.alt_name, "VMacro 1 Pos");
    EXPECT_EQ (pos.kind, qdk_midi::Control_Kind::label_slider_c);
    EXPECT_EQ (pos.group_order, 1024);

    // The last macro's last destination: "None" only, full depth, in its own group.
    auto& dest = *fresh.get_param (vmacro_parameter_count - 4);
    auto& depth = *fresh.get_param (vmacro_parameter_count - 1);
    EXPECT_EQ (dest.value_names, juce::StringArray ({"None"}));
    EXPECT_EQ (dest.midi.max, 0);
    EXPECT_EQ (depth.get_default_raw(), 127);
    // Macro index 7 and destination index 3, with four groups to a macro: 1032 + 28 + 3 = 1063.
    EXPECT_EQ (depth.group_order, 1032 + 4 * 7 + 3);
    EXPECT_FALSE (depth.host_exposed);
    EXPECT_TRUE (depth.midi.name_flag_a);
    EXPECT_FALSE (depth.midi.random_candidate);
}

TEST_F (RemoteParameters, ACustomControlSendsItsValueToItsTarget)
{
    params->create_remote_parameters (false, 0);
    auto& e = make_engine();
    // The two channels differ so that the status byte tells which was used. They count from 1 here
    // and from 0 in the byte: channel 3 gives 0xB2, channel 1 gives 0xB0.
    e.get_port (0)->set_midi_channel (0, 3);
    e.get_port (0)->default_channel = 1;

    auto& custom = param ("/custom/1");
    auto& level = param ("/amp/level");

    // Nothing assigned: only the control itself changes.
    EXPECT_TRUE (custom.set_val (40, false));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (sent().empty());

    custom.target = &level;
    EXPECT_TRUE (custom.set_val (55, false));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (sent(), bytes ({0xB2, 21, 55})) << "on the channel of the target's part";
    EXPECT_EQ (level.get_value(), 55);

    // A target outside every part takes the port's default channel.
    clear_sent();
    level.midi.part = -1;
    EXPECT_TRUE (custom.set_val (56, false));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (sent().size(), 3u);
    EXPECT_EQ (sent()[0], 0xB0);
}
