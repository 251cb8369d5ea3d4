/*
 * Holds Preset_Values to the behaviour of a std::map while it keeps paths of a shared, sorted
 * layout in an array and other paths in a map beside it. A long random run applies the same
 * operation to both containers and compares results, iterators and order. A second test covers
 * copying, comparing, swapping and refilling, where the content must decide and not the place in
 * which an entry is kept.
 */
#include "library/Preset_Values.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using qdk_midi::Preset_Values;
using Map = std::map<juce::String, int>;

// The keys are sorted before the layout is built, and values handed to assign_all belong to the
// keys in that sorted order, not in the order the caller listed them.
std::shared_ptr<const Preset_Values::Layout> layout_of (std::vector<juce::String> keys)
{
    std::sort (keys.begin(), keys.end());
    return std::make_shared<const Preset_Values::Layout> (std::move (keys));
}

// Rebuilds a map through the iterators alone and checks that each key is greater than the one
// before, which also exposes an entry visited twice.
Map walked (const Preset_Values& v)
{
    Map m;
    juce::String last;

    for (const auto& [key, value] : v)
    {
        EXPECT_TRUE (m.empty() || last < key) << "out of order at " << key;
        m[key] = value;
        last = key;
    }

    return m;
}

//==============================================================================
// Every operation of the map interface against a std::map doing the same, with paths inside the
// layout, outside it (before, between and after its paths) and paths erased and put back.
TEST (PresetValuesTest, BehavesAsASortedMapWhereverAPathIsKept)
{
    const std::vector<juce::String> laid = {"/b", "/d", "/f", "/h", "/j"};
    const std::vector<juce::String> all = {"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h", "/i", "/j", "/k", "/b/x"};

    Preset_Values v;
    v.assign_all (layout_of (laid), {1, 2, 3, 4, 5});
    Map m = {{"/b", 1}, {"/d", 2}, {"/f", 3}, {"/h", 4}, {"/j", 5}};

    // A fixed seed gives the same sequence on each run, so a failing step can be repeated.
    std::mt19937 random (7);

    for (int step = 0; step < 4000; ++step)
    {
        const auto& key = all[random() % all.size()];
        const int value = (int) (random() % 9) - 4;

        switch (random() % 7)
        {
            case 0:
                v[key] = value;
                m[key] = value;
                break;
            case 1:
            {
                const auto [it, added] = v.try_emplace (key, value);
                const auto [mit, madded] = m.try_emplace (key, value);
                ASSERT_EQ (added, madded);
                ASSERT_EQ (it->first, mit->first);
                ASSERT_EQ (it->second, mit->second);
                // Writing through the returned iterator must reach the stored value, whether the
                // entry was just added or already there. A proxy to a copy would drift from the
                // map.
                it->second += 1;
                mit->second += 1;
                break;
            }
            case 2:
                ASSERT_EQ (v.erase (key), m.erase (key));
                break;
            case 3:
            {
                // Walking on from a found entry gives the same entries as the map.
                auto it = v.find (key);
                auto mit = m.find (key);
                ASSERT_EQ (it == v.end(), mit == m.end());

                for (; mit != m.end(); ++it, ++mit)
                {
                    ASSERT_NE (it, v.end());
                    ASSERT_EQ (it->first, mit->first);
                    ASSERT_EQ (it->second, mit->second);
                }

                ASSERT_EQ (it, v.end());
                break;
            }
            case 4:
                ASSERT_EQ (v.count (key), m.count (key));
                if (m.count (key) != 0)
                    ASSERT_EQ (std::as_const (v).at (key), m.at (key));
                else
                    ASSERT_THROW (v.at (key), std::out_of_range);
                break;
            case 5:
                // Clears in about one step of 280, one in 7 times one in 40. Clearing more often
                // would keep the containers nearly empty and leave mixed states untested.
                if (random() % 40 == 0)
                {
                    v.clear();
                    m.clear();
                }
                break;
            default:
                ASSERT_EQ (v.size(), m.size());
                ASSERT_EQ (v.empty(), m.empty());
                ASSERT_EQ (walked (v), m);
                ASSERT_TRUE (v == m);
        }
    }

    EXPECT_EQ (walked (v), m);
    EXPECT_EQ (v.to_map(), m);
}

TEST (PresetValuesTest, CopiesCompareAndSwapByContentNotByLayout)
{
    const auto layout = layout_of ({"/x", "/y"});
    Preset_Values laid_out;
    laid_out.assign_all (layout, {1, 2});
    laid_out["/z"] = 3;

    const Preset_Values plain (Map{{"/x", 1}, {"/y", 2}, {"/z", 3}});
    EXPECT_EQ (laid_out, plain) << "the same entries, one kept in the array, one in the map";

    auto copy = laid_out;
    copy["/y"] = 9;
    EXPECT_NE (copy, laid_out);
    EXPECT_EQ (laid_out.at ("/y"), 2) << "a copy owns its values";

    std::swap (copy, laid_out);
    EXPECT_EQ (copy.at ("/y"), 2);
    EXPECT_EQ (laid_out.at ("/y"), 9);

    Preset_Values assigned;
    assigned.assign_all (layout, {5, 5});
    assigned = Map{{"/y", 4}};
    EXPECT_EQ (assigned.size(), 1u) << "a map assigned replaces everything held";
    EXPECT_EQ (walked (assigned), (Map{{"/y", 4}}));

    // Putting all the layout's values back keeps paths outside it.
    laid_out.erase ("/x");
    // The values go to the layout's paths in order, so 7 returns to the erased "/x" and 8 replaces
    // the 9 at "/y". Unlike assigning a map, this leaves "/z" alone.
    laid_out.set_all ({7, 8});
    EXPECT_EQ (walked (laid_out), (Map{{"/x", 7}, {"/y", 8}, {"/z", 3}}));
}
} // namespace
