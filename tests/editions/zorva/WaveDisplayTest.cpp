/*
 * Tests how a numbered wave file becomes a drawn line: load_wave reads text into samples, and
 * build_path spreads those samples over the component's current size. Two static steps are also
 * tested alone, text parsing through parse and the value-to-height mapping through value_to_y.
 * Wave_Folder supplies the files from a temporary home, so it has to exist before a test loads a
 * number. The failure tests reuse one display on purpose, because what matters there is whether
 * the earlier samples stay or are cleared.
 */
#include "editions/zorva/panels/WaveDisplay.h"
#include "support/NamedPipe.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using qdk_vx::Zorva::WaveDisplay;

namespace
{
// Collects the end points of the path's straight segments in drawing order; curve and close
// elements are skipped, so a path with curves would come back incomplete.
std::vector<juce::Point<float>> points_of (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({it.x1, it.y1});
    return points;
}

std::vector<float> parse (const std::string& text)
{
    return WaveDisplay::parse_wave_text (text.data(), text.size());
}

/** A home whose documents folder holds the wave files written into it. */
struct Wave_Folder
{
    // A failed ASSERT returns from this helper only, so the calling test carries on with the
    // failure recorded.
    void write (int n, const juce::String& text)
    {
        // The number is padded to three digits: 6 gives Wave_006.txt, the name the folder and pipe
        // cases spell out by hand.
        auto f = folder().getChildFile ("Wave_" + juce::String::formatted ("%03d", n) + ".txt");
        // The folder has to exist before replaceWithText can put a file in it.
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText (text));
    }

    juce::File folder() const { return home.folder().getChildFile ("Documents").getChildFile ("Zorva_waves"); }

    vx_test::ScopedTempHome home;
};

TEST (WaveDisplay, FileIsSpreadOverTheWidthFromTopToBottomEdge)
{
    Wave_Folder waves;
    waves.write (218, "0,1,0,-1,0");

    WaveDisplay display;
    EXPECT_EQ (display.getName(), "Wave");
    display.setSize (100, 40);
    display.load_wave (218);

    EXPECT_EQ (display.wave_number, 218);
    // Five values leave four gaps, so the spacing is 100 / 4 = 25. The height is (1 - v) / 2 * 40:
    // 1 lands on 0, 0 on 20 and -1 on 40.
    const std::vector<juce::Point<float>> expected{{0, 20}, {25, 0}, {50, 20}, {75, 40}, {100, 20}};
    EXPECT_EQ (points_of (display.build_path()), expected);

    // The line is painted in the owner's colour on a transparent ground.
    display.colour = juce::Colour (0xffff0000);
    // The image starts cleared, so any alpha found later was put there by paint.
    juce::Image image (juce::Image::ARGB, 100, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        display.paint (g);
    }
    // Halfway along the first segment, at x = 12.5, the line passes y = 10, the border between
    // rows 9 and 10, so either row may hold the colour.
    EXPECT_GT (image.getPixelAt (12, 10).getAlpha() + image.getPixelAt (12, 9).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (12, 10).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (12, 35).getAlpha(), 0);
}

TEST (WaveDisplay, TokensReadAsDecimalNumbers)
{
    const float big = WaveDisplay::max_magnitude;
    // A token counts up to its first unreadable character and is 0 when nothing was read. Empty
    // tokens between or after commas count as 0, but blank text gives no values at all. Overflow
    // stops at max_magnitude. In the 500-zero case the exponent cancels the leading zeros: 5e-501
    // * 1e500 = 0.5.
    const struct
    {
        std::string text;
        std::vector<float> values;
    } cases[] = {
        {"1, 2\n", {1, 2}},
        {"0.5,,", {0.5f, 0, 0}},
        {" \t\r\n-0.25x,+.5,5.,.", {-0.25f, 0.5f, 5, 0}},
        {"abc,1e1,1E-1,1e,2e+", {0, 10, 0.1f, 1, 2}},
        {"0x10,inf,-nan,1.5.5", {0, 0, 0, 1.5f}},
        {"007,000.0125,100", {7, 0.0125f, 100}},
        {"1e999,-1e999,1e-999,999.9", {big, -big, 0, 999.9f}},
        {"1e99999999999999999999,-1e-99999999999999999999", {big, -0.0f}},
        {"0." + std::string (500, '0') + "5e500", {0.5f}},
        {std::string (400, '9'), {big}},
        {"", {}},
        {" \n\r\n", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substr (0, 60));
        const auto values = parse (c.text);
        // Must stop the test on a mismatch, since the loop below indexes both lists by one count.
        ASSERT_EQ (values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ (values[i], c.values[i]) << "value " << i;
    }
}

TEST (WaveDisplay, BitDepthSnapsToEvenlySpreadLevels)
{
    // 2 bits: the levels -1, -1/3, 1/3 and 1, drawn in a display 30 high.
    const struct
    {
        float v;
        int bits;
        float y;
    } cases[] = {
        {-1.0f, 2, 30.0f},
        {-0.5f, 2, 20.0f},
        {0.0f, 2, 10.0f},
        {1.0f, 2, 0.0f},
        {0.2f, 1, 0.0f},
        {-0.2f, 1, 30.0f},
        {0.1f, -1, 13.5f},
        // Depths without levels (no table entry, or nothing to divide by) draw the value as it is.
        {0.1f, 0, 13.5f},
        {0.1f, -7, 13.5f},
        {0.1f, 31, 13.5f},
        {0.1f, 1000, 13.5f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.v) + " at " + juce::String (c.bits) + " bits");
        const auto y = WaveDisplay::value_to_y (c.v, c.bits, 30.0f);
        ASSERT_TRUE (std::isfinite (y));
        EXPECT_NEAR (y, c.y, 1.0e-4);
    }
}

