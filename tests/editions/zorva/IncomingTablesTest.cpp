#include "editions/zorva/ZorvaMidiFixture.h"
#include "midi/MIDIPort.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The synthesizer port's tables of incoming MIDI hold every parameter that takes MIDI from the
// moment the set is built: a value the instrument sends reaches its parameter whether or not a
// page with a control for it was ever built.

namespace
{
using namespace vx_test;
using Kind = std::function<bool (const qdk_midi::Parameter&)>;

/** The first parameter of a kind that has a range to move in. */
qdk_midi::Parameter* first_of (qdk_midi::Parameters& set, const Kind& kind)
{
    for (int i = 0; i < set.size(); ++i)
        if (auto* p = set.get_param (i); p != nullptr && p->midi.max > p->midi.min && kind (*p))
            return p;
    return nullptr;
}

/** The slot of the parameter's NRPN on the synthesizer port, as its part's channel. */
int nrpn_slot (const qdk_midi::MIDIPort& port, const qdk_midi::Parameter& p)
{
    return port.get_mapping_index (p.midi.part + 1, p.midi.nrpn_lsb, p.midi.nrpn_msb, p.midi.nrpn_index);
}

class IncomingTables : public Zorva_Midi
{
protected:
    void SetUp() override
    {
        Zorva_Midi::SetUp();
        z = &add_instance();
        // Built as the program builds it, with its engine: no window, so no control at all.
        z->set->recreate_parameters (true);
        ASSERT_TRUE (z->connect());
    }

    qdk_midi::MIDIPort& port() { return *z->processor->get_port (qdk_midi::MIDIProcessor::synth_port); }

    /** Sends the value from the instrument as the editor sends it there, with the parameter at
        another value meanwhile; answers the value the parameter took.
    */
    int heard (qdk_midi::Parameter& p, int value)
    {
        z->synth.clear_received();
        EXPECT_TRUE (z->processor->set_param_value (0, 1, p.index, value, true, false));
        const auto sent = z->synth.get_channel_messages();
        EXPECT_FALSE (sent.empty());

        p.set_val (value == p.midi.max ? p.midi.min : p.midi.max, false);
        for (const auto& m : sent)
            EXPECT_TRUE (devices.inject (z->synth.get_port().input.identifier, m));
        EXPECT_TRUE (devices.wait_until_idle (2000));
        return p.get_value();
    }

    Zorva_Instance* z = nullptr;
};

// Every row that takes MIDI holds its own slot: no two rows of the table share one, so no row is
// left out for another that came first.
TEST_F (IncomingTables, EveryRowTakingMidiHoldsItsSlotWithoutAControl)
{
    int entered = 0;
    for (int i = 0; i < z->set->size(); ++i)
    {
        auto* p = z->set->get_param (i);
        if (p == nullptr || !p->midi.panel_flag_j || p->midi.nrpn_msb < 0)
            continue;
        SCOPED_TRACE (p->path);
        const int slot = nrpn_slot (port(), *p);
        EXPECT_EQ (port().get_param_at (slot), p);
        EXPECT_EQ (port().get_control_at (slot), nullptr);
        EXPECT_EQ (p->control, nullptr);
        ++entered;
    }
    EXPECT_GT (entered, 500);
}

// Values of every NRPN kind reach rows that no control shows: a plain 14-bit one, a bipolar one,
// one with a selector in the data MSB, and a macro row, whose panel is built when it is first
// shown. They still do after a rebuild of the set.
TEST_F (IncomingTables, AValueFromTheInstrumentReachesARowNoControlShows)
{
    const std::pair<const char*, Kind> kinds[] = {
        {"14-bit", [] (auto& p) { return p.midi.nrpn_msb >= 0 && p.midi.fourteen_bit && p.midi.nrpn_index < 0; }},
        {"bipolar", [] (auto& p) { return p.midi.nrpn_msb >= 0 && p.midi.nrpn_index < 0 && p.midi.min < 0; }},
        {"selector", [] (auto& p) { return p.midi.nrpn_msb >= 0 && p.midi.nrpn_index >= 0; }},
        {"macro", [] (auto& p) { return p.midi.nrpn_msb >= 0 && p.path.startsWith ("/macro_"); }},
    };

    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
            z->set->recreate_parameters (true);

        for (const auto& [name, kind] : kinds)
        {
            auto* p = first_of (*z->set, kind);
            ASSERT_NE (p, nullptr) << name;
            SCOPED_TRACE (juce::String (name) + " " + p->path + " round " + juce::String (round));
            EXPECT_EQ (heard (*p, p->midi.max), p->midi.max);
            EXPECT_EQ (heard (*p, p->midi.min), p->midi.min);
        }
    }
}

// A control takes the row's slot when it is bound, and the row keeps the slot when the control goes.
TEST_F (IncomingTables, AControlTakesTheRowsSlotAndLeavesItToTheRow)
{
    auto* p = first_of (*z->set, [] (auto& q) { return q.midi.panel_flag_j && q.midi.nrpn_msb >= 0; });
    ASSERT_NE (p, nullptr);
    const int slot = nrpn_slot (port(), *p);
    juce::Slider slider;

    ASSERT_TRUE (z->processor->map_control (0, p->index, &slider, p->midi.part + 1, false));
    EXPECT_EQ (port().get_param_at (slot), p);
    EXPECT_EQ (port().get_control_at (slot), &slider);
    EXPECT_EQ (p->control, &slider);

    z->processor->unmap_control (&slider);
    EXPECT_EQ (port().get_param_at (slot), p);
    EXPECT_EQ (port().get_control_at (slot), nullptr);
    EXPECT_EQ (p->control, nullptr);
    EXPECT_EQ (heard (*p, p->midi.max), p->midi.max);
}

// The instrument uses macro destinations 768 and 769 for itself: heard from it, neither is taken,
// whether or not the macro panel was ever built.
TEST_F (IncomingTables, AMacroDestinationRefusesTheInstrumentsOwnCodes)
{
    auto* dest = z->set->find_param ("/m2t1/dest");
    ASSERT_NE (dest, nullptr);
    ASSERT_TRUE (dest->midi.fourteen_bit);
    constexpr int channel = 1, nrpn_msb = 99, nrpn_lsb = 98, data_msb = 6, data_lsb = 38;

    for (const auto& [wire, taken] : {std::pair{767, true}, {768, false}, {769, false}})
    {
        dest->set_val (3, false);
        from_instrument (*z, {juce::MidiMessage::controllerEvent (channel, nrpn_msb, dest->midi.nrpn_msb),
                              juce::MidiMessage::controllerEvent (channel, nrpn_lsb, dest->midi.nrpn_lsb),
                              juce::MidiMessage::controllerEvent (channel, data_msb, wire / 128),
                              juce::MidiMessage::controllerEvent (channel, data_lsb, wire % 128)});
        EXPECT_EQ (dest->get_value() != 3, taken) << wire;
    }
}
} // namespace
