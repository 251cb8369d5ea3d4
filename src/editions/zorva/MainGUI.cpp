#include "editions/zorva/MainGUI.h"

#include "app/AppState.h"
#include "app/Presets_Interface.h"
#include "app/ProcessFlags.h"
#include "editions/zorva/App.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/Setup.h"
#include "gui/browser/PresetBrowser.h"
#include "gui/main/SubPanel.h"
#include "gui/main/TabletSetup.h"
#include "gui/perform/PerformanceMixer.h"
#include "gui/panels/UIComponent_Section.h"
#include "editions/zorva/panels/StatusBar.h"
#include "library/Preset.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameters.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr auto os2_flag = "os_2.0";

/** The characters a patch name may hold: printable ASCII, space to tilde. */
juce::String patch_name_characters()
{
    juce::String characters;
    for (char c = ' '; c <= '~'; ++c)
        characters += juce::String::charToString ((juce::juce_wchar) c);
    return characters;
}

/** Long presses that the tablet's settings page lists. */
constexpr auto long_press_text =
    "Section options - SECTION button or macro headers\nUnmap XY control - MAP button\nUnmap custom control - MAP "
    "button\nToggle Patch/Global XY - XY button on the Synth screen\nRename patch - STORE button or patch in patches "
    "screen\nInit bank - INIT ALL button in patches screen\nFetch bank - FETCH ALL button in patches screen\nUpload "
    "bank - UPLOAD ALL button in patches screen\nAutoreset values - hold AUTO whilst holding controls at required "
    "values\nRename User Layout - Page button\nStore & Name Snapshot - Snapshot button";

/** Both browsers' grids: the side panel's 10 by 10, the organiser's panes 8 by 16 (it takes the
    fourth and fifth values), 150 by 25 cells, and a wider text in the organiser's cells.
*/
qdk_gui::BrowserGridSettings browser_grid_settings()
{
    qdk_gui::BrowserGridSettings grid;
    grid.columns = 10;
    grid.second_value = 8;
    grid.rows = 10;
    grid.fourth_value = 8;
    grid.fifth_value = 16;
    grid.cell_width = 150;
    grid.cell_height = 25;
    grid.font_height = -1;
    grid.organiser_text_value = 11;
    grid.last_value = 16;
    grid.flag_a = true;
    return grid;
}
} // namespace

MainGUI::Window_Options MainGUI::make_options()
{
    Window_Options options;
    options.want_keyboard = true;
    options.want_drum_pad = false;
    options.custom_layout_flag = false;
    options.monitor_option = true;
    options.flag_e = true;
    options.flag_f = true;
    options.values = {0, -1, -1, -1};
    options.keyboard.flags = {true, true, true, true};
    options.drum_pad = {};
    options.drum_pad.channels.clear();
    options.drum_pad.names.clear();
    options.drum_pad.colours.clear();
    return options;
}

std::unique_ptr<qdk_gui::PerformanceMixer> MainGUI::make_mixer()
{
    qdk_gui::PerformanceMixer::Config config;
    config.show_name_labels = true;
    return std::make_unique<qdk_gui::PerformanceMixer> (nullptr, juce::StringArray(), config);
}

MainGUI::MainGUI (qdk_app::AudioApp_Interface* application, const juce::String& title_in, int bank_size, int bank_count)
    : MainGUI_Base (application, std::make_unique<Setup> (application),
                    std::make_unique<qdk_gui::Selector_Base> (juce::Colours::black), make_mixer(), title_in, bank_size,
                    bank_count, make_options())
    , synth_page (application, this)
{
    status_bar_owned = make_status_bar();
    setName (component_name);
    presets_ui->expanded = true;
    add_part_page (&synth_page);

    // The patch's name is edited on the synth page. The instrument keeps one byte per character
    // in a field of fixed length: only what fits, in printable ASCII, can be typed.
    synth_page.attach_control_by_path (&synth_page.patch_name_editor, "/patch/name", -1, 0);
    synth_page.patch_name_editor.setInputRestrictions (Parameters::patch_name_length, patch_name_characters());

    // The part colour table starts with the edition's colour; a stored "colour_0" overrides it.
    if (auto* s = settings(); s != nullptr && s->colours.isEmpty())
        s->load_colours (juce::Array<int> ((int) AppState::edition_colour));

    addAndMakeVisible (*status_bar_owned);
    set_status_bar (status_bar_owned.get(), qdk_app::layout_tablet.load()
                                                ? tablet_status_bar_height
                                                : qdk_gui::MainGUI_Base::Sizes::bar_height_default);
    status_bar_owned->set_title (title);
    set_browser_grid_settings (browser_grid_settings());

    // The status bar offers the instrument's patch categories, shows the patch's category and
    // takes a new one for the patch; its rating list comes with them.
    auto* edition_state = dynamic_cast<qdk_audio_app::AppState*> (settings());
    status_bar_owned->set_categories (edition_state != nullptr && !edition_state->patch_categories.isEmpty()
                                          ? edition_state->patch_categories
                                          : AppState::edition_patch_categories());
    synth_page.attach_control_by_path (&status_bar_owned->category_combo, "/patch/category", -1, 0);

    // The touch layouts show the settings page inside the tablet page.
    if (qdk_app::is_phone_or_tablet())
    {
        auto tablet = std::make_unique<qdk_gui::TabletSetup> (
            dynamic_cast<qdk_gui::Setup*> (setup.get()), juce::StringArray{"Default", "Osc", "Env & LFO", "FX", "Misc"},
            long_press_text);
        tablet->window = this;
        addChildComponent (*tablet);
        tablet_setup = std::move (tablet);
    }
}

