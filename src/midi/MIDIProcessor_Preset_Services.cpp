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
    if (i < 0 || i >= get_vmacro_count())
        return false;

    const auto& macro = midi.vmacros[(size_t) i];
    name = macro.name;
    in_use = macro.in_use != 0;
    return true;
}

void MIDIProcessor_Preset_Services::reset_last_sent_values()
{
    midi.reset_last_values (MIDIProcessor::synth_port);
}

bool MIDIProcessor_Preset_Services::auto_save (int slot)
{
    auto* app = midi.get_app();
    return app != nullptr && app->auto_save (slot, false, true, false);
}
} // namespace qdk_midi
