#pragma once

#include "app/ProcessFlags.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vx_test
{
/** A mouse event from the main mouse source at a position of the component. */
inline juce::MouseEvent mouse_at (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                                  juce::Point<float> down_pos = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, down_pos, now, 1, false);
}

inline const juce::ModifierKeys left_button{juce::ModifierKeys::leftButtonModifier};

/** Restores the desktop layout after a test that switched to a touch layout. */
class LayoutTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        qdk_app::layout_phone = false;
        qdk_app::layout_tablet = false;
    }
};
} // namespace vx_test
