/*
 * Holds one application instance together: it owns the banks, parameters, MIDI processor, window,
 * settings files and background helpers, and takes them down in a fixed order. run_startup opens
 * the settings files, has the data model built and calls init_app_data, which prepares the data
 * folder, parameters and patch lists and restores the last state. Much of the rest passes calls on
 * to the processor, window or settings object and gives a neutral answer when there is none. The
 * host and layout flags set here are process-wide, so instances share them.
 */
#include "audio_app/AudioApp_Base.h"
#include "audio_app/MidiPortInitialiser.h"

#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "app/SettingsFiles.h"
#include "audio_app/AppState.h"
#include "audio_app/AudioProcessorEditor_Base.h"
#include "audio_app/AudioProcessor_Base.h"
#include "audio_app/PatchLists.h"
#include "audio_app/StartupPlaceholder.h"
#include "audio_app/UpdateCheck.h"
#include "library/FileIO.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/Sysex_Processor.h"
#include "midi/UserLayout.h"
#include "params/Parameters.h"
#include "platform/StandardFolders.h"
#include "platform/FolderListing.h"
#include "platform/SafeFileWriter.h"

#include <limits>

namespace qdk_audio_app
{
namespace
{
constexpr auto favourites_name = "Favourites";
constexpr auto favourites_item_tag = "Favourite";
constexpr auto favourites_list_tag = "Favourites";
constexpr int favourites_kind = 1;

constexpr auto maker_folder_name = "Quillmere";

// Framework wrapper types as the processor reports them.
constexpr int wrapper_vst = juce::AudioProcessor::wrapperType_VST;
constexpr int wrapper_vst3 = juce::AudioProcessor::wrapperType_VST3;
constexpr int wrapper_au = juce::AudioProcessor::wrapperType_AudioUnit;
constexpr int wrapper_standalone = juce::AudioProcessor::wrapperType_Standalone;

// Tempo clock: eight ticks per beat.
constexpr int tempo_ms_per_minute_eighth = 7500;
// The length of a tick in microseconds, finer than the timer can run: at 120 bpm this gives
// 7500000 / 120 = 62500, while the timer gets 7500 / 120 = 62 ms.
constexpr int tempo_us_per_minute_eighth = 7500000;

// The plain skins take ids 0 to 3, so the image skin's id 4 follows directly. Raising this count
// without moving image_skin_id would give two skins the same id.
constexpr int plain_skin_count = 4;
constexpr int image_skin_id = 4;
constexpr int image_skin_style = -1;
constexpr auto image_skin_folder = "Moonlight/";
constexpr float image_skin_knob_scale = 1.2f;

constexpr auto midi_channels_key = "midi_chs_0";
constexpr auto corner_size_key = "button_corner_size";
constexpr auto midi_sets_dirty_key = "midi_sets_dirty";

// Start-up files and settings.
constexpr auto controller_flag = "vxcontrol";
constexpr auto startup_value_key = "startup";
constexpr auto startup_file_suffix = ".startup";
constexpr auto instance_file_suffix = ".properties";
constexpr auto external_instance_prefix = "Voxarelle-ext-";
constexpr auto unknown_host = "Unknown";
constexpr auto standalone_host = "Standalone";

// Restoring at start-up.
constexpr auto skip_auto_save_flag = "startup_skip_load_auto_save";
constexpr auto new_auto_save_flag = "new_auto_save";
constexpr auto favourites_file_name = "favourites.xml";
constexpr auto route_clock_setting = "route_midi_clock_out";
constexpr auto patch_file_pattern = "*.xml";
constexpr auto load_seq_title = "Load Seq";

juce::PropertiesFile::Options settings_options (const juce::String& folder_name, const juce::String& file_name,
                                                const juce::String& suffix)
{
    // The start-up file's storage, save delay and location rules; this object's names.
    auto options = qdk_app::App_Base::get_own_settings_options();
    options.applicationName = file_name;
    options.filenameSuffix = suffix;
    // A full path: JUCE resolves the folder name against a base directory of its own, and an
    // absolute path replaces that base.
    options.folderName = qdk_platform::StandardFolders::applicationData().getChildFile (folder_name).getFullPathName();
    return options;
}

/** The slot of a file "<item tag>_<n>...": n when the name starts so and n has digits. */
std::optional<int> slot_of_patch_file (const juce::String& file_name, const juce::String& item_tag)
{
    // With the tag "Patch", "Patch_12_Bass.xml" gives slot 12, while "Patch_x.xml" and
    // "Patches_1.xml" give none.
    const auto prefix = item_tag + "_";

    if (!file_name.startsWith (prefix))
        return std::nullopt;

    // Empty when the name ends right after the underscore; its first character is then the
    // terminator, which is no digit.
    const auto rest = file_name.substring (prefix.length());

    // A name without digits there names no slot (it must not read as slot 0).
    if (!juce::CharacterFunctions::isDigit (rest[0]))
        return std::nullopt;

    return qdk_app::parse_leading_int (rest);
}

// A screen to imitate and the settings flag that asks for it.
struct Simulated_Layout
{
    const char* flag;
    juce::Rectangle<int> screen;
    // False means a phone; set_host_and_layout_flags sets the two layout flags to opposite values
    // from this.
    bool tablet;
};

// Checked in this order; a phone simulation stops before "phone_mode" is read.
const Simulated_Layout simulated_layouts[] = {
    {"ipad_sim", {0, 0, 1024, 768}, true},
    {"iphone_sim", {0, 0, 568, 320}, false},
    {"android_pad_sim", {0, 0, 900, 500}, true},
    {"android_phone_sim", {0, 0, 900, 495}, false},
};

void set_simulated_screen (juce::Rectangle<int> r)
{
    qdk_app::simulated_screen_x = r.getX();
    qdk_app::simulated_screen_y = r.getY();
    qdk_app::simulated_screen_w = r.getWidth();
    qdk_app::simulated_screen_h = r.getHeight();
}

// Both favourites lists are made here, so they agree in name, tags and number of slots.
std::unique_ptr<qdk_midi::Presets> make_favourites()
{
    return std::make_unique<qdk_midi::Presets> (favourites_name, favourites_item_tag, favourites_list_tag,
                                                AudioApp_Base::favourites_slots, favourites_kind, 1, 0);
}

const juce::Array<juce::AudioProcessorParameter*>& no_host_parameters()
{
    // Static because get_host_parameters returns a reference, which has to stay valid after the
    // call.
    static const juce::Array<juce::AudioProcessorParameter*> none;
    return none;
}
} // namespace

// The main bank and the settings object belong to this object from here on and are destroyed with
// it. current_presets only points at a bank, starting with the main one, and never owns it.
AudioApp_Base::AudioApp_Base (AudioProcessor_Base* owner, const juce::String& version_text,
                              qdk_midi::Presets* main_bank, int, AppState* own_state)
    : qdk_app::Storage_Base ("App_Base")
    , processor (owner)
    , version (version_text)
    , release_version (version_text)
    , app_state (own_state)
    , presets (main_bank)
    , current_presets (main_bank)
{
    // The skins are shared by every instance of the process: they go with the last one.
    qdk_app::Skin_Registry::add_holder();

    qdk_midi::set_phone_or_tablet_query ([] { return qdk_app::is_phone_or_tablet(); });

    set_host_and_layout_flags();
    instance_index = ++qdk_app::app_instance_count;

    favourites = make_favourites();
    plugin_favourites = make_favourites();
}

AudioApp_Base::~AudioApp_Base()
{
    // The timer's callback uses the MIDI processor and the sequencer, so it has to stop before
    // either is destroyed.
    stopTimer();

    // The loader walks the main bank: it stops before the bank goes. The browser database
    // previews in one of the bank's work patches.
    patch_lists.reset();
    browser_db.reset();

    // The placeholder shows the MIDI processor's ports, which the initialiser may still be opening.
    placeholder.reset();
    port_initialiser.reset();

    // The window's panels unbind their controls from the parameters and the MIDI processor as
    // they go, so the window goes before both.
    main_gui.reset();
    // The custom layout page holds the store of layouts: it goes after the window.
    custom_layouts.reset();
    sequencer.reset();
    pattern_sequencer.reset();
    midi_processor.reset();
    parameters.reset();
    presets.reset();
    // It may have pointed at the bank just destroyed.
    current_presets = nullptr;
    favourites.reset();
    plugin_favourites.reset();
    pending_plugin_state.reset();

    // The settings object writes into the instance file until it goes.
    app_state.reset();
    instance_properties.reset();
    startup_properties.reset();

    // Gives back the hold taken in the constructor.
    qdk_app::Skin_Registry::remove_holder();

    // Another instance's look-and-feel may be the default: only ours is taken away.
    if (look_and_feel != nullptr && &juce::LookAndFeel::getDefaultLookAndFeel() == look_and_feel.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    look_and_feel.reset();
    // Comes last, so that an update triggered while the members were being destroyed is dropped as
    // well.
    cancelPendingUpdate();
}

//==============================================================================
void AudioApp_Base::set_host_and_layout_flags()
{
    // Without a processor the host flags keep the values they had.
    if (processor != nullptr)
    {
        const int type = processor->wrapperType;
        qdk_app::host_is_standalone = type == wrapper_standalone;
        qdk_app::host_is_vst = type == wrapper_vst;
        qdk_app::host_is_au = type == wrapper_au;
        qdk_app::host_is_vst3 = type == wrapper_vst3;
    }

    if (qdk_app::host_is_standalone)
    {
        // Only the standalone program starts the clock here. The callback changes the period once
        // the tempo differs from the one it first saw.
        qdk_app::tempo_bpm = 120;
        startTimer (tempo_period_ms);
    }

    force_auto_save_allowed = true;

    const auto global = qdk_app::global_app_state();
    bool tablet_chosen = qdk_app::layout_tablet;

    if (global != nullptr)
    {
        // The first layout whose flag is set wins; later ones are not looked at.
        for (const auto& layout : simulated_layouts)
        {
            if (!global->get_flag (layout.flag))
                continue;

            set_simulated_screen (layout.screen);
            qdk_app::layout_tablet = layout.tablet;
            qdk_app::layout_phone = !layout.tablet;

            if (!layout.tablet)
                return;

            // A simulated tablet goes on to the "phone_mode" setting below, just as a real one
            // does.
            tablet_chosen = true;
            break;
        }
    }

    if (!tablet_chosen || global == nullptr)
        return;

    if (global->get_setting_string ("phone_mode", "0").getIntValue() != 0)
    {
        // The layout flags are swapped to the phone's, and phone_mode remains as the mark that
        // tells this tablet from a true phone. AppState's constructor reads it to decide on the
        // keyboard and drum pads.
        qdk_app::phone_mode = true;
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = true;
    }
}

juce::Rectangle<int> AudioApp_Base::get_simulated_screen()
{
    return {qdk_app::simulated_screen_x, qdk_app::simulated_screen_y, qdk_app::simulated_screen_w,
            qdk_app::simulated_screen_h};
}

// Runs on the high-resolution timer's thread. Each call makes at most one sequencer tick, and a
// change of tempo is picked up here rather than pushed in from outside.
void AudioApp_Base::hiResTimerCallback()
{
    // A negative value means that no tempo has been seen yet. Taking the current one means the
    // first call does not count as a change, so the timer keeps the period it was started with.
    if (last_tempo < 0)
        last_tempo = qdk_app::tempo_bpm;

    if (midi_processor == nullptr || sequencer == nullptr)
        return;

    if (!sequencer->is_running())
    {
        // Makes the next tick after a pause count as a first one.
        tempo_was_running = false;
        return;
    }

    // The tempo is read once, so one value serves the whole step. Zero or less is ignored, which
    // also keeps the division below from dividing by zero.
    if (const int tempo = qdk_app::tempo_bpm; tempo != last_tempo && tempo > 0)
    {
        last_tempo = tempo;
        sequencer->set_tempo (tempo);
        // At 90 bpm the period becomes 7500 / 90 = 83 ms, the fraction being cut off.
        startTimer (tempo_ms_per_minute_eighth / tempo);
        tempo_changed_at_ms = juce::Time::currentTimeMillis();
    }

    // At 90 bpm the period passed on is 83333 microseconds. The lower bound of 1 matters when the
    // first tempo seen was 0, which the check above does not catch. The tick count carries on
    // across pauses; only the second argument marks a new run.
    sequencer->tick (++tempo_ticks, !tempo_was_running, tempo_us_per_minute_eighth / juce::jmax (1, last_tempo), 0, 0);
    tempo_was_running = true;
}

//==============================================================================
juce::PropertiesFile* AudioApp_Base::get_startup_file()
{
    // Opened on first use once the start-up has pointed at it.
    if (startup_properties == nullptr && startup_file_name.isNotEmpty())
        startup_properties =
            qdk_app::SettingsFiles::open (settings_options (startup_file_name, startup_file_name, startup_file_suffix));

    // Null as long as run_startup has not set startup_file_name.
    return startup_properties.get();
}

juce::String AudioApp_Base::get_setting (const juce::String& key, const juce::String& default_value)
{
    // Until run_startup has named the start-up file, settings go through the base class.
    if (startup_file_name.isEmpty())
        return App_Base::get_setting (key, default_value);

    auto* file = get_startup_file();
    return file != nullptr ? file->getValue (key, default_value) : default_value;
}

// The unnamed last argument has no effect: the base class is told to save in any case, and the
// start-up file is saved at once.
bool AudioApp_Base::set_setting (const juce::String& key, const juce::String& value, bool)
{
    if (startup_file_name.isEmpty())
        return App_Base::set_setting (key, value, true);

    auto* file = get_startup_file();

    if (file == nullptr)
        return false;

    file->setValue (key, value);
    return file->saveIfNeeded();
}

void AudioApp_Base::register_skin (const qdk_app::Skin& skin)
{
    qdk_app::Skin_Registry::add (skin);
}

qdk_app::Skin AudioApp_Base::get_skin (int skin_id)
{
    return qdk_app::Skin_Registry::find (skin_id);
}

qdk_app::AppState* AudioApp_Base::get_app_state()
{
    return app_state.get();
}

juce::String AudioApp_Base::get_setting_string (const juce::String& key, const juce::String& default_value)
{
    return app_state != nullptr ? app_state->get_setting_string (key, default_value) : default_value;
}

juce::var AudioApp_Base::get_setting_or_default (const juce::String& key, const juce::var& default_value)
{
    // A stored value comes back as text, so a number 5 is returned as "5", while the default keeps
    // its own type.
    if (app_state != nullptr && app_state->has_setting (key))
        return app_state->get_setting (key).toString();

    return default_value;
}

juce::var AudioApp_Base::get_setting_var (const juce::String& key)
{
    return app_state != nullptr ? app_state->get_setting (key).toString() : juce::String();
}

juce::var AudioApp_Base::get_setting_text_or (const juce::String& key, const juce::var& default_value)
{
    return get_setting_string (key, default_value.toString());
}

bool AudioApp_Base::get_flag (const juce::String& name)
{
    return app_state != nullptr && app_state->get_flag (name);
}

bool AudioApp_Base::take_pending_flag (bool clear)
{
    // Read before it is cleared, so the caller learns whether the mark was set. With clear false
    // the call only looks.
    const auto pending = state_restored_pending;

    if (clear)
        state_restored_pending = false;

    return pending;
}

juce::LookAndFeel* AudioApp_Base::make_look_and_feel()
{
    // Skin 0 stands in until there is a MIDI processor to ask.
    const int skin = midi_processor != nullptr ? midi_processor->skin : 0;
    auto made = create_look_and_feel (skin);

    // The look in use so far stays in force when none could be made.
    if (made == nullptr)
        return nullptr;

    const std::pair<int, juce::uint32> colours[] = {
        {juce::Slider::rotarySliderOutlineColourId, 0xff800080},
        {juce::Slider::textBoxTextColourId, 0xffffffff},
        {juce::Slider::textBoxBackgroundColourId, 0xff000000},
        {juce::Slider::trackColourId, 0xff404040},
        {juce::TextButton::buttonColourId, 0xff303030},
        {juce::TextButton::buttonOnColourId, 0xff60606f},
        {juce::TextButton::textColourOffId, 0xffffffff},
        {juce::TextButton::textColourOnId, 0xffffffff},
        {juce::ComboBox::backgroundColourId, 0xff202020},
        {juce::ComboBox::textColourId, 0xffffffff},
        {juce::ComboBox::arrowColourId, 0xffffffff},
        {juce::ComboBox::outlineColourId, 0xff555555},
        {juce::ComboBox::buttonColourId, 0xff555555},
        {juce::BubbleComponent::backgroundColourId, 0xff202020},
        {juce::BubbleComponent::outlineColourId, 0xffffffff},
        {juce::TooltipWindow::backgroundColourId, 0xff303030},
        {juce::TooltipWindow::textColourId, 0xffffffff},
        {juce::TooltipWindow::outlineColourId, 0xffffffff},
        {juce::Label::textColourId, 0xfff0f8ff},
        {juce::Label::backgroundWhenEditingColourId, 0xffffffff},
        {juce::Label::textWhenEditingColourId, 0xff000000},
        {juce::TextEditor::textColourId, 0xffffffff},
        {juce::TextEditor::backgroundColourId, 0x00000000},
        {juce::TextEditor::focusedOutlineColourId, 0x00000000},
        {juce::TextEditor::highlightColourId, 0xffffffff},
        {juce::TextEditor::highlightedTextColourId, 0xff000000},
        {juce::FileChooserDialogBox::titleTextColourId, 0xffffffff},
        {juce::DirectoryContentsDisplayComponent::textColourId, 0xffffffff},
        {juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff1c4f80},
        {juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xffffffff},
        // The file chooser's list: its white rows need the dark ground the tree view has.
        {juce::ListBox::backgroundColourId, 0xff555555},
        {juce::ListBox::textColourId, 0xffffffff},
        {juce::TreeView::backgroundColourId, 0xff555555},
        {juce::TreeView::selectedItemBackgroundColourId, 0xff808080},
        {juce::AlertWindow::backgroundColourId, 0xff303030},
        {juce::AlertWindow::outlineColourId, 0xffffffff},
        {juce::AlertWindow::textColourId, 0xffffffff},
        {juce::ProgressBar::backgroundColourId, 0xff202020},
        {juce::ProgressBar::foregroundColourId, 0xffff0000},
        {juce::PopupMenu::backgroundColourId, 0xff555555},
        {juce::PopupMenu::textColourId, 0xffffffff},
        {juce::ToggleButton::tickColourId, 0xffffffff},
    };

    // Applied after creation, so these colours replace the ones create_look_and_feel gave the same
    // ids.
    for (const auto& [id, argb] : colours)
        made->setColour (id, juce::Colour (argb));

    const auto global = qdk_app::global_app_state();

    // With this flag set the process-wide default is left alone, and run_startup gives the look to
    // the window itself.
    if (global == nullptr || !global->get_flag ("vxcontrol"))
        juce::LookAndFeel::setDefaultLookAndFeel (made.get());

    // The previous one may still be the default until here.
    look_and_feel = std::move (made);
    // The look still belongs to this object; the pointer is good until the next successful call
    // replaces it or this object goes.
    return look_and_feel.get();
}

juce::String AudioApp_Base::get_app_name()
{
    return app_state != nullptr ? app_state->app_name : juce::String();
}

//==============================================================================
void AudioApp_Base::update_host_display()
{
    if (processor != nullptr)
        processor->request_host_display_update();
}

void AudioApp_Base::add_host_parameter (juce::AudioProcessorParameter* parameter)
{
    // The caller gives the parameter away in either case: JUCE's processor takes ownership of what
    // is added to it, and without a processor it is deleted here.
    if (processor != nullptr)
        processor->addParameter (parameter);
    else
        delete parameter;
}

const juce::Array<juce::AudioProcessorParameter*>& AudioApp_Base::get_host_parameters()
{
    return processor != nullptr ? processor->getParameters() : no_host_parameters();
}

int AudioApp_Base::get_host_parameter_count()
{
    return processor != nullptr ? processor->getParameters().size() : 0;
}

void AudioApp_Base::queue_host_midi (const juce::MidiMessage& message)
{
    if (processor != nullptr)
        processor->queue_host_midi (message);
}

void AudioApp_Base::set_midi_processor (qdk_midi::MIDIProcessor* p)
{
    // Takes ownership. Resetting to the pointer already held would delete the object and keep a
    // dangling pointer to it, so the same one is passed over.
    if (p != midi_processor.get())
        midi_processor.reset (p);
}

void AudioApp_Base::set_parameters (std::unique_ptr<qdk_midi::Parameters> set)
{
    // The previous set, if there was one, is destroyed here.
    parameters = std::move (set);

    if (parameters != nullptr)
    {
        parameters->set_owner (this);
        // A host may still be building its view of the parameters while the start-up's fetch
        // already answers: a plug-in's set tells the host nothing until the host has set it up.
        if (qdk_app::is_plugin() && processor != nullptr)
            parameters->set_host_ready (processor->has_host_set_up());
    }
}

void AudioApp_Base::set_main_gui (qdk_app::MainGUI_Interface* gui)
{
    // Takes ownership, with the same guard against being given the window it already holds.
    if (gui != main_gui.get())
        main_gui.reset (gui);
}

qdk_app::Presets_Interface* AudioApp_Base::get_presets()
{
    return presets.get();
}

qdk_app::Presets_Interface* AudioApp_Base::get_second_presets()
{
    return second_presets;
}

qdk_app::Presets_Interface* AudioApp_Base::get_current_presets()
{
    return current_presets;
}

qdk_app::Presets_Interface* AudioApp_Base::set_current_presets (qdk_app::Presets_Interface* p)
{
    // Null selects the main bank. An object that is not a qdk_midi::Presets makes the cast fail,
    // so the current bank becomes null and the caller gets null back.
    current_presets = p == nullptr ? presets.get() : dynamic_cast<qdk_midi::Presets*> (p);
    return current_presets;
}

qdk_app::Presets_Interface* AudioApp_Base::get_favourites()
{
    return favourites.get();
}

qdk_app::Presets_Interface* AudioApp_Base::get_plugin_favourites()
{
    return plugin_favourites.get();
}

int AudioApp_Base::get_current_program()
{
    return processor != nullptr ? processor->get_current_program() : 0;
}

void AudioApp_Base::set_current_program (int program)
{
    if (processor != nullptr)
        processor->set_current_program (program);
}

juce::AudioProcessorEditor* AudioApp_Base::get_active_editor()
{
    return processor != nullptr ? processor->getActiveEditor() : nullptr;
}

void AudioApp_Base::trigger_processor_update()
{
    if (processor != nullptr)
        processor->triggerAsyncUpdate();
}

void AudioApp_Base::forward_to_main_gui (const juce::var& value, bool flag)
{
    if (main_gui != nullptr)
        main_gui->apply_forwarded_value (value, flag);
}

void AudioApp_Base::update_patch_state (bool a, bool b)
{
    if (main_gui != nullptr)
        main_gui->update_patch_state (a, b);
}

//==============================================================================
juce::String AudioApp_Base::get_startup_setting (const juce::String& key, const juce::String& default_value)
{
    return get_setting (key, default_value);
}

bool AudioApp_Base::set_startup_setting_int (const juce::String& key, int value)
{
    // Kept as text, because set_setting takes a string.
    return set_setting (key, juce::String (value), true);
}

bool AudioApp_Base::set_startup_setting (const juce::String& key, const juce::String& value, bool save)
{
    return set_setting (key, value, save);
}

//==============================================================================
void AudioApp_Base::prepare_patch_lists (bool force)
{
    // Made once and kept, while the two callbacks below are set again on each call. The lists
    // point at banks owned by this object, so the destructor drops the lists first.
    if (patch_lists == nullptr)
        patch_lists = std::make_unique<PatchLists> (
            PatchLists::Collections{presets.get(), favourites.get(), plugin_favourites.get()}, get_data_folder(),
            app_state.get(),
            [this] (int index, const juce::String& name, bool reset) { return create_preset (index, name, reset); });

    // Once: the data folder is fixed for the life of the application, the window keeps the
    // database it was given, and a forced preparation of the lists leaves the database as it is.
    patch_lists->create_browser_databases = [this]
    {
        if (browser_db == nullptr)
            browser_db = PatchLists::create_browser_db (this, presets.get(), PatchLists::browser_db_name,
                                                        PatchLists::browser_db_key);
    };
    // Runs on the loader's thread; the window only posts from there. The loader is stopped before
    // the window goes (see the destructor).
    patch_lists->presets_loaded = [this]
    {
        if (main_gui != nullptr)
            main_gui->loading_complete();
    };
    // Comes after the callbacks are set, since preparing the lists may start the work that calls
    // them.
    patch_lists->prepare_patch_lists (force);
}

void AudioApp_Base::load_presets_in_bg (bool notify)
{
    if (patch_lists != nullptr)
        patch_lists->load_presets_in_bg (notify);
}

qdk_midi::PresetLoaderTask* AudioApp_Base::get_preset_loader() const
{
    // Null until prepare_patch_lists has made the lists.
    return patch_lists != nullptr ? patch_lists->get_preset_loader() : nullptr;
}

void AudioApp_Base::init_data_folder_and_skins()
{
    // Runs once in the life of the object. A forced init_app_data comes through here again and
    // must not load the stored settings over the current ones.
    if (data_folder_initialised)
        return;

    // Set before the steps below, which work in this folder.
    data_folder = qdk_platform::StandardFolders::documents()
                      .getChildFile (maker_folder_name)
                      .getChildFile (get_app_name())
                      .getFullPathName();
    remove_stale_temporary_files();
    on_data_folder_ready();

    // Reads from the settings file that run_startup attached earlier; without one the call returns
    // at once.
    if (app_state != nullptr)
        app_state->load_section_presets();

    apply_stored_midi_channels();

    // The registry is shared by the process, so a second instance finds the skins already there
    // and leaves the current skin as it is.
    if (qdk_app::Skin_Registry::size() == 0)
        register_built_in_skins();

    apply_stored_midi_settings();
    data_folder_initialised = true;
}

void AudioApp_Base::remove_stale_temporary_files()
{
    // A save killed half-way leaves its temporary file beside the target; one this old is no save in
    // progress (another instance may be saving right now).
    const auto min_age = juce::RelativeTime::minutes (10);
    const auto folder = get_data_folder();
    // Three places are searched: the data folder, its subfolders and the folder of the instance's
    // settings file.
    int removed = qdk_app::SafeFileWriter::remove_stale_temporary_files (folder, min_age);

    for (const auto& sub : qdk_platform::list_subfolders (folder))
        removed += qdk_app::SafeFileWriter::remove_stale_temporary_files (sub, min_age);

    removed += qdk_app::SafeFileWriter::remove_stale_temporary_files (
        get_instance_settings_options().getDefaultFile().getParentDirectory(), min_age);

    if (removed > 0)
        log ("Removed " + juce::String (removed) + " unfinished temporary files", false, false);
}

void AudioApp_Base::apply_stored_midi_channels()
{
    // With nothing stored, the port keeps the channels it has.
    if (app_state == nullptr || midi_processor == nullptr || !app_state->has_setting (midi_channels_key))
        return;

    auto* port = midi_processor->get_port (0);

    if (port == nullptr)
        return;

    // One channel per part, by position: "1;2;;4" gives parts 0, 1 and 3 the channels 1, 2 and 4.
    // The empty entry leaves part 2 as it is but still counts as a position.
    const auto tokens = juce::StringArray::fromTokens (app_state->get_setting (midi_channels_key).toString(), ";", "");

    for (int part = 0; part < tokens.size(); ++part)
    {
        // Parts above the highest one the port knows are not the port's.
        if (tokens[part].isEmpty() || part > port->highest_part)
            continue;

        // Kept within int so that the port's channel - 1 cannot overflow.
        const auto channel = qdk_app::parse_leading_int64 (tokens[part]);
        port->set_midi_channel (part, (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min() + 1,
                                                                       std::numeric_limits<int>::max(), channel));
    }
}

void AudioApp_Base::register_built_in_skins()
{
    const bool plugin = qdk_app::is_plugin();
    // One corner size goes into all the skins, read when they are registered; a later change of
    // the setting does not reach them from here.
    const int corner = app_state != nullptr ? (int) app_state->get_setting_or (corner_size_key, 0) : 0;

    for (int id = 0; id < plain_skin_count; ++id)
    {
        qdk_app::Skin skin;
        skin.is_plugin = plugin;
        skin.skin_id = id;
        // For the plain skins the slider style is the same number as the id.
        skin.slider_style = id;
        skin.corner_radius = corner;
        register_skin (skin);
    }

    qdk_app::Skin image_skin;
    image_skin.is_plugin = plugin;
    image_skin.skin_id = image_skin_id;
    image_skin.slider_style = image_skin_style;
    image_skin.corner_radius = corner;
    image_skin.asset_folder = image_skin_folder;
    image_skin.add_knob_set ("knob_big.png", "knob_big_bipolar.png", image_skin_knob_scale);
    image_skin.add_fader_set ("fader_back.png", "fader_slot.png", "fader_fill.png", "fader.png", "vu_scale.png",
                              "fader_back_h.png", "fader_slot_h.png", "fader_fill_h.png", "fader_h.png");
    register_skin (image_skin);

    // Needs the skins registered above, since get_skin looks the skin up in the registry.
    get_skin (0).make_current();
}

void AudioApp_Base::apply_stored_midi_settings()
{
    if (external_instance || app_state == nullptr || midi_processor == nullptr)
        return;

    auto* settings = app_state->get_settings_file();

    // The default of -1 stands for a key that was never written. A stored 0 still lets the
    // settings load, so the key's presence matters here rather than its truth.
    if (settings == nullptr || settings->getIntValue (midi_sets_dirty_key, -1) == -1)
        return;

    midi_processor->load_settings (*settings);

    // A window made after this point does not get its stored state from here.
    if (main_gui != nullptr)
        main_gui->read_window_state (*settings);
}

void AudioApp_Base::init_app_data (bool force)
{
    // Makes a second thread wait until the first has finished, when it finds the work done. The
    // mutex is not recursive, so nothing called below may call init_app_data again on the same
    // thread.
    const std::lock_guard<std::mutex> guard (app_data_lock);

    // A forced run repeats the hook, the parameter rebuild, the patch lists and the favourites.
    // The data folder step and the restore have marks of their own and are not repeated.
    if (app_data_initialised && !force)
        return;

    app_data_initialised = true;
    init_data_folder_and_skins();
    on_init_app_data();

    if (parameters != nullptr)
    {
        // Taken once here: the rebuild's own entry would take it again, and it is not recursive.
        const std::lock_guard<std::mutex> rebuild_guard (qdk_midi::Parameters::rebuild_lock());
        parameters->recreate_parameters_locked (!external_instance);
    }

    // The restore below can prepare the lists again by force, so this unforced preparation has to
    // come first.
    prepare_patch_lists (false);
    data_init_completed();

    // Read apart from the main bank, whichever way the restore took.
    if (favourites != nullptr)
        qdk_midi::FileIO::load_presets (get_data_folder().getChildFile (favourites_file_name).getFullPathName(),
                                        favourites_list_tag, favourites.get(), false, {});

    trigger_processor_update();

    if (!external_instance && midi_processor != nullptr && midi_processor->sysex_processor != nullptr)
        midi_processor->sysex_processor->patch_image_edits();
}

void AudioApp_Base::data_init_completed()
{
    // init_app_data and a repeated run_startup both end up here; whichever comes first does the
    // restore, and later calls change nothing.
    if (data_init_done)
        return;

    const auto global = qdk_app::global_app_state();
    const auto folder = get_data_folder();

    // The sources are tried in this order: the flag that skips restoring, a folder of single
    // patches, the one-file save, and last the patch lists prepared afresh. Only the first that
    // applies is used.
    if (global != nullptr && global->get_flag (skip_auto_save_flag))
    {
        prepare_patch_lists (true);
    }
    else if (const auto patches = presets != nullptr ? folder.getChildFile (presets->get_folder_name()) : juce::File();
             get_flag (new_auto_save_flag) && patches.isDirectory())
    {
        // presets cannot be null here: without a bank the folder above is an empty File, which is
        // no directory.
        if (presets->load_on_demand)
        {
            // The bank is only told where its files are; this loop-free way reads no patch itself.
            presets->set_folder (patches);
        }
        else
        {
            for (const auto& file : qdk_platform::list_files (patches, patch_file_pattern).files)
            {
                // The slot comes from the file's name and not from its place in the listing, so a
                // gap in the files leaves the other patches where they belong.
                const auto slot = slot_of_patch_file (file.getFileName(), presets->get_item_tag());

                // A file numbered beyond the bank is passed over: with 128 slots, 127 is the last
                // that is read.
                if (slot.has_value() && *slot >= 0 && *slot < presets->get_size())
                    if (auto* preset = presets->get (*slot))
                        qdk_midi::FileIO::read_preset_xml (file, preset, true);
            }
        }
    }
    else if (const auto auto_save = folder.getChildFile (auto_save_file_name); auto_save.existsAsFile())
    {
        if (midi_processor != nullptr && midi_processor->sysex_processor != nullptr)
            midi_processor->select_sysex_part (working_part, working_patch_type);

        qdk_midi::FileIO::load_all (auto_save.getFullPathName(), this, false, false, {});
    }
    else
    {
        prepare_patch_lists (true);
    }

    // Tried whichever way the patches came, as long as there is a sequencer to receive the data.
    if (const auto seq_file = folder.getChildFile (seq_auto_save_file_name);
        (sequencer != nullptr || pattern_sequencer != nullptr) && seq_file.existsAsFile())
        qdk_midi::FileIO::load_seq (seq_file.getFullPathName(), sequencer.get(), pattern_sequencer.get(), false, {});

    // The setting arrives as text, which JUCE turns into true for a non-zero number, "true" or
    // "yes"; an empty text leaves the routing off.
    if (midi_processor != nullptr)
        midi_processor->route_clock_out = (bool) get_setting_var (route_clock_setting);

    data_init_done = true;
}

// The first run opens the files, builds the data model and restores the state. Later runs refresh
// the custom layouts and, without the controller flag, the start-up file's name and the log.
void AudioApp_Base::run_startup (bool first)
{
    const auto global = qdk_app::global_app_state();
    const bool controller = global != nullptr && global->get_flag (controller_flag);

    if (first || !controller)
    {
        // An unchanged name keeps the open file. A new one drops it, and get_startup_file opens
        // the other on its next use.
        if (const auto name = get_app_name(); name != startup_file_name)
        {
            startup_file_name = name;
            startup_properties.reset();
        }

        // Settings files moved aside before this point (the standalone program's own opens before
        // the processor exists) would go with the old log: their lines follow the version line.
        const auto moved_aside = qdk_app::SettingsFiles::moved_aside_log_lines();
        log ({}, false, true);
        log (make_version_log_line(), false, false);
        for (const auto& line : moved_aside)
            log (line, false, false);
    }

    // The custom layout page holds the store by reference: a repeated start-up (the tablet and
    // phone layouts run it again) reads the keys into the same store instead of replacing it.
    if (custom_layouts == nullptr)
        custom_layouts = std::make_unique<qdk_midi::UserLayout> (this);
    else
        custom_layouts->reload();

    if (first)
    {
        // Read only now, because get_setting uses the start-up file once its name is set above.
        startup_value = get_setting (startup_value_key, {});

        if (app_state != nullptr)
        {
            app_state->apply_simulation_mode();
            // The settings object lets go of a previous file before that file goes.
            auto file = qdk_app::SettingsFiles::open (get_instance_settings_options());
            // The settings object gets a plain pointer; the file itself is owned by
            // instance_properties from the next line on.
            app_state->attach_settings_file (file.get());
            instance_properties = std::move (file);
        }

        // Comes after the settings file is attached and before init_app_data, which works on the
        // parameters and the MIDI processor.
        build_data_model (first);
        init_app_data (false);
    }
    else
    {
        // Does nothing when the first run has already restored the state.
        data_init_completed();
    }

    // With the controller flag make_look_and_feel leaves JUCE's default look alone, so the window
    // has to be handed the new one directly.
    if (controller && !first)
        if (auto* window = dynamic_cast<juce::Component*> (main_gui.get()))
            if (auto* made = make_look_and_feel(); made != nullptr && &window->getLookAndFeel() != made)
                window->setLookAndFeel (made);
}

juce::String AudioApp_Base::make_version_log_line()
{
    auto host = juce::PluginHostType().getHostDescription();

    // The framework cannot tell the standalone shell from a host it does not know; only the
    // former is "Standalone", a plug-in in an unknown host stays "Unknown".
    if (host == juce::String (unknown_host) && !qdk_app::is_plugin())
        host = standalone_host;

    return "Version: " + get_version_info() + "; " + juce::Time::getCurrentTime().toString (true, true, true, false) +
           " - " + get_platform_name() + " " + get_os_version() + " - " + host;
}

juce::PropertiesFile::Options AudioApp_Base::get_instance_settings_options() const
{
    const auto app_name = app_state != nullptr ? app_state->app_name : juce::String();
    // External instances share the application's folder but get a file each, told apart by number:
    // instance 3 has a file name ending in "ext-3" before the suffix.
    const auto file_name =
        external_instance ? external_instance_prefix + juce::String (external_instance_number) : app_name;
    return settings_options (app_name, file_name, instance_file_suffix);
}

bool AudioApp_Base::initialise_midi (std::function<void (bool)> done)
{
    if (app_state == nullptr || midi_processor == nullptr)
    {
        // The callback is answered on this way too, so a caller waiting for it is not left
        // hanging.
        if (done)
            done (false);

        return false;
    }

    // The standalone program always makes its window, whose start-up command fetches the edited
    // patch: a connection made before then leaves the fetch to it.
    if (qdk_app::host_is_standalone.load() && main_gui == nullptr)
        midi_processor->expect_start_up_fetch();

    // A second run (a restored state names another device) replaces the first, whose pending
    // output attempts end with it.
    port_initialiser = std::make_unique<MidiPortInitialiser> (*app_state, *midi_processor);

    // A device found without a saved name (a first start, a scan) is stored as the engine's
    // settings store it, so that the next start restores it instead of scanning again.
    auto* synth = midi_processor->get_port (qdk_midi::MIDIProcessor::synth_port);
    // Noted before the start, because opening a device may fill in the name that is tested here.
    const bool nothing_saved = synth != nullptr && synth->saved_pair_name.isEmpty();
    auto remember = [this, nothing_saved, done = std::move (done)] (bool opened)
    {
        // The pointers are tested again because the answer can come later than this call. External
        // instances do not store the device.
        if (opened && nothing_saved && !external_instance && instance_properties != nullptr &&
            midi_processor != nullptr)
        {
            // Written out at once instead of waiting for the next automatic save.
            midi_processor->save_settings (*instance_properties);
            instance_properties->saveIfNeeded();
        }

        if (done)
            done (opened);
    };
    return port_initialiser->start (std::move (remember));
}

juce::Component* AudioApp_Base::get_placeholder()
{
    // Made on first request and kept; it belongs to this object, so the caller must not delete it.
    if (placeholder == nullptr)
        placeholder = std::make_unique<StartupPlaceholder> (*this);

    return placeholder.get();
}

//==============================================================================
bool AudioApp_Base::check_for_update (bool user_requested, bool installer_only)
{
    // An automatic check is skipped only once an earlier one has been answered, since the mark is
    // set by the callback and not by the start. A check the user asks for goes ahead regardless.
    if (update_checked && !user_requested)
        return false;

    // The context is filled only once, so later checks use the names and version number read at
    // the first one.
    if (update_check == nullptr)
    {
        UpdateCheck::Context context;
        context.settings = app_state.get();

        if (app_state != nullptr)
        {
            context.product_code = app_state->product_code;
            context.app_name = app_state->app_name;
            context.current_version = app_state->version_number;
        }

        context.platform_name = get_platform_name();
        context.beta_number = qdk_app::release_stage;
        context.download_folder = qdk_platform::StandardFolders::makerFolder();
        context.standalone = qdk_app::host_is_standalone;

        // The check lives no longer than this object and calls back on the message thread only.
        context.log = [this] (const juce::String& text) { log (text, true, false); };
        context.checked = [this]
        {
            update_checked = true;
            if (on_update_answered)
                on_update_answered();
        };
        context.learned_version = [this] (int number, const juce::String& text)
        {
            latest_version = number;
            latest_version_text = text;
            if (on_update_answered)
                on_update_answered();
        };
        context.learned_upgrade = [this] (const juce::String& text) { upgrade_version_text = text; };

        update_check = std::make_shared<UpdateCheck> (std::move (context));
    }

    update_check->start (user_requested, installer_only);
    // The same on every path: the outcome arrives through on_update_answered and not through this
    // value.
    return false;
}

juce::String AudioApp_Base::get_version_info()
{
    // From the release number, not from version, which the edition sets to this very text.
    auto text = release_version;
    const auto global = qdk_app::global_app_state();

    // Without the global settings, or while screenshots are made, the release number stands alone.
    if (global == nullptr || global->get_flag ("do_screenshots"))
        return text;

    // The global version text is appended on desktops; on a phone or tablet only when the
    // "testflight" flag is set.
    if (!qdk_app::is_phone_or_tablet() || global->get_flag ("testflight"))
        text += global->version;

    return text;
}

bool AudioApp_Base::show_midi_monitor (bool use_setting)
{
    // On phones and tablets the flag alone decides; neither the release stage nor the user's
    // setting is asked.
    if (qdk_app::is_phone_or_tablet())
    {
        const auto global = qdk_app::global_app_state();
        return global != nullptr && global->get_flag ("testflight");
    }

    // A release stage other than 0 shows the monitor whatever the setting says.
    if (qdk_app::release_stage != 0)
        return true;

    // The stored setting counts only when the caller asks for it, and a setting never made reads
    // as "0", which hides the monitor.
    if (use_setting && app_state != nullptr)
        return app_state->get_setting_string ("show_midi_monitor", "0").getIntValue() != 0;

    return false;
}
} // namespace qdk_audio_app
