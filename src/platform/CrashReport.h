#pragma once

#include <juce_core/juce_core.h>

namespace qdk_platform
{
/** The standalone program's crash report.

    A handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT appends one report to
    "voxarelle_crash.txt" in the maker's folder and then lets the signal end the process:

        5 Mar 2024 9:07:03 Voxarelle-Zorva 2.0.4
        exception 0xb at /path/of/module + 0x1a2b
        0: module: symbol + 0x1f
        ...
        (an empty line)

    The signal number stands where the exception code would be; module and offset are those of
    the faulting instruction; up to 128 frames follow, each ending in "\r\n".

    Paths, texts, buffers, the unwinder and the time-zone data are prepared when the handler is
    installed, so the handler itself does not allocate. It is still best-effort, not strictly
    async-signal-safe: localtime_r takes the C library's time-zone lock and dladdr the dynamic
    loader's lock, so a crash inside either of those (or inside the unwinder) can hang the report
    instead of writing it.
*/
struct CrashReport
{
    /** The most frames a report lists. */
    static constexpr int max_frames = 128;

    /** "voxarelle_crash.txt" in "Quillmere" under the documents folder. */
    static juce::File report_file();

    /** Installs the handler for the rest of the process (installing again refreshes the paths and
        the application text). application_text ("name version") goes into the header; empty when
        no application object runs. Message thread.
    */
    static void install (const juce::String& application_text);
};
} // namespace qdk_platform
