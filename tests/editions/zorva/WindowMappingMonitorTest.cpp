#include "editions/zorva/SetupWindowFixture.h"
#include "gui/controls/MapMenuIds.h"
#include "gui/main/MonitorDump.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

#include <gtest/gtest.h>

// The main window as the mapping host of every control's menu, and the MIDI monitor's actions with
// the monitor dump, on the edition's real parameters.

namespace
{
using Window_Host = vx_test::Setup_Window;

//==============================================================================
// With 8 macros of 8 destinations every list has an entry per destination; entry i of the menu is
// macro i / 8, destination i % 8, and unmapping zeroes both the destination and its depth.
TEST_F (Window_Host, MacroEntriesMapAndUnmapByMenuNumber)
{
    auto& set = *z->set;
    const int D = set.dests_per_macro;
    ASSERT_EQ (D, 8);
    auto& attack = param ("/env2/attack");

    qdk_gui::MappingInfo info;
    window->get_mappings (info, &attack);
    ASSERT_EQ (info.macro_names.size(), set.macro_count * D);
    EXPECT_EQ (info.macro_values.size(), info.macro_names.size());
    EXPECT_EQ (info.macro_params.size(), info.macro_names.size());
    EXPECT_EQ (info.macro_mapped.size(), info.macro_names.size());
    EXPECT_EQ (info.mod_values.size(), info.mod_names.size());

    // Entry 13: the second macro's sixth destination, id 1024 + 13 in the menu.
    constexpr int entry = 13;
    const auto action = qdk_gui::decode_map_action (qdk_gui::map_menu_ids::macro_map_first + entry);
    EXPECT_EQ (action.index, entry);
    window->map_to_macro (&attack, entry, false);
    auto& dest = param ("/m2t6/dest");
    auto& depth = param ("/m2t6/depth");
    EXPECT_EQ (dest.get_value(), attack.midi.dest_id);
    depth.set_val (40, false);

    window->get_mappings (info, &attack);
    EXPECT_EQ (info.macro_params[entry], &attack);
    EXPECT_TRUE (info.macro_mapped[entry]);
    EXPECT_TRUE (info.macro_values[entry].endsWith ("(40)")) << info.macro_values[entry];

    window->map_to_macro (&attack, entry, true);
    EXPECT_EQ (dest.get_value(), 0);
    EXPECT_EQ (depth.get_value(), 0);
}

// A modulation slot taken from another parameter repaints that parameter's marker.
TEST_F (Window_Host, ModSlotTakenFromAnotherParameterRefreshesIt)
{
    auto& attack = param ("/env2/attack");
    auto& decay = param ("/env2/decay");
    window->map_to_mod (&attack, 0, false);
    attack.needs_repaint = false;

    window->map_to_mod (&decay, 0, false);
    EXPECT_EQ (param ("/mod1/dest").get_value(), decay.midi.dest_id2);
    EXPECT_TRUE (attack.needs_repaint);
}

// The panels open only on the synth page.
TEST_F (Window_Host, ShowMacroActsOnlyOnTheSynthPage)
{
    window->set_view (qdk_gui::MainGUI_Base::view_tuning);
    window->show_macro (9);
    EXPECT_FALSE (window->synth_page.macro_shown);

    window->set_view (qdk_gui::MainGUI_Base::view_synth);
    window->show_macro (9);
    EXPECT_TRUE (window->synth_page.macro_shown);
}

//==============================================================================
// The dump rewrites the file whole through the safe writer; a failure keeps the old file and says
// so, instead of ending silently.
TEST_F (Window_Host, MonitorDumpRewritesTheFileAndReportsAFailure)
{
    std::vector<juce::String> shown;
    window->show_message = [&shown] (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)
    { shown.push_back (title + "|" + text); };

    auto& feed = z->processor->get_monitor();
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vx_setup_dump_" + juce::String (juce::Random::getSystemRandom().nextInt()))
                          .getChildFile ("midi_mon.txt");
    window->monitor_dump_file = [file] { return file; };

    feed.clear();
    feed.log ("First dump", true, true);
    window->monitor_save_output();
    feed.clear();
    feed.log ("Second dump", true, true);
    window->monitor_save_output();

    EXPECT_EQ (file.loadFileAsString(), "1      Second dump\n");
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1], "MIDI Monitor|Output written to:\n" + file.getFullPathName());

    // A folder where the file should be: nothing can be written.
    const auto blocked = file.getSiblingFile ("blocked");
    ASSERT_TRUE (blocked.createDirectory());
    window->monitor_dump_file = [blocked] { return blocked; };
    window->monitor_save_output();
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_TRUE (shown[2].startsWith ("MIDI Monitor|The output could not be written")) << shown[2];
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (file.loadFileAsString(), "1      Second dump\n");
    file.getParentDirectory().deleteRecursively();
}

// The monitor's buttons reach the window: clear empties the feed, the switches reach the engine.
TEST_F (Window_Host, MonitorButtonsReachTheEngine)
{
    auto& feed = z->processor->get_monitor();
    feed.log ("Something", true, true);
    const int clears = feed.get_clear_count();
    window->midi_monitor.clear_button.triggerClick();
    vx_test::runMessageLoopFor (20);
    EXPECT_TRUE (feed.get_lines_copy().empty());
    EXPECT_EQ (feed.get_clear_count(), clears + 1);

    window->monitor_set_diff (true);
    EXPECT_TRUE (z->processor->get_sysex_engine().sysex_diff);
    window->monitor_set_capture (true);
    EXPECT_TRUE (z->processor->sysex_capture);
    window->monitor_set_capture (false);
    window->monitor_set_diff (false);
}
} // namespace
