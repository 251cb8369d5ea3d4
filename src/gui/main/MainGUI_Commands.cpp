#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Presets_Interface.h"
#include "app/Helpers.h"
#include "app/Preset_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AudioApp_Base.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "gui/panels/UIComponent_Section.h"
#include "gui/panels/VMacros.h"
#include "gui/main/Setup.h"

namespace qdk_gui
{
namespace
{
constexpr auto skip_help_key = "skip_help_at_startup";
constexpr auto last_version_key = "last_version_run";
constexpr auto control_surface_key = "vxcontrol";
constexpr auto basic_op_shown_key = "vxcontrol_basicopshown";
constexpr auto full_screen_key = "full_screen";
constexpr auto default_skin_set_key = "default_skin_set";
constexpr auto patch_name_path = "/patch/name";
constexpr auto skin_key = "skin";
constexpr auto skip_download_key = "skip_download";
constexpr int default_skin = 4;
constexpr int connected_state = 0;
constexpr auto basic_op_title = "Basic Operation";
constexpr auto basic_op_text = "1. To return to the synth selection screen, short-press on the icon in the top left "
                               "corner of the screen.\n\n2. To enter setup for this synth, long-press on the icon.";
constexpr auto beta_title = "Beta Testing";
constexpr auto beta_text = "Thank you for testing this beta version. Please send all feedback to the beta feedback "
                           "address given with your test build.\n\nThanks";
} // namespace

//==============================================================================
void MainGUI_Base::post_command (int command)
{
    postCommandMessage (command);
}

void MainGUI_Base::handleCommandMessage (int command_id)
{
    switch (command_id)
    {
        case command_startup:
            run_startup_command();
            break;
        case command_dirty:
            update_dirty_display (true, true);
            break;
        case command_zoom:
            if (!full_screen && status_bar != nullptr)
            {
                set_zoom ((float) status_bar->zoom_slider.getValue(), 0, false, false);
                // The editor around the window takes the scaled size, so the whole window shrinks
                // or grows on screen rather than leaving a margin or being cut.
                if (auto* holder = getParentComponent(); holder != nullptr && !qdk_app::is_phone_or_tablet())
                    holder->setSize (juce::roundToInt ((float) getWidth() * zoom),
                                     juce::roundToInt ((float) getHeight() * zoom));
                if (app != nullptr)
                    app->save_auto_state (true);
            }
            break;
        case command_refresh_part_pages:
            refresh_part_pages();
            break;
        case command_monitor_refresh:
            midi_monitor.refresh();
            break;
        case command_update_names:
            if (presets_ui != nullptr)
                presets_ui->refresh_names();
            break;
        case command_reattach:
            reapply_host_state();
            break;
        case command_loading_done:
            if (loading_done)
            {
                side_panel->browse_button.setEnabled (true);
                bar_buttons[bar_browse]->setEnabled (true);
            }
            break;
        case command_update_part_pages:
            update_part_pages();
            break;
        default:
            break;
    }
}

void MainGUI_Base::run_startup_command()
{
    auto* processor = get_midi_processor();
    auto* s = settings();
    const bool desktop = !qdk_app::is_phone_or_tablet();
    const bool pending_state = app != nullptr && app->take_pending_flag (false);

    // 1. Without an instrument to fetch from, the first patch shows.
    if (!pending_state && presets_ui != nullptr && presets_ui->presets != nullptr)
    {
        auto* port = processor != nullptr ? processor->get_port (0) : nullptr;
        if (port == nullptr || !port->is_output_open() || port->get_state() != connected_state)
            presets_ui->load_preset (0, false, 0, false);
    }

    if (perform_controls != nullptr)
        perform_controls->update_learn_buttons();

    // 2.
    if (desktop && flag ("has_setup"))
        set_zoom (zoom, 0, false, false);

    if (setting_on (control_surface_key))
    {
        // 3. The control-surface mode explains itself once.
        if (s != nullptr && !setting_on (basic_op_shown_key))
        {
            s->set_setting (basic_op_shown_key, 1, true);
            show_message (juce::MessageBoxIconType::NoIcon, basic_op_title, basic_op_text);
        }
        if (processor != nullptr)
            processor->fetch_edit_patch_at_start_up (false);
    }
    else
    {
        // 4. The help opens on a first start and on the first start after an update: once the
        // version that runs is noted, the help waits for its button.
        const bool seen = s != nullptr && s->get_setting (last_version_key).toString() == running_version;
        if (!seen)
        {
            if (status_bar != nullptr)
                status_bar->help_button.setToggleState (true, juce::sendNotification);
            if (s != nullptr)
                s->set_setting (last_version_key, running_version, true);
        }

        setVisible (true);

        if (qdk_app::host_is_vst.load() || qdk_app::host_is_vst3.load() || qdk_app::host_is_au.load())
        {
            // The bar and the status bar name the host's current program, or the patch of the
            // project's state that waits to be applied.
            const int program = app != nullptr ? app->get_current_program() : -1;
            if (presets_ui != nullptr && program >= 0)
                presets_ui->show_index (program);
            if (status_bar != nullptr && app != nullptr)
            {
                auto* base = dynamic_cast<qdk_audio_app::AudioApp_Base*> (app);
                auto name = pending_state && base != nullptr ? base->get_pending_state_name() : juce::String();
                if (name.isEmpty())
                {
                    auto* presets = app->get_current_presets();
                    auto* patch = presets != nullptr ? presets->get (program, false, false, false) : nullptr;
                    if (patch != nullptr)
                        name = patch->get_name (false, false);
                }
                if (name.isNotEmpty())
                    status_bar->name_label.setText (name, juce::dontSendNotification);
            }
        }

        if (processor != nullptr)
            processor->fetch_edit_patch_at_start_up (pending_state);
    }

    // 5. From here on the engine takes the instrument's input (and the auto-saves may run).
    if (processor != nullptr)
        processor->refresh_osc();

    // 6.
    rebuild_section_headers();

    // 7. One second later the control value listeners are attached.
    listener_countdown = listener_delay_ticks;

    // 8.
    if (qdk_app::host_is_standalone.load() && setting_on (full_screen_key))
        set_full_screen (true);

    // 9.
    if (s != nullptr && !setting_on (default_skin_set_key))
    {
        s->set_setting (skin_key, default_skin, false);
        s->set_setting (default_skin_set_key, 1, true);

        // The first start shows the skin it stores, as every later start does: the engine has read
        // no settings yet, so the settings page applies it and the engine keeps it.
        if (auto* page = get_setup(); page != nullptr && page->skin.getNumItems() > default_skin)
            page->skin.setSelectedItemIndex (default_skin, juce::sendNotificationSync);
        else if (processor != nullptr)
            processor->skin = default_skin;
    }

    // 10. The update check asks the network on a worker; its answer reaches the window later, so
    // nothing here waits for it.
    if (desktop && app != nullptr)
    {
        if (auto* base = dynamic_cast<qdk_audio_app::AudioApp_Base*> (app))
        {
            base->on_update_answered = [weak = std::weak_ptr<int> (alive), this]
            {
                if (!weak.expired())
                    show_update_result();
            };
        }
        app->check_for_update (false, false);
        show_update_result();

        if (qdk_app::release_stage.load() != 0 && !beta_notice_shown)
        {
            beta_notice_shown = true;
            show_message (juce::MessageBoxIconType::NoIcon, beta_title, beta_text);
        }
    }

    // 11.
    if (qdk_app::is_plugin())
        update_view();

    // 12.
    if (app != nullptr)
        app->load_presets_in_bg (true);
}

void MainGUI_Base::show_update_result()
{
    if (app == nullptr)
        return;

    const auto version_text = app->get_latest_version_text();
    if (version_text.isEmpty())
        return;

    if (auto* button = setup != nullptr ? dynamic_cast<juce::TextButton*> (setup->findChildWithID ("update")) : nullptr)
    {
        button->setButtonText ("Update: " + version_text);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (update_button_colour));
    }

