#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx_fuzz
{
/** One reader of outside bytes, driven through its production entry point. The fuzz targets call
    it with the fuzzer's input; the normal tests replay the inputs kept under
    tests/fuzz_regressions/<name>/ through the same function.
*/
struct Target
{
    const char* name;
    void (*run) (const uint8_t* data, size_t size);

    /** Makes what the target keeps for the whole run (null when it keeps nothing), so that the
        fuzz program can bring it up before it arranges the framework's shutdown at exit: what is
        made first is gone last.
    */
    void (*prepare)() = nullptr;
};

const std::vector<Target>& targets();

/** The list with the targets of the bank archive and SysEx bank and file readers appended. */
std::vector<Target> with_bank_file_targets (std::vector<Target> list);

/** The list with the target of the wave file reader appended. */
std::vector<Target> with_wave_file_targets (std::vector<Target> list);

/** The folder the file readers' inputs are written to; made on first use. */
const juce::File& work_folder();

/** The input written to a file of that name in the work folder (empty when the input is). */
juce::File file_with (const char* name, const uint8_t* data, size_t size);

/** A fault the fuzzer must report: it stops on a crash, so crash. */
void check (bool holds);

/** The target of that name, or null. */
const Target* find_target (const char* name);
} // namespace vx_fuzz
