#pragma once

#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The voice settings: polyphony, key lock and scale, glide, vibrato, density, detune, pitch bend
    and the other voice switches, and on the instrument's OS 2.0 the sustain pedal and the eight
    voice modulation amounts. The layout follows two switches: the glide column exists only while
    glide is on, and the synchronised vibrato rate takes the free rate's cell while it is chosen.
    Its "Mixer" button gives the mixer's place back.

    Message thread only.
*/
class Voice : public UIComponent_Section
{
public:
    explicit Voice (qdk_gui::SynthMain_Interface& owner);
    ~Voice() override;

    void resized() override;
    void custom_button_pressed (int index, bool state) override;

    /** Value callbacks of "/glide" and "/vibbpm": record the switch and lay the panel out again. */
    bool glide_changed (int value);
    bool vib_bpm_changed (int value);

    static constexpr int section = 27;
    static constexpr int expected_controls = 40;
    static constexpr int expected_controls_os2 = 49;

    bool glide_on = false;
    bool vib_bpm = false;

private:
    /** The callbacks this panel put on its parameters, taken off again when it goes. */
    struct Callback
    {
        qdk_midi::Parameter* parameter = nullptr;
        std::weak_ptr<int> alive; // the parameter's, so that a rebuilt set is not touched
        int handle = 0;
    };
    std::vector<Callback> callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Voice)
};
} // namespace qdk_vx::Zorva
