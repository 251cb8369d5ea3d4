#include "audio_app/PatchLists.h"

#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "library/FileIO.h"

namespace qdk_audio_app
{
namespace
{
constexpr auto limit_flag = "debug_limit_init_patches";
constexpr auto browse_flag = "has_patch_browse";
} // namespace

PatchLists::PatchLists (Collections c, const juce::File& folder, qdk_app::AppState* state, Create_Preset create)
    : collections (c)
    , data_folder (folder)
    , app_state (state)
    , create_preset (std::move (create))
{
    if (collections.presets != nullptr)
        preset_loader = std::make_unique<qdk_midi::PresetLoaderTask> (collections.presets);
}

PatchLists::~PatchLists() = default;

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

        for (int n = 1; n <= count; ++n)
            bank->attach_preset (make (n - 1, "Init P" + juce::String (n)), force);

        const auto folder = data_folder.getChildFile (bank->get_folder_name());

        if (!folder.isDirectory() && folder.createDirectory())
            for (int i = 0; i < bank->get_count(); ++i)
                qdk_midi::FileIO::write_preset_xml (
                    folder.getChildFile (bank->get_patch_file_name (i)).getFullPathName(), 0, bank->get (i), false, {});

        // From here on each patch is read from its file when first asked for.
        if (bank->load_on_demand)
            bank->set_folder (folder);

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
