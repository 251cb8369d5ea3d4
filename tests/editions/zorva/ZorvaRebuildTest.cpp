#include "editions/zorva/ZorvaMidiFixture.h"
#include "support/AllocationCounter.h"
#include "support/ParameterDescription.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// The edition's whole set rebuilt while the instrument talks: controllers and fetched patches are
// read on the MIDI input thread from the set, the SysEx processor's maps and the port's tables,
// which the rebuild replaces and whose old parameters it deletes.

namespace
{
using namespace vx_test;
using Zorva_Sysex = qdk_vx::Zorva::Sysex_Processor;

/** The first parameter that an NRPN of its own moves (the instrument's parameters are NRPNs). */
qdk_midi::Parameter* first_nrpn_parameter (qdk_midi::Parameters& set)
{
    for (int i = 0; i < set.size(); ++i)
        if (auto* p = set.get_param (i);
            p != nullptr && p->midi.nrpn_msb >= 0 && p->midi.nrpn_index == -1 && p->midi.max > p->midi.min)
            return p;

    return nullptr;
}

/** The controllers that carry one wire number of the parameter's NRPN; a fourteen-bit one takes
    the data LSB too.
*/
std::vector<juce::MidiMessage> nrpn (const qdk_midi::Parameter& p, int number)
{
    constexpr int channel = 1, nrpn_msb = 99, nrpn_lsb = 98, data_msb = 6, data_lsb = 38;
    std::vector<juce::MidiMessage> messages{
        juce::MidiMessage::controllerEvent (channel, nrpn_msb, p.midi.nrpn_msb),
        juce::MidiMessage::controllerEvent (channel, nrpn_lsb, p.midi.nrpn_lsb),
        juce::MidiMessage::controllerEvent (channel, data_msb, p.midi.fourteen_bit ? number / 128 : number)};
    if (p.midi.fourteen_bit)
        messages.push_back (juce::MidiMessage::controllerEvent (channel, data_lsb, number % 128));
    return messages;
}

TEST_F (Zorva_Midi, RebuildsWhileTheInstrumentSendsControllersAndPatches)
{
    auto& z = add_instance();
    ASSERT_TRUE (z.connect());
    auto* moved = first_nrpn_parameter (*z.set);
    ASSERT_NE (moved, nullptr);
    const auto name = moved->name;
    const auto low_value = nrpn (*moved, moved->value_to_midi (moved->midi.min, false, false));
    const auto high_value = nrpn (*moved, moved->value_to_midi (moved->midi.max, false, false));
    juce::Slider slider;
    ASSERT_TRUE (z.processor->map_control (0, moved->index, &slider, -1, false));

    const auto input = z.synth.get_port().input.identifier;
    std::atomic<bool> stop{false};
    std::thread instrument (
        [&]
        {
            for (int i = 0; !stop; ++i)
            {
                for (const auto& m : i % 2 == 0 ? low_value : high_value)
                    devices.inject (input, m);

                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    // Each round a patch is on its way in while the set is declared again; it still arrives.
    for (int round = 0; round < 6; ++round)
    {
        const int loads = z.processor->get_edited_loads();
        z.zorva().start_fetch (Zorva_Sysex::patch_part, 0, false, round, nullptr, {});
        z.set->recreate_parameters (true);
        EXPECT_TRUE (runUntil ([&] { return z.processor->get_edited_loads() > loads; }, 5000)) << "round " << round;
    }

    stop = true;
    instrument.join();
    ASSERT_TRUE (devices.wait_until_idle (2000));
    runMessageLoopFor (50);

    // The slider is bound to the new parameter of its name, which the instrument's NRPN moves.
    auto* bound = z.set->find_param (name);
    ASSERT_NE (bound, nullptr);
    EXPECT_EQ (bound->control, &slider);
    const auto send = [&] (const std::vector<juce::MidiMessage>& messages)
    {
        for (const auto& m : messages)
            ASSERT_TRUE (devices.inject (input, m));
        ASSERT_TRUE (devices.wait_until_idle (2000));
    };
    send (low_value);
    const int low = bound->get_value();
    send (high_value);
    EXPECT_EQ (low, bound->midi.min.load());
    EXPECT_EQ (bound->get_value(), bound->midi.max.load());

    // A fetch after the rebuilds decodes into the new set.
    EXPECT_TRUE (fetch (z, 3));
    EXPECT_EQ (z.zorva().get_busy(), 0);

    bound->control = nullptr; // the panel unbinds its control before it deletes it
}
} // namespace

namespace
{
/** The set's records and the SysEx processor's lookups of every block, as text. */
juce::StringArray describe_set (Zorva_Instance& z)
{
    juce::StringArray lines;

    for (int i = 0; i < z.set->size(); ++i)
        lines.add (z.set->get_param (i) != nullptr ? vx_test::describe (*z.set->get_param (i)) : "none");

    const auto& sysex = *z.processor->sysex_processor;

    for (const auto& [index, p] : sysex.parameters)
        lines.add ("map " + juce::String (index) + " " + p->name + (p == z.set->get_param (index) ? "" : " stale"));

    for (const auto& [key, buffer] : sysex.buffers)
    {
        juce::String line;
        line << "buffer " << key << " " << buffer.length << ":";
        for (const auto& [sysex_key, index] : buffer.by_sysex_key)
            line << " " << sysex_key << "=" << index;
        for (const auto& [offset, p] : buffer.by_offset)
            line << " @" << offset << "=" << p->index;
        line << " names " << (int) buffer.by_name.size();
        for (const auto& [name, p] : buffer.by_name)
            if (z.set->find_param (name) != p)
                line << " stale " << name;
        lines.add (line);
    }

    return lines;
}
} // namespace

// A rebuild builds every record again: whatever it shares or reuses between builds, the records
// and the lookups it leaves must be those of a fresh build, field by field.
TEST_F (Zorva_Midi, ARebuiltSetMatchesAFreshBuildFieldByField)
{
    auto& z = add_instance();
    const auto fresh = describe_set (z);
    ASSERT_GT (fresh.size(), 1000);

    for (int round = 0; round < 2; ++round)
    {
        z.set->recreate_parameters (true);
        const auto rebuilt = describe_set (z);
        ASSERT_EQ (rebuilt.size(), fresh.size());

        for (int i = 0; i < fresh.size(); ++i)
            ASSERT_EQ (rebuilt[i], fresh[i]) << "line " << i << ", round " << round;
    }
}

// A rebuild declares the whole table again, so whatever it allocates per parameter it allocates
// over a thousand times. Once a first rebuild has run, the parameters take back the blocks the
// replaced ones gave up, and the texts and lists the table repeats are shared, not made again.
TEST_F (Zorva_Midi, ARepeatedRebuildAllocatesLessThanABlockPerParameter)
{
    auto& z = add_instance();
    z.set->recreate_parameters (true);

    const vx_test::Thread_Allocation_Counter counter;
    z.set->recreate_parameters (true);
    const int allocations = counter.allocations();

    ASSERT_GT (z.set->size(), 1000);
    EXPECT_LT (allocations, z.set->size()) << allocations << " allocations for " << z.set->size() << " parameters";
}
