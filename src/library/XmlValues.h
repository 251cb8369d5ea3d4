#pragma once

#include "app/Helpers.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace qdk_midi
{
/** An integer read as the C library's atoi reads it, but clamped to the int range: file text may
    hold any number, and atoi's overflow is undefined. Any thread.
*/
inline int decimal_value (const juce::String& text)
{
    return qdk_app::parse_leading_int (text);
}

/** The attribute's value as decimal_value reads it, or the default when the attribute is missing. */
inline int decimal_attribute (const juce::XmlElement& element, const juce::String& name, int default_value)
{
    return element.hasAttribute (name) ? decimal_value (element.getStringAttribute (name)) : default_value;
}

/** Every attribute of the element, in document order. The framework keeps attributes in a list
    that it walks from the start on each indexed access, so a copy is read off its front instead:
    an outside element with many attributes costs linear time, not quadratic. Meant for leaf
    elements, which are copied whole.
*/
inline std::vector<std::pair<juce::String, juce::String>> attributes_of (const juce::XmlElement& element)
{
    std::vector<std::pair<juce::String, juce::String>> result;
    juce::XmlElement remaining (element); // leaf elements here: the copy holds no children worth noting

    for (auto name = remaining.getAttributeName (0); name.isNotEmpty(); name = remaining.getAttributeName (0))
    {
        result.emplace_back (name, remaining.getAttributeValue (0));
        remaining.removeAttribute (name);
    }

    return result;
}
/** The first child that is an element, skipping text; null when there is none. */
inline const juce::XmlElement* first_element_child (const juce::XmlElement& parent)
{
    auto* child = parent.getFirstChildElement();

    while (child != nullptr && child->isTextElement())
        child = child->getNextElement();

    return child;
}
} // namespace qdk_midi
