#include "support/PresetFixture.h"

namespace
{
class PresetsTest : public vx_test::PresetFixture
{
};

TEST_F (PresetsTest, RepeatedNamesPointToTheLatestEarlierPatch)
{
    for (auto* n : {"Pad", "Init P2", "Pad", "[Empty]", "Init P2", "Pad"})
        make_preset (n);

    EXPECT_EQ (bank.get_display_names (true), (std::vector<int>{-1, -1, 0, -1, -1, 2}));
    EXPECT_EQ (bank.get_display_names (false), (std::vector<int>{2, 5}));

    // Names compare exactly, and a rename shows once the cache is marked dirty.
    make_preset ("pad");
    bank.get (0)->set_name ("Lead", false);
    bank.set_names_dirty (true);
    EXPECT_EQ (bank.get_cached_names()[0], "Lead");
    EXPECT_EQ (bank.get_display_names (true), (std::vector<int>{-1, -1, -1, -1, -1, 2, -1}));
}

TEST_F (PresetsTest, GeometryAndBankLetters)
{
    EXPECT_EQ (bank.get_per_bank_count(), 128);
    EXPECT_EQ (bank.get_bank_letter (0), "A");
    EXPECT_EQ (bank.get_bank_letter (7), "H");

    qdk_midi::Presets favourites ("Favourites", "Favourite", "Favourites", 16, 1, 1, 0);
    EXPECT_EQ (favourites.get_per_bank_count(), 16);
}

TEST_F (PresetsTest, SlotLabelsAndPatchLabels)
{
    EXPECT_EQ (bank.get_slot_label (2, 5, false), "Bank C, 5");
    EXPECT_EQ (bank.get_slot_label (-1, 5, false), "5");
    EXPECT_EQ (bank.get_slot_label (1, 3, true), "131") << "no work patch yet: the plain slot number";

    auto temp = std::make_unique<qdk_midi::Preset> (&params.engine, 0, "Temp Patch 1", "Zorva Patch");
    bank.set_temp_preset (std::move (temp), 0);
    ASSERT_NE (bank.get_temp_preset (0), nullptr);
    EXPECT_TRUE (bank.get_temp_preset (0)->temporary);
    EXPECT_EQ (bank.get_temp_preset (0)->get_owner(), &bank);
    EXPECT_EQ (bank.get_temp_preset (1), nullptr);
    EXPECT_EQ (bank.get_temp_preset (2), nullptr);
    EXPECT_EQ (bank.get_slot_label (1, 3, true), "131");

    for (int i = 0; i < 130; ++i)
        make_preset ("Init P" + juce::String (i + 1));

    EXPECT_EQ (bank.get_label (129, {}), "129: Init P130") << "the number text of a generic patch";

    qdk_midi::Presets list ("Favourites", "Favourite", "Favourites", 16, 1, 1, 0);
    EXPECT_EQ (list.get_label (3, "Lead"), "3: Lead");
    EXPECT_EQ (list.get_label (3, {}), "3: ") << "no patch at the index: no name, no crash";
}
TEST_F (PresetsTest, ResizeDropsPatchesOnlyForFewerBanks)
{
    EXPECT_EQ (bank.get_bank_count2(), 5);
    for (int i = 0; i < 640; ++i)
        make_preset ("Init P" + juce::String (i + 1));

    bank.resize (1024, 8);
    EXPECT_EQ (bank.get_count(), 640);
    EXPECT_EQ (bank.get_size(), 1024);
    EXPECT_EQ (bank.get_per_bank_count(), 128);
    EXPECT_EQ (bank.get_bank_count2(), 8);

    bank.refresh_names();
    EXPECT_EQ (bank.get_cached_names().size(), 640);
    bank.resize (256, 2, 0);
    EXPECT_EQ (bank.get_count(), 256);
    EXPECT_EQ (bank.get_bank_count2(), 0);
    bank.refresh_names();
    EXPECT_EQ (bank.get_cached_names().size(), 256);

    bank.resize (4096, 1);
    EXPECT_EQ (bank.get_count(), 256) << "a size past the list keeps every patch";
}
TEST_F (PresetsTest, ValueListsMatchEveryEntryAndCountAbsentValuesAsZero)
{
    auto& p = make_preset ("Bass");
    p.values["/osc/1/wave"] = 3;

    const std::pair<juce::StringArray, bool> cases[] = {
        {{}, true},
        {{"/osc/1/wave,3"}, true},
        {{"/osc/1/wave,3", "/missing,0"}, true},
        {{"/osc/1/wave,3", "/missing,1"}, false},
        {{"/osc/1/wave,4"}, false},
        {{"/missing"}, true}, // no value text reads as 0
        {{"/osc/1/wave,3x"}, true},
    };
    for (const auto& [entries, expected] : cases)
        EXPECT_EQ (qdk_midi::Presets::matches_value_list (p, entries), expected) << entries.joinIntoString (";");
}
} // namespace
