#include "editions/zorva/panels/RingNoise.h"

#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"

namespace
{
/** On a touch layout the choices' column is wider, so that their larger text ("Mutant 4") reads. */
constexpr float touch_choice_column = 1.5f;
/** The caption band over a choice where three at the grid's band do not fit the panel's height. */
constexpr int low_caption_band = 15;
} // namespace

namespace qdk_vx::Zorva
{
RingNoise::RingNoise (qdk_gui::SynthMain_Interface& owner)
    : UIComponent_Section (owner, "/ringnoise", "Ring Noise", section, options_without_ab())
{
    add_controls_here (expected_controls);
}

void RingNoise::resized()
{
    // The three choices stand in the first column at a selector's height, as selectors do across
    // the page; the depth knob has the second.
    const bool touch = qdk_app::is_phone_or_tablet();
    const float choices = touch ? touch_choice_column : 1.0f;
    // A cell with room again (another page) gives the captions back the band they were built with.
    if (touch)
        for (auto* c : controls)
            Edition_Header::set_caption_band (c, -1);
    const auto area = layout_grid (2, {{1.0f, 1.0f, 1.0f}, {1.0f}}, {choices, 1.0f});
    if (touch)
        fit_choices (area);
}

void RingNoise::fit_choices (juce::Rectangle<int> area)
{
    // In a low cell (the first row of a tablet's page) three selectors at the grid's height run
    // past the panel's bottom edge: their captions take a lower band, and the three stand one
    // under the other from the top of the area, the last one inside the panel's margin.
    std::vector<juce::Component*> selectors;
    int needed = 0;
    for (auto* c : controls)
        if (dynamic_cast<qdk_gui::LabeledControl*> (c) != nullptr && c->isVisible() && selector_height (*c) > 0)
        {
            selectors.push_back (c);
            needed += selector_height (*c);
        }
    if (needed <= area.getHeight())
        return;

    int y = area.getY();
    for (auto* s : selectors)
    {
        Edition_Header::set_caption_band (s, low_caption_band);
        const int h = selector_height (*s);
        s->setBounds (s->getX(), y, s->getWidth(), h);
        y += h;
    }
}

void RingNoise::custom_button_pressed (int index, bool state)
{
    ask_owner_to_show ("/ringnoise", index, state);
}
} // namespace qdk_vx::Zorva
