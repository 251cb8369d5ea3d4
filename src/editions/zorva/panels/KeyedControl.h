#pragma once

#include "gui/panels/UIComponent_Section.h"

namespace qdk_vx::Zorva
{
/** The control a section built for the parameter at its prefix followed by key ("/osc1pan"), or
    null when the parameter or its control does not exist. For panels that place their controls by
    key rather than by build order.
*/
inline juce::Component* keyed_control (qdk_gui::UIComponent_Section& section, const juce::String& key)
{
    auto* p = section.get_parameter (key);
    const int i = p != nullptr ? section.parameters.indexOf (p) : -1;
    return juce::isPositiveAndBelow (i, section.controls.size()) ? section.controls[i] : nullptr;
}
} // namespace qdk_vx::Zorva
