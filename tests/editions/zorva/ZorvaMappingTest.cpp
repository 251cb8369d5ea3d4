/*
 * Checks that mapping a control writes its destination into a selector, and that unmapping clears
 * it again. Each test drives the set through set_mod_dest or set_macro_dest, then reads the result
 * back from the selector parameter and from the target listing. A listed slot counts as mapped
 * only once its depth is non-zero as well.
 */
#include "editions/zorva/ZorvaTestSet.h"

#include <gtest/gtest.h>

// Mapping controls of the edition's set to its modulation slots and macro destinations.

namespace
{
constexpr int env2_attack_number = 530; // the instrument's destination number
// Counted from zero: (2 - 1) * 8 + (2 - 1) = 9, which is also the index into the listing's
// vectors.
constexpr int combined_m2_d2 = 9;       // 8 destinations per macro: macro 2, destination 2

class ZorvaMapping : public vx_test::ZorvaSetFixture
{
protected:
    void SetUp() override
    {
        ZorvaSetFixture::SetUp();
        build (edition_settings.get());
    }

    // The selector stores an internal id, dest_id2 for mod slots and dest_id for macros; converted
    // for sending, both must give 530.
    int wire_number (qdk_midi::Parameter& selector)
    {
        return selector.value_to_midi (selector.get_value(), false, false);
    }
};
} // namespace

TEST_F (ZorvaMapping, ModSlotMapAndUnmap)
{
    auto& attack = param ("/env2/attack");
    auto& dest = param ("/mod1/dest");
    auto& depth = param ("/mod1/depth");

    set->set_mod_dest (0, attack, false);
    EXPECT_EQ (dest.get_value(), attack.midi.dest_id2);
    EXPECT_EQ (wire_number (dest), env2_attack_number);

    auto info = set->get_mod_targets (attack);
    ASSERT_EQ (info.names.size(), qdk_vx::Zorva::Parameters::mod_slot_count);
    EXPECT_EQ (info.names[0], "Mod 1");
    EXPECT_EQ (info.texts[0], "Env 2 Attack (0)");
    EXPECT_FALSE (info.mapped[0]); // depth 0 counts as unmapped
    EXPECT_EQ (info.targets[0], nullptr);
    EXPECT_FALSE (set->is_mod_mapped (attack));

    depth.set_val (100, false);
    // Fetched again because info is a copy taken while the depth was still 0.
    info = set->get_mod_targets (attack);
    EXPECT_EQ (info.texts[0], "Env 2 Attack (100)");
    EXPECT_TRUE (info.mapped[0]);
    EXPECT_EQ (info.targets[0], &attack);
    EXPECT_EQ (info.selectors[0], &dest);
    EXPECT_TRUE (set->is_mod_mapped (attack));

    // With true the call unmaps: selector and depth both return to 0, and the control is flagged
    // for repainting.
    set->set_mod_dest (0, attack, true);
    EXPECT_EQ (dest.get_value(), 0);
    EXPECT_EQ (depth.get_value(), 0);
    EXPECT_TRUE (attack.needs_repaint);
    EXPECT_EQ (set->get_mod_targets (attack).texts[0], "None (0)");
    EXPECT_FALSE (set->is_mod_mapped (attack));
}

TEST_F (ZorvaMapping, MacroDestinationByCombinedNumber)
{
    auto& attack = param ("/env2/attack");
    auto& dest = param ("/m2t2/dest");

    set->set_macro_dest (combined_m2_d2, attack, false);
    EXPECT_EQ (dest.get_value(), attack.midi.dest_id);
    EXPECT_EQ (wire_number (dest), env2_attack_number);

    // A negative depth must count as mapped too.
    param ("/m2t2/depth").set_val (-200, false);
    const auto info = set->get_macro_targets (attack);
    ASSERT_EQ (info.names.size(), 64);
    EXPECT_EQ (info.names[combined_m2_d2], "Macro 2-Dest: 2");
    EXPECT_EQ (info.texts[combined_m2_d2], "Env 2 Attack (-200)");
    EXPECT_TRUE (info.mapped[combined_m2_d2]);
    // Exactly one hit shows that no neighbouring destination was marked.
    EXPECT_EQ (std::count (info.mapped.begin(), info.mapped.end(), true), 1);
    EXPECT_TRUE (set->is_macro_mapped (attack));

    set->set_macro_dest (combined_m2_d2, attack, true);
    EXPECT_EQ (dest.get_value(), 0);
    EXPECT_EQ (param ("/m2t2/depth").get_value(), 0);
    EXPECT_FALSE (set->is_macro_mapped (attack));
}
