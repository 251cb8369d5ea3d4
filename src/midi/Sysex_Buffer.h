#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace qdk_midi
{
class Parameter;

/** The patch image of one SysEx block. So far it carries only the lookups that registering a
    parameter fills; the image and its field layout belong to the SysEx engine.
*/
class Sysex_Buffer
{
public:
    Sysex_Buffer() = default;
    explicit Sysex_Buffer (const juce::String& buffer_name)
        : name (buffer_name)
    {
    }

    /** Parameter index under a SysEx key, or -1. */
    int find_index_by_key (juce::int64 key) const
    {
        auto it = by_sysex_key.find (key);
        return it == by_sysex_key.end() ? -1 : it->second;
    }

    Parameter* find_by_offset (int offset) const
    {
        auto it = by_offset.find (offset);
        return it == by_offset.end() ? nullptr : it->second;
    }

    Parameter* find_by_name (const juce::String& param_name) const
    {
        auto it = by_name.find (param_name);
        return it == by_name.end() ? nullptr : it->second;
    }

    juce::String name;
    std::map<juce::int64, int> by_sysex_key;
    std::map<int, Parameter*> by_offset;
    std::map<juce::String, Parameter*> by_name;
};
} // namespace qdk_midi
