#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <utility>
#include <vector>

namespace qdk_midi
{
/** An integer read as the C library's atoi reads it (leading white space, an optional sign, the
    leading decimal digits, 0 without any), but clamped to the int range: file text may hold any
    number, and atoi's overflow is undefined. Any thread.
*/
inline int decimal_value (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;

    for (; p.isDigit(); ++p)
        value = juce::jmin (limit, value * 10 + (*p - '0'));

    value = negative ? -value : value;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), value);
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
} // namespace qdk_midi
