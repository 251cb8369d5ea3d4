#include "platform/StandardFolders.h"

namespace qdk_platform
{
juce::File StandardFolders::documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File StandardFolders::applicationData()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File StandardFolders::makerFolder()
{
    return documents().getChildFile ("Quillmere");
}

juce::File StandardFolders::binaryFolder()
{
    // currentExecutableFile names the plug-in module itself when we are loaded by a host.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File StandardFolders::sharedAssets()
{
    // Beside the binary first; inside a VST3 bundle the module sits a few folders below the bundle.
    auto folder = binaryFolder();

    for (int depth = 0; depth < 4 && folder.isDirectory(); ++depth, folder = folder.getParentDirectory())
    {
        auto candidate = folder.getChildFile ("assets");

        if (candidate.isDirectory())
            return candidate;
    }

    return {};
}
} // namespace qdk_platform
