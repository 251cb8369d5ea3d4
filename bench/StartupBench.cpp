#include "audio_app/AudioApp_Base.h"
#include "audio_app/AudioProcessor_Base.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "library/PresetLoaderTask.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "platform/BareDisplaySupport.h"
#include "platform/StandardFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// The edition's start-up to ready, as the standalone program starts it with the emulated
// instrument: the processor and its application object are made (settings files, log, data model,
// parameter rebuild, patch lists), port 0 is open on the instrument, and the main bank is loaded by
// the background loader. Measured on a home whose data folder exists (every start after the
// first) and on a fresh home (the first start also writes the bank's 1024 patch files).
// The baseline, in the same run, is a bare JUCE application start: a settings file, the MIDI
// device lists and a window with a component of the editor's size, drawn.
// Goal: under 1.5 s and under 2 times the bare start.
// The standalone program's start to its window drawn on screen is measured the same two ways; the
// first start writes its patch files on a worker, after the window is up.
// A window counts as shown once every pixel of it has been painted since it was mapped and handed
// to the display, on both sides alike: mapping a window draws nothing.
// The same pair is also measured as whole processes, as a person starts a program: this benchmark
// program runs itself as a child that does one start and exits at once (the framework's start-up,
// the display connection and the first window included on both sides).
// Whole process to a drawn, connected editor with the fetched patch: the child starts as the
// standalone program does (processor, editor in a hidden window that the start-up shows) and ends
// once port 0 is connected to the instrument, a fetched patch has reached the editor and the window
// is drawn with it; on a used home and on a fresh one, against the bare application's whole process
// drawing a window of the editor's size.

namespace
{
constexpr int ready_timeout_ms = 10000;

// The process's device list is made when it is first asked for, which another benchmark of this
// program may do before the first processor offers the emulated instrument: offered before main.
const bool emulated_synth_requested = []
{
    setenv ("VOXARELLE_EMULATED_SYNTH", "1", 1);
    qdk_platform::offer_emulated_synth();
    return true;
}();
constexpr int repetitions = 7;

/** The framework, up before anything that needs it and kept up to the end. */
void keep_framework_up()
{
    static const bool display_prepared = []
    {
        qdk_platform::prepare_bare_display();
        return true;
    }();
    // Never shut down: the processors' process-wide objects go at exit, after any static would.
    static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (display_prepared, framework);
}

/** HOME (and with it the documents and application-data folders) in a temporary folder. */
struct Temp_Home
{
    Temp_Home()
        : folder (juce::File::createTempFile ("home"))
        , previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~Temp_Home()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File folder;
    juce::String previous;
};

bool run_until (const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ready_timeout_ms;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

/** A window that knows when it has been drawn: its own paint over its children comes last in every
    frame, so the areas it sees are areas painted in full.
*/
struct Drawn_Window : juce::DocumentWindow
{
    using juce::DocumentWindow::DocumentWindow;

    void paintOverChildren (juce::Graphics& g) override { painted.add (g.getClipBounds()); }

    /** Whether every pixel has been painted since the window was shown. What is waiting to be
        painted is painted first (it would be at the next frame): a window drawn once and changed
        since is not drawn yet.
    */
    bool drawn()
    {
        if (!isVisible())
        {
            painted.clear();
            return false;
        }

        if (auto* peer = getPeer())
            peer->performAnyPendingRepaintsNow();

        return painted.containsRectangle (getLocalBounds());
    }

    juce::RectangleList<int> painted;
};

/** Milliseconds spent in each phase of the last starts, summed. */
struct Phases
{
    double made = 0, ports = 0, bank = 0;
};

/** Starts the program's processor and waits until it is ready; false when it never was. */
bool start_to_ready (std::unique_ptr<juce::AudioProcessor>& processor, Phases& phases)
{
    auto t0 = juce::Time::getMillisecondCounterHiRes();
    processor.reset (createPluginFilter());
    auto t1 = juce::Time::getMillisecondCounterHiRes();
    phases.made += t1 - t0;
    auto& app = *dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*processor).get_app();
    auto* port = app.get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port);

