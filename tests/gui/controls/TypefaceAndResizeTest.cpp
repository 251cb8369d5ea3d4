/*
 * Checks which typeface the look-and-feel hands out, how SVG text becomes a drawable, and what
 * resize_image returns. The typeface tests compare pointers, because sharing one embedded face is
 * the point, not just having the same name. The resize tests build small images in memory, scale
 * them and inspect size, format and pixels. Random pixels come from fixed seeds, so a failure
 * repeats with the same data.
 */
#include "LafTestSupport.h"

#include "gui/controls/NoteSlider.h"
#include "gui/controls/ResizeImage.h"

using namespace qdk_gui;
using vx_test::LafTest;

TEST_F (LafTest, DefaultSansIsTheEmbeddedFaceWhateverTheStyle)
{
    auto plain = laf.getTypefaceForFont (juce::Font (14.0f));
    // The bold request must return the very same object as the plain one, so the style has no
    // influence on the default sans face.
    auto bold = laf.getTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 14.0f));
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain.get(), bold.get());
    EXPECT_EQ (plain->getName(), "DejaVu Sans");

    // Every look-and-feel instance shares the one face.
    NoteSlider note ("note", false, 0);
    auto& other = note.getLookAndFeel();
    ASSERT_NE (dynamic_cast<NoteSliderLAF*> (&other), nullptr);
    // Another look-and-feel class and another height still lead to the same pointer.
    EXPECT_EQ (other.getTypefaceForFont (juce::Font (9.0f)).get(), plain.get());
}

TEST_F (LafTest, OtherFontNamesGoThroughTheFramework)
{
    const auto embedded = laf.getTypefaceForFont (juce::Font (14.0f));
    // The last name differs from JUCE's own placeholder for the default sans font in its letter
    // case, and that is enough for it not to get the embedded face.
    for (auto name : {juce::Font::getDefaultSerifFontName(), juce::Font::getDefaultMonospacedFontName(),
                      juce::String ("<sans-serif>")})
    {
        SCOPED_TRACE (name);
        const auto face = laf.getTypefaceForFont (juce::Font (name, 14.0f, juce::Font::plain));
        EXPECT_NE (face.get(), embedded.get());
    }
}

TEST_F (LafTest, KnobArtworkIsParsedAndBadDocumentsGiveNone)
{
    ASSERT_NE (laf.get_knob(), nullptr);
    EXPECT_NEAR (laf.get_knob()->getDrawableBounds().getWidth(), 1213.0f, 1.0f);

    // This is well-formed XML without an SVG root, so parsing succeeds but no drawable may result;
    // the next text is not XML at all.
    EXPECT_EQ (create_drawable_from_svg_text ("<html><body/></html>"), nullptr);
    EXPECT_EQ (create_drawable_from_svg_text ("not a document"), nullptr);
    EXPECT_EQ (create_drawable_from_svg_text (""), nullptr);
}

TEST (ResizeImage, KeepsFormatAndSizeAndRejectsWhatItCannotMake)
{
    struct Case
    {
        juce::Image::PixelFormat format;
        int w, h;
    };
    // The targets ignore the 20 by 10 proportions on purpose: 5 by 30 shrinks the width while it
    // stretches the height, and 1 by 1 is the smallest size that is still accepted.
    for (auto c :
         {Case{juce::Image::ARGB, 13, 7}, Case{juce::Image::RGB, 5, 30}, Case{juce::Image::SingleChannel, 1, 1}})
    {
        juce::Image source (c.format, 20, 10, true);
        const auto result = resize_image (source, c.w, c.h);
        ASSERT_TRUE (result.isValid());
        EXPECT_EQ (result.getFormat(), c.format);
        EXPECT_EQ (result.getWidth(), c.w);
        EXPECT_EQ (result.getHeight(), c.h);
    }

    const juce::Image source (juce::Image::ARGB, 8, 8, true);
    // A null source and a zero or negative side all give an invalid image, so callers can test
    // isValid() on the result.
    EXPECT_FALSE (resize_image ({}, 8, 8).isValid());
    EXPECT_FALSE (resize_image (source, 0, 8).isValid());
    EXPECT_FALSE (resize_image (source, 8, 0).isValid());
    EXPECT_FALSE (resize_image (source, -3, -3).isValid());
}

TEST (ResizeImage, SameSizeIsANewExactCopy)
{
    juce::Image source (juce::Image::ARGB, 9, 6, true);
    juce::Random random (7);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x)
            source.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) 255));

    auto copy = resize_image (source, 9, 6);
    ASSERT_TRUE (copy.isValid());
    // A juce::Image is a handle to shared pixel data, so returning the source itself would make
    // this write show up in it. The source pixel is opaque, which guarantees that it differs from
    // transparent black beforehand.
    copy.setPixelAt (0, 0, juce::Colours::transparentBlack);
    EXPECT_NE (source.getPixelAt (0, 0), juce::Colours::transparentBlack) << "the copy shares the source's pixels";
    for (int y = 0; y < 6; ++y)
        for (int x = (y == 0 ? 1 : 0); x < 9; ++x)
            EXPECT_EQ (copy.getPixelAt (x, y), source.getPixelAt (x, y)) << x << "," << y;
}

TEST (ResizeImage, FlatAreasStayFlatAndEdgesStayPremultiplied)
{
    // Left half opaque white, right half transparent: the filter's overshoot must not make colour
    // exceed coverage, and the flat parts must keep their value.
    juce::Image source (juce::Image::ARGB, 40, 40, true);
    source.clear ({0, 0, 20, 40}, juce::Colours::white);

    // At width 3 one result pixel covers about 13.3 source columns: the first lies within the
    // white half, which ends at 20, and the last begins near 26.7, in the transparent half.
    for (auto [w, h] : {std::pair{13, 9}, std::pair{97, 101}, std::pair{3, 40}})
    {
        const auto result = resize_image (source, w, h);
        // The raw bytes are needed because getPixelAt() converts back from premultiplied form,
        // which would hide a colour value larger than its alpha. Red stands for all three
        // channels, since the source is white.
        const juce::Image::BitmapData data (result, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
                ASSERT_LE (p->getRed(), p->getAlpha()) << w << "x" << h << " at " << x << "," << y;
            }
        EXPECT_EQ (result.getPixelAt (0, h / 2), juce::Colours::white);
        EXPECT_EQ (result.getPixelAt (w - 1, h / 2).getAlpha(), 0);
    }

    // Noisy translucent pixels ring in every direction: colour must still never exceed coverage.
    juce::Image noisy (juce::Image::ARGB, 23, 17, true);
    juce::Random random (11);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            noisy.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));
    // Covers an unchanged size, wider but shorter, and narrower but taller, so both directions are
    // tried with growing and with shrinking.
    for (auto [w, h] : {std::pair{23, 17}, std::pair{50, 9}, std::pair{7, 40}})
    {
        const auto result = resize_image (noisy, w, h);
        const juce::Image::BitmapData data (result, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
                ASSERT_LE (juce::jmax (p->getRed(), p->getGreen(), p->getBlue()), p->getAlpha())
                    << w << "x" << h << " at " << x << "," << y;
            }
    }

    // The image is created without being cleared, so the fill below is what defines its pixels. A
    // single-channel image keeps alpha alone, hence the check for 0x80 there.
    juce::Image grey (juce::Image::SingleChannel, 6, 6, false);
    grey.clear (grey.getBounds(), juce::Colour (0x80ffffff));
    const auto big = resize_image (grey, 50, 17);
    EXPECT_EQ (big.getPixelAt (25, 8).getAlpha(), 0x80);
}
