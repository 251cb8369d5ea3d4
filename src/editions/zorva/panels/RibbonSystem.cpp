#include "editions/zorva/panels/RibbonSystem.h"

#include "app/ProcessFlags.h"
#include "gui/controls/LabeledControl.h"
#include "params/Parameter.h"
#include "gui/panels/SynthMain_Interface.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr float mixer_button_weight = 1.5f;
/** On a touch layout "Mixer" takes what its text needs, which leaves the narrow system share
    room for its title.
*/
constexpr float mixer_button_weight_touch = 1.0f;
constexpr int row_direction = 0;
/** Room a caption keeps beside its text, for the cell's margins and the label's border. */
constexpr int caption_room = 8;
/** On a touch layout: the caption size a cell is weighed for, and the caption's height over its
    knob (the generic 20 px would leave the knobs of two rows in a tablet's mixer cell too small).
*/
constexpr float touch_caption_font = 12.0f;
constexpr int touch_caption_height = 15;
/** Room a touch caption keeps beside its text: the label's border and the cell's margins. */
constexpr int touch_caption_room = 16;
/** Room a selector keeps beside its longest choice: its arrow and its border. */
constexpr int selector_room = 28;
constexpr float selector_font = 16.0f;

/** The width a selector needs to show its parameter's longest choice whole, or 0 for any other
    control.
*/
float choices_width (juce::Component* control, const qdk_midi::Parameter* parameter)
{
    auto* box = dynamic_cast<juce::ComboBox*> (control);
    if (box == nullptr || parameter == nullptr)
        return 0.0f;
    // Weighed before the box has its height: at the largest text a selector draws.
    const juce::Font font (selector_font);
    float widest = 0.0f;
    for (const auto& text : parameter->value_names)
        widest = juce::jmax (widest, font.getStringWidthFloat (text));
    return widest + (float) selector_room;
}

} // namespace

Mixer_Area_Section::Mixer_Area_Section (qdk_gui::SynthMain_Interface& owner_in, const juce::String& prefix_in,
                                        const juce::String& title_in, int section_id_in, int expected_controls,
                                        std::vector<int> row_cells)
    : UIComponent_Section (owner_in, prefix_in, title_in, section_id_in, qdk_gui::auto_section_options_init())
    , cells_per_row (std::move (row_cells))
    , touch_cells_per_row (cells_per_row)
{
    add_controls_here (expected_controls);
    set_header_buttons (juce::StringArray ("Mixer"), false,
                        {qdk_app::is_phone_or_tablet() ? mixer_button_weight_touch : mixer_button_weight},
                        Edition_Header::buttons_stay_in_header(), false, -1);
}

void Mixer_Area_Section::resized()
{
    // Equal cells, except that a cell whose caption would not fit an equal share at the caption's
    // set size ("Wheel Vol", "Key Lock") takes what it needs from the others. A touch layout weighs
    // the cells for a readable caption rather than the large set size, and gives the knobs the
    // height a caption of that size does not need.
    const bool touch = qdk_app::is_phone_or_tablet();
    const auto& row_cells = touch ? touch_cells_per_row : cells_per_row;
    const auto& map = touch ? touch_cell_map : qdk_gui::Cell_Map{};
    const int room = touch ? touch_caption_room : caption_room;
    if (touch)
        for (auto* c : controls)
            if (auto* labelled = dynamic_cast<qdk_gui::LabeledControl*> (c))
                if (const auto it = touch_short_names.find (labelled->caption.getText()); it != touch_short_names.end())
                    labelled->caption.set_name (it->second);
    const float row_width = (float) juce::jmax (1, getWidth() - 2 * (margin_h + room));
    std::vector<std::vector<float>> rows;
    int place = 0;
    for (const int n : row_cells)
    {
        std::vector<float> weights;
        const float fair = row_width / (float) juce::jmax (1, n);
        for (int i = 0; i < n; ++i, ++place)
        {
            float weight = 1.0f;
            const int index = (size_t) place < map.size() ? map[(size_t) place] : place;
            if (auto* labelled = juce::isPositiveAndBelow (index, controls.size())
                                     ? dynamic_cast<qdk_gui::LabeledControl*> (controls[index])
                                     : nullptr)
            {
                if (touch)
                    labelled->label_size = touch_caption_height;
                const auto font = juce::Font (touch ? touch_caption_font : (float) labelled->caption_font_height);
                // Weighed for the short name where a touch layout has one to draw.
                const auto& text =
                    touch && labelled->caption.name.isNotEmpty() ? labelled->caption.name : labelled->caption.getText();
                float needed = font.getStringWidthFloat (text) + (float) room;
                if (touch)
                    needed =
                        juce::jmax (needed, choices_width (labelled->get_control(),
                                                           index < parameters.size() ? parameters[index] : nullptr));
                weight = juce::jmax (1.0f, needed / fair);
            }
            weights.push_back (weight);
        }
        rows.push_back (std::move (weights));
    }
    layout_grid (row_direction, rows, {}, map);
}

void Mixer_Area_Section::custom_button_pressed (int, bool state)
{
    ask_owner_to_show (base_prefix, -1, state);
}

Ribbon::Ribbon (qdk_gui::SynthMain_Interface& owner_in)
    : Mixer_Area_Section (owner_in, "/ribbon", "Ribbon", section_id, expected_controls, {cells, second_row_cells})
{
    touch_short_names = {{"Octave", "Oct"}, {"Wheel Vol", "Wheel"}, {"Key Lock", "Lock"}};
}

System::System (qdk_gui::SynthMain_Interface& owner_in)
    : Mixer_Area_Section (owner_in, "/system", "System", section_id, expected_controls, {cells})
{
    // In a tablet's narrow share of the mixer's cell: the source selector beside the overflow
    // switch, the three after-touch times below.
    touch_cells_per_row = {2, 3};
    touch_cell_map = {0, 4, 1, 2, 3};
    touch_short_names = {{"At Delay", "Delay"}, {"At Fade In", "Fade In"}, {"At Release", "Release"}};
    // Between the "Mixer" button and the A/B and Opt buttons of the narrow share the title reads
    // in its short form.
    Edition_Header::set_short_title (*this, "Sys");
}
} // namespace qdk_vx::Zorva
