#include "app/ProcessFlags.h"
#include "editions/zorva/SetupWindowFixture.h"
#include "gui/main/TabletSetup.h"
#include "midi/MIDIPort.h"
#include "app/Skin.h"
#include "support/FakeDialogs.h"

#include <gtest/gtest.h>

#include <thread>

// The settings page and the tablet settings page in the edition's window, on the real data model
// connected to the emulated instrument: what each control reads and writes, the ports it opens and
// the connection state it shows.

namespace
{
using Page = qdk_gui::Setup;
using Settings_Page = vx_test::Setup_Window;

//==============================================================================
// Each state shows its text in the status label and its colour on the synth combo; a report from
// another thread shows the same once the message loop runs.
TEST_F (Settings_Page, ConnectionStatesShowTheirTextsAndColours)
{
    struct Case
    {
        int state;
        juce::String text;
        juce::uint32 combo, label;
    };
    const juce::String failed = "Failed to open MIDI input/output";
    const Case cases[] = {
        {0, "Connected", 0xff204020, 0xff204020},
        {1, failed, 0xff000000, 0xff202020},
        {2, failed, 0xffff0000, 0xff202020},
        {3, failed, 0xffff0000, 0xff202020},
        {4, "Handshake failed", 0xff800080, 0xff202020},
        {5, failed, 0xff0000ff, 0xff202020},
        {6, "Sending handshake", 0xffb8860b, 0xff202020},
        {7,
         "Please select synth MIDI port in Synth MIDI - Control Surface MIDI port is for a MIDI controller, e.g. "
         "Pivot Deck XL",
         0xff000000, 0xff202020},
        {9, "Unknown", 0xff000000, 0xff202020},
    };

    for (const bool other_thread : {false, true})
        for (const auto& c : cases)
        {
            page->show_connection_state (0, c.state == 0 ? 7 : 0); // start from another state
            if (other_thread)
            {
                std::thread reporter ([this, &c] { page->state_changed (&port(), c.state); });
                reporter.join();
                vx_test::runMessageLoopFor (50);
            }
            else
            {
                page->state_changed (&port(), c.state);
            }

            EXPECT_EQ (page->status_label.getText(), c.text) << c.state << " " << other_thread;
            EXPECT_EQ (page->synth_port.findColour (juce::ComboBox::backgroundColourId).getARGB(), c.combo) << c.state;
            EXPECT_EQ (page->status_label.findColour (juce::Label::backgroundColourId).getARGB(), c.label) << c.state;
        }
}

//==============================================================================
// The port combo on the real ports: "[None]" closes silently and is remembered, the open device
// again does nothing, a device that is not there fails with the alert and stores nothing, and the
// instrument's own port connects after the handshake.
TEST_F (Settings_Page, ChoosingPortsOpensClosesAndReports)
{
    ASSERT_TRUE (wait_for_state (0));
    ASSERT_EQ (page->synth_port.getText(), port_name());

    // The open device: nothing closes, nothing is stored.
    const int saves = z->app.auto_state_saves;
    choose_port (port_name());
    EXPECT_TRUE (port().is_output_open());
    EXPECT_EQ (z->app.auto_state_saves, saves);

    // "[None]": closed, remembered, no alert, and the page says to choose a port.
    choose_port ("[None]");
    EXPECT_FALSE (port().is_output_open());
    EXPECT_FALSE (port().is_input_open());
    EXPECT_EQ (port().remembered_name, "[None]");
    EXPECT_EQ (port().get_state(), 7);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    EXPECT_EQ (z->app.auto_state_saves, saves + 1);
    EXPECT_TRUE (page->status_label.getText().startsWith ("Please select synth MIDI port"));

    // A device that is not in the list.
    bool changed = false;
    EXPECT_FALSE (page->open_port_by_index (0, 99, "Gone Device", false, changed));
    EXPECT_TRUE (changed);
    EXPECT_EQ (messages, juce::StringArray ("Connect Zorva|Unable to open MIDI in & MIDI out: \n\nGone Device"));
    EXPECT_FALSE (port().is_input_open());
    EXPECT_FALSE (port().is_output_open());
    EXPECT_EQ (z->app.auto_state_saves, saves + 1);

    // The instrument again: the handshake runs and the page shows the connection.
    choose_port (port_name());
    ASSERT_TRUE (wait_for_state (0));
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (page->status_label.getText(), "Connected");
    EXPECT_EQ (page->synth_port.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff204020u);
    EXPECT_EQ (port().remembered_name, port_name());
}

TEST_F (Settings_Page, OpenFailureTextsNameTheSideThatFailed)
{
    const juce::String note = "\n\nAs Windows MIDI drivers are not multi-client, Voxarelle will not be able to "
                              "connect if your DAW has the MIDI ports open at startup.";
    EXPECT_EQ (Page::open_failure_text (true, false, "KB", false), "Unable to open MIDI out: \n\nKB");
    EXPECT_EQ (Page::open_failure_text (false, true, "KB", false), "Unable to open MIDI in: \n\nKB");
    EXPECT_EQ (Page::open_failure_text (false, false, "KB", false), "Unable to open MIDI in & MIDI out: \n\nKB");
    EXPECT_EQ (Page::open_failure_text (true, false, "KB", true), "Unable to open MIDI out: \n\nKB" + note);
}

// A channel chosen in the row is the part's channel; the same choice again stores nothing.
TEST_F (Settings_Page, ChannelRowSetsThePartChannelOnce)
{
    ASSERT_EQ (page->channel_rows.size(), 1);
    auto& row = *page->channel_rows[0];
    EXPECT_EQ (row.getName(), "MIDI Ch");
    const int saves = z->app.auto_state_saves;

    row.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (port().part_channels[0], 4); // channel 5, stored 0-based
    EXPECT_EQ (z->app.auto_state_saves, saves + 1);

    page->comboBoxChanged (&row); // the grid reports the same cell again
    EXPECT_EQ (z->app.auto_state_saves, saves + 1);

    // Sent on the new channel from now on.
    EXPECT_EQ (z->processor->get_part_channel (0, 0), 5);
}

//==============================================================================
// A fresh settings file: the settings toggles are off, the processor's options show as they are.
TEST_F (Settings_Page, FreshSettingsShowTogglesOffAndTheProcessorsOptions)
{
    z->processor->midi_thru = false;
    z->processor->midi_in = true;
    z->processor->marker_mode = 2;
    z->processor->remote_mode = 1;
    z->processor->show_vals_above = true;
    page->settings_loaded (z->processor.get());

    for (auto* toggle : {&page->show_envelope, &page->show_envelope_controls, &page->show_dirty, &page->perform,
                         &page->track_pc_refresh, &page->show_mapped})
        EXPECT_FALSE (toggle->getToggleState()) << toggle->getName();
    EXPECT_FALSE (page->midi_thru.getToggleState());
    EXPECT_TRUE (page->midi_in.getToggleState());
    EXPECT_TRUE (page->show_vals_above.getToggleState());
    EXPECT_EQ (page->double_click.getSelectedItemIndex(), 2);
    EXPECT_EQ (page->remote_mode.getSelectedItemIndex(), 1);
    EXPECT_EQ (page->track_pc_refresh.getButtonText(), "Refresh after PC");
}

// "Show Vals" and "Show Val" exclude each other, on the page and in the processor.
TEST_F (Settings_Page, ShowValsAndShowValExcludeEachOther)
{
    page->show_val.setToggleState (true, juce::sendNotificationSync);
    page->show_vals.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (page->show_val.getToggleState());
    EXPECT_TRUE (z->processor->show_vals);
    EXPECT_FALSE (z->processor->show_val);

    page->show_val.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (page->show_vals.getToggleState());
    EXPECT_FALSE (z->processor->show_vals);
    EXPECT_TRUE (z->processor->show_val);
}

// The settings toggles write their keys; the processor's track-program-change option follows its
// toggle, so the next state save does not write the old value back.
TEST_F (Settings_Page, TogglesWriteTheirKeys)
{
    for (auto* toggle : {&page->midi_monitor, &page->track_pc})
        toggle->setToggleState (false, juce::dontSendNotification);
    const std::pair<juce::ToggleButton*, const char*> keys[] = {{&page->show_envelope, "show_env"},
                                                                {&page->show_envelope_controls, "show_env_controls"},
                                                                {&page->show_dirty, "param_show_dirty"},
                                                                {&page->show_mapped, "show_macro_mod_map"},
                                                                {&page->perform, "desktop_touch"},
                                                                {&page->track_pc_refresh, "track_pc_refresh"},
                                                                {&page->track_pc, "track_pc"},
                                                                {&page->load_at_startup, "plugin_load_at_startup"},
                                                                {&page->midi_monitor, "show_midi_monitor"}};
    for (auto [toggle, key] : keys)
    {
        toggle->setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ ((int) z->app.settings.get_setting_or (key, 0), 1) << key;
    }
    EXPECT_TRUE (z->processor->track_pc);
    EXPECT_TRUE (messages.contains ("MIDI Monitor|Please restart the application."));
}

// Remote mode 2 in the standalone program changes the mode and sends nothing anywhere.
TEST_F (Settings_Page, RemoteModeInTheStandaloneSendsNothing)
{
    settle();
    clear_received();
    page->remote_mode.setSelectedItemIndex (2, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (z->processor->remote_mode, 2);
    EXPECT_TRUE (received_bytes().empty());
    EXPECT_TRUE (z->app.get_host_midi().empty());
}

// "Show all MIDI": the hub note comes only when switching it on; the port's filter follows.
TEST_F (Settings_Page, ShowAllMidiExplainsItselfAndSetsTheFilter)
{
    page->show_all_midi.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (port().filter);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].startsWith ("Show All MIDI|This is provided for using Voxarelle through MIDI hubs."));

