#pragma once

#include "editions/zorva/panels/EditionSection.h"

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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mixer_Area_Section)
};

/** The instrument's ribbon controller: its six main controls share the first row; the wheel
    volume, key lock and scale the second and the seven notes of the scale the third, so that every
    setting of the ribbon can be edited.
*/
class Ribbon : public Mixer_Area_Section
{
public:
    static constexpr int section_id = 69, expected_controls = 16, cells = 6, second_row_cells = 3, third_row_cells = 7;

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
