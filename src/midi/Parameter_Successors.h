#pragma once

#include <functional>
#include <vector>

namespace qdk_midi
{
class Parameter;

/** What a rebuild of the parameter set answers for a parameter: the parameter itself when it stays,
    the one of the same name that replaces it, or null when its name is gone.
*/
using Parameter_Successor = std::function<Parameter*(Parameter*)>;

/** Moves every entry of a map from keys to parameters to the successor of its parameter, and drops
    the entries whose parameter has none.
*/
template <typename Map> void replace_parameters_in (Map& map, const Parameter_Successor& successor)
{
    // Erased by key afterwards: erasing from a flat name map moves its last entry, so no iterator
    // outlives an erase.
    std::vector<typename Map::key_type> gone;

    for (auto& entry : map)
    {
        if (auto* next = successor (entry.second); next != nullptr)
            entry.second = next;
        else
            gone.push_back (entry.first);
    }

    for (const auto& key : gone)
        map.erase (key);
}
} // namespace qdk_midi
