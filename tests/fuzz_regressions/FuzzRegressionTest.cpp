#include "FuzzEntries.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Every input kept under tests/fuzz_regressions/<target>/ once crashed or hung that reader; each
// must now run through the target's entry point (the same code the fuzzer drives) and return.
TEST (FuzzRegressions, KeptInputsRunThroughTheirTargets)
{
    vx_test::ScopedTempHome home;
    const juce::File root (VX_TEST_SOURCE_DIR "/fuzz_regressions");
    int replayed = 0;

    for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false))
    {
        const auto* target = vx_fuzz::find_target (folder.getFileName().toRawUTF8());
        ASSERT_NE (target, nullptr) << "no fuzz target named " << folder.getFileName();

        for (const auto& input : folder.findChildFiles (juce::File::findFiles, false))
        {
            SCOPED_TRACE (input.getFullPathName().toStdString());
            juce::MemoryBlock bytes;
            ASSERT_TRUE (input.loadFileAsData (bytes));
            target->run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }
    }

    EXPECT_GE (replayed, 7);
    vx_fuzz::work_folder().deleteRecursively();
}
} // namespace
