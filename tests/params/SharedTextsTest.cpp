#include "params/Shared_Texts.h"

#include <gtest/gtest.h>

using qdk_midi::Shared_Texts;

// A copy refers to the same list until one of them changes: the change must stay with the holder
// that made it, whichever side makes it.
TEST (SharedTexts, ChangesStayWithTheHolderThatMadeThem)
{
    const Shared_Texts table{"Off", "On"};
    Shared_Texts copy = table;
    EXPECT_TRUE (copy.shares_list_with (table));

    copy.add ("Auto");
    EXPECT_FALSE (copy.shares_list_with (table));
    EXPECT_EQ (table, juce::StringArray ({"Off", "On"}));
    EXPECT_EQ (copy, juce::StringArray ({"Off", "On", "Auto"}));

    Shared_Texts other = copy;
    copy.clear();
    EXPECT_TRUE (copy.isEmpty());
    EXPECT_EQ (other.size(), 3);

    // The sole holder changes its list in place.
    other.add ("Last");
    EXPECT_EQ (other.joinIntoString (","), "Off,On,Auto,Last");
}

TEST (SharedTexts, ReadsAsAStringArray)
{
    const Shared_Texts none;
    const Shared_Texts texts = juce::StringArray ({"a", "b", "c"});

    EXPECT_TRUE (none.isEmpty());
    EXPECT_EQ (none.begin(), none.end());
    EXPECT_EQ (none[0], juce::String());
    EXPECT_EQ (none, juce::StringArray());
    EXPECT_FALSE (none.shares_list_with (Shared_Texts()));

    EXPECT_EQ (texts[-1], juce::String());
    EXPECT_EQ (texts[3], juce::String());
    EXPECT_EQ (texts.indexOf ("B", true), 1);
    EXPECT_EQ (texts.indexOf ("B"), -1);
    EXPECT_TRUE (texts.contains ("c"));

    const juce::StringArray& plain = texts;
    EXPECT_EQ (plain.joinIntoString ("-"), "a-b-c");
    EXPECT_EQ (texts, Shared_Texts ({"a", "b", "c"})); // equal texts in lists of their own
    EXPECT_NE (texts, Shared_Texts ({"a", "b"}));
}
