#pragma once

#include "editions/zorva/panels/Bound_Callbacks.h"
#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The delay's panel: its controls on a fixed grid of four columns, the tempo-synchronised delay
    time in the place of the free one while tempo sync is on.
*/
class Delay : public UIComponent_Section
{
public:
    explicit Delay (qdk_gui::SynthMain_Interface& owner);
    ~Delay() override;

    /** Shows the free or the synchronised delay time; always true. Registered on "/bpmsync". */
    bool bpm_sync_changed (int value);

    void resized() override;

    /** The grid of the delay and the reverb: four columns of two cells, filled column by column. */
    static const std::vector<std::vector<float>>& grid_columns();
    static constexpr int grid_by_columns = 2;
    /** The same cells in three rows, for a narrow touch cell. */
    static const qdk_gui::Cell_Map& touch_cells();

    static constexpr int section_id_value = 24;
    static constexpr int expected_controls = 8;

private:
    Bound_Callbacks callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Delay)
};
} // namespace qdk_vx::Zorva
