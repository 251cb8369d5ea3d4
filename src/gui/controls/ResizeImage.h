#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qdk_gui
{
/** A new image of the source's pixel format, resampled to width x height with a Lanczos-3 filter.

    The whole source maps onto the whole result, with independent horizontal and vertical scales;
    channels are rounded to 8 bits. Handles ARGB (premultiplied, as JUCE keeps it), RGB and
    single-channel images. Returns an invalid image for a null source, an unknown format or a size
    below 1 x 1. Costly (a filter bank per call): callers cache the result per size. Keeps no state;
    callable from any thread.
*/
juce::Image resize_image (const juce::Image& source, int width, int height);
} // namespace qdk_gui
