#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qdk_midi
{
class Parameter;

/** What the parameter set reports of the modulation slots or macro destinations for one
    parameter: per slot its display name; per slot that has a selector, the selector; per slot
    that also has a depth, its text ("Env 2 Attack (0)"), whether it is mapped to the parameter
    and the parameter it points at (null: none). The caller owns it.
*/
struct MappingInfo
{
    std::vector<bool> mapped;
    std::vector<Parameter*> selectors;
    std::vector<Parameter*> targets;
    juce::StringArray texts;
    juce::StringArray names;
};
} // namespace qdk_midi
