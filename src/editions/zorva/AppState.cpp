/*
 * Fills in the edition's settings on top of the shared base class: names, version, colours, MIDI
 * port names, patch categories and feature flags. Each processor builds two of these objects,
 * first the process-wide one and then the one its App owns, so the constructor runs twice. App
 * reads flags while it is itself being constructed, so they have to be set here rather than later.
 */
#include "editions/zorva/AppState.h"
#include "app/ProcessFlags.h"

namespace qdk_vx::Zorva
{
juce::StringArray AppState::edition_patch_categories()
{
    // A category's number follows from its position, so inserting or reordering entries renumbers
    // those after them.
    return {"Ambient", "Arp",  "Bass",  "BassLead", "Brass", "Chord",    "Drum",     "E-piano", "FX",   "FX Music",
            "Keys",    "Lead", "Organ", "Pad",      "Perc",  "Rhythmic", "Sequence", "Strings", "Vocal"};
}

AppState::AppState (qdk_audio_app::AudioProcessor_Base* processor)
    : qdk_audio_app::AppState (processor, "Voxarelle-Zorva", "Zorva", "Zorva", 0, nullptr, {"track_pc_refresh"})
{
    version_number = program_version_number;
    set_version ({});
    theme_colour_a = edition_colour;
    theme_colour_c = accent_colour;
    product_code = "VX-513";
    year_range = "2021-26";

    device_port_names = {"ZORVASYNTH KB", "ZORVASYNTH DR", "ZORVASYNTH EXPLORER"};
    patch_categories = edition_patch_categories();

    set_flag ("app_has_controls", true);
    set_flag ("combine_preset_buttons", true);
    set_flag ("tablet_display_midi_presets_ui", false);
    set_flag ("has_motion", true);
    set_flag ("has_synth_seq", true);
    set_flag ("capitalise_acronymns", true);
    set_flag ("full_screen_motion_seq", true);
    set_flag ("has_control_rhm", true);
    set_flag ("browser_has_upload", true);
    set_flag ("has_extended_macro_mod_map", true);
    // App's constructor reads this flag to grow the main bank from 640 patches in 5 banks to 1024
    // in 8, still 128 a bank.
    set_flag ("os_2.0", true);
    set_flag ("new_synthmain_resize", true);
    set_flag ("new_auto_save", true);
    set_flag ("has_patch_browse", true);

    // On a tablet or phone, MIDI learn needs the "control all" feature of the process-wide object
    // (which is the previous one while the process-wide object itself is being replaced).
    if (!qdk_app::is_phone_or_tablet())
        set_flag ("has_midi_learn", true);
    else if (auto global = qdk_app::global_app_state(); global != nullptr && global->get_flag ("has_control_all"))
        set_flag ("has_midi_learn", true);

    set_flag ("has_vmacro", true);
    set_flag ("seq_full_screen", true);
    set_flag ("seq_with_sliders", true);
    set_flag ("presets_xml_folder", true);
    set_flag ("preset_storage_use_full_xml_name", true);
    set_flag ("plugin_has_default_save", true);
    set_flag ("has_custom_layouts", true);
    set_flag ("has_envelope", true);

    init_section_slots();
}

AppState::~AppState() = default;
} // namespace qdk_vx::Zorva
