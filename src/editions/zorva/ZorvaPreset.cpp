/*
 * Sets up a patch's image from the SysEx processor's patch buffer and adds the edition's image
 * rules to the generic decode. Without a MIDI processor the constructor adds no layout and resets
 * nothing.
 */
#include "editions/zorva/ZorvaPreset.h"

#include "editions/zorva/PatchImage.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"
#include "params/Sysex_Layout.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr int default_name_base = 129;
} // namespace

Preset::Preset (qdk_midi::MIDIProcessor* midi_processor, int slot_index, const juce::String& preset_name, bool reset)
    : qdk_midi::Preset (midi_processor, slot_index, preset_name, type_name)
{
    auto* sysex = midi_processor != nullptr ? midi_processor->get_sysex_processor() : nullptr;

    // With no SysEx processor or no matching buffer, layout and data stay as the base constructor
    // left them.
    if (sysex != nullptr)
        if (auto* layout = sysex->get_buffer (patch_image::part, patch_image::kind))
        {
            qdk_midi::copy_layout_without_image (image.layout, *layout);
            // The layout is copied without its image, so the data gets its length here and starts
            // as zeros.
            image.data.assign ((size_t) layout->length, 0);
        }

    if (reset && midi_processor != nullptr)
    {
        midi_processor->current_part = patch_image::part;
        midi_processor->current_patch_type = patch_image::kind;

        if (parameters != nullptr)
            parameters->set_defaults (false, true, 0, -1, {});
    }
}

int Preset::load_from_sysex_buffer (bool with_name, bool flag, int part)
{
    const int result = qdk_midi::Preset::load_from_sysex_buffer (with_name, flag, part);

    // Must follow the base decode, which would otherwise overwrite the partners' values; its
    // result is returned unchanged.
    if (auto* rules = find_patch_image_rules (dynamic_cast<qdk_midi::MIDIProcessor*> (processor)))
        rules->apply_sync_partners (*this);

    return result;
}

juce::String Preset::get_slot_label (int slot_index, bool with_bank) const
{
    return slot_name (slot_index, with_bank);
}

juce::String Preset::get_number_text (int n) const
{
    return get_number_text (n, true);
}

juce::String Preset::get_number_text (int n, bool with_bank) const
{
    // In a patch with index 5, both -1 and 5 name slot 5.
    return slot_name (n == -1 ? index : n, with_bank);
}

juce::String Presets::default_patch_name (int index) const
{
    // Index 0 gives "patch 129", index 127 "patch 256".
    return "patch " + juce::String (index + default_name_base);
}
} // namespace qdk_vx::Zorva