MainGUI::~MainGUI()
{
    if (key_host != nullptr)
        key_host->removeKeyListener (&top_level_keys);

    // The sections stop hearing their controls before they go.
    detach_value_listeners();

    // The status bar first, then the synth page, then the base.
    if (status_bar_owned != nullptr)
    {
        status_bar_owned->remove_listener (this);
        synth_page.unbind_control (&status_bar_owned->category_combo);
    }
    status_bar = nullptr;
    status_bar_owned.reset();
    part_pages.clear();
}

std::unique_ptr<qdk_gui::StatusBar> MainGUI::make_status_bar()
{
    // The edition's bar lines its fields up with the synth page's sections below it.
    auto bar = std::make_unique<StatusBar> (this, presets_ui.get());
    bar->find_synth_page = [this] { return &synth_page; };
    return bar;
}

App* MainGUI::get_zorva_app()
{
    return dynamic_cast<App*> (app);
}

qdk_app::AudioApp_Interface* MainGUI::get_app()
{
    return get_zorva_app() != nullptr ? app : nullptr;
}

bool MainGUI::get_part_page_value (juce::uint32& colour, int part_index)
{
    auto* s = settings();
    const int entry = part_index == -1 ? 0 : part_index;
    colour = s != nullptr && entry >= 0 && entry < s->colours.size() ? (juce::uint32) s->colours[entry] : 0;
    return true;
}

void MainGUI::layout_edition_page (juce::Rectangle<int> area)
{
    synth_page.setBounds (area);
    if (status_bar != nullptr)
    {
        status_bar->set_takes_patch_bar (true);
        status_bar->resized();
    }
}

void MainGUI::set_layout_page (int page)
{
    synth_page.set_page (page);
}

void MainGUI::set_view (int new_view)
{
    MainGUI_Base::set_view (new_view);

    // The synth page shows in its own view and in its full-page modulation and macro views.
    if (is_synth_view (view))
        select_part (current_part, false, true);
    else
        for (auto* page : part_pages)
            page->setVisible (false);

    synth_page.enable();
}

qdk_gui::SynthMain_Interface* MainGUI::get_current_part_page()
{
    if (current_part < 0 || current_part >= (int) part_pages.size())
        return nullptr;
    return part_pages[(size_t) current_part];
}

void MainGUI::handleCommandMessage (int command_id)
{
    MainGUI_Base::handleCommandMessage (command_id);
    show_edit_buffer_notice();
}

bool MainGUI::preset_changed (int kind, int index, const juce::String& name, bool a, bool b)
{
    MainGUI_Base::preset_changed (kind, index, name, a, b);
    update_dirty_display (true, true);

    // Another patch: "Send" no longer stands for an edit waiting to go out, and the first LFO's
    // step editor shows the new patch's steps.
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return true;
    if (presets_ui != nullptr && presets_ui->send_marked)
        presets_ui->show_dirty_colour (false);
    if (synth_page.lfos[0] != nullptr)
        synth_page.lfos[0]->refresh_steps();
    return true;
}

juce::String MainGUI::edit_buffer_notice (bool os2)
{
    return "The Zorvasynth does not contain an edit buffer and thus all changes involving sending complete patches "
           "to the synth require a synth slot to occupy.\n\nThis is defaulted to " +
           juce::String (os2 ? os2_edit_slot : os1_edit_slot) +
           " (i.e.the last slot on the synth) but can be changed via a setting in the properties file.\n\nPlease "
           "refer to section 7 of the manual.";
}

bool MainGUI::Top_Level_Keys::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // Keys that passed through the window have had their chance there.
    if (origin == &owner || owner.isParentOf (origin))
        return false;
    return owner.keyPressed (key);
}

