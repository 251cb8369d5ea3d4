#pragma once

#include "editions/zorva/panels/EditionSection.h"

#include <map>
#include <vector>

namespace qdk_vx::Zorva
{
/** A small section that shares the mixer's place on the synth page, with a "Mixer" header button
    that switches back: its controls sit in one row of equal cells.
*/
class Mixer_Area_Section : public UIComponent_Section
{
public:
    /** row_cells: the number of equal cells in each row, rows of equal height, in control order. */
    Mixer_Area_Section (qdk_gui::SynthMain_Interface& owner, const juce::String& prefix, const juce::String& title,
                        int section_id, int expected_controls, std::vector<int> row_cells);

    void resized() override;
    /** Every header button asks the page to go back to the mixer, with the button's state. */
    void custom_button_pressed (int index, bool state) override;

    const std::vector<int> cells_per_row;
    /** The rows and the cell-to-control map on a touch layout (by default the rows above, in
        control order).
    */
    std::vector<int> touch_cells_per_row;
    qdk_gui::Cell_Map touch_cell_map;
    /** Captions (by their text) that take a short name on a touch layout where they would not
        fit whole at a readable size.
    */
    std::map<juce::String, juce::String> touch_short_names;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mixer_Area_Section)
};

/** The instrument's ribbon controller. All sixteen settings can be edited: the mode, span, hold,
    octave, quantise, glide, wheel volume and key lock share the first row, the scale and its seven
    notes the second. Two rows of eight keep each knob large enough to turn and each caption over
    its own knob in the mixer's half-cell (three rows left the knobs a few pixels high and drew the
    second row's captions over the first row's selector).
*/
class Ribbon : public Mixer_Area_Section
{
public:
    static constexpr int section_id = 69, expected_controls = 16, cells = 8, second_row_cells = 8;

    explicit Ribbon (qdk_gui::SynthMain_Interface& owner);
};

/** The instrument's system settings: control voltage source, after-touch timing and overflow. */
class System : public Mixer_Area_Section
{
public:
    static constexpr int section_id = 28, expected_controls = 5, cells = 5;

    explicit System (qdk_gui::SynthMain_Interface& owner);
};
} // namespace qdk_vx::Zorva
