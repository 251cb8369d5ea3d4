#pragma once

#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The reverb's panel: its seven controls on a fixed grid of four columns. */
class Reverb : public UIComponent_Section
{
public:
    explicit Reverb (qdk_gui::SynthMain_Interface& owner);

    void resized() override;

    static constexpr int section_id_value = 25;
    static constexpr int expected_controls = 7;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reverb)
};
} // namespace qdk_vx::Zorva
