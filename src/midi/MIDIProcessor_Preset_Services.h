#pragma once

#include "midi/Sysex_Preset_Services.h"

namespace qdk_midi
{
class MIDIProcessor;
struct VMacro_Data;

/** The patch services of one MIDI processor: the SysEx half through its SysEx processor, the
    virtual macros and the synthesizer port's last-sent values from the processor, and
    auto-save from the application. The processor makes and registers them when it is given its
    SysEx processor.
*/
class MIDIProcessor_Preset_Services : public Sysex_Preset_Services
{
public:
    MIDIProcessor_Preset_Services (MIDIProcessor& processor, Sysex_Processor& sysex);

    int get_vmacro_count() override;
    bool get_vmacro (int i, juce::String& name, bool& in_use) override;
    void set_vmacro_target (int i, int slot, Parameter* parameter, int start, int end, int depth) override;
    void clear_vmacro_target (int i, int slot) override;
    void set_vmacro_name (int i, const juce::String& name) override;

    /** Any thread. */
    void reset_last_sent_values() override;

    bool select_sysex_part (int part, int sub_part) override;
    bool send_edit_patch (const std::vector<juce::uint8>& image) override;
    std::pair<int, int> get_sysex_part() override;
    void set_save_settings (bool on) override;
    void set_load_settings (bool on) override;

    /** None yet: the motion description lives in the application's feature record, which the
        application does not keep yet; until it does, no patch gets motion or step-sequence data.
    */
    const Motion_Config* get_motion_config() override { return nullptr; }

    /** The application's auto-save of the slot; false without an application. */
    bool auto_save (int slot) override;

    /** The application's patch-state update; nothing without an application. */
    void update_patch_state (bool a, bool b) override;

private:
    MIDIProcessor& midi;

    VMacro_Data* find_vmacro (int i);
};
} // namespace qdk_midi
