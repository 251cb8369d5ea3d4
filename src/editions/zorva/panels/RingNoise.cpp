#include "editions/zorva/panels/RingNoise.h"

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
    layout_grid (2, {{1.0f, 1.0f, 1.0f}, {1.0f}});
}

void RingNoise::custom_button_pressed (int index, bool state)
{
    ask_owner_to_show ("/ringnoise", index, state);
}
} // namespace qdk_vx::Zorva
