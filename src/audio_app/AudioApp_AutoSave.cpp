/*
 * Writes the automatic saves: single patches, the whole state, the instance's settings and the
 * sequencers. auto_save writes one file per patch when the new_auto_save flag is set, and
 * otherwise, or when settings are asked for, leaves the work to save_auto_state. Nothing is
 * written until auto_save_started agrees.
 */
#include "audio_app/AudioApp_Base.h"

#include "app/AppState.h"
#include "app/Helpers.h"
#include "audio_app/AppState.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"

namespace qdk_audio_app
{
namespace
{
constexpr auto new_auto_save_flag = "new_auto_save";
constexpr auto tablet_perform_key = "tablet_perform";
constexpr auto performance_mode_flag = "has_performance_mode";
constexpr int every_patch = -1;
} // namespace

bool AudioApp_Base::auto_save_started() const
{
    // Either sign is enough; without a MIDI processor only the unblocked mark counts.
    return auto_save_unblocked || (midi_processor != nullptr && midi_processor->input_active.load());
}

bool AudioApp_Base::performing_on_tablet()
{
    const auto global = qdk_app::global_app_state();
    return global != nullptr && qdk_app::parse_leading_int (global->get_setting (tablet_perform_key).toString()) != 0 &&
           get_flag (performance_mode_flag);
}

bool AudioApp_Base::auto_save (int first_patch, bool to_settings, bool, bool)
{
    // A save to the settings takes this way whatever the flag says.
    if (to_settings || !get_flag (new_auto_save_flag))
        return save_auto_state (to_settings);

    if (!auto_save_started() || performing_on_tablet() || presets == nullptr)
        return false;

    const auto folder = get_data_folder().getChildFile (presets->get_folder_name());
    // The range is half open: patch 5 gives 5 to 6. every_patch is widened to the whole bank
    // below.
    int first = first_patch, end = first_patch + 1;

    if (!folder.isDirectory())
    {
        // A new folder gets every patch, not only the one asked for.
        if (!folder.createDirectory())
            return false;

        first = 0;
        end = presets->get_count();
    }
    else if (first_patch == every_patch)
    {
        first = 0;
        end = presets->get_count();
    }

    // An empty range, such as a bank without patches, counts as a failure.
    bool all_written = first < end;

    for (int i = first; i < end; ++i)
    {
        // The patch as it is in memory: neither selected nor loaded from disk.
        auto* patch = presets->get (i);
        // Stays false for a null patch or a writer that reports no success. The loop still goes on
        // to the remaining patches, and one failure makes the whole answer false.
        bool written = false;

        if (patch != nullptr)
            qdk_midi::FileIO::write_preset_xml (
                folder.getChildFile (presets->get_patch_file_name (i)).getFullPathName(), 0, patch, false,
                [&written] (bool ok) { written = ok; });

        all_written = all_written && written;
    }

    return all_written;
}

bool AudioApp_Base::save_auto_state (bool to_settings)
{
    if (!auto_save_started())
        return false;

    // Settings are saved even while performing on a tablet; only the state file below is held back
    // then. The answer is true even when there was no file to write to.
    if (to_settings)
    {
        // Only once the start-up has set up the ".properties" file.
        if (instance_properties != nullptr && get_app_name().isNotEmpty())
        {
            if (midi_processor != nullptr)
                midi_processor->save_settings (*instance_properties);

            if (main_gui != nullptr)
                main_gui->write_window_state (*instance_properties);

            instance_properties->saveIfNeeded();
        }

        return true;
    }

    if (performing_on_tablet())
        return false;

    const auto folder = get_data_folder();

    if (!folder.isDirectory() && !folder.createDirectory())
        return false;

    bool written = false;
    qdk_midi::FileIO::save_all (folder.getChildFile (auto_save_file_name).getFullPathName(), this, false, false, false,
                                [&written] (bool ok) { written = ok; });
    return written;
}

bool AudioApp_Base::save_seq_auto (bool)
{
    if (!auto_save_started())
        return false;

    if (sequencer != nullptr || pattern_sequencer != nullptr)
        qdk_midi::FileIO::save_seq (get_data_folder().getChildFile (seq_auto_save_file_name).getFullPathName(),
                                    sequencer.get(), pattern_sequencer.get(), false, false, {});

    // True also when there is no sequencer to save.
    return true;
}
} // namespace qdk_audio_app
