#pragma once

#include <juce_core/juce_core.h>

namespace qdk_platform
{
/** The folders the system keeps its files in.

    The product's home platform names these through its shell; here they come from JUCE's special
    locations, which follow the user's home folder, so a test can redirect all of them at once by
    pointing HOME at a temporary folder.
*/
struct StandardFolders
{
    /** The user's documents folder (the maker's folder "Quillmere" lives inside it). */
    static juce::File documents();

    /** The per-user application-data folder (the settings files live in a folder inside it). */
    static juce::File applicationData();

    /** The maker's folder "Quillmere" under the documents folder: log, crash report, user data. */
    static juce::File makerFolder();

    /** The shared assets folder: "assets" beside the running binary (or beside the plug-in bundle),
        or an invalid File when there is none, in which case callers fall back to the embedded data.
    */
    static juce::File sharedAssets();

    /** The folder that holds the running executable or plug-in module. */
    static juce::File binaryFolder();
};
} // namespace qdk_platform
