#include "params/Shared_Codes.h"

#include <gtest/gtest.h>

using qdk_midi::Shared_Codes;

// Copies share one table until one of them changes it; the change stays with the holder that
// made it, and reads answer as the plain array does.
TEST (SharedCodes, ChangesStayWithTheHolderAndReadsAnswerAsAnArray)
{
    const Shared_Codes table{0, 129, 130};
    Shared_Codes copy = table;
    EXPECT_TRUE (copy.shares_table_with (table));

    copy.add (131);
    EXPECT_FALSE (copy.shares_table_with (table));
    EXPECT_EQ (table, juce::Array<int> ({0, 129, 130}));
    EXPECT_EQ (copy, juce::Array<int> ({0, 129, 130, 131}));

    Shared_Codes other = copy;
    copy.clear();
    EXPECT_TRUE (copy.isEmpty());
    EXPECT_EQ (other.size(), 4);

    // Reads: an index the table lacks reads 0, as it does from the array.
    const Shared_Codes none;
    EXPECT_EQ (none[0], 0);
    EXPECT_EQ (none.begin(), none.end());
    EXPECT_EQ (table[-1], 0);
    EXPECT_EQ (table[3], 0);
    EXPECT_EQ (table.indexOf (130), 2);
    EXPECT_FALSE (table.contains (131));
    EXPECT_EQ (Shared_Codes (juce::Array<int>()), none);
    EXPECT_FALSE (none.shares_table_with (Shared_Codes()));

    const juce::Array<int>& plain = table;
    EXPECT_EQ (plain.size(), 3);
}
