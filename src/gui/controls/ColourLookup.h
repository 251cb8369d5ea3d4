#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** The component's colour for the id, as Component::findColour (colour_id, false) answers: its own,
    else its look-and-feel's. Component::findColour makes the colour's property name and looks it up
    in the global string pool on every call; here each id's name is made once, so a page painting
    hundreds of controls does no string work for its colours. Message thread.
*/
juce::Colour find_colour (const juce::Component& component, int colour_id);

/** Sets the component's colour as Component::setColour does, unless it already has that colour. */
void set_colour (juce::Component& component, int colour_id, juce::Colour colour);
} // namespace qdk_gui
