#include "editions/zorva/panels/Delay.h"

namespace qdk_vx::Zorva
{
namespace
{
// A picker's natural height: its caption, its value box and its fader.
constexpr int picker_height = 64;
} // namespace

const std::vector<std::vector<float>>& Delay::grid_columns()
{
    // The empty second cell of the first column (weight 0) takes no control, so the type combo
    // keeps its own height with room below it.
    static const std::vector<std::vector<float>> columns{{1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
    return columns;
}

Delay::Delay (qdk_gui::SynthMain_Interface& owner_in)
    : UIComponent_Section (owner_in, "/fx/del", "Delay", section_id_value, qdk_gui::auto_section_options_init())
{
    add_controls_here (expected_controls);

    if (auto* sync = get_parameter ("/bpmsync"))
        callbacks.add (
            *sync, [this] (int v) { return bpm_sync_changed (v); }, true);
}

Delay::~Delay() = default;

bool Delay::bpm_sync_changed (int value)
{
    // The two times share one cell: nothing moves.
    if (auto* time = get_parameter ("/time"); time != nullptr && time->control != nullptr)
        time->control->setVisible (value == 0);

    if (auto* synced = get_parameter ("/timesync"); synced != nullptr && synced->control != nullptr)
        synced->control->setVisible (value != 0);

    return true;
}

const qdk_gui::Cell_Map& Delay::touch_cells()
{
    // The type beside an empty cell; then the time over its sync button, the feedback over its
    // tone and the wet tone over the dry/wet mix, as in the four columns.
    static const qdk_gui::Cell_Map cells{0, -1, 1, 3, 5, 2, 4, 6};
    return cells;
}

void Delay::resized()
{
    if (is_narrow_touch())
        layout_touch_rows (touch_cells());
    else
        layout_grid (grid_by_columns, grid_columns());

    // The synchronised time, which the grid leaves out, takes the free time's cell.
    auto* time = get_parameter ("/time");
    auto* synced = get_parameter ("/timesync");

    // It keeps its natural height at the top of the cell, level with the knobs' captions: stretched
    // over the cell, its fader would be a thin strip in an empty band.
    if (time != nullptr && synced != nullptr && time->control != nullptr && synced->control != nullptr)
    {
        const auto cell = time->control->getBounds();
        synced->control->setBounds (cell.withHeight (juce::jmin (cell.getHeight(), picker_height)));
    }
}
} // namespace qdk_vx::Zorva
