#include "editions/zorva/panels/Arp.h"

namespace qdk_vx::Zorva
{
Arp::Arp (qdk_gui::SynthMain_Interface& owner)
    : UIComponent_Section (owner, "/arp", "Arp", section, options_without_ab())
{
    add_controls_here (os2 ? expected_controls_os2 : expected_controls);
    set_header_buttons ({"Mixer"}, false, {1.5f}, Edition_Header::buttons_stay_in_header(), false, -1);
}

void Arp::resized()
{
    // Switches, then the four choices sharing their column's height, then one knob per column:
    // tempo, swing, phrase, length, ratchet, gate, chance and, on OS 2.0, the step offset.
    std::vector<std::vector<float>> columns{{1.0f, 1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f, -1.0f}};
    const int knobs = os2 ? 8 : 7;

    for (int i = 0; i < knobs; ++i)
        columns.push_back ({1.0f});

    layout_grid (2, std::move (columns));
}

void Arp::custom_button_pressed (int index, bool state)
{
    ask_owner_to_show ("/arp", index, state);
}
} // namespace qdk_vx::Zorva
