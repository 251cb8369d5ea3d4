#include "params/Sysex_Buffer.h"

#include <gtest/gtest.h>

namespace
{
// Names in a patch image come from the instrument or a file: only strict UTF-8 is read as such;
// anything else (overlong forms, surrogates, stray bytes) is taken byte for byte, so that the
// framework's string functions never see text they size one way and copy another.
TEST (SysexBufferText, NamesInStrictUtf8AreTextAndAnythingElseIsReadByteForByte)
{
    const struct
    {
        const char* bytes;
        int max_count;
        juce::String expected;
    } cases[] = {
        {"Lead", 16, "Lead"},
        {"B\xC3\xA4ss", 16, juce::String::fromUTF8 ("B\xC3\xA4ss")},
        {"A\xC0\xBA", 16, juce::String ("A") + juce::String::charToString (0xC0) + juce::String::charToString (0xBA)},
        {"\xED\xA0\x80", 16,
         juce::String::charToString (0xED) + juce::String::charToString (0xA0) + juce::String::charToString (0x80)},
        {"Pad\0tail", 16, "Pad"},
        {"Truncated", 5, "Trunc"},
        {"", 16, ""},
    };

    for (const auto& c : cases)
        EXPECT_EQ (qdk_midi::text_from_bytes (reinterpret_cast<const juce::uint8*> (c.bytes), c.max_count), c.expected)
            << c.bytes;
}
} // namespace