    page->show_all_midi.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (port().filter);
    EXPECT_EQ (messages.size(), 1);
}

// "Load" asks first; "Cancel" leaves everything as it was. The update check is asked for by the
// user, with Shift passed on.
TEST_F (Settings_Page, LoadAsksFirstAndUpdateCheckPassesShift)
{
    vx_test::ScopedFakeDialogs dialogs;
    answer_ok = false;
    page->load.triggerClick();
    vx_test::runMessageLoopFor (20);
    EXPECT_EQ (messages, juce::StringArray ("Load All"));
    EXPECT_TRUE (dialogs->requests.empty());
    EXPECT_TRUE (z->app.auto_saves.isEmpty());

    for (const bool shift : {false, true})
    {
        page->shift_held = [shift] { return shift; };
        page->buttonClicked (&page->check_updates);
    }
    EXPECT_EQ (z->app.update_checks, juce::StringArray ({"1 0", "1 1"}));

    page->show_update ("");
    EXPECT_EQ (page->check_updates.getButtonText(), "Check for Updates");
    page->show_update ("2.1.0");
    EXPECT_EQ (page->check_updates.getButtonText(), "Update: 2.1.0");
}

// The user guide is a document installed with the program, opened at once on the desktop.
TEST_F (Settings_Page, UserGuideOpensTheLocalDocument)
{
    // Without the installed document the page says where it should be.
    auto source = std::make_unique<qdk_app::Skin::AssetSource>();
    source->folder = homeFolder().getChildFile ("assets");
    qdk_app::Skin::set_asset_source (std::move (source));
    page->user_guide.triggerClick();
    vx_test::runMessageLoopFor (20);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].startsWith ("User Guide|The user guide was not found.")) << messages[0];
    EXPECT_TRUE (opened.isEmpty());

    ASSERT_TRUE (homeFolder().getChildFile ("assets/UserGuide.html").create());
    page->user_guide.triggerClick();
    vx_test::runMessageLoopFor (20);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_TRUE (opened[0].startsWith ("file://")) << opened[0];
    EXPECT_TRUE (opened[0].endsWith ("UserGuide.html")) << opened[0];
    qdk_app::Skin::set_asset_source (nullptr);
}

