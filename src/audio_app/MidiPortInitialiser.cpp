#include "audio_app/MidiPortInitialiser.h"

#include "app/AppState.h"
#include "audio_app/AppState.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"

namespace qdk_audio_app
{
namespace
{
// Connection states the setup page shows as a failure to open the synthesizer port.
constexpr int state_no_devices = 1;
constexpr int state_open_failed = 2;

// A device list holds the no-device entry first, so a usable list has at least two entries.
bool has_devices (const juce::StringArray& names)
{
    return names.size() > 1;
}
} // namespace

MidiPortInitialiser::Loop_Back_Names MidiPortInitialiser::loop_back_names (const juce::String& device_name)
{
    const auto base = loop_back_prefix + device_name;
    return {base + "_In", base + "_Out", base};
}

juce::String MidiPortInitialiser::counterpart_name (const juce::String& name)
{
    if (name.contains (" out"))
        return name.replace (" out", " in");
    if (name.contains (" Out"))
        return name.replace (" Out", " In");
    if (name.contains ("from "))
        return name.replace ("from ", "to ");
    return {};
}

MidiPortInitialiser::MidiPortInitialiser (AppState& settings_, qdk_midi::MIDIProcessor& processor_)
    : settings (settings_)
    , processor (&processor_)
{
}

MidiPortInitialiser::~MidiPortInitialiser()
{
    stopTimer();
}

void MidiPortInitialiser::log (const juce::String& text)
{
    // Into the log file as well as the monitor: how the instrument was found is what a user's
    // log needs when it was not.
    if (auto* p = processor.get())
        p->log (text, false, true);
}

void MidiPortInitialiser::scan_log (const juce::String& text)
{
    if (scan_logging)
        log (text);
}

//==============================================================================
bool MidiPortInitialiser::start (Completion on_done)
{
    // A plug-in host may build the plug-in, and so run this, on a thread of its own; the attempts
    // after the first always run on the message thread's timer, started last below.
    // One run at a time: a second start while attempts are pending has nothing to add.
    if (pending || processor == nullptr)
        return false;

    completion = std::move (on_done);
    attempts = 0;
    result = false;

    auto& engine = *processor;
    auto& synth = *engine.get_port (synth_port);

    const bool max_mode = settings.get_flag ("connect_midi_to_max");
    scan_logging = (bool) settings.get_setting ("log_port_scan") || qdk_app::release_stage != 0;

    synth.exact_match = max_mode || settings.in_port_suffix.isEmpty() || settings.out_port_suffix.isEmpty();
    synth.device_perspective = false;

    juce::StringArray candidates;

    if (max_mode)
    {
        candidates.add (max_port_name);
        synth.pair_by_suffix = true;
    }
    else
    {
        candidates = settings.device_port_names;
        synth.pair_by_suffix = false;
        synth.input_suffix = settings.in_port_suffix;
        synth.output_suffix = settings.out_port_suffix;
    }

    names = loop_back_names (settings.device_name);
    chosen = {};

    scan_log ("Opening MIDI ports: Filtered: " + juce::String (synth.filter ? 1 : 0));

    if (find_saved_pair (synth))
    {
        chosen = synth.saved_pair_name;
        synth.set_selected_name (chosen);
        scan_log ("Restored port: " + chosen);
    }
    else
    {
        chosen = choose_device (candidates, max_mode);
    }

    synth.log_pairs();

    if (settings.get_flag ("has_vmacro") || settings.get_flag ("has_midi_learn"))
        restrict_surface_port();

    open_loop_back_ports();

    const auto in_names = synth.get_input_list();
    const auto out_names = synth.get_output_list();

    if (!has_devices (in_names) || !has_devices (out_names))
    {
        log ("Initialise MIDI: No applicable default MIDI ports");
        result = false;

        if (auto done = std::move (completion))
            done (false);

        return false;
    }

    log ("Attempting to open MIDI in: num_ports: " + juce::String (in_names.size() - 1));

    const bool input_opened =
        chosen.isNotEmpty() ? engine.open_ports (synth_port, chosen, false) : engine.open_input (synth_port, 1);

    if (!input_opened)
    {
        engine.set_port_state (synth_port, has_devices (synth.get_input_list()) ? state_open_failed : state_no_devices);
        finish (false);
        return false;
    }

    log ("Attempting to open MIDI out: num_ports: " + juce::String (out_names.size() - 1));

    pending = true;
    attempt_output();
    return !pending && result;
}

bool MidiPortInitialiser::find_saved_pair (qdk_midi::MIDIPort& synth)
{
    if (synth.has_saved_pair())
        return true;

    // A filtered port lists only the devices its include names let through, and an earlier scan
    // left them naming the device it found then: a restored project that names another one would
    // never see it. The remembered device is looked for by its own name, as a scan looks for a
    // candidate; when it is not there the lists stay as they were.
    if (!synth.filter || synth.saved_pair_name.isEmpty() || synth.known_names.contains (synth.saved_pair_name))
        return false;

    const auto known = synth.known_names;
    const auto excluded = synth.excluded_devices;
    synth.set_name_lists ({synth.saved_pair_name}, {names.input, names.output, names.base});
    synth.refresh_devices (true, true);

    if (synth.find_pair (synth.saved_pair_name) >= 0)
        return true;

    synth.set_name_lists (known, excluded);
    synth.refresh_devices (true, false);
    return false;
}

juce::String MidiPortInitialiser::choose_device (const juce::StringArray& candidates, bool max_mode)
{
    auto& synth = *processor->get_port (synth_port);

    if (synth.saved_pair_name.isNotEmpty())
        log ("Initialise MIDI: Specified port " + synth.saved_pair_name + " not available");
    else
        log ("Initialise MIDI: No saved port");

    // The port's own matchers choose its device; the open steps then take the first one listed.
    if (synth.input_matcher && synth.output_matcher)
    {
        synth.refresh_devices (false, false);
        return {};
    }

    if (synth.default_name.isNotEmpty())
    {
        synth.refresh_devices (false, false);
        const auto name = synth.default_name;
        scan_log ("Using default port: " + name);
        return name;
    }

    if (synth.filter)
    {
        if (candidates.isEmpty())
            scan_log ("No default names for port scan(1)");

        for (const auto& candidate : candidates)
        {
            scan_log ("Scanning for: " + candidate + ", dynamic: " + (max_mode ? "1" : "0"));

            const juce::StringArray include =
                max_mode ? juce::StringArray{candidate, counterpart_name (candidate)} : juce::StringArray{candidate};
            synth.set_name_lists (include, {names.input, names.output, names.base});

            if (const int matches = synth.refresh_devices (true, true); matches != 0)
            {
                scan_log ("Matches: " + juce::String (matches) + ", using port: " + candidate);
                return candidate;
            }
        }

        return {};
    }

    synth.refresh_devices (false, false);

    if (candidates.isEmpty())
        scan_log ("No default names for port scan(2)");

    for (const auto& candidate : candidates)
    {
        scan_log ("Scanning for: " + candidate);

        if (!synth.has_input_device (candidate))
            continue;

        if (synth.has_output_device (candidate))
        {
            scan_log ("Selected: " + candidate);
            return candidate;
        }
    }

    return {};
}

void MidiPortInitialiser::restrict_surface_port()
{
    auto& surface = *processor->get_port (surface_port);
    surface.set_name_lists ({}, {chosen, names.output});

    // The control-surface port listed its devices when the engine started, so only a fresh
    // scan takes the new exclusions into account.
    surface.refresh_devices (true, false);
}

void MidiPortInitialiser::open_loop_back_ports()
{
    auto& engine = *processor;
    scan_log ("Opening virtual ports");

    auto prepare = [&engine] (int index, const juce::String& include)
    {
        auto& port = *engine.get_port (index);
        port.set_name_lists ({include}, {});
        port.set_show_all_ports (true, {}, {});
        port.refresh_devices (false, true);
    };

    // A loop-back port that is missing is no failure: the instance works without it.
    prepare (loop_back_output_port, names.input);
    if (engine.open_output_by_name (loop_back_output_port, names.input, false))
        log ("Opened virtual output: " + names.input);

    prepare (loop_back_input_port, names.output);
    if (engine.open_ports (loop_back_input_port, names.output, false))
        log ("Opened virtual input: " + names.output);
}

//==============================================================================
void MidiPortInitialiser::attempt_output()
{
    while (pending)
    {
        auto* engine = processor.get();

        if (engine == nullptr)
        {
            pending = false;
            result = false;
            if (auto done = std::move (completion))
                done (false);
            return;
        }

        const bool opened = chosen.isNotEmpty() ? engine->open_output_by_name (synth_port, chosen, false)
                                                : engine->open_output (synth_port, 1);
        ++attempts;

        if (opened)
        {
            finish (true);
            return;
        }

        if (attempts >= output_attempts)
        {
            const auto out_names = engine->get_port (synth_port)->get_output_list();
            engine->set_port_state (synth_port, has_devices (out_names) ? state_open_failed : state_no_devices);
            finish (false);
            return;
        }

        log ("Retrying");

        if (!pause_function)
        {
            startTimer (pause_ms);
            return;
        }

        pause_function (pause_ms);
    }
}

void MidiPortInitialiser::timerCallback()
{
    stopTimer();
    attempt_output();
}

void MidiPortInitialiser::finish (bool opened)
{
    pending = false;
    result = opened;

    if (auto* engine = processor.get())
    {
        engine->set_refresh_pending (true);
        log ("Opening MIDI ports completed");
    }

    if (auto done = std::move (completion))
        done (opened);
}
} // namespace qdk_audio_app
