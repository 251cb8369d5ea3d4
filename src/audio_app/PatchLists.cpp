#include "audio_app/PatchLists.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "library/FileIO.h"
#include "library/Preset_Defaults_Scope.h"
#include "app/Log.h"
#include "platform/FolderListing.h"
#include "platform/SafeFileWriter.h"

namespace qdk_audio_app
{
namespace
{
constexpr auto limit_flag = "debug_limit_init_patches";
constexpr auto browse_flag = "has_patch_browse";
} // namespace

//==============================================================================
/** Writes the first patch files into a new folder beside the bank's, which takes the bank's
    folder name only once every file is in it and synced: a start that is cut short leaves no
    half-filled folder, and the next start writes them again.
*/
class PatchLists::Init_Files_Writer : public juce::Thread
{
public:
    using Named_Documents = std::vector<std::pair<juce::String, std::unique_ptr<juce::XmlElement>>>;

    Init_Files_Writer (juce::File target_folder, Named_Documents named_documents, std::function<void (bool)> on_done)
        : juce::Thread ("Write Init Patches")
        , target (std::move (target_folder))
        , staging (target.getSiblingFile (target.getFileName() + ".new").getNonexistentSibling (false))
        , files (std::move (named_documents))
        , done (std::move (on_done))
    {
    }

    ~Init_Files_Writer() override
    {
        stopThread (stop_timeout_ms);
        staging.deleteRecursively();
    }

    const juce::File& get_staging_folder() const noexcept { return staging; }
    const juce::File& get_target_folder() const noexcept { return target; }

    void run() override
    {
        bool ok = staging.createDirectory().wasOk();

        for (size_t i = 0; ok && i < files.size(); ++i)
        {
            if (threadShouldExit())
                return;
            auto& [name, document] = files[i];
            ok = qdk_app::SafeFileWriter::write_without_sync (staging.getChildFile (name), document->toString());
            document.reset();
        }

        ok = ok && qdk_app::SafeFileWriter::sync_file_system (staging);
        done (ok);
    }

    static constexpr int stop_timeout_ms = 10000;

private:
    juce::File target, staging;
    Named_Documents files;
    std::function<void (bool)> done;
};

PatchLists::PatchLists (Collections c, const juce::File& folder, qdk_app::AppState* state, Create_Preset create)
    : collections (c)
    , data_folder (folder)
    , app_state (state)
    , create_preset (std::move (create))
{
    if (collections.presets != nullptr)
        preset_loader = std::make_unique<qdk_midi::PresetLoaderTask> (collections.presets);
}

PatchLists::~PatchLists()
{
    *alive = false;
    init_files_writer.reset();
}

void PatchLists::write_init_files (qdk_midi::Presets& bank, const juce::File& folder)
{
    // The documents are made here, where the patches live; they hold no reference to them, so
    // the text and the writing can leave the message thread.
    Init_Files_Writer::Named_Documents files;
    files.reserve ((size_t) bank.get_count());

    for (int i = 0; i < bank.get_count(); ++i)
        if (auto* patch = bank.get (i))
            if (auto document = qdk_midi::FileIO::make_preset_document (*patch))
                files.emplace_back (bank.get_patch_file_name (i), std::move (document));

    auto flag = alive;
    init_files_writer = std::make_unique<Init_Files_Writer> (folder, std::move (files),
                                                             [this, flag] (bool ok)
                                                             {
                                                                 juce::MessageManager::callAsync (
                                                                     [this, flag, ok]
                                                                     {
                                                                         if (*flag)
                                                                             init_files_written (ok);
                                                                     });
                                                             });
    init_files_writer->startThread();
}

void PatchLists::init_files_written (bool ok)
{
    if (init_files_writer == nullptr)
        return;

    const auto staging = init_files_writer->get_staging_folder();
    const auto folder = init_files_writer->get_target_folder();

    // Something else may have made the folder meanwhile (an auto-save writes every patch into a new
    // one): its files stay, the missing ones come from here.
    if (ok && !folder.exists())
    {
        ok = staging.moveFileTo (folder);
    }
    else if (ok)
    {
        for (const auto& staged : qdk_platform::list_files (staging).files)
            if (const auto file = folder.getChildFile (staged.getFileName()); !file.exists())
                ok = staged.moveFileTo (file) && ok;
    }

    init_files_writer.reset(); // deletes what is left of the staging folder

    if (!ok)
        qdk_app::Log().write ("Cannot write the first patch files to " + folder.getFullPathName(), false);

    // Patches whose files are missing are written from memory when first asked for.
    if (auto* bank = collections.presets; bank != nullptr && bank->load_on_demand)
        bank->set_folder (folder);

    if (init_files_done)
        init_files_done();
}

void PatchLists::prepare_patch_lists (bool force)
{
    const auto make = [this, force] (int index, const juce::String& name)
    { return create_preset ? create_preset (index, name, force) : nullptr; };

    if (auto* bank = collections.presets)
    {
        const auto count =
            app_state != nullptr && app_state->get_flag (limit_flag) ? debug_init_patch_count : bank->get_size();
        bank->clear_attached();
        bank->set_temp_preset (make (0, "Temp Patch 1"), 0);
        bank->set_temp_preset (make (0, "Temp Patch 2"), 1);

        {
            // Every patch of the bank resets against the same parameter set: the defaults are
            // gathered once for all of them.
            const qdk_midi::Preset_Defaults_Scope shared_defaults;

            for (int n = 1; n <= count; ++n)
                bank->attach_preset (make (n - 1, "Init P" + juce::String (n)), force);
        }

        const auto folder = data_folder.getChildFile (bank->get_folder_name());

        // A first start writes the files on a worker and sets the bank's folder once they are
        // there; until then every patch is the placeholder in memory.
        if (init_files_writer == nullptr)
        {
            if (!folder.isDirectory())
                write_init_files (*bank, folder);
            else if (bank->load_on_demand)
                bank->set_folder (folder); // from here on each patch is read from its file when first asked for
        }

        if (app_state != nullptr && app_state->get_flag (browse_flag) && create_browser_databases)
            create_browser_databases();
    }

    if (qdk_app::is_phone_or_tablet())
        return;

    fill_favourites (collections.favourites, force);
    fill_favourites (collections.plugin_favourites, force);
}

std::unique_ptr<BrowserDB> PatchLists::create_browser_db (qdk_app::AudioApp_Interface* app, qdk_midi::Presets* bank,
                                                          const juce::String& base_name, const juce::String& key_base)
{
    auto database =
        std::make_unique<BrowserDB> (app, bank != nullptr ? bank->get_temp_preset (0) : nullptr, base_name, key_base);
    database->load();
    return database;
}

void PatchLists::fill_favourites (qdk_midi::Presets* list, bool force)
{
    if (list == nullptr)
        return;

    list->clear_attached();

    for (int slot = 0; slot < list->get_size(); ++slot)
        list->attach_preset (create_preset ? create_preset (slot, qdk_midi::Presets::empty_name, force) : nullptr,
                             force);
}

void PatchLists::load_presets_in_bg (bool notify)
{
    if (preset_loader == nullptr || preset_loader->isThreadRunning())
        return;

    preset_loader->job = [this, notify]
    {
        if (notify && presets_loaded)
            presets_loaded();
    };
    preset_loader->startThread();
}
} // namespace qdk_audio_app