    auto* s = settings();
    const int skipped = s != nullptr ? s->get_setting (skip_download_key).toString().getIntValue() : 0;
    if (status_bar != nullptr && skipped != app->get_latest_version())
    {
        status_bar->update_version = version_text;
        status_bar->startTimer (update_notice_ms);
    }
}

int MainGUI_Base::host_value (int min, int max, double normalised)
{
    const double exact = (double) min + ((double) max - (double) min) * normalised;
    // Ties go to the even neighbour, whatever the process's rounding mode.
    const double below = std::floor (exact);
    const double fraction = exact - below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (below, 2.0) != 0.0))
        return (int) below + 1;
    return (int) below;
}

void MainGUI_Base::reapply_host_state()
{
    if (auto* set = get_parameters())
    {
        for (auto* p : set->params)
        {
            auto* host = p != nullptr ? static_cast<juce::AudioProcessorParameter*> (p->host_parameter) : nullptr;
            if (host == nullptr)
                continue;

            const int value = host_value (p->midi.min, p->midi.max, host->getValue());

            if (value >= p->midi.min && value <= p->midi.max && value != p->get_value())
                p->store_value (value);
        }

        // The bound controls show what the host holds.
        set->refresh_controls (false);
    }

    set_window_size (window_size.x, window_size.y);
    set_zoom (zoom, 0, false, false);
    update_view();
}

