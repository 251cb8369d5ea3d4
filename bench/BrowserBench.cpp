#include "gui/browser/PresetBrowserSelectionComponent.h"
#include "library/BrowserDB.h"
#include "library/Presets.h"
#include "support/FakeAudioApp.h"

#include <benchmark/benchmark.h>

// A browser pane's refresh with a name filter and colour mode 3: over a collection of 12,800
// patches (Internal) and over a database of 12,800 entries (External). Goal: under 20 ms each.
// The baseline is the database's own query, which an External refresh must run.

namespace
{
constexpr int patch_count = 12800;
constexpr int bank_count = 100;

// A base class of the rig and not a member, so that JUCE is up before the rig's own members are
// constructed.
struct Framework
{
    juce::ScopedJuceInitialiser_GUI juce;
};

// Borrows its pointers from the rig, which owns the objects. They are null until the rig's
// constructor fills them in.
struct Pane_App : vx_test::FakeAudioApp
{
    qdk_app::Presets_Interface* get_current_presets() override { return presets; }
    qdk_audio_app::BrowserDB* get_browser_db() override { return database; }
    juce::File get_data_folder() override { return folder; }

    qdk_app::Presets_Interface* presets = nullptr;
    qdk_audio_app::BrowserDB* database = nullptr;
    juce::File folder;
};

struct Pane_Rig : Framework
{
    Pane_Rig()
    {
        root.deleteRecursively();
        root.createDirectory();
        // Must be set before the database loads: the database gets only a base name and finds its
        // folder through the application.
        app.folder = root;

        // 12,800 patches in 100 banks make 128 to a bank, the same division the database entries
        // below use.
        bank = std::make_unique<qdk_midi::Presets> ("Main", "Patch", "Patches", patch_count, 0, bank_count);
        bank->load_on_demand = false;
        for (int i = 0; i < patch_count; ++i)
            bank->attach_preset (std::make_unique<qdk_midi::Preset> (nullptr, i, patch_name (i), ""), false);
        bank->set_temp_preset (std::make_unique<qdk_midi::Preset> (nullptr, 0, "Temp", ""), 0);
        app.presets = bank.get();

        // The database file as a scan of 12,800 patches leaves it.
        // Written into a stream: a String grown by 12,800 appends copies itself each time, which
        // took minutes before the first figure.
        juce::MemoryOutputStream text;
        text << "<BrowserDB><Patches>";
        // Entry 300, for example, gets offset 44 in "Bank 2.zorva", category 0 and the name of
        // patch 307, "Pad 307". The id is the index in hex, padded to 64 digits, so each entry has
        // its own.
        for (int i = 0; i < patch_count; ++i)
            text << "<Entry type=\"1\" id=\"" << juce::String::toHexString (i).paddedLeft ('0', 64) << "\" path=\""
                 << root.getChildFile ("Bank " + juce::String (i / 128) + ".zorva").getFullPathName() << "\" offset=\""
                 << (i % 128) << "\" name=\"" << patch_name (i + 7) << "\" cat=\"" << (i % 12) << "\"/>";
        text << "</Patches></BrowserDB>";
        root.getChildFile ("browserdb.xml").replaceWithText (text.toString());
        database = std::make_unique<qdk_audio_app::BrowserDB> (&app, nullptr, "browserdb", "db");
        database->load();
        app.database = database.get();

        pane = std::make_unique<qdk_gui::PresetBrowserSelectionComponent> ("bench", clipboard, colours, colours, false);
        pane->app = &app;
        pane->setSize (800, 600);
        pane->filter.name_text = "pad 4";
        pane->colour_mode = qdk_gui::PresetBrowserSelectionComponent::colour_patch_state;
    }

    // Patch 98 is "Pad 98" and so is patch 99, while patch 96 is "Lead 96". The "Lead" names give
    // a filter on "pad" something to reject.
    static juce::String patch_name (int i)
    {
        // Every 50th name repeats an earlier one, so duplicates are marked too.
        return (i % 50 == 49 ? "Pad " + juce::String (i - 1) : (i % 3 == 0 ? "Lead " : "Pad ") + juce::String (i));
    }

    Pane_App app;
    std::unique_ptr<qdk_midi::Presets> bank;
    std::unique_ptr<qdk_audio_app::BrowserDB> database;
    juce::OwnedArray<qdk_midi::Preset> clipboard;
    juce::Array<juce::Colour> colours;
    std::unique_ptr<qdk_gui::PresetBrowserSelectionComponent> pane;
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vx_pane_bench");
};

// Each repetition calls the benchmark function again, and the static keeps the rig from being
// rebuilt. Callers fetch it before their loop, so the first build is not timed. It is never
// deleted, which also keeps JUCE up until the process ends.
Pane_Rig& rig()
{
    static auto* shared = new Pane_Rig();
    return *shared;
}

void BM_Browser_Refresh12800_Internal (benchmark::State& state)
{
    auto& r = rig();
    r.pane->source = qdk_gui::browser_rules::source_internal;

    for (auto _ : state)
        r.pane->refresh();

    state.counters["shown"] = (double) r.pane->shown_indexes.size();
}

void BM_Browser_Refresh12800_External (benchmark::State& state)
{
    auto& r = rig();
    r.pane->source = qdk_gui::browser_rules::source_external;
    r.pane->colour_mode = qdk_gui::PresetBrowserSelectionComponent::colour_patch_state;

    for (auto _ : state)
        r.pane->refresh();

    state.counters["shown"] = (double) r.pane->entry_keys.size();
}

// The text must stay the same as the pane's name filter, or the difference from the External
// refresh no longer shows the pane's own share.
void BM_Browser_Refresh12800_BaselineQuery (benchmark::State& state)
{
    auto& r = rig();
    int listed = 0;

    for (auto _ : state)
        listed = r.database->query (-1, -1, -1, -3, -1, "pad 4", {}).names.size();

    state.counters["listed"] = listed;
}
} // namespace

BENCHMARK (BM_Browser_Refresh12800_Internal)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Browser_Refresh12800_External)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Browser_Refresh12800_BaselineQuery)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
