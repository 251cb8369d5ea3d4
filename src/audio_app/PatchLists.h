#pragma once

#include "library/BrowserDB.h"
#include "library/PresetLoaderTask.h"
#include "library/Presets.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qdk_app
{
class AppState;
class AudioApp_Interface;
} // namespace qdk_app

namespace qdk_audio_app
{
/** The application object's patch lists: it fills its collections with placeholder patches,
    writes a first set of patch files when the data folder has none, resets the favourites, and
    loads the main bank's patches on the thread "Load Presets".

    The application object of a later step holds one and hands in what it owns: the collections,
    the data folder, the settings and the edition's create_preset. Message thread (or the start-up
    sequence's thread), before the loader is started.
*/
class PatchLists
{
public:
    /** The edition's patch maker: index, name and force in; a new patch or null. */
    using Create_Preset =
        std::function<std::unique_ptr<qdk_midi::Preset> (int index, const juce::String& name, bool force)>;

    /** The collections, not owned; any may be null. The main bank must outlive this object, whose
        destruction stops the loader that walks it.
    */
    struct Collections
    {
        qdk_midi::Presets* presets = nullptr;
        qdk_midi::Presets* favourites = nullptr;
        qdk_midi::Presets* plugin_favourites = nullptr;
    };

    static constexpr int debug_init_patch_count = 128;

    PatchLists (Collections collections, const juce::File& data_folder, qdk_app::AppState* app_state,
                Create_Preset create_preset);

    /** Stops the loader, waiting for it at most PresetLoaderTask::stop_timeout_ms. */
    ~PatchLists();

    /** Placeholders "Init P1" ... and the two work patches in the main bank, the first patch files
        when the "patches" folder is missing, the browser database hook, and on the desktop layout
        sixteen "<Empty>" favourites in each list.
    */
    void prepare_patch_lists (bool force);

    /** Starts the loader on the main bank (once: a running loader is left alone). With notify,
        presets_loaded runs when the walk completes.
    */
    void load_presets_in_bg (bool notify);

    /** The main window's "loading is complete"; called on the loader's thread, so it only posts. */
    std::function<void()> presets_loaded;

    /** Called, when "has_patch_browse" is set, where the browser databases are created and
        loaded; the application object stores what create_browser_db makes for it.
    */
    std::function<void()> create_browser_databases;

    /** The browser database of a bank, previewing in its first work patch, already loaded. */
    static std::unique_ptr<BrowserDB> create_browser_db (qdk_app::AudioApp_Interface* app, qdk_midi::Presets* bank,
                                                         const juce::String& base_name, const juce::String& key_base);

    static constexpr auto browser_db_name = "browserdb";
    static constexpr auto browser_db_key = "db";
    static constexpr auto multi_browser_db_name = "multi_browserdb";
    static constexpr auto multi_browser_db_key = "multi_db";

    qdk_midi::PresetLoaderTask* get_preset_loader() const noexcept { return preset_loader.get(); }

    /** Whether the first patch files are still being written. */
    bool writing_init_files() const noexcept { return init_files_writer != nullptr; }

    /** Called on the message thread once the first patch files are written (or failed). */
    std::function<void()> init_files_done;

private:
    class Init_Files_Writer;

    void fill_favourites (qdk_midi::Presets* list, bool force);
    void write_init_files (qdk_midi::Presets& bank, const juce::File& folder);
    void init_files_written (bool ok);

    Collections collections;
    juce::File data_folder;
    qdk_app::AppState* app_state = nullptr;
    Create_Preset create_preset;
    std::unique_ptr<qdk_midi::PresetLoaderTask> preset_loader;
    std::unique_ptr<Init_Files_Writer> init_files_writer;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchLists)
};
} // namespace qdk_audio_app