//==============================================================================
void MainGUI_Base::timerCallback()
{
    if (is_foreground != nullptr && !is_foreground())
        return;

    auto* processor = get_midi_processor();

    if (processor != nullptr)
    {
        const int count = processor->get_monitor().get_added_count();
        if (count != last_monitor_count)
        {
            last_monitor_count = count;
            if (view == view_monitor || side_panel->tab == SubPanel::tab_monitor)
                monitor_refresh_pending = true;
        }
    }

    if (monitor_refresh_pending)
    {
        monitor_refresh_pending = false;
        post_command (command_monitor_refresh);
    }

    if (processor != nullptr && processor->is_refresh_pending())
    {
        if (auto* set = get_parameters())
            set->refresh_controls (false);
        processor->set_refresh_pending (false);
    }

    if (listener_countdown != 0 && --listener_countdown == 0)
        attach_value_listeners();
}

void MainGUI_Base::request_controls_refresh()
{
    if (auto* processor = get_midi_processor())
        processor->set_refresh_pending (true);
}

void MainGUI_Base::do_post_fetch()
{
    // The panels and the controls belong to the message thread.
    juce::MessageManager::callAsync (
        [weak = std::weak_ptr<int> (alive), this]
        {
            if (weak.expired())
                return;

            if (auto* set = get_parameters())
                set->refresh_controls (false);

            for (auto* panel : std::vector<juce::Component*> (panels))
                if (auto* p = dynamic_cast<UIComponent_Base*> (panel); p != nullptr && p != this)
                    p->post_fetch();

            // The fetched patch is what plays now: the status bar names it as the instrument sent it
            // (in multi mode the bar names the multi, and its parts have names of their own).
            auto* set = get_parameters();
            auto* fetched_name = set != nullptr && !multi_mode ? set->find_param (patch_name_path) : nullptr;
            if (fetched_name != nullptr && status_bar != nullptr && fetched_name->get_text().isNotEmpty())
                status_bar->name_label.setText (fetched_name->get_text(), juce::dontSendNotification);

            update_dirty_display (true, true);
        });
}

void MainGUI_Base::loading_complete()
{
    loading_done = true;
    post_command (command_loading_done);
}

void MainGUI_Base::update_part_pages()
{
    for (auto* page : part_pages)
        page->enable_page();
}

