#include "editions/zorva/panels/RibbonSystem.h"

#include "gui/controls/LabeledControl.h"
#include "gui/panels/SynthMain_Interface.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr float mixer_button_weight = 1.5f;
constexpr int row_direction = 0;
/** Room a caption keeps beside its text, for the cell's margins and the label's border. */
constexpr int caption_room = 8;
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
    // Equal cells, except that a cell whose caption would not fit an equal share at the caption's
    // set size ("Wheel Vol", "Key Lock") takes what it needs from the others.
    const float row_width = (float) juce::jmax (1, getWidth() - 2 * (margin_h + caption_room));
    std::vector<std::vector<float>> rows;
    int index = 0;
    for (const int n : cells_per_row)
    {
        std::vector<float> weights;
        const float fair = row_width / (float) juce::jmax (1, n);
        for (int i = 0; i < n; ++i, ++index)
        {
            float weight = 1.0f;
            if (auto* labelled = index < controls.size() ? dynamic_cast<qdk_gui::LabeledControl*> (controls[index]) : nullptr)
            {
                const auto font = juce::Font ((float) labelled->caption_font_height);
                const float needed = font.getStringWidthFloat (labelled->caption.getText()) + (float) caption_room;
                weight = juce::jmax (1.0f, needed / fair);
            }
            weights.push_back (weight);
        }
        rows.push_back (std::move (weights));
    }
    layout_grid (row_direction, rows);
}

void Mixer_Area_Section::custom_button_pressed (int, bool state)
{
    ask_owner_to_show (base_prefix, -1, state);
}

Ribbon::Ribbon (qdk_gui::SynthMain_Interface& owner_in)
    : Mixer_Area_Section (owner_in, "/ribbon", "Ribbon", section_id, expected_controls,
                          {cells, second_row_cells})
{
}

System::System (qdk_gui::SynthMain_Interface& owner_in)
    : Mixer_Area_Section (owner_in, "/system", "System", section_id, expected_controls, {cells})
{
}
} // namespace qdk_vx::Zorva
