#include "editions/zorva/panels/Reverb.h"

#include "editions/zorva/panels/Delay.h"

namespace qdk_vx::Zorva
{
Reverb::Reverb (qdk_gui::SynthMain_Interface& owner_in)
    : UIComponent_Section (owner_in, "/fx/rev", "Reverb", section_id_value, qdk_gui::auto_section_options_init())
{
    add_controls_here (expected_controls);
}

void Reverb::resized()
{
    // The delay's grid: the type combo alone in the first column, the others two by two.
    if (is_narrow_touch())
        layout_touch_rows (Delay::touch_cells());
    else
        layout_grid (Delay::grid_by_columns, Delay::grid_columns());
}
} // namespace qdk_vx::Zorva
