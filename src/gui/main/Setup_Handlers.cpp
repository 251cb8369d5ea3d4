// What the settings page's controls do: each writes its settings key or sets its MIDI processor
// option (which the application then stores), and the page follows the processor's loaded settings.
#include "gui/main/Setup.h"

#include "app/AppState.h"
#include "app/App_Interface.h"
#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "app/Skin.h"
#include "app/WindowLookHold.h"
#include "gui/main/MainGUI_Base.h"
#include "library/FileIO.h"
#include "midi/OSC_Link.h"
#include "params/Parameters.h"

namespace qdk_gui
{
namespace
{
/** One document serves the desktop and the touch layouts; it says where they differ. */
constexpr auto guide_file = "UserGuide.html";
// Save hands this extension to FileIO::save_all and Load hands it to FileIO::load_all, so the two
// must keep sharing it for Load to find what Save wrote.
constexpr auto whole_state_extension = "xml";
// Both values go to JUCE's velocity mode, where the change in value follows the speed of the drag;
// the threshold is in pixels of mouse travel.
constexpr double fine_sensitivity = 10.0;
constexpr int fine_threshold = 1;
} // namespace

// Stores the flag as 1 or 0, which settings_loaded reads back by casting the number to bool.
// Without a settings object the call does nothing.
void Setup::write_setting (const char* key, bool value)
{
    if (auto* s = settings())
        s->set_setting (key, value ? 1 : 0, true);
}

// Asks the application to save the options that live on the processor. Handlers call it last,
// after the processor holds the new value, and without an application nothing is stored.
void Setup::store_state()
{
    if (app != nullptr)
        app->save_auto_state (true);
}

// Passes the three value-display flags from the processor, not from the toggles, to the parameter
// set. A handler must therefore update the processor first and call this afterwards.
void Setup::apply_value_display()
{
    auto* processor = get_midi_processor();
    if (processor == nullptr)
        return;
    if (auto* set = get_parameters())
        set->set_morph_bar_options (processor->show_vals, processor->show_val, processor->show_vals_above);
}

// These controls go out of use together while the host supplies the MIDI, so both callers pass the
// negated host-MIDI mode.
void Setup::set_port_controls_enabled (bool enabled)
{
    for (auto* c :
         std::initializer_list<juce::Component*>{&synth_port, &surface_port, &show_all_midi, &rescan, &status_label})
        c->setEnabled (enabled);
}

//==============================================================================
void Setup::settings_loaded (qdk_midi::MIDIProcessor* processor)
{
    if (processor == nullptr)
        return;
    // Only a first processor is kept here; the rest of the method reads from the argument,
    // whichever processor was kept.
    if (midi_processor == nullptr)
        midi_processor = processor;

    // The settings may be null, in which case the three helpers answer false, false and 0. The
    // separate test for a stored key is needed because a key saved as 0 and a missing key both
    // read as false, and only the missing one may fall back to the processor's option.
    auto* s = settings();
    auto stored = [s] (const char* key) { return s != nullptr && s->has_setting (key); };
    auto setting = [s] (const char* key) { return s != nullptr && (bool) s->get_setting_or (key, false); };
    auto setting_int = [s] (const char* key) { return s != nullptr ? (int) s->get_setting_or (key, 0) : 0; };

    // A key the settings hold wins; otherwise the processor's option shows.
    set_toggle (midi_thru, stored ("midi_thru") ? setting ("midi_thru") : processor->midi_thru.load());
    set_toggle (midi_in, stored ("midi_in") ? setting ("midi_in") : processor->midi_in.load());
    set_toggle (midi_sets_dirty,
                stored ("midi_sets_dirty") ? setting ("midi_sets_dirty") : processor->midi_sets_dirty.load());

    // The index is clamped to the four items, so a stored 7 shows item 3 and a stored -1 shows
    // item 0. A stored choice is shown silently and leaves marker_mode alone, while the
    // processor's own mode is selected with a synchronous notification, which reaches the combo's
    // listeners before the next line runs.
    if (stored ("dc_mode"))
        double_click.setSelectedItemIndex (juce::jlimit (0, 3, setting_int ("dc_mode")), juce::dontSendNotification);
    else
        double_click.setSelectedItemIndex (juce::jlimit (0, 3, processor->marker_mode), juce::sendNotificationSync);

    // The same scheme with three items. Index 2 is the mode for which comboBoxChanged also calls
    // update_host_all, so showing a stored 2 silently does not set off that update.
    if (stored ("remote_mode"))
        remote_mode.setSelectedItemIndex (juce::jlimit (0, 2, setting_int ("remote_mode")), juce::dontSendNotification);
    else
        remote_mode.setSelectedItemIndex (juce::jlimit (0, 2, processor->remote_mode), juce::sendNotificationSync);

    // The tuples copy the processor's flags before the loop starts, so a flag that changes while
    // one toggle is being set does not alter what a later row shows.
    const std::tuple<juce::ToggleButton*, const char*, bool> value_toggles[] = {
        {&show_vals, "show_vals", processor->show_vals},
        {&show_vals_above, "show_vals_above", processor->show_vals_above},
        {&show_val, "show_val", processor->show_val},
    };
    for (auto [toggle, key, option] : value_toggles)
    {
        if (stored (key))
            set_toggle (*toggle, setting (key));
        else
            set_toggle (*toggle, option, true);
    }

    set_toggle (track_pc, stored ("track_pc") ? setting ("track_pc") : processor->track_pc);

    // A processor may have no OSC link; the toggle then shows off.
    auto* link = qdk_midi::OSC_Link::of (*processor);
    set_toggle (enable_osc, link != nullptr && link->is_enabled());

    // The toggle is the inverse of the port's filter: a filtering port shows as off.
    if (auto* port = processor->get_port (qdk_midi::MIDIProcessor::synth_port))
        set_toggle (show_all_midi, !port->filter);

    // The skin is applied again, so the look follows the loaded settings.
    skin.setSelectedItemIndex (juce::jlimit (0, skin.getNumItems() - 1, processor->skin), juce::dontSendNotification);
    // The silent selection above does not reach comboBoxChanged, so the skin is applied by a
    // direct call. That also avoids store_state, as the user has chosen nothing new.
    on_skin_chosen (skin.getSelectedItemIndex());

    // These three have no processor option to fall back on, so a missing key shows as off.
    set_toggle (track_pc_refresh, setting ("track_pc_refresh"));
    set_toggle (load_at_startup, setting ("plugin_load_at_startup"));
    set_toggle (write_global, setting ("plugin_writes_auto_save"));

    // The host-MIDI mode the processor took from the settings shows, with the port controls it
    // takes out of use.
    set_toggle (host_midi, processor->host_midi_mode.load());
    set_port_controls_enabled (!processor->host_midi_mode.load());

    if (flag ("has_midi_learn"))
        fill_control_surface_ports();
}

//==============================================================================
void Setup::buttonClicked (juce::Button* button)
{
    // The processor can be null, so the branches below test it before use. The toggle state is
    // already the new one when JUCE calls this; plain push buttons such as Load and Rescan ignore
    // it.
    auto* processor = get_midi_processor();
    const bool b = button->getToggleState();

    // The toggles of settings keys: each writes its key, then the window follows where it shows it.
    const std::function<void()> refresh_pages = [this]
    {
        if (window != nullptr)
            window->refresh_part_pages();
    };
    // Each row holds a toggle, its key and a follow-up. An empty function means that writing the
    // key is all there is to do, so a new toggle of this kind needs only a row here.
    const std::tuple<juce::Button*, const char*, std::function<void()>> keyed[] = {
        {&load_at_startup, "plugin_load_at_startup", {}},
        {&write_global, "plugin_writes_auto_save", {}},
        {&auto_upload, "auto_upload", {}},
        {&auto_send, "auto_send", {}},
        {&track_pc_refresh, "track_pc_refresh", {}},
        {&show_envelope, "show_env", refresh_pages},
        {&show_envelope_controls, "show_env_controls", refresh_pages},
        {&combine_macros, "combine_macros", refresh_pages},
        {&show_mapped, "show_macro_mod_map",
         [this]
         {
             if (window != nullptr)
                 window->repaint();
         }},
        {&show_dirty, "param_show_dirty",
         [this]
         {
             if (auto* set = get_parameters())
                 set->show_dirty_states();
         }},
        {&perform, "desktop_touch",
         [this]
         {
             // The page bar offers the touch pages ("Perform", "User", "Keys") only with this on.
             if (window != nullptr)
             {
                 // The selector is rebuilt before the layout, so the layout runs with the new set
                 // of pages.
                 window->rebuild_selector();
                 window->relayout_all();
             }
         }},
    };
    for (const auto& [toggle, key, then] : keyed)
        if (button == toggle)
        {
            // The key is written before the follow-up runs, so anything that reads the setting
            // while redrawing sees the new value. The return then keeps table toggles out of the
            // branches below.
            write_setting (key, b);
            if (then)
                then();
            return;
        }

    if (button == &track_pc)
    {
        // The processor stores its own option under the same key: both follow the toggle, so the
        // next state save cannot write the old value back.
        write_setting ("track_pc", b);
        if (processor != nullptr)
            processor->track_pc = b;
    }
    else if (button == &host_midi)
    {
        // The key, the processor and the port controls change together. settings_loaded takes the
        // shown state from the processor's mode rather than from this key, so the processor must
        // be updated here as well.
        write_setting ("use_host_midi", b);
        if (processor != nullptr)
            processor->host_midi_mode = b;
        set_port_controls_enabled (!b);
    }
    else if (button == &midi_monitor)
    {
        // The monitor is not opened or closed here: the choice is stored, the caption turns red
        // while it is on, and the user is asked to restart.
        write_setting ("show_midi_monitor", b);
        midi_monitor.setColour (juce::ToggleButton::textColourId, b ? juce::Colours::red : juce::Colours::white);
        if (show_message)
            show_message (juce::MessageBoxIconType::InfoIcon, "MIDI Monitor", "Please restart the application.");
    }
    else if (button == &midi_thru || button == &midi_in || button == &midi_sets_dirty)
    {
        if (processor != nullptr)
        {
            if (button == &midi_thru)
            {
                // Switching thru in either direction also ends pattern play.
                processor->midi_thru = b;
                processor->pattern_play = false;
            }
            else if (button == &midi_in)
                processor->midi_in = b;
            else
                processor->midi_sets_dirty = b;
        }
        store_state();
    }
    else if (button == &show_vals || button == &show_val || button == &show_vals_above)
    {
        if (processor != nullptr)
        {
            // "Show Vals" and "Show Val" exclude each other.
            if (button == &show_vals)
            {
                // Only switching on clears the other toggle, so both may be off at once. With
                // "Show Vals" on, a click on "Show Val" clears the first toggle and its processor
                // flag, then sets show_val; the flag is cleared explicitly because
                // apply_value_display reads the processor.
                if (b)
                {
                    set_toggle (show_val, false);
                    processor->show_val = false;
                }
                processor->show_vals = b;
            }
            else if (button == &show_val)
            {
                if (b)
                {
                    set_toggle (show_vals, false);
                    processor->show_vals = false;
                }
                processor->show_val = b;
            }
            else
            {
                processor->show_vals_above = b;
            }
            // Runs after the flags are final, so the parameter set receives the new combination in
            // one call.
            apply_value_display();
        }
        store_state();
    }
    else if (button == &fine_control)
    {
        // Applies to the sliders that exist now. Null entries, parameters marked as remote and
        // controls that are not sliders are skipped, since the cast gives null for them. The
        // choice is not stored.
        if (auto* set = get_parameters())
            for (auto* p : set->params)
                if (p != nullptr && !p->midi.remote)
                    if (auto* slider = dynamic_cast<juce::Slider*> (p->control))
                    {
                        slider->setVelocityBasedMode (b);
                        // The last two arguments let the user hold Ctrl, Alt or Command to swap
                        // between velocity and normal dragging. Switching off needs only the mode
                        // change above.
                        if (b)
                            slider->setVelocityModeParameters (fine_sensitivity, fine_threshold, 0.0, true,
                                                               juce::ModifierKeys::ctrlAltCommandModifiers);
                    }
    }
    else if (button == &enable_osc)
    {
        // The link takes its new state before connect is called, and connect is called for
        // switching off as well as on.
        if (auto* link = processor != nullptr ? qdk_midi::OSC_Link::of (*processor) : nullptr)
        {
            link->set_enabled (b);
            link->connect (true);
        }
        store_state();
    }
    else if (button == &osc)
    {
        // This toggle only shows or hides the OSC fields, so nothing is stored.
        show_osc_fields (b);
    }
    else if (button == &show_all_midi)
    {
        if (b && show_message)
            show_message (juce::MessageBoxIconType::InfoIcon, "Show All MIDI",
                          "This is provided for using Voxarelle through MIDI hubs.\n\nFor direct connection please "
                          "leave this disabled.");
        if (auto* port = processor != nullptr ? processor->get_port (qdk_midi::MIDIProcessor::synth_port) : nullptr)
            port->set_show_all_ports (!b, {}, {});
        // The list is filled again after the port has taken the new choice, so the combo offers
        // the names that now apply.
        fill_synth_ports();
        store_state();
    }
    else if (button == &rescan)
    {
        if (processor != nullptr)
        {
            // Only the synth port is reopened, under the name it remembers, or an empty one if
            // there is no port. The control surface port just has its list refreshed below.
            auto* port = processor->get_port (qdk_midi::MIDIProcessor::synth_port);
            processor->reopen_port (qdk_midi::MIDIProcessor::synth_port,
                                    port != nullptr ? port->remembered_name : juce::String());
        }
        fill_synth_ports();
        fill_control_surface_ports();
    }
    else if (button == &check_updates)
    {
        // The shift test is an optional callback; without it the second argument is false.
        if (app != nullptr)
            app->check_for_update (true, shift_held && shift_held());
    }
    else if (button == &load)
    {
        load_all();
    }
    else if (button == &save)
    {
        qdk_midi::FileIO::save_all (whole_state_extension, app, true, true, false, [] (bool) {});
    }
    else if (button == &user_guide)
    {
        launch_user_guide();
    }
}

// Everything is overwritten by a load, so without a way to ask the user nothing is loaded at all.
void Setup::load_all()
{
    if (!ask)
        return;

    // The answer can arrive after the page is gone. The weak pointer to the page's token is
    // checked before any member is read through the captured page pointer.
    ask ("Load All", "Proceeding will cause all settings and presets to be overwritten. Do you wish to continue?",
         [weak = std::weak_ptr<int> (alive), this] (bool ok)
         {
             if (!ok || weak.expired())
                 return;
             // The application pointer is copied so that the completion callback does not need the
             // page, which may be closed by the time the load ends. The automatic save runs only
             // after a successful load.
             auto* application = app;
             qdk_midi::FileIO::load_all (whole_state_extension, application, true, true,
                                         [application] (bool loaded)
                                         {
                                             if (loaded && application != nullptr)
                                                 application->auto_save (-1, false, true, false);
                                         });
         });
}

//==============================================================================
void Setup::comboBoxChanged (juce::ComboBox* box)
{
    // JUCE gives index -1 when no item is selected or the text matches no item; on_skin_chosen and
    // the channel branch both turn that away.
    auto* processor = get_midi_processor();
    const int i = box->getSelectedItemIndex();

    if (box == &skin)
    {
        on_skin_chosen (i);
        store_state();
    }
    else if (box == &double_click)
    {
        // The mode is set before the markers are updated, so the update works from the new choice.
        if (processor != nullptr)
            processor->marker_mode = i;
        if (auto* set = get_parameters())
            set->update_control_markers();
        store_state();
    }
    else if (box == &remote_mode)
    {
        if (processor != nullptr)
            processor->remote_mode = i;
        // Remote mode hands every host-visible value to the host; the standalone program has none.
        if (i == 2)
            if (auto* set = get_parameters())
                set->update_host_all (true, -1);
        store_state();
    }
    else if (box == &operation_mode)
    {
        // The mode is passed on as the item's text, not its index, so renaming an item changes
        // what gets stored.
        on_operation_mode (operation_mode.getText());
    }
    else if (box == &synth_port || box == &surface_port)
    {
        // The synth port opens an input and an output, the control surface an input only. The
        // state is stored only when a different device was really opened: picking the open one
        // returns true with changed false, and a failure returns false with changed true.
        const bool synth = box == &synth_port;
        bool changed = false;
        const int port_index =
            synth ? qdk_midi::MIDIProcessor::synth_port : qdk_midi::MIDIProcessor::control_surface_port;
        if (open_port_by_index (port_index, i, box->getText(), !synth, changed) && changed)
            store_state();
    }
    else if (const int row = channel_rows.indexOf (dynamic_cast<MultiCombo*> (box)); row >= 0)
    {
        auto* port = processor != nullptr ? processor->get_port (qdk_midi::MIDIProcessor::synth_port) : nullptr;
        // Channels here count from 1 while part_channels counts from 0. Item 4 is channel 5, and a
        // part holding 4 already has it, since 4 + 1 equals 5.
        const int channel = i + 1;
        // The channel the part already has changes nothing and stores nothing.
        if (port == nullptr || i < 0 || row >= (int) port->part_channels.size() ||
            port->part_channels[(size_t) row] + 1 == channel)
            return;
        port->set_midi_channel (row, channel);
        store_state();
    }
}

// Makes the skin current, lets the window follow, and records the index on the processor. Storing
// is left to the caller, because settings_loaded uses this as well.
void Setup::on_skin_chosen (int index)
{
    if (index < 0)
        return;

    // A null application, or one without this interface, gives null from the cast; the index is
    // still recorded below.
    if (auto* application = dynamic_cast<qdk_app::App_Interface*> (app))
        application->get_skin (index).make_current();
    // The skin must be current before this point, as the notification makes components take up
    // their look again. When take_change returns true, no notification is sent from here.
    if (window != nullptr && !qdk_app::Window_Look_Hold::take_change())
        window->sendLookAndFeelChange();
    if (auto* processor = get_midi_processor())
        processor->skin = index;
}

// The running program keeps its mode: the choice is written as a startup setting, and the message
// asks for a reload in a plugin or a restart otherwise.
void Setup::on_operation_mode (const juce::String& mode)
{
    if (app != nullptr)
        app->set_startup_setting (operation_mode_key, mode, true);
    if (show_message)
        show_message (juce::MessageBoxIconType::NoIcon, "Operation Mode",
                      juce::String ("Please ") + (qdk_app::is_plugin() ? "reload plugin" : "restart") + ".");
}

// An OSC field takes effect only on Return, and only the field that sent it is copied to the link.
// Edits waiting in the other fields stay unapplied. Port text that does not start with a number
// becomes 0.
void Setup::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    auto* processor = get_midi_processor();
    auto* link = processor != nullptr ? qdk_midi::OSC_Link::of (*processor) : nullptr;
    if (link == nullptr)
        return;

