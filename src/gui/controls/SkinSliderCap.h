#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** Where a skin's cap of a vertical slider goes, in the slider's coordinates, for the slider's
    value and its track area (the layout's slider bounds), sized from the look's thumb radius. The
    cap stays inside the slider at either end of its travel.
*/
juce::Rectangle<float> skin_vertical_cap_area (juce::Slider&, juce::Rectangle<int> track);
} // namespace qdk_gui
