/*
 * Names the platform and finds the operating system's version as a "major.minor" text. On Windows
 * the version is mapped from JUCE's system type; elsewhere os_version gathers the texts and
 * os_version_from picks the first that yields a number. Keeping that choice apart from the system
 * calls lets it run on any given texts.
 */
#include "platform/OperatingSystem.h"

#include <sys/utsname.h>

namespace qdk_platform
{
juce::String platform_name()
{
#if JUCE_WINDOWS
    return "win64";
#else
    // The pointer size tells the word size of this build, not of the machine it runs on.
    return sizeof (void*) == 8 ? "linux64" : "linux32";
#endif
}

/** "major.minor" from a text that starts with a version number; empty when it does not. */
static juce::String major_minor (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || !juce::CharacterFunctions::isDigit (trimmed[0]))
        return {};

    const auto major = trimmed.initialSectionContainingOnly ("0123456789");
    // For "6.5.0-14-generic" major is "6" and rest is ".5.0-14-generic", which gives "6.5"; a bare
    // "12" has no rest and becomes "12.0".
    const auto rest = trimmed.substring (major.length());
    auto minor =
        rest.startsWithChar ('.') ? rest.substring (1).initialSectionContainingOnly ("0123456789") : juce::String();

    if (minor.isEmpty())
        minor = "0";

    return major + "." + minor;
}

juce::String os_version_from (const juce::String& os_release_text, const juce::String& kernel_release)
{
    for (const auto& line : juce::StringArray::fromLines (os_release_text))
    {
        if (line.startsWith ("VERSION_ID="))
        {
            const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();

            // A value without a leading digit does not end the search: later lines and then the
            // kernel release still get their turn.
            if (auto version = major_minor (value); version.isNotEmpty())
                return version;
        }
    }

    if (auto version = major_minor (kernel_release); version.isNotEmpty())
        return version;

    return "Unknown";
}

juce::String os_version()
{
#if JUCE_WINDOWS
    switch (juce::SystemStats::getOperatingSystemType())
    {
        case juce::SystemStats::Windows7:
            return "7.0";
        case juce::SystemStats::Windows8_0:
            return "8.0";
        case juce::SystemStats::Windows8_1:
            return "8.1";
        case juce::SystemStats::Windows10:
            return "10.0";
        case juce::SystemStats::Windows11:
            return "11.0";
        default:
            return "Unknown";
    }
#else
    juce::String kernel;
    struct utsname names
    {
    };

    if (uname (&names) == 0)
        kernel = names.release;

    return os_version_from (juce::File ("/etc/os-release").loadFileAsString(), kernel);
#endif
}
} // namespace qdk_platform
