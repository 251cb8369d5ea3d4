#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <utility>
#include <vector>

namespace qdk_midi
{
/** The paths of numbered slots ("/mod3/dest", "/m2d5/depth"), made once and handed out after:
    every build of a set and every mapping query asks for the same few dozen, and joining one
    takes several allocations.

    A path is made by `make (first, second, field)`, which must answer the same for the same
    numbers and field. Numbers outside 0 .. first_count - 1 and second_lo .. second_lo +
    second_count - 1 are made afresh each time. One cache per thread: no locking.
*/
template <int first_count, int second_lo, int second_count> class Slot_Path_Cache
{
public:
    template <typename Make> juce::String get (int first, int second, const juce::String& field, Make&& make)
    {
        auto* paths = first < 0 || first >= first_count || second < second_lo || second >= second_lo + second_count
                          ? nullptr
                          : paths_of (field);

        if (paths == nullptr)
            return make (first, second, field);

        auto& path = (*paths)[(size_t) (first * second_count + second - second_lo)];

        if (path.isEmpty())
            path = make (first, second, field);

        return path;
    }

private:
    // The callers ask for a handful of fields; past this many, paths are made afresh.
    static constexpr size_t max_fields = 16;

    std::vector<juce::String>* paths_of (const juce::String& field)
    {
        for (auto& [name, paths] : fields)
            if (std::strcmp (name.toRawUTF8(), field.toRawUTF8()) == 0)
                return &paths;

        if (fields.size() >= max_fields)
            return nullptr;

        fields.emplace_back (field, std::vector<juce::String> ((size_t) (first_count * second_count)));
        return &fields.back().second;
    }

    std::vector<std::pair<juce::String, std::vector<juce::String>>> fields;
};
} // namespace qdk_midi
