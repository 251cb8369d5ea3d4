#include "editions/zorva/panels/RingNoise.h"

#include "app/ProcessFlags.h"

namespace
{
/** On a touch layout the choices' column is wider, so that their larger text ("Mutant 4") reads. */
constexpr float touch_choice_column = 1.5f;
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
    const float choices = qdk_app::is_phone_or_tablet() ? touch_choice_column : 1.0f;
    layout_grid (2, {{1.0f, 1.0f, 1.0f}, {1.0f}}, {choices, 1.0f});
}

void RingNoise::custom_button_pressed (int index, bool state)
{
    ask_owner_to_show ("/ringnoise", index, state);
}
} // namespace qdk_vx::Zorva