    if (port == nullptr || !run_until ([port] { return port->is_output_open(); }))
        return false;

    auto t2 = juce::Time::getMillisecondCounterHiRes();
    phases.ports += t2 - t1;
    app.load_presets_in_bg (false);
    auto* loader = app.get_preset_loader();
    const bool loaded = loader != nullptr && run_until ([loader] { return !loader->isThreadRunning(); });
    phases.bank += juce::Time::getMillisecondCounterHiRes() - t2;
    return loaded;
}

void run_startup_benchmark (benchmark::State& state, bool fresh_home)
{
    keep_framework_up();
    juce::ignoreUnused (emulated_synth_requested);
    auto home = std::make_unique<Temp_Home>();

    // A start that leaves the data folder behind, for the later starts to find.
    if (!fresh_home)
    {
        std::unique_ptr<juce::AudioProcessor> first;
        Phases ignored;
        start_to_ready (first, ignored);
    }

    bool ready = true;
    Phases phases;

    for (auto _ : state)
    {
        state.PauseTiming();
        if (fresh_home)
            home = std::make_unique<Temp_Home>();
        state.ResumeTiming();

        std::unique_ptr<juce::AudioProcessor> processor;
        ready = start_to_ready (processor, phases) && ready;

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }

    if (!ready)
        state.SkipWithError ("the program was not ready in time");

    const auto runs = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["made_ms"] = phases.made / runs;
    state.counters["ports_ms"] = phases.ports / runs;
    state.counters["bank_ms"] = phases.bank / runs;
}

/** The standalone program's start to its window drawn on screen: the processor is made (its
    start-up runs), its editor goes into a hidden window, the start-up's asynchronous update shows
    it, and it is painted.
*/
void run_shown_window_benchmark (benchmark::State& state, bool fresh_home)
{
    keep_framework_up();
    juce::ignoreUnused (emulated_synth_requested);
    auto home = std::make_unique<Temp_Home>();

    const auto start_and_show = []
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        auto window =
            std::make_unique<Drawn_Window> ("Voxarelle-Zorva", juce::Colours::black, juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (processor->createEditorIfNeeded(), true);
        window->setVisible (false);
        const bool shown = run_until ([&window] { return window->drawn(); });
        return std::make_pair (std::move (processor), std::make_pair (std::move (window), shown));
    };

    // A start that leaves the data folder behind, for the later starts to find.
    if (!fresh_home)
    {
        auto first = start_and_show();
        first.second.first.reset();
    }

    bool shown = true;

    for (auto _ : state)
    {
        state.PauseTiming();
        if (fresh_home)
            home = std::make_unique<Temp_Home>();
        state.ResumeTiming();

        auto started = start_and_show();
        shown = started.second.second && shown;

        state.PauseTiming();
        started.second.first.reset(); // the editor goes before its processor
        started.first.reset();
        state.ResumeTiming();
    }

    if (!shown)
        state.SkipWithError ("the window was not drawn in time");
}

void BM_Startup_ZorvaToShownWindow (benchmark::State& state)
{
    run_shown_window_benchmark (state, false);
}

void BM_Startup_ZorvaToShownWindow_FreshHome (benchmark::State& state)
{
    run_shown_window_benchmark (state, true);
}

void BM_Startup_ZorvaToReady (benchmark::State& state)
{
    run_startup_benchmark (state, false);
}

void BM_Startup_ZorvaToReady_FreshHome (benchmark::State& state)
{
    run_startup_benchmark (state, true);
}

/** The bare application's page: a component that paints all of itself. */
struct Bare_Page : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
};