//==============================================================================
// The operation mode goes to ".startup" only, with the restart alert of the deliverable.
TEST_F (Settings_Page, OperationModeWritesOnlyTheStartupKey)
{
    for (const bool plugin : {false, true})
    {
        qdk_app::host_is_vst3 = plugin;
        auto options = qdk_vx::Zorva::Setup::make_options();
        options.operation_modes = {"Standard", "Tavrin"};
        Page modes (&z->app, options);
        watch (modes);
        messages.clear();
        const int saves = z->app.auto_state_saves;

        modes.operation_mode.setSelectedItemIndex (1, juce::sendNotificationSync);
        EXPECT_EQ (z->app.startup.getValue ("startup"), "Tavrin");
        EXPECT_EQ (messages, juce::StringArray (juce::String ("Operation Mode|Please ") +
                                                (plugin ? "reload plugin" : "restart") + "."));
        EXPECT_EQ (z->app.auto_state_saves, saves);
    }
}

// In the plug-in "Load at startup" is placed in the option column; in the standalone it is not.
TEST_F (Settings_Page, LoadAtStartupIsPlacedOnlyInThePlugin)
{
    EXPECT_TRUE (page->load_at_startup.getBounds().isEmpty() || !page->load_at_startup.isVisible());

    qdk_app::host_is_vst3 = true;
    qdk_vx::Zorva::Setup plugin_page (&z->app);
    plugin_page.setSize (1600, 190);
    plugin_page.relayout();
    EXPECT_TRUE (plugin_page.load_at_startup.isVisible());
    EXPECT_FALSE (plugin_page.load_at_startup.getBounds().isEmpty());
    EXPECT_GT (plugin_page.load_at_startup.getX(), 800); // the right half
}