void MainGUI::parentHierarchyChanged()
{
    MainGUI_Base::parentHierarchyChanged();

    auto* top = getTopLevelComponent();
    if (top == this)
        top = nullptr;
    if (key_host.getComponent() != top)
    {
        if (key_host != nullptr)
            key_host->removeKeyListener (&top_level_keys);
        key_host = top;
        if (top != nullptr)
            top->addKeyListener (&top_level_keys);
    }
    if (notice_waiting)
        show_edit_buffer_notice();
}

void MainGUI::visibilityChanged()
{
    MainGUI_Base::visibilityChanged();
    if (notice_waiting)
        show_edit_buffer_notice();
}

void MainGUI::help_toggled (bool on)
{
    MainGUI_Base::help_toggled (on);
    if (!on)
        show_edit_buffer_notice();
}

void MainGUI::show_edit_buffer_notice()
{
    auto* s = settings();
    if (s == nullptr || s->get_setting (notice_shown_key).toString().getIntValue() != 0)
        return;

    // A plug-in instance can make its window with no editor open (a host scanning it, say): the
    // notice waits until the window is on screen, so no message box outlives a hidden instance.
    notice_waiting = !(is_on_screen ? is_on_screen() : isShowing());
    if (notice_waiting)
        return;

    // Never over the help: it opens once the help is closed.
    if (help_mode)
        return;

    show_message (juce::MessageBoxIconType::QuestionIcon, notice_title, edit_buffer_notice (s->get_flag (os2_flag)));
    s->set_setting (notice_shown_key, 1, true);
}

//==============================================================================
void MainGUI::follow_program (int slot)
{
    // The patch bar selects and loads the instrument's new patch; it is not sent back.
    if (presets_ui == nullptr)
        return;
    presets_ui->pending_index = slot;
    presets_ui->postCommandMessage (qdk_gui::Presets_UI::command_select_pending);
}

void MainGUI::before_send()
{
    auto* processor = get_midi_processor();
    auto* set = processor != nullptr ? processor->get_parameters() : nullptr;
    auto* latch = set != nullptr ? set->find_param (latch_path) : nullptr;

    if (latch == nullptr)
        return;

    const int held = latch->get_value() != 0 ? 1 : 0;
    const int channel = processor->get_part_channel (latch->port, latch->midi.part);

    // The latch lives only in the patch image: each value goes out with the edited patch, and only
    // the newest queued patch is sent, so the second waits until the first is on its way.
    processor->set_param_value (latch->port, channel, latch->index, 0, true, false);
    send_latch_when_taken (held, juce::Time::getMillisecondCounter() + (juce::uint32) latch_upload_wait_ms);
}

void MainGUI::send_latch_when_taken (int held, juce::uint32 give_up_at)
{
    auto* processor = get_midi_processor();
    auto* set = processor != nullptr ? processor->get_parameters() : nullptr;
    auto* latch = set != nullptr ? set->find_param (latch_path) : nullptr;
    if (latch == nullptr)
        return;

    if (processor->is_upload_queued() && juce::Time::getMillisecondCounter() < give_up_at)
    {
        juce::Component::SafePointer<MainGUI> self (this);
        juce::Timer::callAfterDelay (latch_upload_poll_ms,
                                     [self, held, give_up_at]
                                     {
                                         if (self != nullptr)
                                             self->send_latch_when_taken (held, give_up_at);
                                     });
        return;
    }
    const int channel = processor->get_part_channel (latch->port, latch->midi.part);
    processor->set_param_value (latch->port, channel, latch->index, held, true, false);
}

int MainGUI::get_name_limit()
{
    return Parameters::patch_name_length;
}

//============================================================================== the patch bar's host
qdk_midi::Presets* MainGUI::get_user_presets()
{
    auto* browser = dynamic_cast<qdk_gui::PresetBrowser*> (organiser.get());
    return browser != nullptr ? browser->user_bank.get() : nullptr;
}

bool MainGUI::store_user_bank()
{
    auto* browser = dynamic_cast<qdk_gui::PresetBrowser*> (organiser.get());
    if (browser == nullptr || browser->user_bank == nullptr)
        return false;
    return browser->right_pane.store_user_bank (false);
}

void MainGUI::leave_ab_compare()
{
    for (auto* s : get_sections())
        if (auto* section = dynamic_cast<qdk_gui::UIComponent_Section*> (s))
            section->set_ab_compare (false, true);
}

void MainGUI::refresh_browser()
{
    if (auto* browser = dynamic_cast<qdk_gui::PresetBrowser*> (organiser.get()))
        browser->refresh_if_shown (false);
    if (side_panel != nullptr)
        side_panel->browser.refresh_if_shown (false);
}
} // namespace qdk_vx::Zorva
