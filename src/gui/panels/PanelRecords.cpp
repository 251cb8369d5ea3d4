/*
 * Hands out option records with the defaults of their member initialisers and gives GridOptions
 * its setters.
 */
#include "gui/panels/PanelRecords.h"

namespace qdk_gui
{
SynthPartsOptions synth_parts_options_init()
{
    return {};
}

GridOptions grid_options_init()
{
    return {};
}

MixerOptions mixer_options_init()
{
    return {};
}

GridOptions& GridOptions::grid_options_set_size (int columns_in, int rows_in, int second_columns_in)
{
    columns = columns_in;
    rows = rows_in;
    // Sizes (8, 4, -1) give 8 second columns, (8, 4, 6) give 6.
    second_columns = second_columns_in == -1 ? columns_in : second_columns_in;
    return *this;
}

GridOptions& GridOptions::grid_options_assign (const GridOptions& other)
{
    *this = other;
    return *this;
}

void GridOptions::grid_options_destroy()
{
    // Sizes and flags keep their values.
    spare_list_1.clear();
    spare_list_2.clear();
}
} // namespace qdk_gui