void MainGUI_Base::Value_Relay::valueChanged (juce::Value& value)
{
    // Only a value that another control shares (a mirror of the bound control elsewhere on the
    // page) can carry a move of the user's that the control's own listener did not see. Any other
    // change is the control being refreshed from its parameter, and handing it on would echo the
    // instrument's values back.
    if (value.getValueSource().getReferenceCount() < 2)
        return;

    // Looked at once the refreshes already queued have run: a control whose display lags its
    // parameter (an effect type switched by a fetch) has caught up by then.
    juce::MessageManager::callAsync (
        [weak = std::weak_ptr<int> (alive), this, held = juce::Value (value)]() mutable
        {
            if (!weak.expired())
                hand_on (held);
        });
}

void MainGUI_Base::Value_Relay::hand_on (juce::Value& value)
{
    auto* set = section.get_parameters();
    if (set == nullptr)
        return;

    for (int i = 0; i < section.controls.size(); ++i)
    {
        if (auto* slider = section.get_slider (i))
        {
            if (!slider->getValueObject().refersToSameSourceAs (value))
                continue;
            // A slider whose range cannot hold the value (it is being set up for another effect
            // type) shows no choice of the user's either.
            auto* p = set->get_param (section.find_control_index (slider));
            const int current = p != nullptr ? p->get_value() : 0;
            if (p != nullptr && current >= slider->getMinimum() && current <= slider->getMaximum() &&
                current != (int) slider->getValue())
                section.valueChanged (value);
            return;
        }

        if (auto* combo = section.get_combo (i))
        {
            if (!combo->selection_value_to_hear().refersToSameSourceAs (value))
                continue;
            // A combo shows item n for value n (see the parameters' control refresh). One that cannot
            // show the value (its list is being rebuilt for another effect type) holds no choice of
            // the user's: handing its item on would overwrite the instrument's value.
            auto* p = set->get_param (section.find_control_index (combo));
            const int item = combo->getSelectedItemIndex();
            if (p != nullptr && p->get_value() < combo->getNumItems() && item != -1 && item != p->get_value())
                section.valueChanged (value);
            return;
        }

        if (auto* button = dynamic_cast<MyTextButton*> (section.controls[i]);
            button != nullptr && button->getToggleStateValue().refersToSameSourceAs (value))
        {
            auto* p = set->get_param (section.find_control_index (button));
            if (p != nullptr && button->getToggleState() != (p->get_value() != 0))
                section.valueChanged (value);
            return;
        }
    }
}

void MainGUI_Base::attach_value_listeners()
{
    detach_value_listeners();

    auto attach = [this] (UIComponent_Section& section)
    {
        auto& relay = *value_relays.emplace_back (std::make_unique<Value_Relay> (section));
        for_each_value_source (section, [&relay] (juce::Value& value) { value.addListener (&relay); });
    };

    for (auto* s : get_sections())
        if (auto* section = dynamic_cast<UIComponent_Section*> (s))
            attach (*section);

    // The macro and modulation panels' sections (macros, their destinations, the modulation
    // slots) edit rows of the patch as the page's own sections do: their choices are heard too.
    for (auto* page : part_pages)
        for (auto* side : {page->macro_panel.get(), page->mod_panel.get()})
            if (side != nullptr)
                for_each_section_within (*side, attach);
}

void MainGUI_Base::for_each_section_within (juce::Component& parent,
                                            const std::function<void (UIComponent_Section&)>& fn)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* section = dynamic_cast<UIComponent_Section*> (child))
            fn (*section);
        for_each_section_within (*child, fn);
    }
}

void MainGUI_Base::detach_value_listeners()
{
    for (auto& relay : value_relays)
        for_each_value_source (relay->section, [&relay] (juce::Value& value) { value.removeListener (relay.get()); });
    value_relays.clear();
}

