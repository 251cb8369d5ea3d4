#pragma once

#include "params/ParameterNames.h"

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <cstring>
#include <memory>

namespace qdk_midi
{
class Parameter;
}

namespace qdk_midi::Name_Cache
{
/** What the naming gave the row at one position of the last build on the calling thread. A set
    declares the same rows in the same order at every build, so the row at a position is nearly
    always the one remembered there: comparing its texts is cheaper than looking them up.
*/
struct Row_Names
{
    juce::String path;
    std::array<juce::String, 3> segments;
    juce::String prefix, group, segment;
    Naming_Options options;
    std::shared_ptr<const Derived_Names> names;
    /** The display words of `names` without trailing blanks: the display name. */
    juce::String display_name;
};

/** The record of the position for the calling thread (an empty one the first time). The
    reference holds until the next call on the same thread.
*/
Row_Names& row_names (int position);

/** True when both hold the same text; the same buffer is the quick case. */
inline bool same_text (const juce::String& a, const juce::String& b) noexcept
{
    const auto* x = a.getCharPointer().getAddress();
    const auto* y = b.getCharPointer().getAddress();
    return x == y || std::strcmp (x, y) == 0;
}

/** Gives `to` the text of `from`, sharing its buffer. A plain assignment counts the buffer up and
    swaps it in with a locked exchange; a copy moved in needs the count alone. For a parameter no
    other thread sees yet.
*/
inline void share_text (juce::String& to, const juce::String& from)
{
    to = juce::String (from);
}
using Name_Groups = std::map<juce::String, juce::Array<Parameter*>>;

/** The name groups of the sets rebuilt last on the calling thread: the next build takes their
    nodes and their lists' storage again. Their lists are never read.
*/
inline Name_Groups& spare_name_groups()
{
    thread_local Name_Groups groups;
    return groups;
}

/** Empties a set's name groups for its rebuild, keeping their nodes for the next build. */
inline void retire_name_groups (Name_Groups& groups)
{
    auto& spare = spare_name_groups();
    spare.clear();
    spare.swap (groups);
}

/** The groups of the last build on the calling thread, in the order it met them: each with the
    key made for it, which a build meeting the same group at the same step takes again.
*/
inline std::vector<std::pair<std::string, juce::String>>& name_group_keys()
{
    thread_local std::vector<std::pair<std::string, juce::String>> keys;
    return keys;
}
} // namespace qdk_midi::Name_Cache
