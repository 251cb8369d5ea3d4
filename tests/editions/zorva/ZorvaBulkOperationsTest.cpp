/*
 * Drives copy, paste, reset, defaults and bulk sends on the edition's parameter set and compares
 * three things: the values stored, the counts returned and the NRPNs the emulated instrument
 * received. Tests start from a connected instance at its defaults, change some values, settle the
 * traffic, run one operation and wait for the devices to go idle before reading the instrument.
 * Several repeat the operation without and with sending, so that a stored value and a sent one are
 * told apart.
 */
#include "editions/zorva/ZorvaMidiFixture.h"
#include "editions/zorva/ZorvaPreset.h"

#include <gtest/gtest.h>

#include <map>

// Copy, paste, reset and defaults on the edition's whole parameter set, with the shipped MIDI
// processor and the emulated instrument receiving what is sent.

namespace
{
using namespace vx_test;
using Nrpn = qdk_platform::EmulatedZorvasynth::Nrpn;
using Bytes = std::vector<juce::uint8>;

// Controllers 99 and 98 select the NRPN; 6 and 38 then carry the upper and lower seven bits of its
// value.
constexpr int nrpn_msb = 99, nrpn_lsb = 98, data_msb = 6, data_lsb = 38;
// Control change status; the low four bits are zero for channel 1.
constexpr int channel_1_cc = 0xB0;

// Two fourteen-bit fields whose wire numbers are not their values.
const juce::String amp_level = "/amp/level";
const juce::String mixer_osc1 = "/mixer/osc1";

// Takes a snapshot by name of the block being edited. Parameters outside it are left out, so two
// snapshots of the same block have the same keys.
std::map<juce::String, int> block_values (qdk_midi::Parameters& set)
{
    std::map<juce::String, int> values;
    for (auto* p : set.params)
        if (p != nullptr && set.is_in_current_block (*p))
            values[p->name] = p->get_value();
    return values;
}

/** The NRPNs the instrument received for a parameter. */
std::vector<Nrpn> nrpns_of (const qdk_platform::EmulatedZorvasynth& synth, const qdk_midi::Parameter& p)
{
    std::vector<Nrpn> out;
    // The two seven-bit halves form one number: 2 and 5 give 2 * 128 + 5 = 261. The order of
    // arrival is kept and repeats are not merged, so the size shows duplicate sends.
    for (const auto& n : synth.get_nrpns())
        if (n.parameter == p.midi.nrpn_msb * 128 + p.midi.nrpn_lsb)
            out.push_back (n);
    return out;
}

// Walks the names of a and looks each one up in b, which throws if it is missing. Both maps must
// therefore come from the same block.
int count_differences (const std::map<juce::String, int>& a, const std::map<juce::String, int>& b)
{
    int n = 0;
    for (const auto& [name, value] : a)
        n += b.at (name) != value ? 1 : 0;
    return n;
}

class Zorva_Bulk : public Zorva_Midi_With_Bank
{
protected:
    Zorva_Instance& connected()
    {
        auto& z = connected_at_defaults();
        // Clears the traffic of the connection away, so what a test reads from the instrument
        // afterwards is its own.
        settle (z);
        return z;
    }

    /** A stored patch, current in the owner's collection, holding only the given values. */
    qdk_midi::Preset& current_patch (Zorva_Instance& z, const std::map<juce::String, int>& values)
    {
        // The bank is a fixture member because the application gets a plain pointer to it and the
        // returned reference points into it.
        bank = std::make_unique<qdk_midi::Presets> ("Bank", "Patch", "Patches", 2, 1);
        auto* preset = bank->attach_preset (
            std::make_unique<qdk_vx::Zorva::Preset> (z.processor.get(), 0, "Stored", false), false);
        // Replaces the whole map. A parameter without an entry has no stored value, and a reset
        // takes it to its default.
        preset->values = values;
        z.app.main_bank = bank.get();
        // The set reaches the stored patch through its owner, so the owner is set once the bank is
        // in place.
        z.set->set_owner (&z.app);
        return *preset;
    }
};
} // namespace

