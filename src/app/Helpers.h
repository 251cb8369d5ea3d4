#pragma once

#include <juce_core/juce_core.h>

namespace qdk_app
{
/** True inside a VST, VST3 or AU host; false in the standalone program. Any thread. */
bool is_plugin() noexcept;

/** "vst3", "vst" or "au" for the wrapper we run in; empty in the standalone program. Any thread. */
juce::String plugin_format_name();

/** Opaque white for a dark background, opaque black for a light one (BT.601 luma; alpha ignored). */
juce::uint32 text_colour_for (juce::uint32 background) noexcept;

/** Maps v from [in_min, in_max] onto [out_min, out_max]; 0.0 when v lies outside the input range.
    An empty input range (in_min == in_max) maps its single point to out_min.
*/
double map_range (double v, double in_min, double in_max, double out_min, double out_max) noexcept;

/** map_range rounded to the nearest integer, ties to even; 0 outside the input range. */
int map_range_to_int (double v, double in_min, double in_max, double out_min, double out_max) noexcept;

/** As map_range with the output span scaled by scale / 127. */
double map_range_scaled (double v, double in_min, double in_max, double out_min, double out_max, double scale) noexcept;

/** The decimal integer at the start of text (optional spaces and sign first); 0 when there is none.
    Saturates instead of overflowing, so text from settings files and peers is safe to convert.
*/
juce::int64 parse_leading_int64 (juce::StringRef text) noexcept;

/** parse_leading_int64 clamped to the int range. */
int parse_leading_int (juce::StringRef text) noexcept;
} // namespace qdk_app
