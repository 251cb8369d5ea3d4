#pragma once

#include <juce_core/juce_core.h>

namespace qdk_platform
{
/** True when the bytes are well-formed UTF-8 without NUL, overlong forms, surrogates or code points
    past U+10FFFF. juce::CharPointer_UTF8::isValidString lets overlong forms through, and the
    framework's string functions then size such text by one length and copy it by another. Any
    thread.
*/
bool is_strict_utf8 (const void* data, size_t size) noexcept;
} // namespace qdk_platform
