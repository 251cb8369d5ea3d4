#include "editions/zorva/panels/PreFX.h"

#include "EditionPanelFixture.h"
#include "app/ProcessFlags.h"
#include "editions/zorva/Parameters.h"
#include "gui/controls/LabeledControl.h"
#include "gui/panels/SectionRoad.h"

#include <gtest/gtest.h>

// The effect panels in the crowded tablet grid: a quarter of a 1024-wide page. Switching the effect
// renames the five knobs; each caption must then show its new name whole, not cut to "Lo-S...".

namespace
{
using qdk_vx::Zorva::PreFX;
namespace Fx = qdk_vx::Zorva::tables::Fx_Type;

struct TabletCaptions : ::testing::Test
{
    void SetUp() override { qdk_app::layout_tablet = true; }
    void TearDown() override { qdk_app::layout_tablet = false; }

    vx_test::Section_Road road;
    vx_test::Fake_Owner owner{road.app};
};

TEST_F (TabletCaptions, EveryEffectsKnobNamesShowWholeAfterATypeSwitch)
{
    for (const bool pre : {true, false})
    {
        PreFX fx (owner, pre);
        fx.setSize (254, 170);
        auto* type = road.set.find_param (pre ? "/fx/pre/type" : "/fx/post/type");
        ASSERT_NE (type, nullptr);

        for (int t : {Fx::chorus, Fx::rotary, Fx::lo_fi, Fx::tremelo, Fx::eq, Fx::compress, Fx::distort, Fx::chorus})
        {
            ASSERT_TRUE (type->set_val (t));
            const auto names = qdk_vx::Zorva::Parameters::fx_param_names (t);

            for (int k = 0; k < PreFX::knob_count; ++k)
            {
                auto* labelled = dynamic_cast<qdk_gui::LabelSlider*> (fx.controls[PreFX::first_knob_index + k]);
                ASSERT_NE (labelled, nullptr);
                auto& caption = labelled->caption;
                SCOPED_TRACE (juce::String (pre ? "pre " : "post ") + names[k]);

                EXPECT_EQ (caption.getText(), names[k]);
                const auto area = caption.getBorderSize().subtractedFrom (caption.getLocalBounds());
                ASSERT_GT (area.getWidth(), 0);
                // Whole at its font, or (where even the smallest caption font is too wide) at that
                // smallest font: never at a size fitted to the name the knob had before.
                const auto& font = caption.getFont();
                const bool whole = font.getStringWidthFloat (caption.getText()) <= (float) area.getWidth();
                EXPECT_TRUE (whole || font.getHeight() == 9.0f) << font.getHeight();
                EXPECT_GE (font.getHeight(), 9.0f) << "no smaller than the smallest caption";
                if (juce::StringArray{"Lo-Speed", "Hi-Speed", "Pitch Mod", "LFO Shape"}.contains (names[k]))
                    EXPECT_TRUE (whole) << "a name this long still fits a quarter of the tablet's page";
            }
        }
    }
}
} // namespace
