#pragma once

#include <juce_core/juce_core.h>

/** The alert titles and element tags the patch-library files share: one spelling for every file
    operation that shows or reads them.
*/
namespace qdk_midi::file_texts
{
inline const juce::String cannot_read_title = "Cannot open for reading";
inline const juce::String cannot_write_title = "Cannot open for writing";
inline const juce::String cannot_parse_title = "Cannot parse XML";
inline const juce::String cannot_load_title = "Cannot Load";
inline const juce::String invalid_patch_title = "Invalid Patch File";
/** Follows a file name that a folder listing left out (its bytes shown as printable ASCII). */
inline const juce::String unreadable_name_note = " (name is not valid UTF-8)";

inline const juce::String patch_tag = "Patch";
inline const juce::String motion_tag = "Motion";
inline const juce::String seq_tag = "Seq";
} // namespace qdk_midi::file_texts
