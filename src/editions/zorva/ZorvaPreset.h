#pragma once

#include "library/Preset.h"
#include "library/Presets.h"

namespace qdk_midi
{
class MIDIProcessor;
}

namespace qdk_vx::Zorva
{
/** A Zorvasynth patch: the generic patch whose decode also applies the edition's sync partners,
    labelled by the instrument's slot names.
*/
class Preset : public qdk_midi::Preset
{
public:
    static constexpr auto type_name = "Zorva Patch";

    /** With reset, the processor's part and patch type become the patch image's and the
        parameter set returns to its defaults (nothing sent).
    */
    Preset (qdk_midi::MIDIProcessor* processor, int index, const juce::String& name, bool reset);

    int load_from_sysex_buffer (bool with_name, bool flag, int part = -1) override;
    juce::String get_slot_label (int slot_index, bool with_bank) const override;

    /** Slot name of n with its bank; -1 is the patch's own index. */
    juce::String get_number_text (int n) const override;
    juce::String get_number_text (int n, bool with_bank) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset)
};

/** A collection of Zorvasynth patches. */
class Presets : public qdk_midi::Presets
{
public:
    using qdk_midi::Presets::Presets;

    /** "patch " and index + 129. */
    virtual juce::String default_patch_name (int index) const;
};
} // namespace qdk_vx::Zorva
