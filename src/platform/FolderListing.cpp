/*
 * Lists a folder through one shared walk and opens files with a check on the open descriptor.
 * for_each_entry hands each raw name with its status to a visitor; list_files and list_subfolders
 * filter there, turning a name into text only after the strict UTF-8 check. open_regular_file
 * passes its descriptor to a Regular_File_Input, which then owns and closes it. Failures show up
 * as empty results, null or false.
 */
#include "platform/FolderListing.h"

#include "platform/SafeFileWriter.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qdk_platform
{
namespace
{
/** A name that cannot become text, shown so that a person can still find the file. */
juce::String printable (const char* name)
{
    constexpr size_t longest_shown = 120;
    juce::String shown;

    for (size_t i = 0; name[i] != 0 && i < longest_shown; ++i)
    {
        const auto c = (unsigned char) name[i];
        shown += c >= 0x20 && c < 0x7f ? juce::String::charToString ((juce::juce_wchar) c) : juce::String ("?");
    }

    return shown;
}

/** The folder's entry of that name. Not File::getChildFile, which reads a name starting with "~" as
    the home folder and one with "./" or "../" as a path.
*/
juce::File child_of (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

bool matches_any (const juce::String& name, const juce::StringArray& wildcards)
{
    // Case follows the platform's file naming, so on Linux "*.SYX" does not match "a.syx".
    const bool ignore_case = !juce::File::areFileNamesCaseSensitive();

    for (const auto& wildcard : wildcards)
        if (name.matchesWildcard (wildcard, ignore_case))
            return true;

    return false;
}

/** Reads a file through a descriptor that was checked to be a regular file when it was opened. */
class Regular_File_Input final : public juce::InputStream
{
public:
    // Takes ownership of fd_. The size is the one measured at opening and is not refreshed, so
    // isExhausted() goes by that figure even if the file grows.
    Regular_File_Input (int fd_, juce::int64 size_)
        : fd (fd_)
        , size (size_)
    {
    }
    ~Regular_File_Input() override { ::close (fd); }

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    juce::int64 getPosition() override { return position; }

    int read (void* destination, int bytes) override
    {
        if (bytes <= 0)
            return 0;

        int done = 0;

        // One ::read may return fewer bytes than asked, so the loop goes on until the request is
        // filled: asked for 100 with 60 delivered first, the next call asks for 40 and stores them
        // at offset 60.
        while (done < bytes)
        {
            const auto got = ::read (fd, static_cast<char*> (destination) + done, (size_t) (bytes - done));

            if (got < 0 && errno == EINTR)
                continue;

            // End of file or an error ends the loop. Bytes already gathered still count, so the
            // caller sees a short read, not a failure.
            if (got <= 0)
                break;

            done += (int) got;
        }

        position += done;
        return done;
    }

    bool setPosition (juce::int64 new_position) override
    {
        // Negative positions become 0. lseek accepts a position past the end, where reads give 0
        // bytes.
        const auto at = ::lseek (fd, (off_t) juce::jmax ((juce::int64) 0, new_position), SEEK_SET);

        if (at < 0)
            return false;

        position = (juce::int64) at;
        return true;
    }

private:
    int fd;
    juce::int64 size;
    juce::int64 position = 0;
};
} // namespace

/** Calls visit (raw name, its status) for every entry of the folder but "." and "..". */
template <typename Visitor> static void for_each_entry (const juce::File& folder, Visitor&& visit)
{
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());

    if (dir == nullptr)
        return;

    // This descriptor belongs to dir and is closed by closedir, so it must not be closed
    // separately.
    const auto dir_fd = ::dirfd (dir);

    while (const auto* entry = ::readdir (dir))
    {
        const char* raw = entry->d_name;
        struct stat info = {};

        // With flags 0, fstatat follows symbolic links, so a link counts as its target; a dangling
        // link fails here and is passed over.
        if (std::strcmp (raw, ".") != 0 && std::strcmp (raw, "..") != 0 && ::fstatat (dir_fd, raw, &info, 0) == 0)
            visit (raw, info);
    }

    ::closedir (dir);
}

Folder_Listing list_files (const juce::File& folder, const juce::String& wildcards)
{
    Folder_Listing listing;
    auto patterns = juce::StringArray::fromTokens (wildcards, ";", {});
    patterns.trim();
    patterns.removeEmptyStrings();

    // A text of only separators and blanks, such as " ; ", also ends up here and lists everything.
    if (patterns.isEmpty())
        patterns.add ("*");

    for_each_entry (folder,
                    [&] (const char* raw, const struct stat& info)
                    {
                        if (!S_ISREG (info.st_mode))
                            return;

                        // Comes before the wildcard test, so a regular file with a malformed name
                        // is reported in skipped whatever pattern was asked for.
                        if (!is_strict_utf8 (raw, std::strlen (raw)))
                        {
                            listing.skipped.add (printable (raw));
                            return;
                        }

                        const auto name = juce::String::fromUTF8 (raw);

                        if (!matches_any (name, patterns))
                            return;

                        if (qdk_app::SafeFileWriter::is_temporary_name (name))
                            listing.temporary_files.add (child_of (folder, name));
                        else
                            listing.files.add (child_of (folder, name));
                    });

    return listing;
}

juce::Array<juce::File> list_subfolders (const juce::File& folder)
{
    juce::Array<juce::File> folders;

    for_each_entry (folder,
                    [&] (const char* raw, const struct stat& info)
                    {
                        if (S_ISDIR (info.st_mode) && is_strict_utf8 (raw, std::strlen (raw)))
                            folders.add (child_of (folder, juce::String::fromUTF8 (raw)));
                    });

    return folders;
}

std::unique_ptr<juce::InputStream> open_regular_file (const juce::File& file)
{
    // Opened without waiting: open() on a named pipe with no writer would block forever.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return nullptr;

    struct stat info = {};

    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
    {
        ::close (fd);
        return nullptr;
    }

    // Non-blocking mode was needed only for the open itself; the reads that follow use ordinary
    // blocking mode.
    if (const int flags = ::fcntl (fd, F_GETFL); flags >= 0)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    return std::make_unique<Regular_File_Input> (fd, (juce::int64) info.st_size);
}

bool is_regular_file (const juce::File& file)
{
    struct stat info = {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace qdk_platform
