#pragma once

#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The amplifier: LFO 2 amount, velocity to envelope and level, side by side (two over one in a
    narrow touch cell).

    Message thread only.
*/
class Amp : public UIComponent_Section
{
public:
    explicit Amp (qdk_gui::SynthMain_Interface& owner);

    void resized() override;
    void custom_button_pressed (int index, bool state) override;

    static constexpr int section = 21;
    static constexpr int expected_controls = 3;
    /** Narrower than this on a touch layout, the knobs stand two over one. */
    static constexpr int narrow_touch_width = 180;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp)
};
} // namespace qdk_vx::Zorva
