#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>

namespace vx_test
{
/** Paints a component (unshown) and its children into a fresh opaque black image of its size, or
    drawn at a scale (as a window scaled to fit its display shows it) of its size at that scale.
*/
inline juce::Image picture_of (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

/** The colour most pixels of the area have: what text and lines are drawn on. */
inline juce::Colour ground_of (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    juce::uint32 best = 0;
    int most = -1;
    for (auto [argb, n] : counts)
        if (n > most)
            best = argb, most = n;
    return juce::Colour (best);
}

/** Whether a pixel stands out from the ground: its brightness differs by more than the tolerance. */
inline bool is_ink (juce::Colour pixel, juce::Colour ground, float tolerance = 0.25f)
{
    return std::abs (pixel.getPerceivedBrightness() - ground.getPerceivedBrightness()) > tolerance;
}

/** The smallest rectangle holding every pixel of the area that stands out from the area's ground:
    the extent of the text or drawing in it; empty for an empty area.
*/
inline juce::Rectangle<int> ink_bounds (const juce::Image& image, juce::Rectangle<int> area, float tolerance = 0.25f)
{
    area = area.getIntersection (image.getBounds());
    const auto ground = ground_of (image, area);
    int left = area.getRight(), right = area.getX() - 1, top = area.getBottom(), bottom = area.getY() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (is_ink (image.getPixelAt (x, y), ground, tolerance))
            {
                left = juce::jmin (left, x), right = juce::jmax (right, x);
                top = juce::jmin (top, y), bottom = juce::jmax (bottom, y);
            }
    return right < left ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}

/** The height of the text or drawing in the area (0 for an empty area). */
inline int ink_height (const juce::Image& image, juce::Rectangle<int> area, float tolerance = 0.25f)
{
    return ink_bounds (image, area, tolerance).getHeight();
}

/** The share of the area's pixels that hold ink, against the given ground colour. */
inline float ink_share (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground,
                        float tolerance = 0.1f)
{
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return 0.0f;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (is_ink (image.getPixelAt (x, y), ground, tolerance))
                ++n;
    return (float) n / (float) (area.getWidth() * area.getHeight());
}
/** How many pixels of the area have the colour, within the tolerance on every channel. */
inline int count_colour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    area = area.getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance &&
                std::abs (p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

/** The relative luminance of a colour, as contrast ratios are worked out from it. */
inline double relative_luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

/** The contrast ratio of two colours: 1 for the same, 21 for black on white. */
inline double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = relative_luminance (a), lb = relative_luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

/** The strongest contrast between a pixel of the area and the background: how the text there reads. */
inline double text_contrast (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    area = area.getIntersection (image.getBounds());
    double best = 1.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = juce::jmax (best, contrast (image.getPixelAt (x, y), background));
    return best;
}
} // namespace vx_test