//==============================================================================
// The edition edits one block, so a copy carries the values of one patch over to the next.
TEST_F (Zorva_Bulk, APasteBringsBackEveryCopiedValueAndSendsOnlyWhenAsked)
{
    auto& z = connected();
    auto& set = *z.set;
    z.param (amp_level).set_val (700, false);
    z.param (mixer_osc1).set_val (300, false);
    z.param ("/env2/attack").set_val (40, false); // one instance of a group of five
    const auto copied = block_values (set);
    ASSERT_GT (set.copy (-1, ""), 0);

    // The silent pass runs first, and the same clipboard serves both passes: a paste must not use
    // it up.
    for (const bool send : {false, true})
    {
        SCOPED_TRACE (send ? "sent" : "stored");

        // Another patch's values.
        set.set_defaults (false, false, 0, -1, "");
        z.param ("/env1/attack").set_val (90, false);
        // At least four differ: the three values set before the copy, now at their defaults, and
        // /env1/attack, now at 90.
        const int changes = count_differences (block_values (set), copied);
        ASSERT_GE (changes, 4);
        settle (z);

        // The result counts the values that changed, not the size of the clipboard.
        EXPECT_EQ (set.paste (send, false, 0, -1, ""), changes);
        EXPECT_EQ (block_values (set), copied);
        EXPECT_TRUE (set.has_pending_changes());
        ASSERT_TRUE (devices.wait_until_idle (5000));

        if (!send)
        {
            EXPECT_TRUE (z.synth.get_channel_messages().empty());
            continue;
        }

        // Each changed value, as it travels.
        for (const auto& path : {amp_level, mixer_osc1, juce::String ("/env1/attack")})
        {
            const auto& p = z.param (path);
            const auto got = nrpns_of (z.synth, p);
            // One message for each changed value; a second would mean it was sent twice.
            ASSERT_EQ (got.size(), 1u) << path;
            EXPECT_EQ (got[0].value, p.value_to_midi (copied.at (path), false, false)) << path;
            EXPECT_EQ (got[0].channel, 1);
        }
    }
}