/** The bare JUCE application's start: a settings file, the MIDI device lists and a window with a
    component of the given size, drawn. False when it was not drawn in time.
*/
bool bare_application_start (juce::Point<int> size)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Bare";
    options.filenameSuffix = ".settings";
    options.folderName = qdk_platform::StandardFolders::applicationData().getChildFile ("Bare").getFullPathName();
    juce::PropertiesFile settings (options);
    settings.setValue ("started", true);
    settings.saveIfNeeded();

    benchmark::DoNotOptimize (juce::MidiInput::getAvailableDevices().size());
    benchmark::DoNotOptimize (juce::MidiOutput::getAvailableDevices().size());

    Drawn_Window window ("Bare", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar (true);
    auto* page = new Bare_Page();
    page->setSize (size.x, size.y);
    window.setContentOwned (page, true);
    window.setVisible (true);
    return run_until ([&window] { return window.drawn(); });
}

constexpr int child_timeout_ms = 30000;
constexpr const char* editor_size_tag = "editor size ";

/** The size of the editor as a start shows it, learnt once from a whole start of the program in a
    child process (so this process keeps no processor of its own); empty when the start failed.
*/
juce::Point<int> editor_size()
{
    static const auto size = []
    {
        Temp_Home home;
        juce::ChildProcess child;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

        if (!child.start (juce::StringArray{self, "--vx-startup-child=zorva_editor"}, juce::ChildProcess::wantStdOut))
            return juce::Point<int>();

        const auto output = child.readAllProcessOutput();
        const auto line =
            output.fromFirstOccurrenceOf (editor_size_tag, false, false).upToFirstOccurrenceOf ("\n", false, false);
        const auto w = line.upToFirstOccurrenceOf ("x", false, false).getIntValue();
        const auto h = line.fromFirstOccurrenceOf ("x", false, false).getIntValue();
        return w > 0 && h > 0 ? juce::Point<int> (w, h) : juce::Point<int>();
    }();
    return size;
}

void BM_Startup_BaselineBareJuceApplication (benchmark::State& state)
{
    const auto size = editor_size();
    keep_framework_up();
    Temp_Home home;
    bool drawn = !size.isOrigin();

    for (auto _ : state)
        drawn = drawn && bare_application_start (size);

    if (!drawn)
        state.SkipWithError ("the bare window was not drawn in time");
    state.counters["width"] = size.x;
    state.counters["height"] = size.y;
}

/** Runs this program as a start-up child of that kind; false when it failed or did not end. */
bool run_child (const char* kind, const juce::StringArray& more = {})
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::StringArray arguments{self, juce::String ("--vx-startup-child=") + kind};
    arguments.addArray (more);

    if (!child.start (arguments, 0))
        return false;

    return child.waitForProcessToFinish (child_timeout_ms) && child.getExitCode() == 0;
}

void run_process_benchmark (benchmark::State& state, const char* kind, bool fresh_home = false,
                            const juce::StringArray& more = {})
{
    // The children inherit the temporary home; one start first leaves the data folder in it,
    // unless every start is to find a fresh one.
    auto home = std::make_unique<Temp_Home>();
    bool ok = fresh_home || run_child (kind, more);

    for (auto _ : state)
    {
        if (fresh_home)
        {
            state.PauseTiming();
            home = std::make_unique<Temp_Home>();
            state.ResumeTiming();
        }
        ok = run_child (kind, more) && ok;
    }

    if (!ok)
        state.SkipWithError ("a child start failed");
}

void BM_Startup_Process_ZorvaToReady (benchmark::State& state)
{
    run_process_benchmark (state, "zorva");
}

void BM_Startup_Process_ZorvaToReady_FreshHome (benchmark::State& state)
{
    run_process_benchmark (state, "zorva", true);
}

void BM_Startup_Process_BareJuceApplication (benchmark::State& state)
{
    const auto size = editor_size();

    if (size.isOrigin())
    {
        for (auto _ : state)
            ;
        state.SkipWithError ("the editor's size could not be learnt");
        return;
    }

    run_process_benchmark (state, "bare", false, {juce::String (size.x), juce::String (size.y)});
    state.counters["width"] = size.x;
    state.counters["height"] = size.y;
}

