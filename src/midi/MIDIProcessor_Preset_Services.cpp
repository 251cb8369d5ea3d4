/*
 * Forwards patch-service calls to one MIDI processor and, through it, to the application. The
 * virtual-macro calls that take an index go through find_vmacro, which turns an index outside the
 * processor's list into null, so a bad index changes nothing. Part selection, sending and the save
 * and load switches pass straight on without a check here. The application is looked up on each
 * call, because it may be absent.
 */
#include "midi/MIDIProcessor_Preset_Services.h"

#include "app/AudioApp_Interface.h"
#include "midi/MIDIProcessor.h"

namespace qdk_midi
{
MIDIProcessor_Preset_Services::MIDIProcessor_Preset_Services (MIDIProcessor& processor, Sysex_Processor& sysex)
    : Sysex_Preset_Services (sysex)
    , midi (processor)
{
}

int MIDIProcessor_Preset_Services::get_vmacro_count()
{
    return (int) midi.vmacros.size();
}

bool MIDIProcessor_Preset_Services::get_vmacro (int i, juce::String& name, bool& in_use)
{
    const auto* macro = find_vmacro (i);

    // On failure name and in_use keep the caller's values, so they mean something only after true.
    if (macro == nullptr)
        return false;

    name = macro->name;
    in_use = macro->in_use != 0;
    return true;
}

VMacro_Data* MIDIProcessor_Preset_Services::find_vmacro (int i)
{
    // The range test comes before the cast, so a negative index never becomes a huge size_t. With
    // 8 macros, 7 gives the last one and 8 gives null.
    return i >= 0 && i < get_vmacro_count() ? &midi.vmacros[(size_t) i] : nullptr;
}

void MIDIProcessor_Preset_Services::set_vmacro_target (int i, int slot, Parameter* parameter, int start, int end,
                                                       int depth)
{
    auto* macro = find_vmacro (i);

    if (macro == nullptr || slot < 0 || slot >= VMacro_Data::num_targets)
        return;

    // Replaces all four fields at once; the label is updated afterwards, when the new target is in
    // place.
    macro->targets[(size_t) slot] = {parameter, start, end, depth};
    macro->update_label();
}

void MIDIProcessor_Preset_Services::clear_vmacro_target (int i, int slot)
{
    auto* macro = find_vmacro (i);

    if (macro == nullptr || slot < 0 || slot >= VMacro_Data::num_targets)
        return;

    // Only the pointer is cleared: start, end and depth keep their old values until
    // set_vmacro_target overwrites them.
    macro->targets[(size_t) slot].parameter = nullptr;
    macro->update_label();
}

void MIDIProcessor_Preset_Services::set_vmacro_name (int i, const juce::String& name)
{
    if (auto* macro = find_vmacro (i))
        macro->set_name (name);
}

void MIDIProcessor_Preset_Services::reset_last_sent_values()
{
    midi.reset_last_values (MIDIProcessor::synth_port);
}

bool MIDIProcessor_Preset_Services::select_sysex_part (int part, int sub_part)
{
    return midi.select_sysex_part (part, sub_part);
}

bool MIDIProcessor_Preset_Services::send_edit_patch (const std::vector<juce::uint8>& image)
{
    return midi.send_edit_patch (image);
}

std::pair<int, int> MIDIProcessor_Preset_Services::get_sysex_part()
{
    return {midi.current_part, midi.current_patch_type};
}

void MIDIProcessor_Preset_Services::set_save_settings (bool on)
{
    midi.save_settings_in_state = on;
}

void MIDIProcessor_Preset_Services::set_load_settings (bool on)
{
    midi.load_settings_from_state = on;
}

bool MIDIProcessor_Preset_Services::auto_save (int slot)
{
    auto* app = midi.get_app();
    return app != nullptr && app->auto_save (slot, false, true, false);
}

void MIDIProcessor_Preset_Services::update_patch_state (bool a, bool b)
{
    if (auto* app = midi.get_app())
        app->update_patch_state (a, b);
}
} // namespace qdk_midi
