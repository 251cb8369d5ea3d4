// The window's stored state (its keys in the application's properties), the patch extras that
// travel inside a patch, and the window modes: settings page, full-window patch page, edit mode.

#include "gui/main/MainGUI_Base.h"

#include "app/AppState.h"
#include "app/AudioApp_Interface.h"
#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "library/BrowserDB.h"
#include "library/Preset.h"
#include "gui/main/TabletSetup.h"

namespace qdk_gui
{
namespace
{
constexpr auto zoom_key_prefix = "zoom_";
constexpr auto control_surface_flag = "vxcontrol";
constexpr auto xy_flag = "has_xy";
constexpr auto patch_browse_flag = "has_patch_browse";
constexpr int browser_edit_mode = 11;
constexpr int first_exclusion_mode = 5, last_exclusion_mode = 7;
constexpr int highest_rating = 4;

bool is_exclusion_mode (int mode)
{
    return mode >= first_exclusion_mode && mode <= last_exclusion_mode;
}
} // namespace

//============================================================================== window state
void MainGUI_Base::save_gui_state (juce::PropertySet& properties)
{
    if (!flag (control_surface_flag))
        properties.setValue (zoom_key_prefix + qdk_app::plugin_format_name(), zoom);
    save_perform_state (properties);

    save_xy_state (properties);
}

void MainGUI_Base::restore_gui_state (juce::PropertySet& properties)
{
    // The zoom is applied by the application object when it attaches the window.
    colour_page_buttons();
    restore_perform_state (properties);
    restore_xy_state (properties);
}

//============================================================================== patch extras
void MainGUI_Base::store_patch_extras (qdk_app::Preset_Interface& patch)
{
    // A host saves its project from whatever thread it likes: only the window's own copy of the
    // assignments is read here, under its lock, and the flag lookup reads the settings object,
    // which guards its values itself.
    auto* preset = dynamic_cast<qdk_midi::Preset*> (&patch);
    if (preset == nullptr)
        return;

    if (flag (xy_flag))
        store_xy_extras (*preset);

    // The motion and sequencer editors are components: only the message thread reads them. A save
    // from elsewhere keeps the lanes and the sequence the patch got at its last store here.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        copy_motion_to_patch (preset);
        copy_seq_to_patch (preset);
    }
}

//============================================================================== motion lanes and sequence
void MainGUI_Base::copy_motion_to_patch (qdk_midi::Preset* patch)
{
    auto* page = get_motion_page();
    if (patch == nullptr || page == nullptr || !has_motion_capability())
        return;

    // The patch's motion data takes the application's layout, then the editor's lanes.
    const auto& d = page->description;
    qdk_midi::Motion_Config layout = patch->motion != nullptr ? patch->motion->config : qdk_midi::Motion_Config{};
    layout.lanes = d.lanes;
    layout.steps = d.steps;
    layout.values_per_step = d.values_per_step;
    if (patch->motion == nullptr)
        patch->motion = std::make_unique<qdk_midi::MotionData> (layout);

    auto& data = *patch->motion;
    data.config = layout;
    data.on = page->global_step_enables;
    if ((int) data.lanes.size() < d.lanes)
        data.lanes.resize ((size_t) d.lanes);

    const auto& lanes = page->lane_bank.lanes;
    for (int i = 0; i < d.lanes && i < (int) lanes.size(); ++i)
    {
        const auto& from = lanes[(size_t) i];
        auto& to = data.lanes[(size_t) i];
        to.index = i;
        to.config = data.config;
        to.param = from.param;
        to.on = from.on;
        to.smooth = from.smooth;
        to.values = from.data;
        to.steps_on = from.steps_on;
        // A lane without values plays every step.
        if (from.data.empty())
            to.steps_on.assign ((size_t) juce::jmax (0, d.steps), true);
    }
}

void MainGUI_Base::copy_motion_from_patch (qdk_midi::Preset* patch)
{
    auto* page = get_motion_page();
    if (patch == nullptr || patch->motion == nullptr || page == nullptr || !has_motion_capability())
        return;

    const auto& data = *patch->motion;
    page->global_step_enables = data.on;

    auto& lanes = page->lane_bank.lanes;
    for (int i = 0; i < page->description.lanes && i < (int) lanes.size() && i < (int) data.lanes.size(); ++i)
    {
        const auto& from = data.lanes[(size_t) i];
        auto& to = lanes[(size_t) i];
        to.param = from.param;
        to.on = from.on;
        to.smooth = from.smooth;
        to.set (from.values, from.steps_on);
    }

    // The page shows the patch's lanes, which the instrument already has.
    page->send_button.removeColour (juce::TextButton::buttonColourId);
    page->lane_bank.reload();
}

void MainGUI_Base::copy_seq_to_patch (qdk_midi::Preset* patch)
{
    auto* page = get_seq_page();
    if (patch == nullptr || page == nullptr || !has_sequencer_capability())
        return;

    if (patch->sequence == nullptr)
        patch->sequence = std::make_unique<qdk_midi::SynthSeqData>();
    patch->sequence->tracks = page->current_seq.tracks;
}

