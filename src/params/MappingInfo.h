#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qdk_midi
{
class Parameter;

/** What the parameter set reports of the modulation slots or macro destinations for one
    parameter, one entry per slot in every list: its display name, its selector (null when the
    slot has none), its text ("Env 2 Attack (0)"), whether it is mapped to the parameter and the
    parameter it points at (null: none). A slot without a selector or depth parameter has an
    empty text, no target and is not mapped. The caller owns it.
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
