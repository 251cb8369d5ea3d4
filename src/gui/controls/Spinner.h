#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace qdk_gui
{
/** The busy indicator: the look-and-feel's spinning-wait animation, redrawn on each timer tick.
    Its owner starts the timer (Timer::startTimer) while work is under way.
*/
class Spinner : public juce::Component, public juce::Timer
{
public:
    Spinner (juce::Colour colour, int value);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    juce::Colour colour;
    int value;
};

/** Dims a component to a fifth of its opacity while enabled; draws nothing while not. */
class AlphaEffect : public juce::ImageEffectFilter
{
public:
    void applyEffect (juce::Image& image, juce::Graphics& g, float scale, float alpha) override;

    bool enabled = false;
};

/** The plain opaque black background several panels share. */
void fill_panel_black (juce::Graphics& g);

//==============================================================================
// Fixed answers of the main window's interface.

constexpr int fixed_number = 15;
constexpr int base_width = 800;

/** The view mode whose window is taller by extra_height_in_view. */
constexpr int tall_view_mode = 18;
constexpr int extra_height_in_view = 170;

/** 400, plus 170 while the main window shows the tall view. */
int base_height (int view_mode);

/** The accent colour with red, green and blue scaled by 5/7 and truncated, alpha kept. */
juce::Colour dim_accent_colour (juce::Colour accent);

/** "VMacro" for the virtual-macro ids 1024..1031; else the name of the first panel with that
    section id (pairs of id and name, in the main window's order); "Unknown" when none has it.
*/
juce::String section_name (int section_id, const std::vector<std::pair<int, juce::String>>& panels);
} // namespace qdk_gui
