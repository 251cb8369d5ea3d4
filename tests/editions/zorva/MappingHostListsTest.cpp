#include "editions/zorva/MainWindowFixture.h"

#include "gui/controls/UIControl.h"

#include <gtest/gtest.h>

// The window answers every control's mapping menu with the state of all its targets: the XY axes of
// both sets and the custom performance controls, each list as long as the menu numbers it, so the
// menu's entries for one target never read another's.

namespace
{
using Window_Mapping_Lists = vx_test::Edition_Window_Test;

TEST_F (Window_Mapping_Lists, XYAndCustomListsReportEveryTargetAndClearOnUnmap)
{
    auto& cutoff = param ("/filter1/cutoff");
    auto& resonance = param ("/filter1/res");
    ASSERT_NE (cutoff.control, nullptr);
    ASSERT_NE (resonance.control, nullptr);

    window->map_to_custom (&cutoff, 2, false);
    window->map_to_xy (&resonance, false, 1, 1, false); // pad 2, Y, patch set: axis 3
    window->map_to_xy (&cutoff, true, 3, 0, false);     // pad 4, X, global set: axis 6

    qdk_gui::MappingInfo info;
    window->get_mappings (info, &cutoff);
    ASSERT_EQ (info.custom_params.size(), 16);
    ASSERT_EQ (info.xy_params.size(), 8);
    ASSERT_EQ (info.global_xy_params.size(), 8);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (info.custom_params[i], i == 2 ? &cutoff : nullptr) << "custom slot " << i;
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (info.xy_params[k], k == 3 ? &resonance : nullptr) << "patch axis " << k;
        EXPECT_EQ (info.global_xy_params[k], k == 6 ? &cutoff : nullptr) << "global axis " << k;
    }

    // The menu's "Unmap" entries clear the targets, and the next question hears of it.
    window->map_to_custom (nullptr, 2, false);
    window->map_to_xy (nullptr, false, 1, 1, false);
    window->map_to_xy (nullptr, true, 3, 0, false);
    qdk_gui::MappingInfo after;
    window->get_mappings (after, &cutoff);
    EXPECT_EQ (after.custom_params[2], nullptr);
    EXPECT_EQ (after.xy_params[3], nullptr);
    EXPECT_EQ (after.global_xy_params[6], nullptr);
}
} // namespace