//==============================================================================
// The host-MIDI setting is read back: the processor's mode and the page follow it after a restart.
TEST_F (Settings_Page, HostMidiSettingIsReadBackInThePlugin)
{
    juce::PropertySet properties;
    properties.setValue ("use_host_midi", 1);

    qdk_app::host_is_vst3 = false;
    z->processor->load_settings (properties);
    EXPECT_FALSE (z->processor->host_midi_mode) << "the standalone program has no host MIDI";

    qdk_app::host_is_vst3 = true;
    z->app.settings.set_flag ("has_host_midi", true);
    z->processor->load_settings (properties);
    EXPECT_TRUE (z->processor->host_midi_mode);
    EXPECT_TRUE (page->host_midi.getToggleState());
    EXPECT_FALSE (page->synth_port.isEnabled());

    page->host_midi.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (z->processor->host_midi_mode);
    EXPECT_EQ ((int) z->app.settings.get_setting_or ("use_host_midi", 1), 0);
    EXPECT_TRUE (page->synth_port.isEnabled());
    z->processor->host_midi_mode = false;
}

//==============================================================================
// The tablet page: part naming, the stored mode's fallback, and what its combos write.
TEST_F (Settings_Page, TabletPartNamesAndModeFallback)
{
    auto unnamed = qdk_vx::Zorva::Setup::make_options();
    unnamed.channel_row_captions.clear();
    unnamed.channel_row_count = 3;
    Page three_parts (&z->app, unnamed);

    EXPECT_EQ (qdk_gui::TabletSetup::part_channel_name (page, 0, 1), "MIDI Ch");
    EXPECT_EQ (qdk_gui::TabletSetup::part_channel_name (&three_parts, 0, 3), "Midi Ch0");
    EXPECT_EQ (qdk_gui::TabletSetup::part_channel_name (&three_parts, 2, 3), "Midi Ch2");
    unnamed.channel_row_count = 1;
    Page one_part (&z->app, unnamed);
    EXPECT_EQ (qdk_gui::TabletSetup::part_channel_name (&one_part, 0, 1), "Midi Ch");

    const juce::StringArray modes{"Standard", "Special", "Other"};
    struct Case
    {
        const char* stored;
        int item;
    };
    for (const auto& c :
         {Case{"Other", 2}, Case{"tavrin", 1}, Case{"orvast", 1}, Case{"velk", 1}, Case{"", 0}, Case{"Unknown", 0}})
        EXPECT_EQ (qdk_gui::TabletSetup::mode_item_for (modes, c.stored), c.item) << c.stored;
}

