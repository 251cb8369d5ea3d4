// The main window's settings page hook-up, its side as the mapping host of every control's mapping
// menu, and the MIDI monitor's actions with the monitor dump.
#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/main/MonitorDump.h"
#include "gui/main/Setup.h"
#include "gui/main/TabletSetup.h"
#include "midi/MIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameters.h"
#include "platform/SafeFileWriter.h"
#include "platform/StandardFolders.h"

namespace qdk_gui
{
namespace
{
// Key of the settings counter that finish_mapping puts back to 0 when a mapping completes on a
// touch layout.
constexpr auto map_counter = "select_map";
constexpr auto map_entry = "Map";
constexpr auto scan_path = "/t1/lfo/int";
constexpr auto monitor_title = "MIDI Monitor";
} // namespace

//============================================================================== settings page
Setup* MainGUI_Base::get_setup()
{
    // The tablet page is tried first. A dynamic_cast of a null pointer gives null, so without a
    // tablet setup, or with one of another type, control falls through to the desktop page. The
    // result can still be null, and callers have to check it.
    if (auto* tablet = dynamic_cast<TabletSetup*> (tablet_setup.get()))
        return tablet->get_settings_page();
    return dynamic_cast<Setup*> (setup.get());
}

// Everything here depends on a settings page: without one the method returns early, and the
// monitor gets no listener, feed or side panel tab either.
void MainGUI_Base::attach_settings_page()
{
    auto* page = get_setup();
    if (page == nullptr)
        return;

    page->setup_from_settings (this, get_midi_processor(), {});
    page->set_about_text (title);

    // The side panel's "Settings" tab shows the page on the desktop. On the touch layouts the
    // tablet page around it belongs to the window, which shows it over everything (show_setup).
    if (tablet_setup == nullptr)
        side_panel->set_owner_view (SubPanel::tab_settings, page);
    else if (tablet_setup->getParentComponent() != this)
        addChildComponent (*tablet_setup);

    // The monitor reports its buttons here and shows the processor's feed.
    midi_monitor.add_listener (this);
    if (auto* processor = get_midi_processor())
        midi_monitor.set_buffer (&processor->get_monitor());
    // A location provider that is already set is kept. The default is a callable rather than a
    // stored path, so the documents folder is looked up on each save, not at hook-up time.
    if (!monitor_dump_file)
        monitor_dump_file = []
        { return qdk_platform::StandardFolders::documents().getChildFile (MonitorDump::file_name); };
    side_panel->set_owner_view (SubPanel::tab_monitor, &midi_monitor);
}

//============================================================================== mapping host
void MainGUI_Base::get_mappings (MappingInfo& out, qdk_midi::Parameter* p)
{
    // Without parameters or a target, out is left exactly as the caller passed it.
    auto* set = get_parameters();
    if (set == nullptr || p == nullptr)
        return;

    get_xy_mappings (out);
    // Converts one parameter-side result into the JUCE containers of the menu. Names, values and
    // targets are replaced by assignment, while the flags are added one by one.
    auto copy = [] (const qdk_midi::MappingInfo& from, juce::StringArray& names, juce::StringArray& values,
                    juce::Array<qdk_midi::Parameter*>& targets, juce::Array<bool>& mapped)
    {
        names = from.names;
        values = from.texts;
        targets = juce::Array<qdk_midi::Parameter*> (from.targets.data(), (int) from.targets.size());
        // The flags are appended below, so old ones must go first, or an out object used twice
        // would carry stale entries ahead of the new ones.
        mapped.clearQuick();
        for (bool b : from.mapped)
            mapped.add (b);
    };
    // Overwrites the custom entries with the sources of the "Perform" controls. The loop stops at
    // the shorter of the two lists, because juce::Array::set appends when the index is past the
    // end: with 8 controls and 6 entries, only indices 0 to 5 are written.
    if (perform_controls != nullptr)
        for (int i = 0; i < perform_controls->get_control_count() && i < out.custom_params.size(); ++i)
            out.custom_params.set (i, perform_controls->source_parameter (i));
    copy (set->get_macro_targets (*p), out.macro_names, out.macro_values, out.macro_params, out.macro_mapped);
    copy (set->get_mod_targets (*p), out.mod_names, out.mod_values, out.mod_params, out.mod_mapped);
}

// A null parameter is a valid request here, unlike in the macro and mod variants: it clears the
// slot. The state is saved only on request, and after the slot has changed.
void MainGUI_Base::map_to_custom (qdk_midi::Parameter* p, int slot, bool save)
{
    // The "Perform" controls take the parameter's bound control as the slot's source.
    if (perform_controls != nullptr)
    {
        if (p != nullptr)
            perform_controls->assign_control (slot, p->control);
        else
            perform_controls->clear_control (slot);
    }
    if (save && app != nullptr)
        app->save_auto_state (true);
}

void MainGUI_Base::map_to_macro (qdk_midi::Parameter* p, int macro, bool unmap)
{
    auto* set = get_parameters();
    if (set == nullptr || p == nullptr)
        return;

    // The same call maps and unmaps, depending on the flag. Only a new macro mapping asks for a
    // controls refresh, whereas map_to_mod asks for one in both directions.
    set->set_macro_dest (macro, *p, unmap);
    if (!unmap)
        request_controls_refresh();
    finish_mapping (p);
}

void MainGUI_Base::map_to_mod (qdk_midi::Parameter* p, int slot, bool unmap)
{
    auto* set = get_parameters();
    if (set == nullptr || p == nullptr)
        return;

    set->set_mod_dest (slot, *p, unmap);
    request_controls_refresh();
    finish_mapping (p);
}

// Shared last step of map_to_macro and map_to_mod. It dereferences p unchecked, so callers must
// have ruled out null, as both do.
void MainGUI_Base::finish_mapping (qdk_midi::Parameter* p)
{
    // On the touch layouts a completed mapping ends the tap-to-map mode.
    if (qdk_app::is_phone_or_tablet())
    {
        if (edition_selector != nullptr)
            edition_selector->select (map_entry, false, true);
        if (auto* s = settings())
            s->set_counter_if_present (map_counter, 0);
    }

    // A parameter need not be bound to a control. If it is, the control is repainted on the
    // desktop as well as on touch layouts.
    if (p->control != nullptr)
        p->control->repaint();
}

void MainGUI_Base::show_macro (int macro)
{
    // The check for a positive dests_per_macro also protects the division and modulo below from a
    // zero divisor.
    auto* set = get_parameters();
    if (view != view_synth || set == nullptr || set->dests_per_macro <= 0)
        return;
    // The incoming number is a flat index over all destinations, split here into macro and
    // destination. With 4 destinations per macro, 9 becomes macro 2, destination 1, both counted
    // from 0.
    if (auto* page = get_current_part_page())
        page->show_macro_panel (true, macro / set->dests_per_macro, macro % set->dests_per_macro);
}

// Takes group and slot already separated, so no parameter set is needed to split an index as in
// show_macro.
void MainGUI_Base::show_mod (int group, int slot)
{
    if (view != view_synth)
        return;
    if (auto* page = get_current_part_page())
        page->show_mod_panel (true, group, slot);
}

//============================================================================== monitor actions
void MainGUI_Base::monitor_clear()
{
    if (auto* processor = get_midi_processor())
        processor->get_monitor().clear();
    // The view is refreshed after the feed is emptied, so that it doesn't redraw the old lines.
    midi_monitor.refresh();
}

// Returns false both when there is no processor and when the writer reports failure.
// monitor_save_output shows the same warning for either case.
bool MainGUI_Base::write_monitor_dump (const juce::File& file)
{
    auto* processor = get_midi_processor();
    if (processor == nullptr)
        return false;

    // Copied under the feed's lock, formatted and written without it.
    auto& feed = processor->get_monitor();
    const auto lines = feed.get_lines_copy();
    const int bytes_per_row = feed.get_bytes_per_row();

    return qdk_app::SafeFileWriter::write (file, MonitorDump::format (lines, bytes_per_row));
}

void MainGUI_Base::monitor_save_output()
{
    // A missing provider and one that returns an empty file end in the same warning, before any
    // write is tried.
    const auto file = monitor_dump_file ? monitor_dump_file() : juce::File();
    if (file == juce::File())
    {
        show_message (juce::MessageBoxIconType::WarningIcon, monitor_title,
                      "The output could not be written: there is no documents folder.");
        return;
    }

    // The old dump stays as it was when the new one cannot be written, and the user hears of it.
    if (write_monitor_dump (file))
        show_message (juce::MessageBoxIconType::InfoIcon, monitor_title,
                      "Output written to:\n" + file.getFullPathName());
    else
        show_message (juce::MessageBoxIconType::WarningIcon, monitor_title,
                      "The output could not be written to:\n" + file.getFullPathName());
}

void MainGUI_Base::monitor_fetch()
{
    if (auto* processor = get_midi_processor())
        processor->fetch_edit_patch (false);
}

void MainGUI_Base::monitor_scan()
{
    auto* processor = get_midi_processor();
    // The pointer is null if either the processor or its sysex processor is missing, so one test
    // covers both and the request is then dropped silently.
    if (auto* sysex = processor != nullptr ? processor->get_sysex_processor() : nullptr)
        sysex->sweep_parameter (scan_path);
}

void MainGUI_Base::monitor_set_diff (bool on)
{
    // The flag stays in the engine until the next call, and without a processor the choice is not
    // remembered.
    if (auto* processor = get_midi_processor())
        processor->get_sysex_engine().sysex_diff = on;
}

void MainGUI_Base::monitor_load_sysex (const juce::String& path)
{
    auto* processor = get_midi_processor();
    // An empty path is passed on as a default juce::File instead of being dropped. Any other path
    // should be absolute, as juce::File expects.
    if (auto* sysex = processor != nullptr ? processor->get_sysex_processor() : nullptr)
        sysex->load_fetch_file (path.isNotEmpty() ? juce::File (path) : juce::File());
}

void MainGUI_Base::monitor_parse_sysex (const juce::String& path)
{
    auto* processor = get_midi_processor();
    if (auto* sysex = processor != nullptr ? processor->get_sysex_processor() : nullptr)
        sysex->scan_file (path.isNotEmpty() ? juce::File (path) : juce::File());
}

void MainGUI_Base::monitor_set_capture (bool on)
{
    // This flag sits on the processor itself, while the diff flag belongs to its sysex engine.
    if (auto* processor = get_midi_processor())
        processor->sysex_capture = on;
}

void MainGUI_Base::monitor_send_sysex (const juce::String& path, bool upload)
{
    auto* processor = get_midi_processor();
    auto* sysex = processor != nullptr ? processor->get_sysex_processor() : nullptr;
    if (sysex == nullptr)
        return;
    // Both upload routes receive the same file, and the flag only selects which one handles it. An
    // empty path again becomes a default juce::File.
    const auto file = path.isNotEmpty() ? juce::File (path) : juce::File();
    if (upload)
        sysex->upload_file (file);
    else
        sysex->upload_file_alt (file);
}
} // namespace qdk_gui
