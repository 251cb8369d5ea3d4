#pragma once

#include "editions/zorva/panels/Bound_Callbacks.h"
#include "editions/zorva/panels/EditionSection.h"

namespace qdk_vx::Zorva
{
/** The panel of one of the four mutators. Which of its controls matter depends on the mutator's
    mode: the panel shows those and lays them out to share the space.
*/
class Mutator : public UIComponent_AutoSection
{
public:
    Mutator (qdk_gui::SynthMain_Interface& owner, int instance_index);
    ~Mutator() override;

    /** Shows the controls of the mode and lays the panel out again; always true. Registered on
        "/mode", so it runs at construction and on every change of the mode.
    */
    bool mode_changed (int mode);

    void resized() override;

    static constexpr int instance_total = 4;
    static constexpr int first_section_id = 15;
    static constexpr int preset_group = 15;
    static constexpr int expected_controls = 16;
    static constexpr int warp_count = 8;

    // Modes whose controls differ from the others'.
    static constexpr int fm_lin = 0;
    static constexpr int wav_stack = 1;
    static constexpr int osc_sync = 2;
    static constexpr int pw_kld = 5;
    static constexpr int harmonic = 6;

private:
    /** The control of the parameter (at the suffix), null when there is none. */
    juce::Component* control_of (qdk_midi::Parameter* p);
    juce::Component* control_of (const juce::String& suffix);

    static bool shows_ratio (int mode) { return mode == fm_lin || (mode >= osc_sync && mode <= harmonic); }

    qdk_midi::Parameter* mode = nullptr;
    qdk_midi::Parameter* source1 = nullptr;
    qdk_midi::Parameter* source2 = nullptr;
    qdk_midi::Parameter* feedback = nullptr;
    qdk_midi::Parameter* ratio = nullptr;
    qdk_midi::Parameter* window = nullptr;
    Bound_Callbacks callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mutator)
};
} // namespace qdk_vx::Zorva
