/*
 * Checks which SysEx parts the patch library accepts, once by selecting a part directly and once
 * by reading a list into a bank of a given kind. In both, the instrument patch's part is taken and
 * a sub-bank's is refused, and a refusal must leave the earlier state untouched.
 */
#include "editions/zorva/ZorvaMidiFixture.h"
#include "library/Preset.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"

#include <gtest/gtest.h>

// The SysEx part the patch library selects and restores, through the edition's MIDI processor and
// its SysEx processor (which holds the instrument patch's layout only).

namespace
{
using Z = qdk_vx::Zorva::Parameters;

class ProcessorSysexPart : public vx_test::Zorva_Midi
{
protected:
    void SetUp() override
    {
        Zorva_Midi::SetUp();
        // A plain pointer: the instance made by the base fixture keeps the processor.
        midi = add_instance().processor.get();
    }

    // Builds four patches named "Init", so that a changed name shows which entry was read. Only
    // kind differs between the banks of a test.
    std::unique_ptr<qdk_midi::Presets> make_bank (int kind)
    {
        auto bank = std::make_unique<qdk_midi::Presets> ("Bank", "Patch", "Patches", 4, kind);
        for (int i = 0; i < 4; ++i)
            bank->attach_preset (std::make_unique<qdk_midi::Preset> (midi, i, "Init", "Patch"), false);
        return bank;
    }

    qdk_midi::MIDIProcessor* midi = nullptr;
};
} // namespace

TEST_F (ProcessorSysexPart, OnlyAPartWithAnImageLayoutCanBeSelected)
{
    auto* services = qdk_midi::Preset_Services::find (midi);
    ASSERT_NE (services, nullptr);

    const std::pair<int, int> patch_part{Z::patch_block_key, Z::patch_block_sub};
    EXPECT_EQ (services->get_sysex_part(), patch_part);

    EXPECT_FALSE (services->select_sysex_part (2, 0)); // the sub-banks have no layout of their own
    // The key alone is not enough: with the right key, an unknown sub number is refused too.
    EXPECT_FALSE (services->select_sysex_part (Z::patch_block_key, 7));
    EXPECT_EQ (services->get_sysex_part(), patch_part);

    EXPECT_TRUE (services->select_sysex_part (-1, Z::patch_block_sub)); // -1 keeps the part
    EXPECT_EQ (services->get_sysex_part(), patch_part);

    services->set_save_settings (true);
    services->set_load_settings (true);
    EXPECT_TRUE (midi->save_settings_in_state.load());
    EXPECT_TRUE (midi->load_settings_from_state.load());
}

TEST_F (ProcessorSysexPart, ASubBankListIsRefusedAndAnInstrumentListIsRead)
{
    juce::XmlElement list ("Favourites");
    auto* entry = list.createNewChildElement ("Patch");
    // Indexes count from 0, so this entry is meant for the third patch, read below with get (2).
    entry->setAttribute ("index", 2);
    entry->setAttribute ("name", "Warm Pad");

    auto sub_bank = make_bank (2);
    EXPECT_FALSE (sub_bank->read_entries (list));
    EXPECT_EQ (sub_bank->get (2)->get_name (false, false), "Init");

    auto bank = make_bank (Z::patch_block_key);
    EXPECT_TRUE (bank->read_entries (list));
    EXPECT_EQ (bank->get (2)->get_name (false, false), "Warm Pad");
}