TEST_F (Settings_Page, TabletChannelCombosWriteThePortAndSave)
{
    qdk_app::layout_tablet = true;
    auto options = qdk_vx::Zorva::Setup::make_options();
    options.channel_row_count = 3;
    options.channel_row_captions.clear();
    options.operation_modes = {"Standard", "Special"};
    Page embedded (&z->app, options);
    watch (embedded);
    qdk_gui::TabletSetup tablet (&embedded, {"Default", "Osc"}, {});
    tablet.window = window.get();
    tablet.show_message = embedded.show_message;
    tablet.setSize (1024, 700);

    ASSERT_EQ (tablet.part_channels.size(), 3);
    port().part_channels[1] = -1;
    tablet.resized();
    EXPECT_EQ (tablet.part_channels[1]->getSelectedItemIndex(), 1) << "an unset part shows channel i + 1";

    const int saves = z->app.auto_state_saves;
    ASSERT_NE (tablet.part_channels[0]->getSelectedItemIndex(), 2);
    tablet.part_channels[0]->setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (port().part_channels[0], 2); // channel 3
    EXPECT_EQ (z->app.auto_state_saves, saves + 1);

    messages.clear();
    tablet.mode.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (z->app.startup.getValue ("startup"), "Special");
    EXPECT_EQ (messages, juce::StringArray ("Operation Mode|Please restart the app."));
    EXPECT_EQ (z->app.auto_state_saves, saves + 1);
    EXPECT_TRUE (tablet.long_press_list.getText().startsWith ("Change synth colour - SYNTH button"));

    // On the desktop the page's load and save do nothing.
    vx_test::ScopedFakeDialogs dialogs;
    qdk_app::layout_tablet = false;
    tablet.load_all.triggerClick();
    tablet.save_all.triggerClick();
    vx_test::runMessageLoopFor (20);
    EXPECT_TRUE (dialogs->requests.empty());
    qdk_app::layout_tablet = true;
    tablet.load_all.triggerClick();
    vx_test::runMessageLoopFor (20);
    EXPECT_EQ (dialogs->requests.size(), 1u);
}

