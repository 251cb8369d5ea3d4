#include "params/ParameterRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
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

// A cleared map filed again finds exactly what it is given, whether a name comes back in its old
// buffer at its old position, as an equal text in a buffer of its own, at another position, or is
// new; a name filed before the clear and not since is not found. Copies answer the same.
TEST (NameMap, AMapClearedAndFiledAgainHoldsOnlyItsNewNames)
{
    const juce::String kept = "/osc/level", moved = "/osc/pitch", dropped = "/env/attack";
    qdk_midi::Name_Map<int> map;
    map[kept] = 1;
    map[moved] = 2;
    map[dropped] = 3;

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        map.clear();

        // Position 0: the same buffer; 1: a new name; 2: the moved name, now at another position;
        // 3: an equal text in its own buffer; 4: past the old end.
        const juce::String equal_copy = juce::String ("/osc/") + "level2";
        const std::vector<std::pair<juce::String, int>> filed{
            {kept, 10}, {"/lfo/rate", 11}, {moved, 12}, {equal_copy, 13}, {"/mod/depth", 14}};

        for (const auto& [name, value] : filed)
            EXPECT_TRUE (map.try_emplace (name, value).second) << name;

        auto copy = map;

        for (const auto* m : {&map, &copy})
        {
            ASSERT_EQ (m->size(), filed.size());

            for (const auto& [name, value] : filed)
            {
                const auto it = m->find (name);
                ASSERT_NE (it, m->end()) << name;
                EXPECT_EQ (it->first, name);
                EXPECT_EQ (it->second, value) << name;
            }

            EXPECT_FALSE (m->contains (dropped));
        }

        // An erase moves the last entry into the gap: the next round's old keys no longer line up.
        map.erase ("/lfo/rate");
        map[dropped] = 3;
    }
}

// Filed again after a clear, the map keeps its index and passes over the slots of names not filed
// yet: a name is found once it is filed again and not before, and a new name, a copy or an erase
// part-way through leaves every filed name found.
TEST (NameMap, NamesFiledAgainAreFoundOnlyOnceFiled)
{
    std::vector<juce::String> names;
    for (int i = 0; i < 40; ++i)
        names.push_back ("/group" + juce::String (i % 5) + "/name" + juce::String (i));

    qdk_midi::Name_Map<int> map;
    for (size_t i = 0; i < names.size(); ++i)
        map[names[i]] = (int) i;

    const auto expect_filed = [&names] (const qdk_midi::Name_Map<int>& m, size_t filed, int offset)
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            const auto it = m.find (names[i]);
            ASSERT_EQ (it != m.end(), i < filed) << names[i];
            if (i < filed)
                EXPECT_EQ (it->second, (int) i + offset) << names[i];
        }
    };

    for (int round = 1; round <= 2; ++round)
    {
        map.clear();
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (i == 17)
                expect_filed (map, i, 100 * round);
            EXPECT_TRUE (map.try_emplace (names[i], (int) i + 100 * round).second) << names[i];
            EXPECT_FALSE (map.try_emplace (names[i], -1).second) << names[i];
        }
        expect_filed (map, names.size(), 100 * round);
    }

    // Only the first ten again, then a copy that goes on with a name of its own.
    map.clear();
    for (size_t i = 0; i < 10; ++i)
        map[names[i]] = (int) i;

    auto copy = map;
    copy["/new/name"] = 99;
    expect_filed (copy, 10, 0);
    EXPECT_EQ (copy.at ("/new/name"), 99);
    expect_filed (map, 10, 0);

    map[names[10]] = 10;
    EXPECT_EQ (map.erase (names[3]), 1u);
    EXPECT_FALSE (map.contains (names[3]));
    for (size_t i = 0; i <= 10; ++i)
        if (i != 3)
            EXPECT_EQ (map.at (names[i]), (int) i) << names[i];
    EXPECT_FALSE (map.contains (names[11]));
}
