#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qdk_midi::patch_xml
{
/** The first child whose tag matches without regard to case (stored documents vary in case). */
inline const juce::XmlElement* find_child (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

/** One "1" or "0" per flag. */
inline juce::String flags_to_text (const std::vector<bool>& flags)
{
    juce::String text;
    text.preallocateBytes (flags.size() + 1);

    for (bool f : flags)
        text << (f ? "1" : "0");

    return text;
}

/** Whether character i of text reads as the number 1; a missing character reads as 0. */
inline bool flag_at (const juce::String& text, int i)
{
    return i < text.length() && text[i] == '1';
}

/** Token i of a colon-separated list as an integer; 0 when missing. */
inline int token_at (const juce::StringArray& tokens, int i)
{
    return i < tokens.size() ? tokens[i].getIntValue() : 0;
}

inline juce::StringArray split_colons (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ":", "");
    return tokens;
}
} // namespace qdk_midi::patch_xml
