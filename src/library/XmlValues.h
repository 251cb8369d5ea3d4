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
/** Decodes the framework's stored binary form, "<byte count>.<6-bit characters>" (what
    juce::MemoryBlock::toBase64Encoding writes), into out; false when the text is not in that form.

    The byte count comes from the file, so it is checked against the characters actually present:
    a count those characters cannot fill (or a negative one) refuses the text, where the
    framework's own decoder would allocate whatever the count says. Any thread.
*/
inline bool decode_stored_base64 (const juce::String& text, juce::MemoryBlock& out)
{
    // The framework's alphabet ".ABC...Zabc...z0123456789+" (0 to 63), indexed from '+'.
    static constexpr signed char values[] = {
        63, 0,  0,  0,  0,  53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  4, 5,
        6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0,  0,  0,  0,  0, 0,
        27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};
    constexpr int first_char = '+';
    constexpr int value_count = (int) sizeof (values);

    const auto dot = text.indexOfChar ('.');

    if (dot < 0)
        return false;

    const auto declared = decimal_value (text.substring (0, dot));
    std::vector<int> digits;
    digits.reserve ((size_t) (text.length() - dot));

    for (auto p = text.getCharPointer() + (dot + 1); !p.isEmpty(); ++p)
    {
        // As the framework reads it: one byte of the character, anything outside the table skipped.
        const auto index = (int) (char) *p - first_char;

        if (index >= 0 && index < value_count)
            digits.push_back (values[index]);
    }

    if (declared < 0 || (juce::int64) declared > (juce::int64) digits.size() * 6 / 8)
        return false;

    out.setSize ((size_t) declared, true);
    auto* bytes = static_cast<juce::uint8*> (out.getData());
    size_t bit = 0;

    for (const auto value : digits)
    {
        for (int k = 0; k < 6 && bit / 8 < (size_t) declared; ++k, ++bit)
            if ((value >> k) & 1)
                bytes[bit / 8] |= (juce::uint8) (1u << (bit % 8));
    }

    return true;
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