void BM_Startup_Process_ZorvaToShownEditor (benchmark::State& state)
{
    run_process_benchmark (state, "zorva_editor");
}

void BM_Startup_Process_ZorvaToShownEditor_FreshHome (benchmark::State& state)
{
    run_process_benchmark (state, "zorva_editor", true);
}

/** Counts the patches that fetches brought to the editor (told on the message thread). */
struct Fetch_Counter : qdk_midi::Sysex_Processor::Listener
{
    void name_received (const juce::String&) override { ++fetched; }
    int fetched = 0;
};

/** One start as the standalone program makes it, to its window drawn, connected, with the fetched
    patch in the editor; exits with 0 there, with 1 when it did not get there in time. The exit
    skips the shut-down, which no person waits for. The editor's size goes to the output, for the
    bare application to draw the same.
*/
[[noreturn]] void start_to_shown_editor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto& app = *dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*processor).get_app();
    auto* engine = app.get_midi_processor();
    auto* sysex = engine != nullptr ? engine->get_sysex_processor() : nullptr;
    auto* port = engine != nullptr ? engine->get_port (qdk_midi::MIDIProcessor::synth_port) : nullptr;

    if (sysex == nullptr || port == nullptr)
        std::_Exit (1);

    Fetch_Counter counter;
    sysex->add_listener (&counter);

    Drawn_Window window ("Voxarelle-Zorva", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar (true);
    window.setContentOwned (processor->createEditorIfNeeded(), true);
    window.setVisible (false);

    constexpr int connected_state = 0;
    const bool ready = run_until (
        [&]
        {
            return window.isVisible() && port->get_state() == connected_state && port->is_output_open() &&
                   counter.fetched > 0;
        });

    // The editor's own refresh after the fetch was posted before this; what it changed is then
    // painted before the window counts as drawn.
    bool refreshed = false;
    juce::MessageManager::callAsync ([&refreshed] { refreshed = true; });
    const bool drawn = ready && run_until ([&] { return refreshed && window.drawn(); });

    if (auto* content = window.getContentComponent(); drawn && content != nullptr)
    {
        std::printf ("%s%dx%d\n", editor_size_tag, content->getWidth(), content->getHeight());
        std::fflush (stdout);
    }

    std::_Exit (drawn ? 0 : 1);
}
} // namespace

BENCHMARK (BM_Startup_ZorvaToReady)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_ZorvaToReady_FreshHome)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_ZorvaToShownWindow)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_ZorvaToShownWindow_FreshHome)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_Process_ZorvaToReady_FreshHome)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_Process_ZorvaToReady)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_Process_ZorvaToShownEditor_FreshHome)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_Process_ZorvaToShownEditor)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_Process_BareJuceApplication)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);
BENCHMARK (BM_Startup_BaselineBareJuceApplication)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (repetitions)
    ->UseRealTime()
    ->ReportAggregatesOnly (true);

int run_startup_child (const char* kind, int argc, char** argv)
{
    // Exit at once when ready, skipping the shut-down, which neither side would show a person.
    keep_framework_up();

    if (std::strcmp (kind, "bare") == 0)
    {
        // The size follows the kind: width, then height.
        const int w = argc > 0 ? std::atoi (argv[0]) : 0, h = argc > 1 ? std::atoi (argv[1]) : 0;

        if (w <= 0 || h <= 0)
            std::_Exit (2);

        std::_Exit (bare_application_start ({w, h}) ? 0 : 1);
    }

    if (std::strcmp (kind, "zorva") == 0)
    {
        juce::ignoreUnused (emulated_synth_requested);
        std::unique_ptr<juce::AudioProcessor> processor;
        Phases phases;
        std::_Exit (start_to_ready (processor, phases) ? 0 : 1);
    }

    if (std::strcmp (kind, "zorva_editor") == 0)
    {
        juce::ignoreUnused (emulated_synth_requested);
        start_to_shown_editor();
    }

    return 2;
}
