#include "params/ParameterRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

// The sorted flat map against an ordered map: keys mostly rising (the parameters' own order), with
// keys out of order, repeats and erases mixed in; iteration must give the same entries in order.
TEST (FlatMap, AgreesWithAnOrderedMapInKeyOrder)
{
    qdk_midi::Flat_Map<long long, int> map;
    std::map<long long, int> oracle;
    std::mt19937 random (11);
    long long rising = 0;

    const auto same = [&]
    {
        ASSERT_EQ (map.size(), oracle.size());
        auto it = map.begin();
        for (const auto& [key, value] : oracle)
        {
            ASSERT_NE (it, map.end());
            EXPECT_EQ (it->first, key);
            EXPECT_EQ (it->second, value);
            ++it;
        }
    };

    for (int step = 0; step < 20000; ++step)
    {
        const bool in_order = random() % 4 != 0;
        const long long key = in_order ? (rising += (long long) (random() % 3)) : (long long) (random() % (rising + 1));
        const int value = (int) (random() % 1000);

        switch (random() % 5)
        {
            case 0:
                map[key] = value;
                oracle[key] = value;
                break;
            case 1:
                EXPECT_EQ (map.insert_or_assign (key, value).second, oracle.insert_or_assign (key, value).second);
                break;
            case 2:
                EXPECT_EQ (map.erase (key), oracle.erase (key));
                break;
            case 3:
                EXPECT_EQ (map.count (key), oracle.count (key));
                break;
            default:
                map.insert_or_assign (map.end(), key, value);
                oracle.insert_or_assign (oracle.end(), key, value);
                break;
        }

        if (step % 997 == 0)
            same();
    }

    same();

    const auto& [first_key, first_value] = *oracle.begin();
    EXPECT_EQ (map.at (first_key), first_value);
    EXPECT_THROW (map.at (rising + 1), std::out_of_range);

    qdk_midi::Flat_Map<long long, int> copy;
    copy.assign_sorted (map.items());
    EXPECT_EQ (copy, map);
    map.clear();
    EXPECT_TRUE (map.empty());
    EXPECT_EQ (map.find (first_key), map.end());
}

// The registration map against an ordered map filled the way a build fills it: keys in any order,
// repeats keeping the first or the last value, lookups in between (each puts the entries in order
// again), and a copy that reads the same as its source.
TEST (RegistrationMap, KeepsTheFirstOrTheLastValueOfAKeyAndReadsInKeyOrder)
{
    using Map = qdk_midi::Registration_Map<long long, int>;

    for (const auto keep : {Map::Keep::first, Map::Keep::last})
    {
        Map map (keep);
        std::map<long long, int> oracle;
        std::mt19937 random (keep == Map::Keep::first ? 5 : 6);

        for (int step = 0; step < 5000; ++step)
        {
            // High bits matter: sort keys pack their fields into the upper part of the number.
            const long long key = ((long long) (random() % 300) << 40) | (long long) (random() % 4);
            const int value = step;
            const bool fresh = oracle.count (key) == 0;

            if (keep == Map::Keep::first)
            {
                EXPECT_EQ (map.add (key, value), fresh);
                oracle.try_emplace (key, value);
            }
            else
            {
                EXPECT_TRUE (map.add (key, value));
                oracle[key] = value;
            }

            if (step % 613 == 0)
            {
                const auto probe = ((long long) (random() % 300) << 40) | (long long) (random() % 4);
                const auto found = map.find (probe);
                ASSERT_EQ (found != map.end(), oracle.count (probe) == 1);
                if (found != map.end())
                {
                    EXPECT_EQ (found->second, oracle[probe]);
                }
            }
        }

        const Map copy (map);

        for (const Map* m : {static_cast<const Map*> (&map), &copy})
        {
            ASSERT_EQ (m->size(), oracle.size());
            auto it = m->begin();
            for (const auto& [key, value] : oracle)
            {
                EXPECT_EQ (it->first, key);
                EXPECT_EQ (it->second, value);
                ++it;
            }
        }

        EXPECT_EQ (map.erase (oracle.begin()->first), 1u);
        EXPECT_EQ (map.size(), oracle.size() - 1);
    }
}

// A set cleared for a rebuild adds its keys again: none of the keys added before the clear may
// count as seen, and repeats after it must still be refused (the clear keeps the table's size).
TEST (RegistrationMap, ClearedMapForgetsTheKeysBeforeTheClearAndStillRefusesRepeats)
{
    using Map = qdk_midi::Registration_Map<long long, int>;
    Map map (Map::Keep::first);

    for (const long long first : {0LL, 500LL, 0LL})
    {
        map.clear();
        EXPECT_TRUE (map.empty());

        for (long long key = first; key < first + 1000; ++key)
        {
            const auto packed = key << 40;
            EXPECT_TRUE (map.add (packed, (int) key)) << key;
            EXPECT_FALSE (map.add (packed, -1)) << key;
        }

        ASSERT_EQ (map.size(), 1000u);
        EXPECT_EQ (map.begin()->first, first << 40);
        EXPECT_EQ (map.find ((first + 999) << 40)->second, (int) first + 999);
    }
}

// Filled again after a clear, the map first tries the order its last sort found. Whether the fill
// comes in that order or not, with repeated keys in either order, it reads as a fresh sort would.
TEST (RegistrationMap, AFillAgainReadsInKeyOrderWhateverOrderItComesIn)
{
    using Map = qdk_midi::Registration_Map<int, int>;
    using Fill = std::vector<std::pair<int, int>>;
    const std::vector<Fill> fills{{{30, 1}, {10, 2}, {20, 3}, {10, 4}},
                                  {{30, 1}, {10, 2}, {20, 3}, {10, 4}},    // the same order again
                                  {{20, 5}, {10, 6}, {20, 7}, {10, 8}},    // sorted by the last order, but 20s swapped
                                  {{40, 9}, {10, 10}, {20, 11}, {10, 12}}, // other keys, sorted by the last order
                                  {{10, 13}, {20, 14}, {30, 15}, {40, 16}}}; // an order of its own

    for (const auto keep : {Map::Keep::first, Map::Keep::last})
    {
        Map map (keep);

        for (size_t round = 0; round < fills.size(); ++round)
        {
            map.clear();
            std::map<int, int> oracle;

            for (const auto& [key, value] : fills[round])
            {
                map.add (key, value);
                if (keep == Map::Keep::first)
                    oracle.try_emplace (key, value);
                else
                    oracle[key] = value;
            }

            const auto first = map.begin(); // puts the map in order before its end is taken
            EXPECT_EQ (Fill (first, map.end()), Fill (oracle.begin(), oracle.end())) << "round " << round;
        }
    }
}
