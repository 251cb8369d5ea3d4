#include "app/SafeXmlReader.h"
#include "app/SettingsFiles.h"
#include "editions/zorva/ZorvaBrowserApp.h"
#include "library/BrowserDB.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// Readers of outside input whose work must follow the size of that input, each at 1x, 10x and 100x
// of one size (a time ten times the one before is linear; a hundred times, the square):
// - two elements whose attribute names interleave, every name new to the framework's string pool;
// - settings set one by one on an open settings file, and all together as a whole-state file's are;
// - a settings file of many keys opened (past the largest count a file may hold: refused);
// - a browser database of single-patch files (a pack each) loaded, and written back.

namespace
{
/** The framework, up for the settings files' timers and the database's application object. */
struct Framework
{
    juce::ScopedJuceInitialiser_GUI juce;
};

Framework& framework()
{
    static auto* shared = new Framework();
    return *shared;
}

juce::File bench_folder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vx_growth_bench");
    folder.createDirectory();
    return folder;
}

/** Names of one run are new to the pool: the pool keeps an earlier run's names for a while. */
std::string interleaved_names (int names)
{
    static int run = 0;
    const auto prefix = " r" + std::to_string (++run) + "_n";

    std::string text = "<Root><A";
    for (int i = 0; i < names; i += 2)
        text += prefix + std::to_string (i) + "=\"1\"";
    text += "/><B";
    for (int i = 1; i < names; i += 2)
        text += prefix + std::to_string (i) + "=\"2\"";
    return text + "/></Root>";
}

void BM_SafeReader_InterleavedAttributeNames (benchmark::State& state)
{
    size_t bytes = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto document = interleaved_names ((int) state.range (0));
        bytes = document.size();
        state.ResumeTiming();

        auto result = qdk_app::SafeXmlReader::parse (document.data(), document.size());
        benchmark::DoNotOptimize (result.element);

        state.PauseTiming();
        result.element.reset();
        state.ResumeTiming();
    }

    state.counters["bytes"] = (double) bytes;
}

juce::PropertiesFile::Options settings_options()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return options;
}

void write_bytes (const juce::File& file, const juce::String& text)
{
    file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void BM_Settings_SetOneByOne (benchmark::State& state)
{
    framework();
    const auto file = bench_folder().getChildFile ("set.settings");
    const auto count = (int) state.range (0);

    for (auto _ : state)
    {
        state.PauseTiming();
        write_bytes (file, "<PROPERTIES/>");
        auto settings = qdk_app::SettingsFiles::open (file, settings_options());
        state.ResumeTiming();

        for (int i = 0; i < count; ++i)
            settings->setValue ("key_" + juce::String (i), i);

        state.PauseTiming();
        settings.reset();
        state.ResumeTiming();
    }
}

// As a whole-state file's settings are taken now: all together.
void BM_Settings_SetTogether (benchmark::State& state)
{
    framework();
    const auto file = bench_folder().getChildFile ("together.settings");
    std::map<juce::String, juce::String> values;

    for (auto i = (int) state.range (0); --i >= 0;)
        values["key_" + juce::String (i)] = juce::String (i);

    for (auto _ : state)
    {
        state.PauseTiming();
        write_bytes (file, "<PROPERTIES/>");
        auto settings = qdk_app::SettingsFiles::open (file, settings_options());
        state.ResumeTiming();

        qdk_app::SettingsFiles::set_values (*settings, values);

        state.PauseTiming();
        settings.reset();
        state.ResumeTiming();
    }
}

void BM_Settings_OpenFileOfKeys (benchmark::State& state)
{
    framework();
    const auto file = bench_folder().getChildFile ("keys.settings");

    juce::XmlElement root ("PROPERTIES");
    for (auto i = (int) state.range (0); --i >= 0;)
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", "key_" + juce::String (i));
        value->setAttribute ("val", i);
    }
    const auto text = root.toString();

    for (auto _ : state)
    {
        state.PauseTiming();
        write_bytes (file, text);
        state.ResumeTiming();

        benchmark::DoNotOptimize (qdk_app::SettingsFiles::open (file, settings_options()));

        state.PauseTiming();
        qdk_app::SettingsFiles::damaged_name (file).deleteFile();
        state.ResumeTiming();
    }

    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
}

/** A database file as the program writes it, of single-patch files each in a folder of its own:
    each is a pack of its own.
*/
juce::String database_of_files (int count)
{
    juce::MemoryOutputStream text;
    text << "<BrowserDB><Patches user_category=\"0\" user_genre=\"0\">";

    for (int i = 0; i < count; ++i)
    {
        juce::XmlElement entry ("Entry");
        entry.setAttribute ("type", 0);
        entry.setAttribute ("id", juce::String::toHexString ((juce::int64) i * 2654435761).paddedLeft ('0', 64));
        entry.setAttribute ("index", 0);
        entry.setAttribute ("path", "/home/user/Documents/Quillmere/Voxarelle-Zorva/patches/Patch " + juce::String (i) +
                                        "/Patch.xml");
        entry.setAttribute ("name", "Patch " + juce::String (i));
        entry.setAttribute ("cat", i % 17);
        entry.setAttribute ("genre", i % 11);
        entry.setAttribute ("rating", i % 6);
        text << entry.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    text << "</Patches></BrowserDB>";
    return text.toString();
}

struct Database_Rig
{
    explicit Database_Rig (int count)
    {
        framework();
        app.folder = bench_folder().getChildFile ("db" + juce::String (count));
        app.folder.createDirectory();
        write_bytes (app.folder.getChildFile ("browserdb.xml"), database_of_files (count));
    }

    vx_test::Zorva_Browser_App app;
};

void BM_BrowserDB_LoadSinglePatchFiles (benchmark::State& state)
{
    Database_Rig rig ((int) state.range (0));
    int packs = 0;

    for (auto _ : state)
    {
        qdk_audio_app::BrowserDB db (&rig.app, nullptr, "browserdb", "db");
        db.load();
        packs = db.get_pack_count();
    }

    if (packs != (int) state.range (0))
        state.SkipWithError ("the database file was not read");
}

void BM_BrowserDB_WriteSinglePatchFiles (benchmark::State& state)
{
    Database_Rig rig ((int) state.range (0));
    qdk_audio_app::BrowserDB db (&rig.app, nullptr, "browserdb", "db");
    db.load();

    for (auto _ : state)
        db.write_xml();
}
} // namespace

BENCHMARK (BM_SafeReader_InterleavedAttributeNames)
    ->Arg (160)
    ->Arg (1600)
    ->Arg (16000)
    ->Arg (48000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
BENCHMARK (BM_Settings_SetOneByOne)->Arg (40)->Arg (400)->Arg (4000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Settings_SetTogether)->Arg (40)->Arg (400)->Arg (4000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Settings_OpenFileOfKeys)
    ->Arg (40)
    ->Arg (400)
    ->Arg (4000)
    ->Arg (30000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3);
BENCHMARK (BM_BrowserDB_LoadSinglePatchFiles)
    ->Arg (1000)
    ->Arg (10000)
    ->Arg (100000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
BENCHMARK (BM_BrowserDB_WriteSinglePatchFiles)
    ->Arg (1000)
    ->Arg (10000)
    ->Arg (100000)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
