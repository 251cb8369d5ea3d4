#include "editions/zorva/panels/Mods.h"

#include "gui/panels/MacroPanelHelpers.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr int column_direction = 1;
} // namespace

//============================================================================== slot
Mod::Mod (qdk_gui::SynthMain_Interface& owner_in, qdk_gui::Mods& container, int index)
    : qdk_gui::Mod (owner_in, container, index, "/mod", "Mod")
{
    add_controls_here (expected_controls);
    title_left = true;
    compact_header = true;
    layout_header();
}

void Mod::resized()
{
    layout_grid (column_direction, {{1.0f, 1.0f, 2.0f}});
}

void Mod::set_single (bool compact)
{
    if (compact)
    {
        juce::StringArray numbers;
        for (int i = 1; i <= slot_count; ++i)
            numbers.add (juce::String (i));
        set_combo_items (numbers, selector_columns, selector_rows, false, selector_width);
        header_combo.setVisible (header_combo.getNumItems() > 0);
    }
    else
    {
        combo_width = -1;
        header_combo.setVisible (false);
    }

    layout_header();

    // The base keeps the state, rebuilds the header buttons and selects the panel's slot.
    qdk_gui::Mod::set_single (compact);
    title_left = !compact;
    layout_header();
}

bool Mod::has_depth()
{
    auto chosen = [this] (int i)
    {
        auto* combo = get_combo (i);
        return combo != nullptr && combo->getSelectedItemIndex() > 0;
    };

    if (!chosen (0) || !chosen (1) || controls.size() < 3)
        return false;

    auto* depth = qdk_gui::macro_panels::slider_of (controls[2]);
    return depth != nullptr && depth->getValue() != 0.0;
}

//============================================================================== panel
Mods::Mods (qdk_gui::SynthMain_Interface& owner_in)
    : qdk_gui::Mods (owner_in)
{
    setName ("Mods");
    columns = 8;
    grid_rows = 4;
    gap = 5;
    selected = 0;
}

qdk_gui::Mod* Mods::create_mod (qdk_gui::SynthMain_Interface& owner_in, qdk_gui::Mods& container, int, int index)
{
    return new Mod (owner_in, container, index);
}

void Mods::set_single (bool single)
{
    qdk_gui::Mods::set_single (single);

    for (auto* slot : rows)
    {
        slot->title_left = !single;
        slot->layout_header();
    }
}
} // namespace qdk_vx::Zorva