void MainGUI_Base::for_each_value_source (UIComponent_Section& section, const std::function<void (juce::Value&)>& fn)
{
    // Sliders (plain and labelled), combo boxes and text buttons; other controls have no value to hear.
    for (int i = 0; i < section.controls.size(); ++i)
    {
        if (auto* slider = section.get_slider (i))
            fn (slider->getValueObject());
        else if (auto* combo = section.get_combo (i))
            fn (combo->selection_value_to_hear());
        else if (auto* button = dynamic_cast<MyTextButton*> (section.controls[i]))
            fn (button->getToggleStateValue());
    }
}

void MainGUI_Base::rebuild_section_headers()
{
    for (auto* section : get_sections())
        if (auto* s = dynamic_cast<UIComponent_Section*> (section))
            s->update_title();
}

void MainGUI_Base::show_touch_editors (bool on)
{
    for (auto* section : get_sections())
        if (auto* s = dynamic_cast<UIComponent_Section*> (section))
            s->show_touch_editor (on, true);
}

//==============================================================================
void MainGUI_Base::set_view (int new_view)
{
    // A box opened on a page that this switch hides, even by the click that made the switch, is
    // closed once that click is handled.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<MainGUI_Base> (this)]
        {
            if (safe != nullptr)
                safe->dismiss_unseen_modal_components();
        });

    if (new_view == view_back)
        new_view = previous_view;
    else
        previous_view = view;
    view = new_view;

    if (view == view_custom_layout)
        get_custom_layout();

    if (auto* page = dynamic_cast<juce::Component*> (get_current_part_page()))
        page->setVisible (is_synth_view (view));

    if (!qdk_app::is_phone_or_tablet())
    {
        if (full_screen)
            layout();
        else
            apply_size();
    }

    // The performance page follows every view switch; view 1 ends here.
    if (switch_performance_page())
        return;

    if (performance_view != nullptr)
    {
        performance_view->setVisible (view == view_performance);
        if (view == view_performance)
        {
            performance_view->toFront (false);
            update_view();
            return;
        }
    }

    update_view();
    if (view == view_motion || view == view_step_seq || view == view_motion_and_seq)
        layout_sequence_pages (view);
}

int MainGUI_Base::dismiss_unseen_modal_components()
{
    // Visible all the way up, with some of it inside every parent's bounds.
    const auto seen = [this] (juce::Component* c)
    {
        auto area = c->getLocalBounds();
        for (auto* p = c; p != this;)
        {
            auto* parent = p->getParentComponent();
            if (parent == nullptr || !p->isVisible())
                return false;
            area = parent->getLocalArea (p, area).getIntersection (parent->getLocalBounds());
            p = parent;
        }
        return !area.isEmpty();
    };

    juce::Array<juce::Component::SafePointer<juce::Component>> unseen;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = modal.getNumModalComponents(); --i >= 0;)
        if (auto* c = modal.getModalComponent (i); c != nullptr && c != this && isParentOf (c) && !seen (c))
            unseen.add (c);

    for (auto& c : unseen)
        if (c != nullptr && c->isCurrentlyModal (false))
            c->exitModalState (0);
    return unseen.size();
}

