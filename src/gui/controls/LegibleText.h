#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui::legible_text
{
/** The smallest text, as a font height in pixels on the screen, that a person reads without leaning
    in: its letters stand about 10 px from the top of a capital to the bottom of a descender.
*/
constexpr float min_screen_height = 12.0f;

/** The smallest scale the window is drawn at on the display it opened on: where the screen is
    smaller than the window, the editor scales the whole window down, and a text the layout gives
    11 px then reaches the screen at 7 or 8. Set by the window before it lays itself out; 1 until
    then. Message thread only.
*/
void set_smallest_scale (float scale);
float smallest_scale();

/** The text height, in the window's own pixels, that reaches the screen at min_screen_height at
    the smallest scale.
*/
float floor_height();

/** A text height the layout asks for, raised to the floor where it would fall below it. */
float raised (float wanted);

/** The scale that fits a window of this size into a display's area (never above 1). */
float scale_to_fit (juce::Rectangle<int> area, juce::Point<int> window);

/** Marks a text button or caption whose text never reaches the screen below the floor: the
    look-and-feel lets a button's text grow into its height where the window is scaled down, and a
    caption wraps between words (or shows its short name) rather than shrinking below it.
*/
void mark (juce::Component& component);
bool is_marked (const juce::Component& component);

/** The lines a text takes wrapped between words into this width at a height; a large number when
    one of its words is wider than the width.
*/
int lines_needed (const juce::String& text, float height, float width);

/** The text broken between words into the lines lines_needed counts, joined by line breaks. */
juce::String wrapped (const juce::String& text, float height, float width);

/** The width a single line of text takes at a height. */
int text_width (const juce::String& text, float height);
} // namespace qdk_gui::legible_text
