#pragma once

#include "gui/panels/StatusBar.h"

#include <functional>

namespace qdk_vx::Zorva
{
class SynthMain;

/** The status bar lined up with the synth page above it: the patch name over the oscillators, the
    category, genre and rating over the first mutator and the notice, version and Help from just
    left of the ring-noise section to the right edge.
*/
class StatusBar : public qdk_gui::StatusBar
{
public:
    /** The main window and its patch bar, as the generic bar takes them. The synth page is looked
        up on every layout (find_synth_page); by default it is the first synth page among the
        window's child components.
    */
    StatusBar (qdk_app::MainGUI_Interface* gui, qdk_gui::Presets_UI* patch_bar);

    /** Where the bar finds the synth page of the current part; may answer null. */
    std::function<SynthMain*()> find_synth_page;

    void resized() override;
    /** The name up to the first value's left edge, the three selectors in the area. */
    void layout_name_row (juce::Rectangle<int> area) override;

    /** Positions of the fields, in the bar's coordinates. */
    struct Positions
    {
        int name_right = 0;
        int group_x = 0;
        int group_width = 0;
        int right_group_x = 0;
    };

    /** The fields' positions for the first mutator's and the ring-noise section's bounds. */
    static Positions positions_for (juce::Rectangle<int> first_mutator, juce::Rectangle<int> ring_noise);

    Positions positions;

    /** The selectors give up this much of the first mutator's width; the right-hand group starts
        this far left of the ring-noise section.
    */
    static constexpr int group_width_reduction = 105, right_group_lead = 100;
    static constexpr int name_gap = 2;

private:
    SynthMain* default_synth_page() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
} // namespace qdk_vx::Zorva