void MainGUI_Base::update_view()
{
    const bool synth = is_synth_view (view);

    // 1. Only the current part's page can show.
    for (int i = 0; i < (int) part_pages.size(); ++i)
        part_pages[(size_t) i]->setVisible (synth && i == current_part);

    // 2.
    if (presets_ui != nullptr && presets_ui->getParentComponent() == this)
    {
        static constexpr int patch_bar_views[] = {0, 6, 7, 8, 9, 12, 14, 15, 16};
        presets_ui->setVisible (patch_page_full || std::find (std::begin (patch_bar_views), std::end (patch_bar_views),
                                                              view) != std::end (patch_bar_views));
    }

    // 3.
    if (setup != nullptr && setup->getParentComponent() == this)
        setup->setVisible (side_panel_shown && (!full_screen || synth) && side_panel->tab == SubPanel::tab_settings);

    // 4. Full pages cover the status bar.
    static constexpr int no_status_views[] = {1, 3, 4, 5, 10, 11, 13};
    bool status_shown =
        std::find (std::begin (no_status_views), std::end (no_status_views), view) == std::end (no_status_views);
    if (qdk_app::is_phone_or_tablet() && phone_layout && !keep_bottom_strip)
        status_shown = false;
    status_bar_visible = status_shown;
    if (status_bar != nullptr)
        status_bar->setVisible (status_shown);
    layout_selectors (button_bar_area);

    // 5.
    if (logo_button.getParentComponent() == this)
        logo_button.setVisible (status_shown);

    // 6.
    if (vmacros_page != nullptr)
        vmacros_page->setVisible (view == view_vmacros);
    if (vmods_page != nullptr)
        vmods_page->setVisible (view == view_vmods && !is_view_locked());

    // 8.
    if (auto* patches = findChildWithID ("Patches"))
        patches->setEnabled (view != view_performance);

    // 10.
    tuning_page->setVisible (view == view_tuning);
    // The monitor is a view of its own; in the other views the side panel's monitor tab holds it.
    if (view == view_monitor && midi_monitor.getParentComponent() != this)
        addChildComponent (midi_monitor);
    else if (view != view_monitor && midi_monitor.getParentComponent() == this && get_setup() != nullptr)
        side_panel->set_owner_view (SubPanel::tab_monitor, &midi_monitor);
    if (midi_monitor.getParentComponent() == this)
        midi_monitor.setVisible (view == view_monitor);
    if (organiser != nullptr && organiser->getParentComponent() == this)
        organiser->setVisible (view == view_organiser);

    // 11. The synth page is told whether its full-page macro and modulation views are on.
    if (synth)
        if (auto* page = get_current_part_page())
        {
            page->set_macro_full (view == view_synth_macro);
            page->set_mod_full (view == view_synth_mod);
        }

    // 12.
    const std::pair<juce::Component*, int> full_pages[] = {
        {keyboard.get(), view_keyboard}, {drum_pad.get(), view_drum_pad}, {custom_layout.get(), view_custom_layout}};
    for (const auto& [page, its_view] : full_pages)
        if (page != nullptr)
        {
            page->setVisible (view == its_view);
            if (view == its_view)
                page->toFront (false);
        }

    // 13. The motion and step pages show as views of their own.
    motion->setVisible (view == view_motion || view == view_motion_and_seq);
    synth_seq->setVisible (view == view_step_seq || view == view_motion_and_seq ||
                           (view == view_motion && !flag ("has_motion")));

    if (performance_view != nullptr && view != view_performance)
        performance_view->setVisible (false);

    // 14.
    side_panel->setVisible (synth || view == view_vmacros);
}

//==============================================================================
bool MainGUI_Base::is_patch_dirty()
{
    auto* set = get_parameters();
    return set != nullptr && set->update_dirty_state (false, nullptr);
}

bool MainGUI_Base::update_dirty_flag (bool notify)
{
    const bool dirty = is_patch_dirty();

    if (notify && presets_ui != nullptr)
        presets_ui->mark_modified (dirty);

    return dirty;
}

void MainGUI_Base::update_dirty_display (bool refresh, bool notify)
{
    if (auto* set = get_parameters())
        set->update_dirty_state (notify, nullptr);

    update_dirty_flag (notify);

    for (auto* page : part_pages)
    {
        for (auto* section : page->sections)
            if (auto* s = dynamic_cast<UIComponent_Section*> (section))
                s->update_dirty_state (refresh);
        page->update_dirty (refresh);
    }
}

void MainGUI_Base::set_dirty_and_refresh (bool notify)
{
    if (auto* set = get_parameters())
        set->update_dirty_state (notify, nullptr);
    update_dirty_display (true, true);
}

