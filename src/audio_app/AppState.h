#pragma once

#include "app/AppState.h"

#include <map>
#include <vector>

namespace qdk_audio_app
{
class AudioProcessor_Base;

/** The audio application's settings: its own flags and defaults, the MIDI device names the port
    scan looks for, patch categories and the preset slots of the section panels.
*/
class AppState : public qdk_app::AppState
{
public:
    /** Highest section number that can carry preset slots. */
    static constexpr int max_section = 1024;

    /** Sections 0 to low_section_count - 1 (and max_section) carry slots. */
    static constexpr int low_section_count = 71;

    static constexpr int slots_per_section = 10;

    /** The prefix of every section-preset key in the settings. */
    static constexpr const char* section_key_prefix = "_section:";

    AppState (AudioProcessor_Base* processor, const juce::String& app_name, const juce::String& synth_display_name,
              const juce::String& device_name, int unused, void* unused_pointer,
              const juce::StringArray& extra_auto_keys);
    ~AppState() override;

    /** Attaches the file as the base class does, then creates or shares the process-wide custom
        scales (get_custom_scales).
    */
    bool attach_settings_file (juce::PropertiesFile* file) override;

    /** Makes the slot tables: ten empty slots for sections 0 to 70 and 1024, none for the others. */
    void init_section_slots();

    /** Rewrites every section-preset key of the attached file from the slot tables and saves. */
    void save_section_presets();

    /** Fills the slot tables from the attached file's section-preset keys; keys that name no
        existing section or slot are ignored.
    */
    void load_section_presets();

    /** Replaces a slot's values by a copy of the given ones; ignored for a slot that does not exist. */
    void set_section_slot (int section, int slot, const std::map<juce::String, int>& values);

    /** Sets one value of a slot; ignored for a slot that does not exist. */
    void set_section_slot_value (int section, int slot, const juce::String& parameter_name, int value);

    /** True when the section has a slot of that number. */
    bool has_section_slot (int section, int slot) const noexcept;

    //==============================================================================
    int section_count = -1;
    std::vector<juce::StringArray> section_slot_names;
    std::vector<std::vector<std::map<juce::String, int>>> section_slot_values;
    juce::StringArray device_port_names;
    juce::String in_port_suffix, out_port_suffix;
    juce::StringArray patch_categories;
    juce::StringArray patch_genres;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppState)
};

/** The processor the process-wide settings object belongs to: set by every constructor above to
    the processor it is given, handed on when that processor goes. Any thread.
*/
inline std::atomic<AudioProcessor_Base*> owner_processor{nullptr};

/** Called by each processor's constructor: it now counts among the living processors. */
void register_processor (AudioProcessor_Base* processor);

/** Called by each processor's destructor. When it owned the process-wide settings object, a
    surviving processor takes it over; the last processor to go destroys it.
*/
void unregister_processor (AudioProcessor_Base* processor);
} // namespace qdk_audio_app
