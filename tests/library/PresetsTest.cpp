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
} // namespace
