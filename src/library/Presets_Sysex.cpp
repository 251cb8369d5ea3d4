/*
 * Loads patches from "syx" files and carries the result to the editor and, for a single patch, on
 * to the patch services. FileIO does the reading and reports through a callback; whatever depends
 * on the loaded data runs inside that callback, so a failed load ends there with no further
 * effect.
 */
#include "library/FileIO.h"
#include "library/Preset_Services.h"
#include "library/Presets.h"

namespace qdk_midi
{
void Presets::load_single_sysex (int part, std::function<void (const juce::String&)> name_out,
                                 Preset::Listener* listener)
{
    auto* target = get_temp_preset (0);

    if (target == nullptr)
        return;

    // The callback keeps this, target and listener as plain pointers, so all three must still
    // exist when FileIO calls it.
    FileIO::load_single_sysex ("syx", target, false,
                               [this, target, part, name_out = std::move (name_out), listener] (bool loaded)
                               {
                                   if (!loaded)
                                       return;

                                   // Calling an empty std::function throws, so this test is what
                                   // lets a caller pass no name_out.
                                   if (name_out)
                                       name_out (target->get_name (false, false));

                                   target->load_gui ({part, listener, false, false, true});
                                   target->write_to_sysex_buffer (false, false);

                                   if (auto* services = Preset_Services::find (midi_processor))
                                   {
                                       services->send_edit_patch (target->image.data);
                                       services->update_patch_state (false, true);
                                   }
                               });
}

void Presets::load_sysex_bank (bool flag, int part, Preset::Listener* listener, int count)
{
    FileIO::load_sysex_bank ("syx", this, flag, midi_processor, false, count,
                             [this, part, listener] (int result)
                             {
                                 // Just the exact result 1 refreshes the editor; with any other
                                 // value the current patch is not reloaded into it.
                                 if (result != 1)
                                     return;

                                 if (auto* current = get_current (false))
                                     current->load_gui ({part, listener, false, false, true});
                             });
}
} // namespace qdk_midi
