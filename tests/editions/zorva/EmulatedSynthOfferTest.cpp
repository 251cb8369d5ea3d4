#include "editions/zorva/AudioProcessor.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "platform/DefaultMidiDevices.h"
#include "support/TestFixtures.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr const char* report_variable = "VX_EMULATED_OFFER_REPORT";
constexpr const char* requested_variable = "VOXARELLE_EMULATED_SYNTH";

/** Runs this test program again as a child whose default devices are not made yet (they are made
    once per process), with VOXARELLE_EMULATED_SYNTH set to requested. The child writes what it saw
    to report; answers the child's exit code, -1 when it did not exit normally.
*/
int run_child (const char* requested, const juce::File& report)
{
    char exe[4096] = {};
    const auto length = readlink ("/proc/self/exe", exe, sizeof (exe) - 1);

    if (length <= 0)
        return -1;

    std::string filter = "--gtest_filter=EmulatedSynthOfferChild.*";
    char* argv[] = {exe, filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto previous = juce::SystemStats::getEnvironmentVariable (requested_variable, {});
    setenv (requested_variable, requested, 1);
    setenv (report_variable, report.getFullPathName().toRawUTF8(), 1);
    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, exe, &actions, nullptr, argv, environ);
    unsetenv (report_variable);
    setenv (requested_variable, previous.toRawUTF8(), 1);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return -1;

    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

class EmulatedSynthOfferChild : public vx_test::TempHome
{
};

// The child's half of the test below; on its own it has nothing to do.
TEST_F (EmulatedSynthOfferChild, ReportsWhatTheProgramsDeviceListOffers)
{
    const char* report = std::getenv (report_variable);

    if (report == nullptr)
        GTEST_SKIP() << "runs as the child of EmulatedSynthOffer";

    auto processor = std::make_unique<qdk_vx::Zorva::AudioProcessor>();

    bool listed = false;
    for (const auto& device : qdk_platform::midi_devices().get_available_inputs())
        listed = listed || device.name == qdk_platform::EmulatedZorvasynth::default_port_name;

    juce::File (report).replaceWithText (juce::String (listed ? "listed" : "not listed") +
                                         (qdk_platform::emulated_synth() != nullptr ? ", emulated" : ""));
}

class EmulatedSynthOffer : public vx_test::TempHome
{
};

TEST_F (EmulatedSynthOffer, TheEditionsProcessorOffersTheEmulatedInstrumentOnlyWhenAsked)
{
    const auto report = homeFolder().getChildFile ("offer.txt");

    for (const auto& [requested, expected] : {std::pair{"1", "listed, emulated"}, std::pair{"0", "not listed"}})
    {
        report.deleteFile();
        EXPECT_EQ (run_child (requested, report), 0) << requested;
        EXPECT_EQ (report.loadFileAsString(), juce::String (expected)) << requested;
    }
}
} // namespace
