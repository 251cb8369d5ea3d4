#pragma once

#include "gui/panels/Mods.h"

namespace qdk_vx::Zorva
{
/** One slot of the instrument's modulation matrix ("Mod m", "/mod" m): source, destination and
    depth one under the other.
*/
class Mod : public qdk_gui::Mod
{
public:
    /** Slot index + 1 of the panel. */
    Mod (qdk_gui::SynthMain_Interface& owner, qdk_gui::Mods& container, int index);

    /** Source, destination and depth in one column, 1 : 1 : 2; the key gets no cell. */
    void resized() override;
    /** Compact (the slot alone): the header combo chooses among the 32 slots. */
    void set_single (bool compact) override;
    /** Assigned: a source, a destination and a depth other than 0. */
    bool has_depth() override;

    static constexpr int expected_controls = 4;
    static constexpr int slot_count = 32;
    static constexpr int selector_columns = 8, selector_rows = 4, selector_width = 50;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mod)
};

/** The instrument's 32 modulation slots, eight by four. */
class Mods : public qdk_gui::Mods
{
public:
    explicit Mods (qdk_gui::SynthMain_Interface& owner);

    qdk_gui::Mod* create_mod (qdk_gui::SynthMain_Interface& owner, qdk_gui::Mods& container, int part,
                              int index) override;
    /** The base view, then the slots' titles: centred for the slot alone, left in the grid. */
    void set_single (bool single) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mods)
};
} // namespace qdk_vx::Zorva
