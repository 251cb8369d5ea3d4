#pragma once

#include "app/ProcessFlags.h"
#include "app/Skin.h"
#include "gui/controls/VoxarelleLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vx_test
{
/** Paints a component (unshown) into a fresh transparent image of its own size. */
inline juce::Image paint_component (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

/** Whether two colours agree within tolerance on every channel. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Sets a skin and the layout flags for one test, and restores the defaults afterwards. */
class LafTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        qdk_app::Skin().make_current();
        qdk_app::layout_phone = false;
        qdk_app::layout_tablet = false;
    }

    static void use_slider_style (int style)
    {
        qdk_app::Skin skin;
        skin.slider_style = style;
        skin.make_current();
    }

    qdk_gui::VoxarelleLookAndFeel laf;
};
} // namespace vx_test
