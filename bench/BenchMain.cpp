#include "platform/BareDisplaySupport.h"

#include <benchmark/benchmark.h>

#include <cstring>

/** The start-up benchmark's child processes: one start of the program or of a bare JUCE
    application, then exit. The arguments after the kind go with it. Returns the process's exit code.
*/
int run_startup_child (const char* kind, int argc, char** argv);

int main (int argc, char** argv)
{
    // Before any benchmark brings the framework up: several keep it up for the rest of the run
    // (shared rigs made once), and a display connection made before the window-manager atoms
    // exist keeps them as None, so a later benchmark's window is refused by the server and Xlib
    // ends the whole run.
    qdk_platform::prepare_bare_display();

    constexpr const char* child_option = "--vx-startup-child=";

    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], child_option, std::strlen (child_option)) == 0)
            return run_startup_child (argv[i] + std::strlen (child_option), argc - i - 1, argv + i + 1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
