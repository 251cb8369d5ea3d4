/*
 * Replaces whole files by way of a temporary file and a rename, so that a reader finds the old
 * contents or the new ones. The public write functions differ only in how they get their bytes and
 * whether they sync; they meet in write_file. The signal-handler variant repeats the steps with
 * plain system calls. Two more functions recognise and clear temporary files left by interrupted
 * writes.
 */
#include "platform/SafeFileWriter.h"
#include "platform/FolderListing.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qdk_app
{
namespace
{
bool write_file (const juce::File& target, const void* data, size_t size, bool sync)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    if (!target.getParentDirectory().createDirectory().wasOk())
        return false;

    // Its destructor deletes the temporary file, so each early return below also cleans up.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile());

        if (out.failedToOpen() || !out.setPosition (0))
            return false;

        // The temporary file is new, so it needs no truncation (which also syncs).
        if (sync && !out.truncate().wasOk())
            return false;

        if (size > 0 && !out.write (data, size))
            return false;

        if (sync)
            out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // Without sync, buffered bytes may reach the file only when the stream closes, after its
    // status was checked. The size comparison catches bytes lost there.
    if (temp.getFile().getSize() != (juce::int64) size)
        return false;

    return temp.overwriteTargetFileWithTemporary();
}
} // namespace

bool SafeFileWriter::write (const juce::File& target, const void* data, size_t size)
{
    return write_file (target, data, size, true);
}

bool SafeFileWriter::write_without_sync (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, which must not reach the file: "abc" reports 4 and
    // 3 are written.
    return write_file (target, utf8.getAddress(), utf8.sizeInBytes() - 1, false);
}

bool SafeFileWriter::sync_file_system (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return false;

#if defined(__linux__)
    const bool ok = ::syncfs (fd) == 0;
#else
    const bool ok = ::fsync (fd) == 0;
#endif
    // The close stands first so that it runs even when the sync failed.
    return (::close (fd) == 0) && ok;
}

bool SafeFileWriter::write (const juce::File& target, const juce::MemoryBlock& data)
{
    return write (target, data.getData(), data.getSize());
}

bool SafeFileWriter::write (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    return write (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

bool SafeFileWriter::is_temporary_name (const juce::String& file_name)
{
    // juce::TemporaryFile with useHiddenFile: "." + the target's name without extension + "_temp" +
    // a random number in hex, then the target's extension.
    if (!file_name.startsWithChar ('.'))
        return false;

    const auto rest = file_name.substring (1);
    const auto stem = rest.containsChar ('.') ? rest.upToLastOccurrenceOf (".", false, false) : rest;
    // For ".patch_temp1a2b.xml" the stem is "patch_temp1a2b", the marker is at 5 and the number is
    // "1a2b". The last "_temp" counts, because the target's own name may contain one.
    const auto marker = stem.lastIndexOf ("_temp");

    if (marker < 0)
        return false;

    const auto number = stem.substring (marker + 5);
    return number.isNotEmpty() && number.length() <= 12 && number.containsOnly ("0123456789abcdef");
}

int SafeFileWriter::remove_stale_temporary_files (const juce::File& folder, juce::RelativeTime min_age)
{
    const auto cutoff = juce::Time::getCurrentTime() - min_age;
    int removed = 0;

    // A file counts only when it is old enough and its deletion succeeded.
    for (const auto& file : qdk_platform::list_files (folder, ".*").temporary_files)
        if (file.getLastModificationTime() < cutoff && file.deleteFile())
            ++removed;

    return removed;
}

static bool write_all (int fd, const char* data, size_t size) noexcept
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        // A write may take only part of the data: if 4 of 10 bytes go out, the next round sends
        // the remaining 6.
        data += written;
        size -= (size_t) written;
    }

    return true;
}

bool SafeFileWriter::append_from_signal_handler (const char* target_path, const char* temp_path, const char* data,
                                                 size_t size) noexcept
{
    // O_TRUNC empties a temporary file that an earlier crash may have left under this fixed path.
    const int out = ::open (temp_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    if (out < 0)
        return false;

    bool ok = true;

    // When there is no target yet, the copy is skipped and the new file holds only the given data.
    if (const int in = ::open (target_path, O_RDONLY | O_CLOEXEC); in >= 0)
    {
        // A fixed buffer on the stack, since the heap may be unusable inside a signal handler.
        char buffer[4096];

        for (;;)
        {
            const auto got = ::read (in, buffer, sizeof (buffer));

            if (got == 0)
                break;

            if (got < 0)
            {
                if (errno == EINTR)
                    continue;

                ok = false;
                break;
            }

            if (!write_all (out, buffer, (size_t) got))
            {
                ok = false;
                break;
            }
        }

        ::close (in);
    }

    ok = ok && write_all (out, data, size);
    // The sync comes before the rename, so the target's name never points at data not yet synced.
    // Sync and close run even after an earlier failure; the rename does not.
    ok = (::fsync (out) == 0) && ok;
    ok = (::close (out) == 0) && ok;
    ok = ok && ::rename (temp_path, target_path) == 0;

    if (!ok)
        ::unlink (temp_path);

    return ok;
}
} // namespace qdk_app
