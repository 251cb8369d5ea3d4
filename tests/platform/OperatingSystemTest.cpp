/*
 * Checks the version text built from an os-release file and a kernel release, first with fixed
 * inputs, then on the running machine, where only its form can be tested.
 */
#include "platform/OperatingSystem.h"

#include <gtest/gtest.h>

namespace
{
using namespace qdk_platform;

TEST (OperatingSystemTest, VersionTakesTheWindowsShape)
{
    struct Case
    {
        const char* os_release;
        const char* kernel;
        const char* expected;
    };

    // A numeric VERSION_ID wins, and a bare "12" gains ".0". Without one, or with "rolling", the
    // kernel release is cut to two numbers, so "6.12.9-amd64" gives "6.12".
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n", "6.1.0-18-amd64", "12.0"},
        {"NAME=Ubuntu\nVERSION_ID=\"22.04\"\n", "5.15.0", "22.04"},
        {"NAME=\"Debian GNU/Linux\"\nVERSION_CODENAME=trixie\n", "6.12.9-amd64", "6.12"},
        {"VERSION_ID=rolling\n", "6.7", "6.7"},
        {"", "", "Unknown"},
        {"", "custom", "Unknown"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (os_version_from (c.os_release, c.kernel), c.expected) << c.os_release;
}

TEST (OperatingSystemTest, NamesOfThisMachine)
{
    EXPECT_EQ (platform_name(), "linux64");
    EXPECT_TRUE (os_version().isNotEmpty());
    EXPECT_TRUE (os_version() == "Unknown" || os_version().containsChar ('.'));
}
} // namespace
