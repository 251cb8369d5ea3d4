#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx_test
{
/** The slider a parameter's control is or holds (a labelled control keeps its knob as a child), or
    null: what a session drags or right-clicks for a knob.
*/
inline juce::Slider* knob_of (juce::Component* control)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (control))
        return slider;

    if (control != nullptr)
        for (auto* child : control->getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
                return slider;

    return nullptr;
}
} // namespace vx_test
