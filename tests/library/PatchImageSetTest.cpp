/*
 * Checks that Patch_Image_Set turns numbered buffer templates into zeroed images, sized by a
 * length function, and that a reload replaces the whole set.
 */
#include "library/Patch_Image_Set.h"

#include <gtest/gtest.h>

namespace
{
using qdk_midi::Patch_Image_Set;
using qdk_midi::Sysex_Buffer;

// Names other than Patch and Short get a negative length on purpose, to reach the empty-image
// case.
int length_by_name (const Sysex_Buffer& b)
{
    return b.name == "Patch" ? 2786 : (b.name == "Short" ? 12 : -5);
}

TEST (PatchImageSetTest, OneTemplateGivesOneClearedImageOfItsLength)
{
    Patch_Image_Set set;
    set.load_from ({{0, Sysex_Buffer ("Patch")}}, length_by_name);

    ASSERT_EQ (set.size(), 1);
    auto* image = set.at (1, 0);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->layout.name, "Patch");
    EXPECT_EQ (image->patch_type, 1);
    EXPECT_EQ (image->data, std::vector<juce::uint8> (2786, 0));
}

TEST (PatchImageSetTest, ReloadingKeepsOnlyTheSecondSetWithFreshBytes)
{
    Patch_Image_Set set;
    set.load_from ({{0, Sysex_Buffer ("Patch")}, {19, Sysex_Buffer ("Short")}}, length_by_name);
    // Key 19 is type 2, kind 3. Its bytes are made non-zero so that the reload must be seen to
    // clear them.
    set.at (2, 3)->data.assign (12, 0xAB);

    set.load_from ({{19, Sysex_Buffer ("Short")}, {33, Sysex_Buffer ("Odd")}}, length_by_name);

    EXPECT_EQ (set.size(), 2);
    EXPECT_FALSE (set.contains (1, 0));
    EXPECT_EQ (set.at (2, 3)->data, std::vector<juce::uint8> (12, 0));
    EXPECT_TRUE (set.at (3, 1)->data.empty()); // a negative length gives an empty image
}

TEST (PatchImageSetTest, KeysAndMissingImages)
{
    // The pairs used here fit (type - 1) * 16 + kind: (2, 3) gives 16 + 3 = 19, and (3, 1) gives
    // 33.
    EXPECT_EQ (Patch_Image_Set::key_of (2, 3), 19);
    EXPECT_EQ (Patch_Image_Set::key_of (1, 0), 0);

    Patch_Image_Set set;
    set.load_from ({{19, Sysex_Buffer ("Short")}}, length_by_name);
    EXPECT_EQ (set.at (2, 3)->layout.name, "Short");

    // A kind without a registered image is answered with nothing, not a crash.
    EXPECT_EQ (set.at (1, 0), nullptr);
    EXPECT_EQ (std::as_const (set).at (5, 5), nullptr);
    EXPECT_FALSE (set.contains (5, 5));
}
} // namespace
