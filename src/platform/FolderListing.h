#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qdk_platform
{
/** The regular files of one folder, listed with plain POSIX calls.

    JUCE 7.0.5's Linux directory iterator sizes a file name by its re-encoded length but copies the
    raw bytes, so a name holding overlong UTF-8 overruns its buffer. Here every name is checked as
    strict UTF-8 before it becomes a juce::String; one that is not is left out and reported in
    `skipped` (its bytes shown as printable ASCII, anything else as "?"). Only regular files are
    listed (symbolic links are followed): a named pipe or device is never handed to a reader. Hidden
    temporary files of the safe file writer go to `temporary_files` instead of `files`: a write
    killed half-way leaves one, and it is never a document to read. Order is the order the system
    lists them in. Any thread.
*/
struct Folder_Listing
{
    juce::Array<juce::File> files;
    juce::StringArray skipped;
    juce::Array<juce::File> temporary_files;
};

/** Lists the folder's regular files whose names match one of the ";"-separated wildcards ("*" when
    empty). A folder that cannot be opened gives an empty listing.
*/
Folder_Listing list_files (const juce::File& folder, const juce::String& wildcards = "*");

/** The folder's subfolders (symbolic links followed) whose names are strict UTF-8. Any thread. */
juce::Array<juce::File> list_subfolders (const juce::File& folder);

/** The file, opened for reading only when it is a regular file (symbolic links followed); null for a
    named pipe, device, folder or a file that cannot be opened. The open never blocks: the check is
    made on the opened descriptor, so the file cannot be swapped for a pipe in between. Any thread.
*/
std::unique_ptr<juce::InputStream> open_regular_file (const juce::File& file);

/** True when the path names a regular file (symbolic links followed). */
bool is_regular_file (const juce::File& file);
} // namespace qdk_platform