void MainGUI_Base::copy_seq_from_patch (qdk_midi::Preset* patch)
{
    auto* page = get_seq_page();
    if (patch == nullptr || patch->sequence == nullptr || page == nullptr || !has_sequencer_capability())
        return;

    page->current_seq.tracks = patch->sequence->tracks;
    page->step_bank.set_sequence (&page->current_seq);
    page->send_button.removeColour (juce::TextButton::buttonColourId);
}

bool MainGUI_Base::apply_patch_extras (qdk_app::Preset_Interface& patch)
{
    auto* preset = dynamic_cast<qdk_midi::Preset*> (&patch);
    if (preset == nullptr)
        return true;

    if (flag (xy_flag) && xy_panel != nullptr)
        xy_panel->load_from_patch (*preset);

    if (flag (patch_browse_flag) && status_bar != nullptr)
    {
        auto* db = app != nullptr ? app->get_browser_db() : nullptr;
        if (db != nullptr && db->get_use_user_category())
            status_bar->category_combo.setSelectedItemIndex (juce::jmax (0, preset->get_category (false)),
                                                             juce::dontSendNotification);
        if (db != nullptr && db->get_use_user_genre())
            status_bar->genre_combo.setSelectedItemIndex (juce::jmax (0, preset->get_genre (false)),
                                                          juce::dontSendNotification);
        const int rating = preset->get_rating();
        status_bar->set_rating (juce::jlimit (-1, highest_rating, rating));
    }

    return true;
}

//============================================================================== window modes
void MainGUI_Base::show_setup (bool show)
{
    settings_shown = show;
    auto* tablet = dynamic_cast<TabletSetup*> (tablet_setup.get());

    if (qdk_app::is_phone_or_tablet())
    {
        // The tablet page covers the whole window, with the settings page inside it.
        if (tablet != nullptr)
        {
            if (auto* page = tablet->get_settings_page(); page != nullptr && page->getParentComponent() != tablet)
                tablet->addAndMakeVisible (page);
            if (tablet->getParentComponent() != this)
                addChildComponent (*tablet);
            tablet->setVisible (show);
            tablet->setBounds (get_left_margin(), 0, juce::jmax (0, getWidth() - get_left_margin()), getHeight());
            if (show)
                tablet->toFront (false);
        }

        if (side_button != nullptr)
            side_button->setVisible (false);
        for (auto* c : {(juce::Component*) edition_selector.get(), (juce::Component*) view_selector.get()})
            if (c != nullptr)
                c->setVisible (!show);
    }
    else
    {
        if (tablet != nullptr)
            tablet->setVisible (show);
        if (setup != nullptr)
            setup->setVisible (show && !setup_hidden);

        // While the settings show, the page bar holds the window's entries and then the tablet
        // page's (it becomes the bar's listener); afterwards the window takes the bar back.
        if (edition_selector != nullptr)
        {
            edition_selector->listener = this;
            create_selector (*edition_selector, {}, {}, {}, true);
            if (show && tablet != nullptr)
            {
                edition_selector->listener = tablet;
                tablet->create_selector (*edition_selector, {}, {}, {}, false);
            }
        }

        apply_info_mode();
        update_setup_controls();
    }

    reset_select_modes();
}

void MainGUI_Base::set_setup_hidden (bool on)
{
    if (setup_hidden == on)
        return;

    if (on && side_button != nullptr)
    {
        side_panel_shown = false;
        side_button->setToggleState (false, juce::dontSendNotification);
    }

    setup_hidden = on;
    update_setup_controls();
}

void MainGUI_Base::set_patch_page_full (bool on)
{
    patch_page_full = on;

    if (presets_ui != nullptr)
    {
        presets_ui->expanded = on;
        if (on)
        {
            if (presets_ui->getParentComponent() != this)
                addChildComponent (*presets_ui);
            presets_ui->setVisible (true);
            presets_ui->setBounds (getLocalBounds());
            presets_ui->toFront (false);
        }
    }

    if (!on)
    {
        if (status_bar != nullptr)
            status_bar->resized();
        else
            layout();
    }

    update_view();
    logo_button.toFront (false);
    reset_select_modes();

    for (auto* c : {(juce::Component*) edition_selector.get(), (juce::Component*) view_selector.get()})
        if (c != nullptr)
            c->setVisible (!on);

    if (!on && qdk_app::layout_phone.load())
        layout_side_panel (false);
}

void MainGUI_Base::reset_select_modes()
{
    if (auto* set = get_parameters())
        set->set_exclusion_mode (this, false, 0);
    if (xy_panel != nullptr)
        xy_panel->end_mapping();
    if (on_exclusion_display_off)
        on_exclusion_display_off();
}

void MainGUI_Base::set_edit_mode (int mode, bool force)
{
    if (!is_exclusion_mode (mode) && is_exclusion_mode (edit_mode))
    {
        if (auto* set = get_parameters())
            set->set_exclusion_mode (this, false, 0);
        if (on_exclusion_display_off)
            on_exclusion_display_off();
    }

    const bool changed = mode != edit_mode;
    edit_mode = mode;

    // Both browsers show exactly while the browser page is the edit mode.
    side_panel->browser.set_visible_state (mode == browser_edit_mode);
    if (auto* organiser_browser = dynamic_cast<PresetBrowser*> (organiser.get()))
        organiser_browser->set_visible_state (mode == browser_edit_mode);

    if (changed || force)
        update_setup_controls();

    layout_side_panel (force);
}
} // namespace qdk_gui
