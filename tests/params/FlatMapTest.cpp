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