// On the tablet the window shows the tablet settings page over everything: its "Setup" button opens
// and closes it, and a long press on the logo shows it while held.
TEST_F (Settings_Page, TheTabletWindowShowsItsSettingsPageOverTheWindow)
{
    qdk_app::layout_tablet = true;
    make_window();
    window->setSize (1200, 800);
    auto* tablet = dynamic_cast<qdk_gui::TabletSetup*> (window->tablet_setup.get());
    ASSERT_NE (tablet, nullptr);
    ASSERT_EQ (window->get_setup(), tablet->get_settings_page());
    ASSERT_NE (window->side_button, nullptr);
    EXPECT_FALSE (tablet->isVisible());

    window->side_button->triggerClick();
    vx_test::runMessageLoopFor (20);
    EXPECT_TRUE (window->settings_shown);
    EXPECT_TRUE (tablet->isVisible());
    EXPECT_EQ (tablet->getParentComponent(), window.get());
    EXPECT_EQ (tablet->getBounds(), window->getLocalBounds());
    EXPECT_EQ (page->getParentComponent(), tablet);
    EXPECT_TRUE (page->isVisible());
    EXPECT_FALSE (window->edition_selector->isVisible());

    // The page is drawn over everything else of the window, its own rows laid out.
    EXPECT_EQ (window->getIndexOfChildComponent (tablet), window->getNumChildComponents() - 1);
    EXPECT_FALSE (tablet->load_all.getBounds().isEmpty());
    EXPECT_TRUE (window->getLocalBounds().contains (
        window->getLocalArea (&tablet->load_all, tablet->load_all.getLocalBounds())));

    window->side_button->triggerClick();
    vx_test::runMessageLoopFor (20);
    EXPECT_FALSE (window->settings_shown);
    EXPECT_FALSE (tablet->isVisible());
    EXPECT_TRUE (window->edition_selector->isVisible());

    // A long press on the logo: the settings view while held, the view before on release.
    window->long_press_clicked (&window->logo_button);
    EXPECT_EQ (window->get_view(), qdk_gui::MainGUI_Base::view_settings);
    EXPECT_TRUE (tablet->isVisible());
    window->long_press_released (&window->logo_button);
    EXPECT_EQ (window->get_view(), qdk_gui::MainGUI_Base::view_synth);
    EXPECT_FALSE (tablet->isVisible());
}

// A fresh settings file holds none of the MIDI options: the page shows "MIDI In" and "MIDI Thru" on,
// the engine's defaults, and the engine acts on them; once stored, the stored values show.
TEST_F (Settings_Page, AFreshSettingsFileShowsMidiInAndThruOn)
{
    auto* s = z->app.get_app_state();
    for (auto* key : {"midi_in", "midi_thru", "midi_sets_dirty"})
        s->remove_setting (key);
    page->settings_loaded (z->processor.get());
    EXPECT_TRUE (page->midi_in.getToggleState());
    EXPECT_TRUE (page->midi_thru.getToggleState());
    EXPECT_TRUE (z->processor->midi_in.load());
    EXPECT_TRUE (z->processor->midi_thru.load());

    // As the start-up does once the file holds "midi_sets_dirty".
    juce::PropertySet stored;
    stored.setValue ("midi_in", 1);
    stored.setValue ("midi_thru", 0);
    stored.setValue ("midi_sets_dirty", 0);
    z->processor->load_settings (stored);
    EXPECT_TRUE (page->midi_in.getToggleState());
    EXPECT_FALSE (page->midi_thru.getToggleState());
    EXPECT_FALSE (z->processor->midi_thru.load());
}
} // namespace

// A port list opens as a grid just large enough for its entries (one column of up to five rows,
// then more columns), paging only past the full four by five; the skins are offered by name.
TEST_F (Settings_Page, PortGridsFitTheirEntriesAndSkinsHaveNames)
{
    struct Case
    {
        int entries, cells;
    };
    for (const auto& c : std::initializer_list<Case>{{1, 1}, {3, 3}, {5, 5}, {7, 8}, {11, 12}, {20, 20}, {27, 20}})
    {
        juce::StringArray names;
        for (int i = 0; i < c.entries; ++i)
            names.add ("Port " + juce::String (i));
        Page::set_port_items (page->synth_port, names);
        ASSERT_TRUE (page->synth_port.prepare_grid_popup());
        EXPECT_EQ (page->synth_port.get_grid().get_cell_count(), c.cells) << c.entries;
    }

    juce::StringArray names;
    for (int i = 0; i < page->skin.getNumItems(); ++i)
        names.add (page->skin.getItemText (i));
    EXPECT_EQ (names, juce::StringArray ({"Solid", "Dashed", "Pointer", "Arc", "Moonlight"}));
}
