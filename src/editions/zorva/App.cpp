#include "editions/zorva/App.h"

#include "audio_app/PatchLists.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/MainGUI.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/ZorvaMIDIProcessor.h"
#include "editions/zorva/ZorvaPreset.h"
#include "editions/zorva/Zorva_BankArchive.h"
#include "gui/main/Setup.h"
#include "gui/panels/Presets_UI.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "library/BrowserDB.h"
#include "midi/MIDIProcessor.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr auto main_bank_item_tag = "Patch";
constexpr auto main_bank_list_tag = "Patches";
constexpr int main_bank_kind = 1;
constexpr auto os2_flag = "os_2.0";

constexpr auto parameter_set_name = "Default";
constexpr auto parameter_storage_tag = "Parameters";
const juce::StringArray parameter_menu_groups{"Osc", "Mutant", "Macro", "Filter", "Env", "LFO", "Mod"};
const juce::StringArray parameter_group_names{"fx:FX"};

// The highest NRPN MSB the generic tables cover, with and without the second operating system.

// A category chosen in the browser lives in the patch image, a genre only as an attribute.
constexpr bool browser_user_category = false;
constexpr bool browser_user_genre = true;

constexpr auto pre_fx_type_path = "/fx/pre/type";
constexpr auto post_fx_type_path = "/fx/post/type";

/** The main window's patch bar: Upload & Burn, Load and Save buttons, the bank archive in place of
    SysEx banks, and the audition panel's file list showing this edition's patch files.
*/
qdk_gui::Presets_UI::Options main_bar_options (qdk_gui::Presets_UI* bar, bool refresh_browser)
{
    qdk_gui::Presets_UI::Options options;
    options.offer_burn = true;
    options.show_sysex = false;
    options.show_load_save = true;
    options.audition_xml_kind = true;
    options.load_bank_text = bank_archive::load_title;
    options.save_bank_text = bank_archive::save_title;
    options.load_bank_has_banks = true;
    options.save_bank_has_all = false;
    options.save_bank_fn = [] (qdk_midi::Presets* list, int bank) { return save_bank_dialog (list, bank); };

    // The archive is read once the user has chosen it: only then do the names and the browser change.
    options.load_bank_fn = [safe = juce::Component::SafePointer<qdk_gui::Presets_UI> (bar),
                            refresh_browser] (qdk_midi::Presets* list, int bank)
    {
        return load_bank_dialog (list, bank,
                                 [safe, refresh_browser]
                                 {
                                     if (safe == nullptr)
                                         return;
                                     safe->refresh_names();
                                     if (auto* host = refresh_browser ? safe->get_host() : nullptr)
                                         host->refresh_browser();
                                 });
    };
    return options;
}

Presets* make_main_bank()
{
    return new Presets (App::main_bank_name, main_bank_item_tag, main_bank_list_tag, App::main_bank_size,
                        main_bank_kind, App::main_bank_banks);
}
} // namespace

App::App (qdk_audio_app::AudioProcessor_Base* owner)
    : AudioApp_Base (owner, version_text, make_main_bank(), 0, new AppState (owner))
    , mods ("Mods", "Mod", "Mods", mod_bank_size, sub_bank_kind)
    , delays ("Delays", "Delay", "Delays", delay_bank_size, sub_bank_kind)
    , reverbs ("Reverbs", "Reverb", "Reverbs", reverb_bank_size, sub_bank_kind)
    , oscs ("Oscs", "Osc", "Oscs", osc_bank_size, sub_bank_kind)
{
    if (get_flag (os2_flag))
        presets->resize (os2_bank_size, os2_bank_banks);
}

App::~App()
{
    if (midi_processor != nullptr)
        midi_processor->all_notes_off (false);
}

std::unique_ptr<juce::LookAndFeel> App::create_look_and_feel (int)
{
    return std::make_unique<qdk_gui::VoxarelleLookAndFeel>();
}

std::unique_ptr<qdk_midi::Preset> App::create_preset (int index, const juce::String& name, bool)
{
    // Placeholders leave the parameter set as it is; only a loaded patch resets it.
    return std::make_unique<Preset> (midi_processor.get(), index, name, false);
}

qdk_midi::MIDIProcessor* App::make_midi_processor()
{
    return new MIDIProcessor (this, nullptr, parameters.get());
}

void App::arrange_parameter_menu (qdk_midi::Parameters& set)
{
    set.menu_groups = parameter_menu_groups;
    set.group_names = parameter_group_names;
}

void App::build_data_model (bool)
{
    auto set = std::make_unique<Parameters> (app_state.get(), parameter_set_name);
    set->storage_tag = parameter_storage_tag;
    arrange_parameter_menu (*set);
    set->macro_count = Parameters::edition_macro_count;
    set->dests_per_macro = Parameters::edition_dests_per_macro;
    set_parameters (std::move (set));

    set_midi_processor (make_midi_processor());
    parameters->set_midi_processor (midi_processor.get());
    midi_processor->set_parameters (parameters.get());

    // The banks' SysEx file loaders send and report through this processor.
    for (auto* bank : {presets.get(), favourites.get(), plugin_favourites.get(), &mods, &delays, &reverbs, &oscs})
        if (bank != nullptr)
            bank->midi_processor = midi_processor.get();

    version = get_version_info();
    init_app_data (true);
    initialise_midi();
}

void App::init_app_data (bool force)
{
    AudioApp_Base::init_app_data (force);

    if (browser_db != nullptr)
        browser_db->set_flags (browser_user_category, browser_user_genre);
}

void App::data_init_completed()
{
    // Once: the preset browser keeps the database it was given. The patch lists made it already
    // when the settings have the browser; reading the file again would double the start's work.
    if (!data_init_done && presets != nullptr)
    {
        if (browser_db == nullptr)
            browser_db = qdk_audio_app::PatchLists::create_browser_db (this, presets.get(),
                                                                       qdk_audio_app::PatchLists::browser_db_name,
                                                                       qdk_audio_app::PatchLists::browser_db_key);
        install_archive_handlers (this, *browser_db);
    }

    AudioApp_Base::data_init_completed();
}

void App::create_gui (bool first_phase)
{
    if (first_phase)
    {
        if (main_gui != nullptr)
            return;

        const int bank_size = presets != nullptr ? presets->get_size() : 0;
        const int bank_count = presets != nullptr ? presets->get_bank_count() : 0;
        auto* window = new MainGUI (this, version, bank_size, bank_count);
        set_main_gui (window);
        return;
    }

    if (auto* window = dynamic_cast<MainGUI*> (get_main_gui()))
    {
        window->build_views (true, main_bar_options (window->presets_ui.get(), get_flag ("has_patch_browse")));

        // The settings page hears the processor's settings and every port's devices and state;
        // both report at once, so the page shows them before anyone looks.
        if (auto* page = window->get_setup(); page != nullptr && midi_processor != nullptr)
        {
            midi_processor->add_listener (page);
            midi_processor->add_port_listener (page);
        }
    }
}

void App::on_plugin_patch_read (qdk_midi::Preset& patch)
{
    if (auto* set = dynamic_cast<Parameters*> (parameters.get()))
    {
        set->set_fx_param_names (patch.get_value (pre_fx_type_path, 0), true, false);
        set->set_fx_param_names (patch.get_value (post_fx_type_path, 0), false, false);
    }
}
} // namespace qdk_vx::Zorva
