#pragma once

#include <juce_core/juce_core.h>

namespace qdk_app
{
/** The one way the system writes a whole file.

    The bytes go to a temporary file in the target's folder; every write is checked and the data
    synced, and only then does the temporary file replace the target. A failed save leaves the old
    file as it was and returns false. The target's folder is created when missing.
*/
struct SafeFileWriter
{
    static bool write (const juce::File& target, const void* data, size_t size);
    static bool write (const juce::File& target, const juce::MemoryBlock& data);

    /** Writes the text as UTF-8 without a byte-order mark. */
    static bool write (const juce::File& target, const juce::String& text);

    /** The same protocol without the sync to disk, for many files that can be made again from
        defaults: the caller syncs once for all of them with sync_file_system. Any thread.
    */
    static bool write_without_sync (const juce::File& target, const juce::String& text);

    /** Makes everything written so far on the folder's file system durable, in one call. */
    static bool sync_file_system (const juce::File& folder);

    /** The same protocol for a crash handler, which must not allocate: the target's current
        contents followed by the given bytes go to temp_path (in the target's folder), which then
        replaces target_path. Plain system calls only; safe to call from a signal handler.
    */
    static bool append_from_signal_handler (const char* target_path, const char* temp_path, const char* data,
                                            size_t size) noexcept;

    /** True for the name of a temporary file this writer makes (".<name>_temp<hex>.<extension>"). A
        write killed half-way leaves one beside its target; it is never a document to read.
    */
    static bool is_temporary_name (const juce::String& file_name);

    /** Deletes the folder's temporary files of this writer that were last written longer ago than
        min_age (a save in progress is younger); returns how many went.
    */
    static int remove_stale_temporary_files (const juce::File& folder, juce::RelativeTime min_age);
};
} // namespace qdk_app
