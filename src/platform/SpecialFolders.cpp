#include "platform/SpecialFolders.h"

namespace qdk_platform
{
juce::File SpecialFolders::documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File SpecialFolders::applicationData()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File SpecialFolders::makerFolder()
{
    return documents().getChildFile ("Quillmere");
}

juce::File SpecialFolders::binaryFolder()
{
    // currentExecutableFile names the plug-in module itself when we are loaded by a host.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File SpecialFolders::sharedAssets()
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
