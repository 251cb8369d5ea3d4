#pragma once

#include <juce_core/juce_core.h>

namespace qdk_app
{
/** Turns outside text (a patch name, a server reply, a name inside an archive) into one safe file-name
    component, so that joining it to a folder can never leave that folder.

    Path separators, control characters and the characters Windows refuses in names become "_"; every
    ".." becomes "__"; leading and trailing spaces and trailing dots go (Windows drops them silently,
    so two names would meet in one file). The result is at most max_bytes of UTF-8 and never ends
    inside a character. An empty result becomes "_". Any thread.
*/
juce::String safe_file_name (const juce::String& text, int max_bytes = 200);

/** The file called safe_file_name (name) + extension inside folder. */
juce::File safe_child_file (const juce::File& folder, const juce::String& name, const juce::String& extension);
} // namespace qdk_app
