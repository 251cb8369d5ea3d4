#include "editions/zorva/MainWindowFixture.h"

#include "gui/controls/LabeledControl.h"
#include "gui/controls/UIControl.h"
#include "gui/panels/UIComponent_Base.h"
#include "support/PictureChecks.h"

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

// With the marker boxes shown, no caption on the synth page starts against them: a gap of clear
// panel stays between a box and the first letter beside it ("Osc 1 Flt Rt", "Hi Damp").
TEST_F (Window_Mapping_Lists, CaptionsKeepAGapFromTheMarkerBoxes)
{
    z->app.settings.set_setting ("show_macro_mod_map", true, false);
    window->resized();

    std::vector<qdk_gui::LabeledControl*> marked;
    std::function<void (juce::Component&)> find = [&] (juce::Component& c)
    {
        if (auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (&c))
            if (auto* mapping = dynamic_cast<qdk_gui::UIControl*> (labelled);
                mapping != nullptr && mapping->shows_map_boxes() && labelled->caption.isVisible() &&
                labelled->getWidth() > 0)
                marked.push_back (labelled);
        for (auto* child : c.getChildren())
            find (*child);
    };
    for (auto* section : window->get_sections())
        find (*section);
    ASSERT_GT (marked.size(), 20u);

    using qdk_gui::UIControl;
    const int boxes_right = UIControl::map_box_x + UIControl::map_box_width;
    const int boxes_bottom = UIControl::mod_box_y_below_macro + UIControl::map_box_height;
    juce::StringArray touching;
    for (auto* labelled : marked)
    {
        const auto picture = vx_test::picture_of (*labelled);
        const auto caption = labelled->caption.getBounds();
        const auto ground = vx_test::ground_of (picture, caption);
        const auto gap = juce::Rectangle<int> (boxes_right, UIControl::macro_box_y, UIControl::map_box_gap,
                                               boxes_bottom - UIControl::macro_box_y)
                             .getIntersection (caption);
        bool ink = false;
        for (int y = gap.getY(); y < gap.getBottom(); ++y)
            for (int x = gap.getX(); x < gap.getRight(); ++x)
                ink = ink || vx_test::is_ink (picture.getPixelAt (x, y), ground);
        if (ink)
            touching.add (labelled->caption.getText());
    }
    EXPECT_TRUE (touching.isEmpty()) << touching.joinIntoString (", ");
}
} // namespace
