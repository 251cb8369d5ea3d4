/*
 * Draws a timer-driven busy animation and a fading image effect, and works out window height,
 * accent colour and section names. A tick of the spinner's timer only asks for a repaint; the
 * drawing happens in paint through the current look-and-feel. The free functions keep no state and
 * work from their arguments alone.
 */
#include "gui/controls/Spinner.h"

namespace qdk_gui
{
namespace
{
constexpr int first_vmacro_section = 1024, last_vmacro_section = 1031;
constexpr float dim_factor = 0.71428573f; // 5 / 7
constexpr float faded_opacity = 0.2f;
constexpr int plain_base_height = 400;
} // namespace

Spinner::Spinner (juce::Colour c, int v)
    : colour (c)
    , value (v)
{
}

void Spinner::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentBlack);
    getLookAndFeel().drawSpinningWaitAnimation (g, colour, 0, 0, getWidth(), getHeight());
}

void Spinner::timerCallback()
{
    repaint();
}

void AlphaEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float)
{
    if (!enabled || g.isClipEmpty())
        return;
    g.setOpacity (faded_opacity);
    g.drawImageTransformed (image, {});
}

void fill_panel_black (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

int base_height (int view_mode)
{
    return plain_base_height + (view_mode == tall_view_mode ? extra_height_in_view : 0);
}

juce::Colour dim_accent_colour (juce::Colour accent)
{
    // The cast cuts off the fraction: a channel of 200 gives 142.86 and becomes 142.
    return juce::Colour ((juce::uint8) ((float) accent.getRed() * dim_factor),
                         (juce::uint8) ((float) accent.getGreen() * dim_factor),
                         (juce::uint8) ((float) accent.getBlue() * dim_factor), accent.getAlpha());
}

juce::String section_name (int section_id, const std::vector<std::pair<int, juce::String>>& panels)
{
    // This range is tested before the list, so a panel with id 1030 would still answer "VMacro".
    if (section_id >= first_vmacro_section && section_id <= last_vmacro_section)
        return "VMacro";
    for (const auto& [id, name] : panels)
        if (id == section_id)
            return name;
    return "Unknown";
}
} // namespace qdk_gui
