/*
 * Keeps feature flags, settings, counters and the colour table of an instance, and holds the
 * process-wide pointer to the current AppState. Settings getters and setters go through store(),
 * which picks the attached properties file when there is one and the in-memory set otherwise.
 * Attaching a file therefore redirects later reads and writes but does not carry over what memory
 * already holds; write_back_settings does that copy. release_stage and simulated_screen belong to
 * the process, so set_version and apply_simulation_mode on one object change what the others see.
 */
#include "app/AppState.h"
#include "app/Helpers.h"
#include "app/ProcessFlags.h"
#include "app/Skin.h"
#include "platform/Displays.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace qdk_app
{
AppState::AppState (const juce::String& app_name_, const juce::String& synth_display_name_,
                    const juce::String& device_name_, int, const juce::StringArray& auto_key_names)
    : app_name (app_name_)
    , synth_display_name (synth_display_name_)
    , device_name (device_name_)
{
    add_auto_keys (auto_key_names);

    set_flag ("has_xy", true);
    set_flag ("has_perf", true);
    set_flag ("has_rand", true);
    set_flag ("has_morph", true);
    set_flag ("ipad_sim", false);
    set_flag ("iphone_sim", false);
    set_flag ("android_pad_sim", false);
    set_flag ("android_phone_sim", false);
    set_flag ("has_osc", false);
}

AppState::~AppState()
{
    // A settings object that goes takes its skin choice with it: the controls fall back to the default look.
    Skin::make_default_current();
}

bool AppState::attach_settings_file (juce::PropertiesFile* file)
{
    // Read before the defaults below are stored: each default that is absent is saved at once,
    // which can create the file and would make a first start look like a later one.
    const auto exists = file != nullptr && file->getFile().getFullPathName().isNotEmpty() && file->getFile().exists();

    // Must come before the defaults, which reach the file only through store().
    settings_file = file;

    // A first start keeps the display defaults every later start reads back: without them the first
    // window would show the displays off and the next one, reading the file, on.
    if (file != nullptr && file->getFile().getFullPathName().isNotEmpty())
    {
        set_default_setting ("show_env", true);
        set_default_setting ("show_env_controls", true);
        set_default_setting ("show_macro_mod_map", true);
    }

    return exists;
}

void AppState::write_back_settings (bool save)
{
    auto* file = settings_file.load();

    if (file == nullptr)
        return;

    juce::StringPairArray copy;
    {
        // The scope ends the lock on the in-memory store before the file is touched, so the two
        // stores' locks are not held together here.
        const juce::ScopedLock sl (own_settings.getLock());
        copy = own_settings.getAllProperties();
    }

    // Keys that exist only in the file are lost here, including display defaults that
    // attach_settings_file put there.
    file->clear();

    for (int i = 0; i < copy.size(); ++i)
        file->setValue (copy.getAllKeys()[i], copy.getAllValues()[i]);

    if (save)
        file->saveIfNeeded();
}

bool AppState::get_flag (const juce::String& name) const
{
    // An Identifier must not be made from an empty string, so an empty name is answered here.
    if (name.isEmpty())
        return false;

    return (bool) flags[juce::Identifier (name)];
}

void AppState::set_flag (const juce::String& name, bool value)
{
    flags.set (juce::Identifier (name), value);
}

juce::PropertySet& AppState::store() const noexcept
{
    // The pointer is loaded once, so the test and the returned reference concern the same file
    // even if another thread attaches a different one in between.
    if (auto* file = settings_file.load())
        return *file;

    return own_settings;
}

void AppState::save_now()
{
    // With no file attached the call goes to the virtual write_back_settings; the version in this
    // class then returns without doing anything.
    if (auto* file = settings_file.load())
        file->saveIfNeeded();
    else
        write_back_settings (true);
}

juce::var AppState::get_setting (const juce::String& key) const
{
    return store().getValue (key);
}

juce::var AppState::get_setting_or (const juce::String& key, const juce::var& default_value) const
{
    return store().getValue (key, default_value.toString());
}

juce::String AppState::get_setting_string (const juce::String& key, const juce::String& default_value) const
{
    const auto value = store().getValue (key);
    // A key stored with empty text counts as absent here, whereas get_setting_or returns the empty
    // text.
    return value.isNotEmpty() ? value : default_value;
}

bool AppState::has_setting (const juce::String& key) const
{
    return store().containsKey (key);
}

void AppState::set_setting (const juce::String& key, const juce::var& value, bool save)
{
    store().setValue (key, value);

    if (save)
        save_now();
}

void AppState::set_default_setting (const juce::String& key, const juce::var& value)
{
    if (!has_setting (key))
        set_setting (key, value, true);
}

void AppState::remove_setting (const juce::String& key)
{
    store().removeValue (key);
    save_now();
}

void AppState::add_auto_keys (const juce::StringArray& key_names)
{
    for (const auto& key : key_names)
        auto_keys.add ("_auto_" + key);
}

static bool starts_with_digit (const juce::String& text)
{
    return text.isNotEmpty() && juce::CharacterFunctions::isDigit (text[0]);
}

void AppState::set_version (const juce::String& v)
{
    version = v;

    if (v.isEmpty())
        return;

    // "b3" gives 3, while "b" alone fails the length test and leaves release_stage as it was, as
    // does a text with neither prefix.
    if (v.startsWith ("b") && v.length() >= 2)
    {
        const auto number = v.substring (1);
        // The digit test keeps signs out: "b-5" gives 0, not a negative stage.
        release_stage = starts_with_digit (number) ? parse_leading_int (number) : 0;
    }
    else if (v.startsWith ("rc"))
    {
        const auto number = v.substring (2);
        // "rc2" gives 102 and a bare "rc" gives 100. The number is capped before 100 is added, so
        // the sum cannot overflow.
        release_stage = 100 + (starts_with_digit (number) ? juce::jmin (parse_leading_int (number), 1000000) : 0);
    }
}

void AppState::load_colours (const juce::Array<int>& defaults)
{
    // Stored colours are written by index from the start of the table, so they line up with these
    // defaults only when the table was empty before the call.
    colours.addArray (defaults);

    for (int i = 0; i < defaults.size(); ++i)
    {
        // The text is parsed as 64 bits and then cut to 32, so "4294901760" and "-65536" both
        // yield the colour 0xffff0000.
        const auto key = "colour_" + juce::String (i);

        // Colours are stored signed; an unsigned text of the same 32 bits reads the same.
        if (has_setting (key))
            colours.set (i, (int) (juce::uint32) parse_leading_int64 (store().getValue (key)));
    }
}

bool AppState::set_counter_if_present (const juce::String& name, int value)
{
    // Uses find because operator[] would create the missing counter; only reset_counter may do
    // that.
    const auto found = counters.find (name);

    if (found == counters.end())
        return false;

    found->second = value;
    return true;
}

int AppState::get_counter (const juce::String& name) const
{
    const auto found = counters.find (name);
    return found == counters.end() ? -1 : found->second;
}

void AppState::reset_counter (const juce::String& name)
{
    counters[name] = 0;
}

void AppState::apply_simulation_mode()
{
    struct Simulation
    {
        const char* flag;
        juce::Rectangle<int> screen;
    };

    // Order is priority: with both "ipad_sim" and "iphone_sim" set, the first match wins and the
    // screen is 1024 by 768.
    static const Simulation simulations[] = {
        {"ipad_sim", {0, 0, 1024, 768}},
        {"iphone_sim", {0, 0, 568, 320}},
        {"android_pad_sim", {0, 0, 900, 500}},
        {"android_phone_sim", {0, 0, 900, 495}},
    };

    for (const auto& simulation : simulations)
    {
        if (get_flag (simulation.flag))
        {
            simulated_screen = simulation.screen;
            return;
        }
    }

    if (is_phone_or_tablet())
        return;

    // The displays belong to the message thread; a host may build the plug-in on a thread of its
    // own, and the screen is first needed by the window, which the message thread builds later.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    // Without a message manager there is no queue to post to, so the display is read directly. The
    // posted call captures nothing and so may run after this object is gone; until it runs,
    // simulated_screen keeps its earlier value.
    if (manager == nullptr || manager->isThisTheMessageThread())
        simulated_screen = qdk_platform::primary_display_work_area();
    else
        juce::MessageManager::callAsync ([] { simulated_screen = qdk_platform::primary_display_work_area(); });
}

//==============================================================================
namespace
{
// Guards the pointer only, not the members of the object it points to.
std::mutex global_lock;
std::shared_ptr<AppState> global_object;
} // namespace

std::shared_ptr<AppState> global_app_state()
{
    const std::lock_guard<std::mutex> lock (global_lock);
    // The copy is made under the lock, so its reference is counted before another thread can swap
    // the object out.
    return global_object;
}

std::shared_ptr<AppState> exchange_global_app_state (std::shared_ptr<AppState> replacement)
{
    const std::lock_guard<std::mutex> lock (global_lock);
    // The previous object is handed to the caller instead of being released here, so its
    // destructor does not run while global_lock is held; that lock is not recursive.
    return std::exchange (global_object, std::move (replacement));
}
} // namespace qdk_app
