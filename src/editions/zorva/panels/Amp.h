#pragma once

#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The amplifier: LFO 2 amount, velocity to envelope and level, side by side.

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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp)
};
} // namespace qdk_vx::Zorva