TEST (WaveDisplay, MissingEmptyAndDamagedFiles)
{
    Wave_Folder waves;
    waves.write (1, "0,1");
    waves.write (2, "");
    waves.write (3, "1, 2\n");
    waves.write (4, "0.5");

    WaveDisplay display;
    display.setSize (100, 40);
    EXPECT_TRUE (display.samples.empty()) << "wave 0 is not there";

    display.load_wave (1);
    ASSERT_EQ (display.samples, (std::vector<float>{0, 1}));

    // No such file: the previous picture stays, the number follows the request.
    display.load_wave (77);
    EXPECT_EQ (display.wave_number, 77);
    EXPECT_EQ (display.samples, (std::vector<float>{0, 1}));

    // An existing but empty file clears the samples, unlike a missing one, which keeps them.
    display.load_wave (2);
    EXPECT_TRUE (display.samples.empty());
    EXPECT_TRUE (display.build_path().isEmpty());

    display.load_wave (3);
    EXPECT_EQ (display.samples, (std::vector<float>{1, 2}));

    // One value has no spacing: it is a level line over the whole width.
    display.load_wave (4);
    // 0.5 in a height of 40 gives (1 - 0.5) / 2 * 40 = 10 at both edges.
    const std::vector<juce::Point<float>> level{{0, 10}, {100, 10}};
    EXPECT_EQ (points_of (display.build_path()), level);

    // Far too large to be a wave: nothing of it is drawn.
    display.load_wave (1);
    juce::String huge;
    // Each repeat is 4 bytes, and the extra one puts the text past max_file_bytes even when the
    // division rounds down.
    huge << juce::String::repeatedString ("0.5,", (int) (WaveDisplay::max_file_bytes / 4 + 1));
    waves.write (5, huge);
    display.load_wave (5);
    EXPECT_TRUE (display.samples.empty());

    // A folder where a file should be reads as missing.
    display.load_wave (1);
    waves.folder().getChildFile ("Wave_006.txt").createDirectory();
    display.load_wave (6);
    // Two values are those of wave 1, reloaded just before so that a kept picture can be told from
    // a cleared one.
    EXPECT_EQ (display.samples.size(), 2u);

    // So does a named pipe, without waiting for anything to be written into it.
    const auto pipe = waves.folder().getChildFile ("Wave_007.txt");
    ASSERT_TRUE (vx_test::make_named_pipe (pipe));
    EXPECT_TRUE (vx_test::returns_without_a_writer (pipe, [&] { display.load_wave (7); }));
    EXPECT_EQ (display.wave_number, 7);
    EXPECT_EQ (display.samples.size(), 2u);
}

TEST (WaveDisplay, WithoutDocumentsFolderNothingIsRead)
{
    vx_test::ScopedTempHome home;
    home.folder().getChildFile ("Documents").deleteRecursively();

    // With no documents folder to build on, the path is the empty juce::File rather than one
    // relative to some other place.
    EXPECT_EQ (WaveDisplay::wave_file (3), juce::File());
    WaveDisplay display;
    display.load_wave (3);
    EXPECT_EQ (display.wave_number, 3);
    EXPECT_TRUE (display.samples.empty());
}
} // namespace
