#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qdk_midi
{
/** Writes a ZIP archive of entries held in memory, laid out as juce::ZipFile::Builder lays it out
    (UTF-8 names, deflated or stored entries, no extra fields), so that every reader of the one reads
    the other.

    The builder makes and frees a compressor of a few hundred kilobytes for every entry; a bank of
    small patches is dominated by that. Here one compressor is reset between entries, and each entry
    goes to the target as soon as it is added.
*/
class ZipArchiveWriter
{
public:
    /** level: 0 stores the entries, 1..9 deflates them. The archive starts at the target's
        current position.
    */
    ZipArchiveWriter (juce::OutputStream& target, int level);
    ~ZipArchiveWriter();

    /** Compresses and writes one entry; false when the compressor or the target failed. */
    bool add_entry (const void* data, size_t size, const juce::String& name, juce::Time time);

    /** Writes the central directory; false when an entry or the directory failed. Nothing may be
        added afterwards.
    */
    bool finish();

private:
    struct Compressor;

    juce::OutputStream& target;
    const juce::int64 start;
    const int level;
    std::unique_ptr<Compressor> compressor;
    juce::MemoryOutputStream directory;
    juce::MemoryBlock compressed;
    int entries = 0;
    bool ok = true, finished = false;

    JUCE_DECLARE_NON_COPYABLE (ZipArchiveWriter)
};
} // namespace qdk_midi
