/*
 * Fills a settings object with the audio application's flags and defaults, keeps the preset slots
 * of the section panels in two parallel tables, and tracks which processors are alive in the
 * process. init_section_slots has to run before slots are loaded or set, because each access is
 * checked by has_section_slot, which refuses slots the tables lack. Saving and loading carry the
 * slots through keys of the attached settings file. The list of living processors decides who owns
 * the process-wide settings object and when it is let go, under one mutex.
 */
#include "audio_app/AppState.h"
#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "app/Log.h"
#include "library/CustomScales.h"

#include <algorithm>
#include <mutex>

namespace qdk_audio_app
{
AppState::AppState (AudioProcessor_Base* processor, const juce::String& app_name_,
                    const juce::String& synth_display_name_, const juce::String& device_name_, int unused, void*,
                    const juce::StringArray& extra_auto_keys)
    : qdk_app::AppState (app_name_, synth_display_name_, device_name_, unused, {})
{
    juce::StringArray keys{"midi_thru", "midi_in",   "midi_sets_dirty", "confirm_init_rand", "dc_mode",
                           "show_val",  "show_vals", "track_pc",        "track_pc_refresh"};
    keys.addArray (extra_auto_keys);
    add_auto_keys (keys);

    // The processor given last becomes the owner even while an earlier one is alive;
    // unregister_processor hands the role on when the owner goes.
    owner_processor = processor;

    for (auto* name :
         {"has_xy", "has_perf", "has_rand", "has_morph", "has_favourites", "browser_has_rating", "browser_has_upload",
          "has_main_selector", "has_presets", "has_setup", "has_vmacro", "has_perf_controls", "has_performance_mode",
          "preset_storage_use_full_xml_name", "tablet_display_midi_presets_ui", "has_control_rhm", "has_user_mode",
          "has_tile_midi_options", "has_link_support"})
        set_flag (name, true);

    // A true phone layout has no room for the keyboard and drum pads.
    const auto phone_only =
        qdk_app::layout_phone.load() && !qdk_app::layout_tablet.load() && !qdk_app::phone_mode.load();
    // A tablet switched to the phone layout has layout_phone and phone_mode both set, so
    // phone_only is false and it keeps the keyboard and pads.
    set_flag ("has_keyboard", !phone_only);
    set_flag ("has_drumpad", !phone_only);

    for (auto* name : {"ipad_sim", "iphone_sim", "android_pad_sim", "android_phone_sim", "has_osc"})
        set_flag (name, false);

    set_setting ("plugin_load_at_startup", false, false);
    set_setting ("plugin_writes_auto_save", true, false);
}

AppState::~AppState()
{
    release_custom_scales (this);
}

bool AppState::attach_settings_file (juce::PropertiesFile* file)
{
    // The base class's answer is returned unchanged; the scales have no say in it.
    const auto existed = qdk_app::AppState::attach_settings_file (file);

    // The first settings object to attach creates and loads the process-wide scales; each one
    // that attaches shares them until it is destroyed.
    get_custom_scales (this);
    return existed;
}

void AppState::init_section_slots()
{
    section_count = low_section_count;
    // One entry more than max_section, so that 1024 is itself a valid index. Assigning also drops
    // what the tables held, so a second call empties every slot.
    section_slot_names.assign ((size_t) max_section + 1, {});
    section_slot_values.assign ((size_t) max_section + 1, {});

    for (int s = 0; s <= max_section; ++s)
    {
        // Sections 71 to 1023 keep empty entries, which is how has_section_slot comes to answer
        // false for them.
        if (s < low_section_count || s == max_section)
        {
            for (int k = 0; k < slots_per_section; ++k)
                section_slot_names[(size_t) s].add ({});

            section_slot_values[(size_t) s].resize ((size_t) slots_per_section);
        }
    }
}

bool AppState::has_section_slot (int section, int slot) const noexcept
{
    // Both tables are measured because they are separate public members. Before init_section_slots
    // they are empty, so every slot is refused. The section is tested before it is used as an
    // index.
    return section >= 0 && (size_t) section < section_slot_names.size() &&
           (size_t) section < section_slot_values.size() && slot >= 0 &&
           slot < section_slot_names[(size_t) section].size() &&
           (size_t) slot < section_slot_values[(size_t) section].size();
}

void AppState::save_section_presets()
{
    auto* file = get_settings_file();

    if (file == nullptr)
        return;

    // The other keys are copied out and put back around a clear, so that keys of slots emptied or
    // renamed since the last save do not linger.
    juce::StringArray keys, values;
    {
        // all refers to the file's live set, so the lock is held until the copies are made.
        const juce::ScopedLock sl (file->getLock());
        const auto& all = file->getAllProperties();

        for (int i = 0; i < all.size(); ++i)
        {
            if (!all.getAllKeys()[i].startsWith (section_key_prefix))
            {
                keys.add (all.getAllKeys()[i]);
                values.add (all.getAllValues()[i]);
            }
        }
    }

    file->clear();

    for (int i = 0; i < keys.size(); ++i)
        file->setValue (keys[i], values[i]);

    for (int s = 0; s <= max_section; ++s)
    {
        for (int k = 0; k < slots_per_section; ++k)
        {
            if (!has_section_slot (s, k))
                continue;

            const auto& name = section_slot_names[(size_t) s][k];

            // A slot without a name is not stored at all, and neither are its values.
            if (name.isEmpty())
                continue;

            // Slot 2 of section 3, named Warm with cutoff at 64, gives "_section:3:2" = "Warm" and
            // "_section:3:2:cutoff" = "64".
            const auto slot_key = section_key_prefix + juce::String (s) + ":" + juce::String (k);
            file->setValue (slot_key, name);

            for (const auto& [parameter, value] : section_slot_values[(size_t) s][(size_t) k])
                file->setValue (slot_key + ":" + parameter, value);
        }
    }

    const juce::ScopedLock sl (file->getLock());
    file->saveIfNeeded();
}

void AppState::load_section_presets()
{
    auto* file = get_settings_file();

    if (file == nullptr)
        return;

    // Copied under the lock so that the parsing below runs without it.
    juce::StringPairArray all;
    {
        const juce::ScopedLock sl (file->getLock());
        all = file->getAllProperties();
    }

    for (int i = 0; i < all.size(); ++i)
    {
        const auto& key = all.getAllKeys()[i];

        if (!key.startsWith (section_key_prefix))
            continue;

        // "_section:3:2" splits into three tokens and carries the slot's name;
        // "_section:3:2:cutoff" has a fourth, the parameter whose value it holds.
        const auto tokens = juce::StringArray::fromTokens (key, ":", "");
        const auto section = qdk_app::parse_leading_int (tokens[1]);
        const auto slot = qdk_app::parse_leading_int (tokens[2]);

        // Keys come from the user's file: one naming a section or slot we have no table for is ignored.
        if (!has_section_slot (section, slot))
            continue;

        const auto& value = all.getAllValues()[i];

        if (tokens.size() == 3)
            section_slot_names[(size_t) section].set (slot, value);
        else
            section_slot_values[(size_t) section][(size_t) slot][tokens[3]] = qdk_app::parse_leading_int (value);
    }
}

void AppState::set_section_slot (int section, int slot, const std::map<juce::String, int>& values)
{
    if (has_section_slot (section, slot))
        section_slot_values[(size_t) section][(size_t) slot] = values;
}

void AppState::set_section_slot_value (int section, int slot, const juce::String& parameter_name, int value)
{
    // A parameter the slot did not have yet is added.
    if (has_section_slot (section, slot))
        section_slot_values[(size_t) section][(size_t) slot][parameter_name] = value;
}

//==============================================================================
namespace
{
// Guards the list below and the hand-over of the owner in unregister_processor.
std::mutex processors_lock;
// In order of registration, so the last entry is the newest processor.
std::vector<AudioProcessor_Base*> living_processors;
} // namespace

void register_processor (AudioProcessor_Base* processor)
{
    const std::lock_guard<std::mutex> lock (processors_lock);
    living_processors.push_back (processor);
    // Called under the lock, so that it cannot interleave with the removal done when the last
    // processor goes.
    qdk_app::LogFileLogger::install();
}

// With A, B and C registered in that order and B the owner, B's going makes C the owner, while A's
// going changes nothing.
void unregister_processor (AudioProcessor_Base* processor)
{
    std::shared_ptr<qdk_app::AppState> released;
    {
        const std::lock_guard<std::mutex> lock (processors_lock);
        living_processors.erase (std::remove (living_processors.begin(), living_processors.end(), processor),
                                 living_processors.end());

        if (living_processors.empty())
        {
            qdk_app::LogFileLogger::remove();
            owner_processor = nullptr;
            released = qdk_app::exchange_global_app_state (nullptr);
        }
        else if (std::find (living_processors.begin(), living_processors.end(), owner_processor.load()) ==
                 living_processors.end())
        {
            // The owner went while others still read the object: the newest survivor keeps it.
            owner_processor = living_processors.back();
        }
    }
    // released is destroyed here, outside the lock (or later, by the last reader still holding it).
}
} // namespace qdk_audio_app
