/*
 * Checks that outside text is turned into one file name of limited byte length, and that a file
 * built from such a name lies directly in the chosen folder.
 */
#include "app/SafeFileName.h"

#include <gtest/gtest.h>

using qdk_app::safe_file_name;

TEST (SafeFileName, OutsideTextBecomesOneHarmlessComponent)
{
    // Trailing dots and outer spaces are dropped, and an empty rest becomes one underscore; that
    // is why ".." gives "_" and not "__". Elsewhere each dot of a pair and each separator is
    // replaced singly, so "../../x" gets six underscores. A tilde is replaced only at the front,
    // also when a space stood before it.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"Brass Pad", "Brass Pad"},
        {"Brass/Pad", "Brass_Pad"},
        {"a\\b", "a_b"},
        {"../../x", "______x"},
        {"..", "_"},
        {"a..b", "a__b"},
        {".", "_"},
        {"", "_"},
        {"   ", "_"},
        {"Wait...", "Wait"},
        {"tab\there", "tab_here"},
        {"C:\\evil", "C__evil"},
        {"  Lead 1 ", "Lead 1"},
        {"a<b>c|d?e*f\"g", "a_b_c_d_e_f_g"},
        {"~", "_"},
        {"~root", "_root"},
        {" ~bin", "_bin"},
        {"a~b", "a~b"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (safe_file_name (c.in), juce::String (c.out)) << c.in;
}

TEST (SafeFileName, LongNamesAreCutAtACharacterBoundary)
{
    // "é" takes two bytes: a five-byte bound keeps two of them and never half of the third.
    const auto accented = juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9");
    const auto cut = safe_file_name (accented, 5);
    EXPECT_EQ (cut, juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9"));
    EXPECT_EQ (cut.getNumBytesAsUTF8(), 4u);

    // Without a limit of its own, a call cuts at 200 bytes.
    EXPECT_EQ (safe_file_name (juce::String::repeatedString ("x", 500)).getNumBytesAsUTF8(), 200u);
}

TEST (SafeFileName, ChildFilesStayInsideTheirFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bank");

    for (auto name : {"../../x", "..", "/etc/passwd", "a/../../b", "\\\\server\\share", "~", "~root"})
    {
        const auto f = qdk_app::safe_child_file (folder, name, "xml");
        // Comparing the parent catches a climb out of the folder as well as a slip into a
        // subfolder.
        EXPECT_EQ (f.getParentDirectory(), folder) << name;
        EXPECT_TRUE (f.getFileName().endsWith (".xml")) << name;

        // A name joined without an extension stays inside too (the framework reads a leading "~" as
        // a home folder).
        EXPECT_EQ (folder.getChildFile (qdk_app::safe_file_name (name)).getParentDirectory(), folder) << name;
    }
}