    if (&editor == &osc_host)
        link->host = editor.getText();
    else if (&editor == &osc_out_port)
        link->out_port = editor.getText().getIntValue();
    else if (&editor == &osc_in_port)
        link->in_port = editor.getText().getIntValue();
    else if (&editor == &osc_prefix)
        link->prefix = editor.getText();
    else
        return;

    // Reached only when one of the four fields was copied, so the reconnect uses the new value and
    // the save follows it.
    link->connect (true);
    store_state();
}

//==============================================================================
juce::File Setup::get_user_guide() const
{
    const auto folder = qdk_app::Skin::get_asset_source().folder;
    return folder.getChildFile (guide_file);
}

// On a desktop the guide opens at once; on a phone or tablet the user must agree first, since
// viewing it leaves the program. A missing file ends in a message with the expected path.
void Setup::launch_user_guide()
{
    const auto guide = get_user_guide();
    if (!guide.existsAsFile())
    {
        if (show_message)
            show_message (juce::MessageBoxIconType::WarningIcon, "User Guide",
                          "The user guide was not found. It is installed with the program as:\n" +
                              guide.getFullPathName());
        return;
    }

    const juce::URL address (guide);

    if (!qdk_app::is_phone_or_tablet())
    {
        if (open_document)
            open_document (address);
        return;
    }

    if (ask)
        ask ("Launch User Guide",
             "Proceeding will exit Voxarelle-Zorva and launch a Web Browser to view the User Guide. Do you wish to "
             "continue?",
             [weak = std::weak_ptr<int> (alive), this, address] (bool ok)
             {
                 // The address was captured by value, so it outlives this call. The token is
                 // tested before open_document, which is a member of the page.
                 if (ok && !weak.expired() && open_document)
                     open_document (address);
             });
}
} // namespace qdk_gui