bool MainGUI_Base::preset_changed (int index, int selected, const juce::String& name, bool, bool)
{
    // The patch the bar shows, or one from outside its list, names itself on the status bar. The
    // window's own callers pass -1 first for a patch from outside the list; a collection passes
    // its kind first and the patch's number second (-1 for a patch loaded from elsewhere), so the
    // number, not the kind, is what matches the bar's current patch.
    const bool shown =
        index == -1 || selected == -1 || (presets_ui != nullptr && selected == presets_ui->current_index);
    if (shown && status_bar != nullptr)
        status_bar->name_label.setText (name, juce::dontSendNotification);

    // Another patch of the main bank, or the edit buffer (-1), brings its motion lanes and sequence.
    auto* main_bank = app != nullptr ? dynamic_cast<qdk_midi::Presets*> (app->get_presets()) : nullptr;
    if (main_bank != nullptr && (selected == -1 || selected != main_bank->get_current_index()))
    {
        update_dirty_display (true, true);
        auto* patch = selected == -1 ? main_bank->get_temp_preset (0) : main_bank->get (selected, false, true, true);
        if (patch != nullptr)
        {
            copy_motion_from_patch (patch);
            copy_seq_from_patch (patch);
        }
    }

    update_view();
    return shown;
}

void MainGUI_Base::preset_loaded()
{
    if (app == nullptr || app->is_external_instance())
        return;

    // The edit buffer (patch 0 of the current collection) is what was loaded.
    auto* presets = app->get_current_presets();
    auto* patch = presets != nullptr && presets->get_count() > 0
                      ? dynamic_cast<qdk_midi::Preset*> (presets->get (0, false, false, false))
                      : nullptr;
    if (patch != nullptr)
    {
        if (vmacros_page != nullptr)
            take_vmacros_from (*patch);
        if (flag ("has_patch_browse"))
            organiser_follow (*patch);
    }

    show_macro_names();

    // The patch bar's names: at once in the foreground, else when the program has the focus.
    if (is_foreground())
    {
        if (presets_ui != nullptr)
            presets_ui->refresh_names();
    }
    else
    {
        post_command (command_update_names);
    }
}

void MainGUI_Base::take_vmacros_from (qdk_midi::Preset& patch)
{
    if (auto* set = get_parameters())
    {
        for (int m = 0; m < qdk_midi::Preset::vmacro_count; ++m)
        {
            for (int slot = 0; slot < qdk_midi::Preset::vmacro_slot_count; ++slot)
            {
                const auto base = "/vm" + juce::String (m + 1) + "/dest" +
                                  juce::String::charToString ((juce::juce_wchar) ('a' + slot)) + "/";

                // The destination first: choosing it fits start and end to its range, which the
                // stored start and end then take. A missing value counts as 0, as for the engine.
                const int destination = patch.get_value (base + "dest", 0);
                for (const char* field : {"dest", "start", "end", "depth"})
                {
                    auto* p = set->find_param (base + field);
                    if (p == nullptr)
                        continue;

                    // A slot without a destination keeps its range, which counts as unedited. A
                    // number from a file that the parameter cannot hold reads as 0 ("None").
                    if (destination != 0 || juce::String (field) == "dest")
                        if (!p->set_val (patch.get_value (base + field, 0), false))
                            p->set_val (0, false);
                    p->set_saved_value (p->get_value());
                }
            }
        }
    }

    // The engine's macros follow the patch exactly, whatever the page's choices did on the way.
    patch.apply_vmacros();
}

void MainGUI_Base::show_macro_names()
{
    if (auto* page = dynamic_cast<VMacros*> (vmacros_page.get()))
    {
        for (auto* row : page->rows)
        {
            if (auto* record = row->get_record())
                row->name_label.setText (record->name, juce::dontSendNotification);
            row->update_tab_button_colours();
            row->update_dirty_state (true, false);
        }
        page->repaint();
    }

    if (performance_page != nullptr)
        performance_page->update_macro_names();
}

