#pragma once

#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The arpeggiator: its switches, the mode, octave and division choices and the timing and pattern
    knobs. It stands in the mixer's place; its "Mixer" button gives the place back.

    Message thread only.
*/
class Arp : public UIComponent_Section
{
public:
    explicit Arp (qdk_gui::SynthMain_Interface& owner);

    void resized() override;
    void custom_button_pressed (int index, bool state) override;

    static constexpr int section = 26;
    static constexpr int expected_controls = 15;
    static constexpr int expected_controls_os2 = 16;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Arp)
};
} // namespace qdk_vx::Zorva
