#include "editions/zorva/panels/RibbonSystem.h"

#include "gui/panels/SynthMain_Interface.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr float mixer_button_weight = 1.5f;
constexpr int row_direction = 0;
} // namespace

Mixer_Area_Section::Mixer_Area_Section (qdk_gui::SynthMain_Interface& owner_in, const juce::String& prefix_in,
                                        const juce::String& title_in, int section_id_in, int expected_controls,
                                        std::vector<int> row_cells)
    : UIComponent_Section (owner_in, prefix_in, title_in, section_id_in, qdk_gui::auto_section_options_init())
    , cells_per_row (std::move (row_cells))
{
    add_controls_here (expected_controls);
    set_header_buttons (juce::StringArray ("Mixer"), false, {mixer_button_weight}, Edition_Header::buttons_stay_in_header(), false, -1);
}

void Mixer_Area_Section::resized()
{
    std::vector<std::vector<float>> rows;
    for (const int n : cells_per_row)
        rows.emplace_back ((size_t) n, 1.0f);
    layout_grid (row_direction, rows);
}

void Mixer_Area_Section::custom_button_pressed (int, bool state)
{
    ask_owner_to_show (base_prefix, -1, state);
}

Ribbon::Ribbon (qdk_gui::SynthMain_Interface& owner_in)
    : Mixer_Area_Section (owner_in, "/ribbon", "Ribbon", section_id, expected_controls,
                          {cells, second_row_cells, third_row_cells})
{
}

System::System (qdk_gui::SynthMain_Interface& owner_in)
    : Mixer_Area_Section (owner_in, "/system", "System", section_id, expected_controls, {cells})
{
}
} // namespace qdk_vx::Zorva
