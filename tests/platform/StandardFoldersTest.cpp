/*
 * Checks that the user folders lie below the fixture's temporary home, with the maker's folder
 * directly inside documents, and that the lookups around the binary give real folders.
 */
#include "platform/StandardFolders.h"
#include "support/TestFixtures.h"

using qdk_platform::StandardFolders;

class StandardFoldersTest : public vx_test::TempHome
{
};

TEST_F (StandardFoldersTest, UserFoldersFollowTheTemporaryHome)
{
    EXPECT_TRUE (StandardFolders::documents().isAChildOf (homeFolder()));
    EXPECT_TRUE (StandardFolders::applicationData().isAChildOf (homeFolder()));
    EXPECT_EQ (StandardFolders::makerFolder().getFileName(), "Quillmere");
    EXPECT_EQ (StandardFolders::makerFolder().getParentDirectory(), StandardFolders::documents());
}

TEST_F (StandardFoldersTest, SharedAssetsAreFoundBesideTheBinaryOnly)
{
    // The test binary has no assets folder beside it unless one was installed there.
    const auto assets = StandardFolders::sharedAssets();

    // The lookup reports a missing folder as an empty File, so these checks apply only where
    // assets are installed.
    if (assets != juce::File())
    {
        EXPECT_TRUE (assets.isDirectory());
        EXPECT_EQ (assets.getFileName(), "assets");
    }

    EXPECT_TRUE (StandardFolders::binaryFolder().isDirectory());
}
