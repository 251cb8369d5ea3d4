#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/panels/RibbonSystem.h"
#include "editions/zorva/panels/SynthMain.h"
#include "gui/controls/LabeledControl.h"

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
                               16, Ribbon::cells, 69},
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
}

// Every ribbon setting can be edited where the ribbon is shown: in its part of the mixer's cell on
// the 1700 x 850 desktop page and on the 1024 x 640 tablet page, each of the sixteen controls (none
// is left out on purpose) is visible, has a place of its own that no other control covers, and a
// knob large enough to see and turn. Three rows drew "Wheel Vol" over the mode selector and left
// knobs a few pixels high; the tablet's 306 px half drew captions at 9 px and a mode box showing ".".
TEST_F (RibbonSystem, EveryRibbonControlHasAPlaceOfItsOwnInTheMixersCell)
{
    struct Case
    {
        bool tablet;
        int width, height;
    };
    for (const auto& layout_case : {Case{false, 1700, 850}, Case{true, 1024, 640}})
    {
        SCOPED_TRACE (layout_case.tablet ? "tablet" : "desktop");
        vx_test::Scoped_Layout layout (layout_case.tablet, false);
        vx_test::Fake_Window window;
        qdk_vx::Zorva::SynthMain page (&z->app, &window);
        page.setSize (layout_case.width, layout_case.height);
        page.show_section ("/mixer", 2, true);
        ASSERT_TRUE (fetch_random_patch());

        auto& ribbon = *page.ribbon;
        ASSERT_TRUE (ribbon.isVisible());
        ASSERT_EQ (ribbon.controls.size(), Ribbon::expected_controls);
        ASSERT_EQ (Ribbon::cells + Ribbon::second_row_cells, Ribbon::expected_controls);

        const auto inside = ribbon.getLocalBounds();
        for (int i = 0; i < ribbon.controls.size(); ++i)
        {
            auto* c = ribbon.controls[i];
            SCOPED_TRACE (ribbon.parameters[i]->name);
            EXPECT_TRUE (c->isVisible());
            EXPECT_FALSE (c->getBounds().isEmpty());
            EXPECT_TRUE (inside.contains (c->getBounds()));
            for (int j = 0; j < i; ++j)
            {
                EXPECT_FALSE (c->getBounds().intersects (ribbon.controls[j]->getBounds()))
                    << ribbon.parameters[j]->name;
            }

            // Row by row, in control order.
            const int row_start = i < Ribbon::cells ? 0 : Ribbon::cells;
            EXPECT_EQ (c->getY(), ribbon.controls[row_start]->getY());
            if (i >= Ribbon::cells)
                EXPECT_GE (c->getY(), ribbon.controls[0]->getBottom());

            // Knobs large enough to turn; captions at a readable size ("Wheel Vol" was drawn at 9 px).
            auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (c);
            ASSERT_NE (labelled, nullptr);
            if (dynamic_cast<qdk_gui::Labelled_Slider_Base*> (c) != nullptr)
            {
                const auto knob = labelled->get_control()->getBounds();
                EXPECT_GE (juce::jmin (knob.getWidth(), knob.getHeight()), 30) << knob.toString();
            }
            EXPECT_GE (labelled->caption.getFont().getHeight(), 12.0f) << labelled->caption.getText();
        }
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
