#pragma once

#include <juce_core/juce_core.h>

namespace qdk_platform
{
/** The platform word of this build: "win64" on the product's home platform, "linux64" here. */
juce::String platform_name();

/** The operating system's version in the product's "major.minor" shape ("10.0", "12.0"), or
    "Unknown". On Linux it comes from /etc/os-release, else from the kernel release of uname.
*/
juce::String os_version();

/** The Linux rule of os_version on given texts: VERSION_ID of the os-release text when it starts
    with a digit, else the kernel release; "Unknown" when neither gives a number.
*/
juce::String os_version_from (const juce::String& os_release_text, const juce::String& kernel_release);
} // namespace qdk_platform
