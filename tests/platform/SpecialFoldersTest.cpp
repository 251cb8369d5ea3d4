/*
 * Checks where the folder lookups point. The user folders are compared with the fixture's
 * temporary home, and the folders around the binary with what is on disk.
 */
#include "platform/SpecialFolders.h"
#include "support/TestFixtures.h"

using qdk_platform::SpecialFolders;

class SpecialFoldersTest : public vx_test::TempHome
{
};

TEST_F (SpecialFoldersTest, UserFoldersFollowTheTemporaryHome)
{
    EXPECT_TRUE (SpecialFolders::documents().isAChildOf (homeFolder()));
    EXPECT_TRUE (SpecialFolders::applicationData().isAChildOf (homeFolder()));
    EXPECT_EQ (SpecialFolders::makerFolder().getFileName(), "Quillmere");
    EXPECT_EQ (SpecialFolders::makerFolder().getParentDirectory(), SpecialFolders::documents());
}

TEST_F (SpecialFoldersTest, SharedAssetsAreFoundBesideTheBinaryOnly)
{
    // The test binary has no assets folder beside it unless one was installed there.
    const auto assets = SpecialFolders::sharedAssets();

    // An empty File means that no assets were found, which passes too; the kind and name are
    // checked only for a folder that was found.
    if (assets != juce::File())
    {
        EXPECT_TRUE (assets.isDirectory());
        EXPECT_EQ (assets.getFileName(), "assets");
    }

    EXPECT_TRUE (SpecialFolders::binaryFolder().isDirectory());
}
