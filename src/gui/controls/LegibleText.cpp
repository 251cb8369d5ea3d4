/*
 * Works out how tall text must be so it stays readable when the window is drawn scaled down. The
 * scale given to set_smallest_scale is shared state: floor_height divides by it and raised builds
 * on that floor, so heights computed earlier assume a scale of 1. The mark is a property stored on
 * the component, read back by is_marked. lines_needed and wrapped break at spaces by the same
 * greedy rule: one counts, the other lays out.
 */
#include "gui/controls/LegibleText.h"

namespace qdk_gui::legible_text
{
namespace
{
float smallest = 1.0f;
const juce::Identifier legible_id{"legible_text"};
} // namespace

void set_smallest_scale (float scale)
{
    // A window zoomed up draws its text larger anyway: only a scale below 1 raises the floor.
    smallest = scale > 0.0f ? juce::jmin (1.0f, scale) : 1.0f;
}

float smallest_scale()
{
    return smallest;
}

float floor_height()
{
    // The setter keeps the scale above 0 and at most 1, so this cannot divide by zero: at 0.75 the
    // floor is 12 / 0.75 = 16.
    return min_screen_height / smallest;
}

float raised (float wanted)
{
    return juce::jmax (wanted, floor_height());
}

float scale_to_fit (juce::Rectangle<int> area, juce::Point<int> window)
{
    if (area.isEmpty() || window.x <= 0 || window.y <= 0)
        return 1.0f;
    // The tighter direction decides: a 1000 x 800 window in a 900 x 400 area gives 0.5.
    return (float) juce::jmin (1.0, (double) area.getWidth() / window.x, (double) area.getHeight() / window.y);
}

void mark (juce::Component& component)
{
    component.getProperties().set (legible_id, true);
}

bool is_marked (const juce::Component& component)
{
    return (bool) component.getProperties().getWithDefault (legible_id, false);
}

int lines_needed (const juce::String& text, float height, float width)
{
    constexpr int too_many = 1000;
    const juce::Font font (height);
    const float space = font.getStringWidthFloat (" ");
    int lines = 0;
    float line = 0.0f;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
    {
        if (word.isEmpty())
            continue;
        const float w = font.getStringWidthFloat (word);
        // One unbreakable word settles it, since no number of lines would help.
        if (w > width)
            return too_many;
        if (lines == 0 || line + space + w > width)
        {
            ++lines;
            line = w;
        }
        else
        {
            line += space + w;
        }
    }
    return lines;
}

juce::String wrapped (const juce::String& text, float height, float width)
{
    const juce::Font font (height);
    juce::StringArray lines;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
    {
        if (word.isEmpty())
            continue;
        if (!lines.isEmpty() && font.getStringWidthFloat (lines[lines.size() - 1] + " " + word) <= width)
            lines.set (lines.size() - 1, lines[lines.size() - 1] + " " + word);
        else
            lines.add (word);
    }
    return lines.joinIntoString ("\n");
}

int text_width (const juce::String& text, float height)
{
    return (int) std::ceil (juce::Font (height).getStringWidthFloat (text));
}
} // namespace qdk_gui::legible_text
