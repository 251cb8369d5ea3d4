#pragma once

#include <functional>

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
    for (auto it = map.begin(); it != map.end();)
    {
        if (auto* next = successor (it->second); next != nullptr)
        {
            it->second = next;
            ++it;
        }
        else
        {
            it = map.erase (it);
        }
    }
}
} // namespace qdk_midi