//==============================================================================
void MainGUI_Base::buttonClicked (juce::Button* button)
{
    if (button == side_button.get())
    {
        // On the touch layouts the button opens the settings page over the window.
        if (qdk_app::is_phone_or_tablet() || flag ("ipad_sim"))
            show_setup (button->getToggleState());
        else
            show_sub_panel (button->getToggleState());
    }
    else if (button == &logo_button)
    {
        if (qdk_app::is_phone_or_tablet())
        {
            // Shift and the logo open or close the settings page.
            if (juce::ModifierKeys::currentModifiers.isShiftDown())
                toggle_touch_settings (!settings_shown);
        }
        else if (qdk_app::host_is_standalone.load())
        {
            set_full_screen (!full_screen);
            if (auto* s = settings())
                s->set_setting ("full_screen", full_screen ? 1 : 0, true);
        }
    }
    else if (button == &help_checkbox)
    {
        if (status_bar != nullptr)
            status_bar->help_button.setToggleState (false, juce::sendNotification);
        if (auto* s = settings())
            s->set_setting (skip_help_key, 1, true);
    }
}

void MainGUI_Base::show_sub_panel (bool show)
{
    // Remembered for the next start.
    if (auto* s = settings())
        s->set_setting ("show_sub_panel", show ? 1 : 0, true);

    side_panel_shown = show;
    // The tab chosen on the panel itself is the one "Back" from a full page opens again.
    if (side_panel != nullptr)
        side_page = side_panel->tab;
    if (side_button != nullptr)
        side_button->setToggleState (show, juce::dontSendNotification);
    layout();
    update_view();
    update_setup_controls();
}

void MainGUI_Base::sub_panel_closed (bool)
{
    show_sub_panel (false);
}

void MainGUI_Base::toggle_touch_settings (bool show)
{
    // The settings view is view 3; closing it returns to the view before.
    if (show)
    {
        rebuild_selector();
        set_view (view_settings);
    }
    else
    {
        set_view (view_back);
        rebuild_selector();
    }
    if (tablet_setup != nullptr || setup != nullptr)
        show_setup (show);
}

//==============================================================================
void MainGUI_Base::extra_chosen (const juce::String& item)
{
    // By the item's text, not its position: an item that a flag leaves out moves the ones after it.
    const auto click = [this] (int index)
    {
        auto* button = bar_buttons[index];
        button->setToggleState (true, juce::dontSendNotification);
        selector_clicked (button);
    };

    if (item == "Hide")
        click (bar_hide);
    else if (item == "Glob XY" || item == "XY")
        choose_extra_xy (item);
    else if (item == "Perf")
        click (bar_perf);
    else if (item == "Rand")
        click (bar_rand);
    else if (item == "Morph")
        click (bar_morph);
}

void MainGUI_Base::attach_extra_combo()
{
    if (extra_combo == nullptr)
        return;

    extra_combo->setTextWhenNothingSelected (extra_combo->getName());
    extra_combo->onChange = [this]
    {
        const auto item = extra_combo->getText();
        // Every choice acts, the same one again too: the combo goes back to its caption.
        extra_combo->setSelectedId (0, juce::dontSendNotification);
        extra_chosen (item);
    };
}

void MainGUI_Base::long_press_clicked (juce::Component* component)
{
    if (component == bar_buttons[bar_section])
        show_touch_editors (true);
    else if (component == &logo_button && qdk_app::is_phone_or_tablet() && flag ("has_setup") &&
             view != view_performance)
        toggle_touch_settings (true);
}

void MainGUI_Base::long_press_released (juce::Component* component)
{
    // A press held on the desktop's logo is only its full-screen click.
    if (component == &logo_button && qdk_app::is_phone_or_tablet() && flag ("has_setup") && view != view_performance)
        toggle_touch_settings (false);
}
} // namespace qdk_gui
