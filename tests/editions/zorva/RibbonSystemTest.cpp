#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/RibbonSystem.h"

#include <gtest/gtest.h>

// The ribbon and system sections: their controls, their one-row layouts and the way back to the
// mixer, on the real road to the instrument.

namespace
{
using qdk_vx::Zorva::Ribbon;
using qdk_vx::Zorva::System;

class RibbonSystem : public vx_test::Edition_Panel_Test
{
};

TEST_F (RibbonSystem, ControlsComeInTableOrderInRowsOfEqualCells)
{
    auto ribbon = make_panel<Ribbon> (600, 200);
    auto system = make_panel<System> (500, 120);

    struct Case
    {
        qdk_vx::Zorva::Mixer_Area_Section* section;
        juce::StringArray first;
        int controls, cells, id;
    };
    for (const auto& c : {Case{ribbon.get(),
                               juce::StringArray ("/ribbon/mode", "/ribbon/span", "/ribbon/hold", "/ribbon/octave",
                                                  "/ribbon/quant", "/ribbon/glide"),
                               16, 6, 69},
                          Case{system.get(),
                               juce::StringArray ("/system/cvsource", "/system/atdelay", "/system/atfadein",
                                                  "/system/atrelease", "/system/overflow"),
                               5, 5, 28}})
    {
        auto& s = *c.section;
        SCOPED_TRACE (s.title);
        EXPECT_EQ (s.section_id, c.id);
        ASSERT_EQ (s.controls.size(), c.controls);
        for (int i = 0; i < c.first.size(); ++i)
            EXPECT_EQ (s.parameters[i]->name, c.first[i]);

        s.resized();
        const auto first = s.controls[0]->getBounds();
        EXPECT_GT (first.getWidth(), 0);
        for (int i = 1; i < c.cells; ++i)
        {
            const auto b = s.controls[i]->getBounds();
            // One row: every cell overlaps the first vertically and starts right of the one before.
            EXPECT_TRUE (b.getY() < first.getBottom() && first.getY() < b.getBottom()) << i;
            EXPECT_GT (b.getWidth(), 0) << i;
            // The system's overflow switch is a text button: as high as its text, not a 1 px line.
            EXPECT_GE (b.getHeight(), 15) << i;
            EXPECT_GE (b.getX(), s.controls[i - 1]->getBounds().getRight()) << i;
        }
    }

    // The ribbon's other ten controls share two more rows (wheel volume, key lock, scale; the seven
    // notes): none is left without a place, so every ribbon setting can be edited.
    auto row_of = [&] (int i) { return ribbon->controls[i]->getBounds(); };
    for (int i = Ribbon::cells; i < Ribbon::expected_controls; ++i)
    {
        EXPECT_FALSE (row_of (i).isEmpty()) << i;
        const bool second = i < Ribbon::cells + Ribbon::second_row_cells;
        const int row_start = second ? Ribbon::cells : Ribbon::cells + Ribbon::second_row_cells;
        const int above = second ? 0 : Ribbon::cells;
        // Rows meet, at most a rounding apart.
        EXPECT_GE (row_of (i).getY(), row_of (above).getBottom() - 1) << i;
        EXPECT_EQ (row_of (i).getY(), row_of (row_start).getY()) << i;
        if (i > row_start)
            EXPECT_GE (row_of (i).getX(), row_of (i - 1).getRight()) << i;
    }
}

TEST_F (RibbonSystem, EveryHeaderButtonAsksForTheMixerWithItsState)
{
    auto ribbon = make_panel<Ribbon> (600, 120);
    auto system = make_panel<System> (500, 120);
    ASSERT_EQ (ribbon->custom_buttons.size(), 1);
    EXPECT_EQ (ribbon->custom_buttons[0]->getButtonText(), "Mixer");

    ribbon->custom_button_pressed (0, true);
    system->custom_button_pressed (3, false);
    EXPECT_EQ (owner->requests.joinIntoString ("|"), "/ribbon -1 1|/system -1 0");
}

TEST_F (RibbonSystem, AFetchedPatchShowsAndATurnedKnobSendsItsBytes)
{
    auto ribbon = make_panel<Ribbon> (600, 120);
    ASSERT_TRUE (fetch_random_patch());

    auto& span = param ("/ribbon/span");
    auto* slider = bound_slider (*ribbon, span);
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ ((int) slider->getValue(), span.get_value());

    const int moved = other_value (span);
    EXPECT_EQ (turn (*slider, moved), nrpn_bytes (span, moved));
    EXPECT_EQ (span.get_value(), moved);
}
} // namespace
