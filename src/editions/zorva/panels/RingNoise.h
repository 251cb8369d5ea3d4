#pragma once

#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The ring modulator's two sources and the noise type stacked in one column, the depth knob in a
    second.

    Message thread only.
*/
class RingNoise : public UIComponent_Section
{
public:
    explicit RingNoise (qdk_gui::SynthMain_Interface& owner);

    void resized() override;
    void custom_button_pressed (int index, bool state) override;

    static constexpr int section = 19;
    static constexpr int expected_controls = 4;

private:
    /** Keeps the choices' column inside the content area on a touch layout. */
    void fit_choices (juce::Rectangle<int> area);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingNoise)
};
} // namespace qdk_vx::Zorva
