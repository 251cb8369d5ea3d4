#include "editions/zorva/panels/Amp.h"

#include "app/ProcessFlags.h"

namespace qdk_vx::Zorva
{
Amp::Amp (qdk_gui::SynthMain_Interface& owner)
    : UIComponent_Section (owner, "/amp", "Amp", section, options_without_ab())
{
    add_controls_here (expected_controls);
}

void Amp::resized()
{
    // In a narrow touch cell three knobs side by side would shrink their captions: two over one.
    if (qdk_app::is_phone_or_tablet() && getWidth() < narrow_touch_width)
        layout_grid (0, {{1.0f, 1.0f}, {1.0f}});
    else
        layout_grid (0, {{1.0f, 1.0f, 1.0f}});
}

void Amp::custom_button_pressed (int index, bool state)
{
    ask_owner_to_show ("/amp", index, state);
}
} // namespace qdk_vx::Zorva
