#pragma once

#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The mixer: level, pan and filter routing of the three oscillators, the ring modulator and the
    noise source, one level column and one pan-over-routing column per source. Its header buttons
    ask the synth page to put the arpeggiator, the voice panel, the ribbon and system panels or the
    macro and modulation panels in the mixer's place.

    Message thread only.
*/
class Mixer : public UIComponent_Section
{
public:
    explicit Mixer (qdk_gui::SynthMain_Interface& owner);

    void resized() override;
    void custom_button_pressed (int index, bool state) override;

    /** The sources left to right; each has a level, "pan" and "fltroute" key. */
    static const juce::StringArray& source_keys();

    static constexpr int section = 20;
    static constexpr int expected_controls = 16;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mixer)
};
} // namespace qdk_vx::Zorva