TEST_F (Zorva_Bulk, ASentPasteOfAmpLevelIsTheNrpnOnTheWire)
{
    auto& z = connected();
    auto& p = z.param (amp_level);
    std::map<juce::String, int> clipboard{{amp_level, 1000}};

    ASSERT_EQ (z.set->paste (true, false, 0, -1, "", &clipboard), 1);
    ASSERT_TRUE (devices.wait_until_idle (5000));

    const int wire = p.value_to_midi (1000, false, false);
    Bytes expected;
    // The parameter number goes out before the value. A wire number of 300 splits into 300 >> 7 =
    // 2 and 300 & 0x7F = 44.
    for (const auto& [controller, value] :
         {std::pair (nrpn_msb, p.midi.nrpn_msb), std::pair (nrpn_lsb, p.midi.nrpn_lsb), std::pair (data_msb, wire >> 7),
          std::pair (data_lsb, wire & 0x7F)})
        expected.insert (expected.end(), {(juce::uint8) channel_1_cc, (juce::uint8) controller, (juce::uint8) value});

    Bytes got;
    for (const auto& m : z.synth.get_channel_messages())
        got.insert (got.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
    // The whole stream is compared, twelve bytes in four messages, so an extra message or another
    // order fails too.
    EXPECT_EQ (got, expected);
    EXPECT_EQ (p.get_value(), 1000);
}

// A parameter on a port the engine does not have still takes the value; nothing goes out for it.
TEST_F (Zorva_Bulk, APasteToAParameterOnAMissingPortStoresTheValue)
{
    auto& z = connected();
    auto& p = z.param (mixer_osc1);
    p.port = 9;
    std::map<juce::String, int> clipboard{{mixer_osc1, 200}, {amp_level, 100}};

    // Both values count as pasted, though just one of them can be sent.
    EXPECT_EQ (z.set->paste (true, false, 0, -1, "", &clipboard), 2);
    ASSERT_TRUE (devices.wait_until_idle (5000));
    EXPECT_EQ (p.get_value(), 200);
    EXPECT_TRUE (nrpns_of (z.synth, p).empty());
    EXPECT_EQ (nrpns_of (z.synth, z.param (amp_level)).size(), 1u);
    // Puts the parameter back on port 0 before the fixture is torn down.
    p.port = 0;
}

//==============================================================================
TEST_F (Zorva_Bulk, ResetReturnsToTheStoredPatchAndSendsOnlyWhenAsked)
{
    auto& z = connected();
    auto& set = *z.set;
    current_patch (z, {{amp_level, 800}, {mixer_osc1, 20}});

    for (const bool send : {false, true})
    {
        SCOPED_TRACE (send ? "sent" : "stored");
        z.param (amp_level).set_val (5, false);
        z.param (mixer_osc1).set_val (6, false);
        z.param ("/env3/attack").set_val (70, false); // not stored: back to its default
        settle (z);

        // Three values differ: two return to the stored 800 and 20, the third to its default.
        EXPECT_EQ (set.reset (send, false, 0, -1, ""), 3);
        EXPECT_EQ (z.param (amp_level).get_value(), 800);
        EXPECT_EQ (z.param (mixer_osc1).get_value(), 20);
        EXPECT_EQ (z.param ("/env3/attack").get_value(), z.param ("/env3/attack").get_default_raw());
        ASSERT_TRUE (devices.wait_until_idle (5000));

        const auto amp = nrpns_of (z.synth, z.param (amp_level));
        if (!send)
        {
            EXPECT_TRUE (z.synth.get_channel_messages().empty());
            continue;
        }

        ASSERT_EQ (amp.size(), 1u);
        EXPECT_EQ (amp[0].value, z.param (amp_level).value_to_midi (800, false, false));
        EXPECT_EQ (nrpns_of (z.synth, z.param (mixer_osc1)).size(), 1u);
        EXPECT_EQ (nrpns_of (z.synth, z.param ("/env3/attack")).size(), 1u);
    }

    // The patch bar's count: what differs from the stored patch, by name.
    z.param (amp_level).set_val (801, false);
    // 801 against the stored 800 makes one difference under /amp. The mixer still holds its stored
    // 20, so its prefix counts none.
    EXPECT_EQ (set.get_num_dirty (-1, "/amp"), 1);
    EXPECT_EQ (set.get_num_dirty (-1, "/mixer"), 0);
}

TEST_F (Zorva_Bulk, DefaultsAreSentWhenAskedAndLeaveTheSetClean)
{
    auto& z = connected();
    auto& set = *z.set;
    auto& amp = z.param (amp_level);

    for (const bool send : {false, true})
    {
        SCOPED_TRACE (send ? "sent" : "stored");
        amp.set_val (3, true);
        ASSERT_TRUE (set.has_pending_changes());
        settle (z);

        // Amp level is known to be off its default, hence at least one; the count is not pinned
        // because the call covers the whole set.
        EXPECT_GE (set.set_defaults (send, false, 0, -1, ""), 1);
        EXPECT_EQ (amp.get_value(), amp.get_default_raw());
        // Asks for the state to be worked out again, so a flag left over from the edit above would
        // show.
        EXPECT_FALSE (set.update_dirty_state (false, nullptr));
        ASSERT_TRUE (devices.wait_until_idle (5000));

        const auto got = nrpns_of (z.synth, amp);
        if (!send)
        {
            EXPECT_TRUE (got.empty());
            continue;
        }

        ASSERT_EQ (got.size(), 1u);
        EXPECT_EQ (got[0].value, amp.value_to_midi (amp.get_default_raw(), false, false));
    }
}

// A bulk send puts each value on the wire as the number that travels, not as the value itself.
TEST_F (Zorva_Bulk, GroupAndWholeSendsCarryTheWireNumbers)
{
    auto& z = connected();
    auto& set = *z.set;
    auto& amp = z.param (amp_level);
    amp.set_val (1000, false);
    const int wire = amp.value_to_midi (1000, false, false);
    // Without this difference, a send of the raw value would pass the checks below.
    ASSERT_NE (wire, 1000);

    set.send_group (amp.group_order, true);
    ASSERT_TRUE (devices.wait_until_idle (5000));
    auto got = nrpns_of (z.synth, amp);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].value, wire);
    EXPECT_TRUE (nrpns_of (z.synth, z.param ("/env1/attack")).empty()); // another group

    settle (z);
    // Amp level still holds the value just sent. The processor's last values are cleared so that
    // the whole send is not measured against them.
    z.processor->reset_last_values (0);
    set.send_all();
    // The whole set goes out here, so the wait is twice as long as for one group.
    ASSERT_TRUE (devices.wait_until_idle (10000));
    got = nrpns_of (z.synth, amp);
    ASSERT_EQ (got.size(), 1u);
    EXPECT_EQ (got[0].value, wire);
    EXPECT_FALSE (nrpns_of (z.synth, z.param (mixer_osc1)).empty());
}
