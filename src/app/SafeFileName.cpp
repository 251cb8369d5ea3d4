/*
 * Builds a file name from arbitrary text in ordered passes: single characters are replaced, the
 * ends trimmed, dot pairs and a leading tilde rewritten, and the byte limit applied last.
 */
#include "app/SafeFileName.h"

namespace qdk_app
{
namespace
{
bool is_refused_in_names (juce::juce_wchar c) noexcept
{
    if (c < 0x20 || c == 0x7f)
        return true;

    switch (c)
    {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            return true;
        default:
            return false;
    }
}
} // namespace

juce::String safe_file_name (const juce::String& text, int max_bytes)
{
    juce::String cleaned;
    cleaned.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        cleaned += is_refused_in_names (c) ? juce::juce_wchar ('_') : c;
    }

    cleaned = cleaned.trim();
    while (cleaned.endsWithChar ('.') || cleaned.endsWithChar (' '))
        cleaned = cleaned.dropLastCharacters (1);

    // Trailing dots are gone by now, so only leading or inner pairs are left: "../x" has become
    // ".._x" and turns into "___x".
    cleaned = cleaned.replace ("..", "__");

    // The framework reads a name that starts with "~" as a home folder, not as a child.
    if (cleaned.startsWithChar ('~'))
        cleaned = "_" + cleaned.substring (1);

    // Cut at a character boundary so that a long name never leaves half a UTF-8 sequence behind.
    juce::String bounded;
    size_t bytes = 0;
    for (auto p = cleaned.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto needed = juce::CharPointer_UTF8::getBytesRequiredFor (*p);
        // A limit below 1 counts as 1. With 199 of 200 bytes used, a two-byte character ends the
        // loop at 199.
        if (bytes + needed > (size_t) juce::jmax (1, max_bytes))
            break;
        bytes += needed;
        bounded += *p;
    }

    // The cut can expose a space or dot from inside the name, so the end is trimmed again.
    bounded = bounded.trimEnd();
    while (bounded.endsWithChar ('.'))
        bounded = bounded.dropLastCharacters (1);

    return bounded.isEmpty() ? juce::String ("_") : bounded;
}

juce::File safe_child_file (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    // "xml" and ".xml" both give ".xml"; added after the cut, it comes on top of the name's 200
    // bytes.
    const auto ext = extension.isEmpty() || extension.startsWithChar ('.') ? extension : "." + extension;
    return folder.getChildFile (safe_file_name (name) + ext);
}
} // namespace qdk_app
