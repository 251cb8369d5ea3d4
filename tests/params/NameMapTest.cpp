#include "params/ParameterRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

// The flat name map against an ordered map, through a long run of random adds, overwrites,
// lookups and erases over few enough names that probe runs collide, wrap and grow.
TEST (NameMap, AgreesWithAnOrderedMapThroughAddsErasesAndGrowth)
{
    qdk_midi::Name_Map<int> map;
    std::map<juce::String, int> oracle;
    std::mt19937 random (7);

    const auto check_all = [&]
    {
        ASSERT_EQ (map.size(), oracle.size());

        for (const auto& [name, value] : oracle)
        {
            const auto it = map.find (name);
            ASSERT_NE (it, map.end()) << name;
            EXPECT_EQ (it->second, value) << name;
        }

        for (const auto& [name, value] : map)
            EXPECT_EQ (oracle.count (name), 1u) << name;
    };

    for (int step = 0; step < 20000; ++step)
    {
        const auto name = "/grp" + juce::String ((int) (random() % 37)) + "/p" + juce::String ((int) (random() % 23));
        const int value = (int) (random() % 1000);

        switch (random() % 5)
        {
            case 0:
                map[name] = value;
                oracle[name] = value;
                break;
            case 1:
                EXPECT_EQ (map.emplace (name, value).second, oracle.emplace (name, value).second);
                break;
            case 2:
                EXPECT_EQ (map.erase (name), oracle.erase (name));
                break;
            case 3:
                EXPECT_EQ (map.count (name), oracle.count (name));
                break;
            default:
                map.insert_or_assign (name, value);
                oracle.insert_or_assign (name, value);
                break;
        }

        if (step % 997 == 0)
            check_all();
    }

    check_all();

    auto copy = map;
    map.clear();
    EXPECT_TRUE (map.empty());
    EXPECT_EQ (map.find (oracle.begin()->first), map.end());
    EXPECT_EQ (copy.size(), oracle.size());

    map.reserve (2000);
    map["/a/b"] = 1;
    EXPECT_EQ (map.at ("/a/b"), 1);
    EXPECT_THROW (map.at ("/a/c"), std::out_of_range);
}
