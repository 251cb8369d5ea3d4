/*
 * Runs the MIDI engine around a fixed set of ports: it creates them, opens and closes their
 * devices, performs the identity handshake and keeps the engine's settings. A connection goes from
 * send_handshake to handshake_succeeded or handshake_failed, or straight to success when the port
 * expects no reply. Work that must not run on the calling thread goes through triggerAsyncUpdate;
 * handleAsyncUpdate then fetches the edit patch after a connection and drains the queue of host
 * updates. Separate locks guard incoming tables, repeated sending and the host queue, and
 * replace_parameters takes the host queue's lock while it holds input_lock.
 */
#include "midi/MIDIProcessor.h"

#include "app/AppState.h"
#include "app/App_Interface.h"
#include "app/AudioApp_Interface.h"
#include "app/Log.h"
#include "app/ProcessFlags.h"
#include "library/Presets.h"
#include "midi/ArpRepeat.h"
#include "midi/IncomingTables.h"
#include "midi/MIDIProcessor_Preset_Services.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/OSC_Link.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"

#include <algorithm>

namespace qdk_midi
{
namespace
{

// Settings keys of the processor, in the order save_settings writes them.
constexpr const char* key_midi_ch = "midi_ch";
constexpr const char* key_midi_thru = "midi_thru";
constexpr const char* key_midi_in = "midi_in";
constexpr const char* key_midi_sets_dirty = "midi_sets_dirty";
// The keys that end in an underscore are prefixes: port_key appends the port number, so port 1 is
// stored under "midi_port_1".
constexpr const char* key_midi_port = "midi_port_";
constexpr const char* key_midi_ch_port = "midi_ch_";
constexpr const char* key_midi_filter = "midi_filter_";
constexpr const char* key_midi_chs = "midi_chs_";
constexpr const char* key_midi_map = "midi_map_";

juce::String port_key (const char* prefix, int port)
{
    return juce::String (prefix) + juce::String (port);
}

juce::int64 now_ms()
{
    // Multiplying before dividing keeps the milliseconds; the other order would round down to
    // whole seconds first. The tick counter is meant for measuring intervals and is unrelated to
    // the time of day.
    return juce::Time::getHighResolutionTicks() * 1000 / juce::Time::getHighResolutionTicksPerSecond();
}
} // namespace

// Matches the start of a message against a pattern. With the pattern F0, pattern_any, 06,
// pattern_end, the message F0 7E 06 02 matches at the end mark, while F0 7E fails because its
// third byte is missing.
bool sysex_matches (const juce::uint8* data, int size, const std::vector<juce::uint8>& pattern)
{
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        // The end mark is tested before the size, so that a message which stops exactly where the
        // mark stands still matches.
        if (pattern[i] == Sysex_Messages::pattern_end)
            return true;
        // Outside data is never read past its end.
        if ((int) i >= size)
            return false;
        if (pattern[i] != Sysex_Messages::pattern_any && pattern[i] != data[i])
            return false;
    }
    // A pattern without an end mark matches here too, even if the message goes on after it, and an
    // empty pattern matches everything. check_identity_reply is stricter and compares the sizes in
    // that case.
    return true;
}

//==============================================================================
MIDIProcessor::MIDIProcessor (qdk_app::AudioApp_Interface* application, qdk_app::Sequencer_Interface* seq,
                              Parameters* parameter_set, Sysex_Processor* sysex, int max_msb)
    : Storage_Base ("MIDIProcessor")
    , parameters (parameter_set)
    , sysex_processor (sysex)
    , max_nrpn_msb (max_msb)
    , app (application)
    , sequencer (seq)
    , sysex_engine (std::make_unique<MIDIProcessor_Sysex_Engine> (*this))
    , owned_sysex (sysex)
    , monitor (qdk_app::is_phone_or_tablet() ? 20 : 40)
{
    for (auto& s : input_sources)
        s = nullptr;

    // The processor works without a sysex processor; the methods that depend on one then answer
    // empty or do nothing. When there is one, it gets its engine before the preset services are
    // built on it.
    if (sysex != nullptr)
    {
        sysex->set_midi_processor (this);
        sysex->set_engine (sysex_engine.get());
        preset_services = std::make_unique<MIDIProcessor_Preset_Services> (*this, *sysex);
        Preset_Services::attach (this, preset_services.get());
    }

    if (app != nullptr)
        app->set_midi_processor (this);

    // The ports come into being in init, so the ArpRepeat is created after it. The destructor goes
    // the other way and drops it while the ports still exist.
    init();
    arp_repeat = std::make_unique<ArpRepeat> (this);
}

MIDIProcessor::~MIDIProcessor()
{
    // First, while the ports are open: the engine releases the notes it still holds.
    arp_repeat.reset();

    // Whatever services are registered for this processor die with it; a link left behind is no
    // longer found under this address.
    Preset_Services::attach (this, nullptr);
    qdk_app::OSC_Link_Interface::attach (this, nullptr);

    // Uploads, timers and pending updates are stopped before the ports go, because their callbacks
    // use the ports.
    stop_patch_uploads();
    stopTimer (timer_sysex_repeat);
    stopTimer (timer_deferred_fetch);
    cancelPendingUpdate();

    // Needs the ports, so it has to come before they are cleared. The qualified name states which
    // version runs: during destruction no override of a derived class can be reached.
    MIDIProcessor::all_notes_off (false);

    // All inputs are stopped before the first port is destroyed, so that a message arriving on one
    // port does not meet a half-cleared list.
    for (auto& p : ports)
        if (auto* in = p->get_input())
            in->stop();

    ports.clear();
}

std::optional<bool> MIDIProcessor::get_sysex_eight_bit() const
{
    // An empty answer means that there is no sysex processor to ask, which differs from a setting
    // of false.
    if (sysex_processor == nullptr)
        return {};
    return sysex_processor->eight_bit.load();
}

std::optional<int> MIDIProcessor::convert_sysex_fallback (const Parameter& p, int raw, int converted)
{
    if (sysex_processor == nullptr)
        return {};
    return sysex_processor->convert_fallback (p, raw, converted);
}

void MIDIProcessor::init()
{
    juce::String host_text = "Standalone";
    if (qdk_app::host_is_vst3)
        host_text = "VST3";
    else if (qdk_app::host_is_vst)
        host_text = "VST";
    else if (qdk_app::host_is_au)
        host_text = "AU";

    if (host_text != "Standalone")
        host_text << " " << juce::PluginHostType().getHostDescription();

    if (app != nullptr)
    {
        juce::String platform, os;
        // An application that is not an App_Interface is still logged, with platform and system
        // left blank.
        if (auto* base = dynamic_cast<qdk_app::App_Interface*> (app))
        {
            platform = base->get_platform_name().toUpperCase();
            os = base->get_os_version();
        }

        log ("Version: " + app->get_version_info() + "; " + juce::Time::getCurrentTime().toString (true, true) + " - " +
             platform + " " + os + " - " + host_text);
        log ("Fetch interval: " + juce::String (get_setting_int ("bulk_fetch_interval", 0)) +
             ", upload interval: " + juce::String (get_setting_int ("bulk_upload_interval", 100)));
    }

    for (int i = 0; i < num_ports; ++i)
    {
        // A port's place in the vector equals the index it is given, which get_port and the
        // constants for the port roles depend on.
        ports.push_back (std::make_unique<MIDIPort> (this, i));
        input_sources[(size_t) i] = nullptr;
    }

    // The control-surface port offers every device.
    if (auto& surface = *ports[control_surface_port]; surface.filter)
    {
        // The filter is switched off before the scan, since the scan is what applies it. Force
        // makes the lists be read again even on a frozen port.
        surface.filter = false;
        surface.refresh_devices (true, true);
    }

    for (int i = 0; i < num_vmacros; ++i)
        vmacros[(size_t) i].index = i;
    for (int i = 0; i < num_vmods; ++i)
    {
        vmods[(size_t) i].engine = this;
        vmods[(size_t) i].index = i;
    }
    for (int i = 0; i < num_vlfos; ++i)
    {
        // The assignment replaces the whole object, so the engine pointer has to be set after it.
        vlfos[(size_t) i] = LFO (i);
        vlfos[(size_t) i].engine = this;
    }
    for (int i = 0; i < num_venvs; ++i)
    {
        venvs[(size_t) i].engine = this;
        venvs[(size_t) i].index = i;
    }
}

//==============================================================================
qdk_app::AppState* MIDIProcessor::get_app_state() const
{
    return app != nullptr ? app->get_app_state() : nullptr;
}

int MIDIProcessor::get_setting_int (const juce::String& key, int default_value) const
{
    // The setting goes through text, so the default applies only where get_setting_or falls back
    // to it or there is no app state. A stored text that does not start with a number reads as 0.
    if (auto* state = get_app_state())
        return state->get_setting_or (key, default_value).toString().getIntValue();
    return default_value;
}

bool MIDIProcessor::is_plugin()
{
    return qdk_app::host_is_vst3 || qdk_app::host_is_vst || qdk_app::host_is_au;
}

MIDIPort* MIDIProcessor::get_port (int port) const
{
    // An index outside the list gives null, so callers can pass a port number unchecked as long as
    // they test the answer.
    return port >= 0 && port < (int) ports.size() ? ports[(size_t) port].get() : nullptr;
}

Parameter* MIDIProcessor::get_param_at (int index) const
{
    auto* p = parameters != nullptr ? parameters->get_param (index) : nullptr;
    jassert (p != nullptr); // an index outside the set is a programming error
    return p;
}

void MIDIProcessor::set_sysex_parameters (const std::vector<std::pair<int, Parameter*>>& by_index)
{
    // Every build of the set reports its rows here. A first build's rows take their slots of
    // incoming MIDI now; a rebuild's wait until the replaced parameters have left the tables
    // (replace_parameters), which hold their slots until then.
    if (parameters != nullptr && parameters->get_replaced_count() == 0)
        enter_parameters (*this);

    if (sysex_processor == nullptr)
        return;

    // The new map is filled before the lock is taken, and input handling waits only for the swap.
    // The old contents end up in copy, which is declared before the lock and so is freed after its
    // release.
    Flat_Map<int, Parameter*> copy;
    copy.assign_sorted (by_index);
    const juce::ScopedLock sl (input_lock);
    sysex_processor->parameters.swap (copy);
}

void MIDIProcessor::replace_parameters (const std::function<Parameter*(Parameter*)>& successor)
{
    // Held for the whole exchange, so that code working under this lock never finds some tables
    // with the old parameters and others with the new ones.
    const juce::ScopedLock sl (input_lock);

    // Only the synthesizer port drops the entries of replaced parameters that have a control. On
    // the other ports a learned control moves to the successor and stays bound.
    for (size_t i = 0; i < ports.size(); ++i)
        ports[i]->replace_parameters (successor, (int) i == synth_port);
    // A slot whose replaced parameter had no successor is free now for a new row.
    enter_parameters (*this);

    if (auto* link = OSC_Link::of (*this))
        link->replace_parameters (successor);

    if (sysex_processor != nullptr)
        sysex_processor->replace_parameters (successor);

    // A target whose parameter has no successor becomes null, which both loops treat as an unused
    // target. The pointer must not stay, as it would name a parameter that has left the set.
    for (auto& macro : vmacros)
        for (auto& target : macro.targets)
            if (target.parameter != nullptr)
                target.parameter = successor (target.parameter);

    for (auto& vmod : vmods)
        if (vmod.target != nullptr)
            vmod.target = successor (vmod.target);

    // A queued host update of a replaced parameter is stale: the host map now points elsewhere.
    const juce::ScopedLock queue (host_queue_lock);
    // An update is kept when its parameter is its own successor, and also when it has no
    // parameter. Those of replaced or removed parameters are dropped, even if a successor exists.
    host_queue.erase (std::remove_if (host_queue.begin(), host_queue.end(),
                                      [&successor] (const Host_Update& u)
                                      { return u.parameter != nullptr && successor (u.parameter) != u.parameter; }),
                      host_queue.end());
}

void MIDIProcessor::refresh_osc()
{
    // Set before the checks below, so it takes effect even when OSC is absent or disabled.
    input_active = true;

    auto* link = OSC_Link::of (*this);
    if (link == nullptr || !link->is_enabled())
        return;

    if (auto* bank = app != nullptr ? dynamic_cast<Presets*> (app->get_presets()) : nullptr)
        bank->send_names_osc();

    if (parameters != nullptr)
        parameters->send_all_osc (true, true);
}

Presets* MIDIProcessor::get_presets() const
{
    // This is the application's current bank, while refresh_osc asks for get_presets; the two
    // calls need not give the same object. Null when there is no application or the bank is of
    // another type.
    return app != nullptr ? dynamic_cast<Presets*> (app->get_current_presets()) : nullptr;
}

void MIDIProcessor::set_input_source (int port, MidiInputConnection* source)
{
    if (port >= 0 && port < num_ports)
        input_sources[(size_t) port] = source;
}

//==============================================================================
//==============================================================================
bool MIDIProcessor::open_ports (int port, const juce::String& name, bool set_connected)
{
    // Despite the plural name this opens the input side alone; open_output_by_name does the
    // output.
    auto* p = get_port (port);
    return p != nullptr && p->open_by_name (name, true, set_connected);
}

bool MIDIProcessor::open_output_by_name (int port, const juce::String& name, bool set_connected)
{
    auto* p = get_port (port);
    return p != nullptr && p->open_by_name (name, false, set_connected);
}

namespace
{
// Opens one side of the chosen pair. Choosing the "[None]" entry (index below 1) means using no
// device: nothing to open, nothing failed. A pair that is not in the list fails.
bool open_chosen_pair (MIDIPort* p, int pair_index, bool output)
{
    if (p == nullptr)
        return false;

    if (pair_index < 1)
        return true;

    if (pair_index >= (int) p->get_pairs().size())
        return false;

    // A copy, so that the pair being opened does not depend on the port's list staying unchanged
    // meanwhile.
    const auto pair = p->get_pairs()[(size_t) pair_index];
    return output ? p->open_out (pair) : p->open_in (pair);
}
} // namespace

bool MIDIProcessor::open_input (int port, int pair_index)
{
    return open_chosen_pair (get_port (port), pair_index, false);
}

bool MIDIProcessor::open_output (int port, int pair_index)
{
    return open_chosen_pair (get_port (port), pair_index, true);
}

bool MIDIProcessor::close_input (int port, bool notify)
{
    auto* p = get_port (port);
    return p != nullptr && p->close_in (notify);
}

bool MIDIProcessor::close_output (int port, bool notify)
{
    auto* p = get_port (port);
    return p != nullptr && p->close_out (notify);
}

void MIDIProcessor::get_input_names (juce::Array<juce::MidiDeviceInfo>& list, int)
{
    // The unnamed argument has no influence: the list holds every input the system reports, before
    // any port's filter.
    list = qdk_platform::midi_devices().get_available_inputs();
}

void MIDIProcessor::get_output_names (juce::Array<juce::MidiDeviceInfo>& list, int)
{
    list = qdk_platform::midi_devices().get_available_outputs();
}

void MIDIProcessor::set_port_state (int port, int new_state)
{
    if (auto* p = get_port (port))
        p->set_state (new_state, true);
}

juce::String MIDIProcessor::get_port_name (int port) const
{
    // The text carries the index and the number of ports: index 7 with 2 ports gives "Unknown
    // input:7:2".
    if (port < 0 || port >= (int) ports.size())
        return "Unknown input:" + juce::String (port) + ":" + juce::String ((int) ports.size());

    if (const auto* sel = ports[(size_t) port]->get_selected())
        return sel->input_name;
    return MIDIPort::none_name;
}

// Scans the devices again and reconnects a port by name. True means that both sides were opened by
// this call.
bool MIDIProcessor::reopen_port (int port, const juce::String& name)
{
    auto* p = get_port (port);
    if (p == nullptr)
        return false;

    // A frozen port would ignore the refresh below, which runs without force.
    p->frozen = false;
    const auto* before = p->get_selected();
    // The name is copied out because the refresh may rebuild the list of pairs, after which the
    // pointer taken before it can no longer be used.
    const auto display = before != nullptr ? before->display_name : juce::String();
    p->refresh_devices (false, true);

    // If the earlier pair is still listed, both sides are closed first, so that the device is
    // opened afresh and not left on a connection from before the scan.
    if (display.isNotEmpty() && p->find_pair (display) >= 0)
    {
        p->close_in (true);
        p->close_out (true);
    }

    // Asked for again, since the refresh and the closing may have changed the selection.
    const auto* sel = p->get_selected();
    // One closed side is enough to open both again. The output is tried only after the input has
    // opened, so a failed input leaves the output as it is.
    if ((sel == nullptr || !sel->input_open || !sel->output_open) && name.isNotEmpty() && name != MIDIPort::none_name)
        return open_ports (port, name, false) && open_output_by_name (port, name, false);

    // Also reached when both sides are already open or no usable name was given, so false does not
    // by itself mean that a device failed.
    return false;
}

void MIDIProcessor::add_port_listener (MIDIPort::Listener* listener)
{
    for (auto& p : ports)
        p->add_listener (listener);
}

void MIDIProcessor::add_listener (Listener* listener)
{
    if (listener == nullptr)
        return;

    listeners.add (listener); // a ListenerList adds a listener once
    // The new listener is told at once, so that one added after load_settings still picks up the
    // current values.
    listener->settings_loaded (this);
}

//==============================================================================
void MIDIProcessor::load_settings (juce::PropertySet& properties)
{
    // Reads the settings back into the processor and its ports. Devices are not opened here: the
    // saved pair name is only noted on the port.
    const auto global = qdk_app::global_app_state();
    const bool control_surface_mode = global != nullptr && global->get_flag ("vxcontrol");
    // Only the number 1 counts as on; a missing key reads as off.
    auto flag = [&properties] (const juce::String& key) { return properties.getIntValue (key, 0) == 1; };
    auto& synth = *ports[synth_port];

    midi_channel = properties.getIntValue (key_midi_ch, 0);
    midi_thru = flag (key_midi_thru);
    midi_in = flag (key_midi_in);
    midi_sets_dirty = flag (key_midi_sets_dirty);

    synth.saved_pair_name = properties.getValue (port_key (key_midi_port, synth_port));

    // A missing key or a stored -1 leaves the channel the port already has.
    if (const auto key = port_key (key_midi_ch_port, synth_port); properties.containsKey (key))
        if (const int ch = properties.getIntValue (key); ch != -1)
            synth.default_channel = ch;

    // A change of filter alters which devices are accepted, so the lists are read again, but only
    // then. A missing key counts as off and therefore causes a scan on a port whose filter is on.
    if (const bool f = flag (port_key (key_midi_filter, synth_port)); f != synth.filter)
    {
        synth.filter = f;
        synth.refresh_devices (true, true);
    }

    if (auto* link = OSC_Link::of (*this))
        link->load_settings (properties);

    send_pc_on_load = flag ("send_pc_on_load");
    send_state_on_pc = flag ("send_state_on_pc");
    local_off = flag ("local_off");
    remote_mode = properties.getIntValue ("remote_mode", 0);

    pattern_play = flag ("pattern_play");

    // The host's MIDI connection is the plug-in's, and only where the edition offers the switch.
    const auto* state = get_app_state();
    // All conditions must hold, so a setting stored as on has no effect in the standalone
    // application.
    host_midi_mode = is_plugin() && state != nullptr && state->get_flag ("has_host_midi") && flag ("use_host_midi");

    host_note_out = flag ("vst_note_out");
    host_cc_out = flag ("vst_cc_out");
    session_preset = properties.getIntValue ("session_preset", 0);
    ignore_session_patch = flag ("ignore_session_patch");
    bootloader_agreed = flag ("bootloader_agreed");

    // The stored skin counts only when default_skin_set is 1; otherwise skin 4 is used, whatever
    // is stored. In control-surface mode the present skin is left alone.
    if (!control_surface_mode)
        skin = properties.getIntValue ("default_skin_set", 0) == 1 ? properties.getIntValue ("skin", 0) : 4;

    track_pc = flag ("track_pc");

    if (!control_surface_mode)
    {
        show_vals = flag ("show_vals");
        show_vals_above = flag ("show_vals_above");
        show_val = flag ("show_val");
        marker_mode = properties.getIntValue ("dc_mode", 0);
    }

    // The saved text is a comma-separated list of "index:path" entries, as save_settings writes
    // it. A path that contained a comma would be split in two.
    ports[control_surface_port]->assign_learned_controls (
        juce::StringArray::fromTokens (properties.getValue (port_key (key_midi_map, control_surface_port)), ",", ""));

    // The marker mode may have changed; the phone and tablet layouts show no markers.
    if (parameters != nullptr && !is_phone_or_tablet())
        parameters->update_control_markers();

    // Comes last, so that listeners reading the processor find every setting in place.
    listeners.call ([this] (Listener& l) { l.settings_loaded (this); });
}

void MIDIProcessor::save_settings (juce::PropertySet& properties)
{
    auto& synth = *ports[synth_port];
    auto& surface = *ports[control_surface_port];
    auto set_flag = [&properties] (const juce::String& key, bool value) { properties.setValue (key, value ? 1 : 0); };

    properties.setValue (key_midi_ch, midi_channel.load());
    set_flag (key_midi_thru, midi_thru);
    set_flag (key_midi_in, midi_in);
    set_flag (key_midi_sets_dirty, midi_sets_dirty);

    // The name last chosen; a port opened without a choice (start-up, scan) keeps its pair's name.
    const auto* selected = synth.get_selected();
    auto port_name = synth.remembered_name;
    // A selected pair counts only while one of its sides is open. Without a remembered name and an
    // open side, an empty name is saved.
    if (port_name.isEmpty() && selected != nullptr && (selected->input_open || selected->output_open))
        port_name = selected->display_name;
    properties.setValue (port_key (key_midi_port, synth_port), port_name);
    properties.setValue (port_key (key_midi_ch_port, synth_port), synth.default_channel);
    set_flag (port_key (key_midi_filter, synth_port), synth.filter);
    properties.setValue (port_key (key_midi_chs, synth_port), synth.channels_text());

    const auto* surface_pair = surface.get_selected();
    // For this port the input alone decides: with no open input "[None]" is saved, even if an
    // output is open. It is stored by input name, whereas the synthesizer port is stored by
    // display name.
    const bool surface_open = surface_pair != nullptr && surface.is_input_open();
    properties.setValue (port_key (key_midi_port, control_surface_port),
                         surface_open ? surface_pair->input_name : juce::String (MIDIPort::none_name));

    juce::StringArray map_entries;
    // The entries come in ascending index order, so an unchanged mapping gives the same text each
    // time. Index 74 with a parameter whose path is p becomes "74:p".
    for (const auto& [index, parameter] : surface.get_mapped_params())
        map_entries.add (juce::String (index) + ":" + parameter->path);
    properties.setValue (port_key (key_midi_map, control_surface_port), map_entries.joinIntoString (","));

    if (const auto* link = OSC_Link::of (*this))
        link->save_settings (properties);

    set_flag ("send_pc_on_load", send_pc_on_load);
    set_flag ("send_state_on_pc", send_state_on_pc);
    set_flag ("local_off", local_off);
    properties.setValue ("remote_mode", remote_mode);
    set_flag ("pattern_play", pattern_play);
    set_flag ("vst_note_out", host_note_out);
    set_flag ("vst_cc_out", host_cc_out);
    properties.setValue ("dc_mode", marker_mode);
    set_flag ("show_vals", get_show_vals());
    set_flag ("show_vals_above", get_show_vals_above());
    set_flag ("show_val", get_show_val());
    properties.setValue ("session_preset", session_preset);
    set_flag ("ignore_session_patch", ignore_session_patch);
    set_flag ("bootloader_agreed", bootloader_agreed);
    properties.setValue ("skin", skin);
    set_flag ("track_pc", track_pc);
}

//==============================================================================
bool MIDIProcessor::send_handshake (MIDIProcessor* processor, int port_index)
{
    // False covers three cases: there is no such port, the port needs no handshake and is
    // connected already, or the request could not be sent. Callers cannot read it as a failed
    // connection.
    auto* port = processor != nullptr ? processor->get_port (port_index) : nullptr;
    if (port == nullptr)
        return false;

    // With no reply pattern there is nothing to wait for, so the steps of a successful handshake
    // run at once on this thread.
    if (port->expected_reply.empty())
    {
        processor->handshake_skipped (port_index);
        if (processor->app != nullptr)
            processor->app->init_app_data (false);
        processor->handshake_succeeded (port_index);
        processor->all_notes_off (false);
        processor->on_connected();
        return false;
    }

    processor->log ("Sending handshake", true);
    // The flags, the state and the request time are all set before the request goes out. The reply
    // arrives on another thread and may come at once; setting them afterwards could overwrite what
    // it had already reported.
    processor->request_pending = true;
    processor->reply_handled = false;
    processor->handshake_passed = false;
    port->set_state (6, true);
    processor->log_sysex (false, Sysex_Messages::identity_request, "Enquiry", -1, true);
    processor->request_time_ms = now_ms();
    return processor->send_sysex (port_index, Sysex_Messages::identity_request);
}

// Compares a reply with the port's pattern. Up to an end mark the bytes have to agree, except
// where the pattern accepts any byte; what follows the mark is ignored.
bool MIDIProcessor::check_identity_reply (MIDIPort& port, const juce::uint8* data, int size)
{
    const auto pattern = port.expected_reply;
    const bool has_end = std::find (pattern.begin(), pattern.end(), Sysex_Messages::pattern_end) != pattern.end();

    // Without an end mark the pattern describes the complete reply, so a pattern of 15 bytes
    // refuses a reply of 16 before any byte is compared.
    if (!has_end && size != (int) pattern.size())
        return false;

    // The smaller size bounds the loop, which indexes both the reply and the pattern.
    const int n = juce::jmin (size, (int) pattern.size());
    for (int i = 0; i < n; ++i)
    {
        const auto b = pattern[(size_t) i];
        if (b == Sysex_Messages::pattern_end)
            return true;
        if (b != Sysex_Messages::pattern_any && b != data[i])
            return false;
    }
    return true;
}

void MIDIProcessor::handshake_succeeded (int port_index)
{
    // With no global app state there is no application left to connect, so the result of a late
    // reply is dropped.
    if (qdk_app::global_app_state() == nullptr)
        return;

    // Output is enabled before the state is reported, because port listeners are called inside
    // set_port_state and may want to send.
    output_enabled = true;
    set_port_state (port_index, 0);
    log ("Handshake succeeded", true);

    const auto global = qdk_app::global_app_state();
    // The fetch is not done here, since the reply can arrive on the MIDI input thread; the update
    // moves it to the message thread. A plug-in fetches only if plugin_fetch_on_connect agrees,
    // and in control-surface mode there is no fetch.
    if (global != nullptr && !global->get_flag ("vxcontrol"))
        if (!is_plugin() || plugin_fetch_on_connect())
            triggerAsyncUpdate();

    all_notes_off (false);
    on_connected();
}

void MIDIProcessor::handshake_failed (int port_index)
{
    if (qdk_app::global_app_state() == nullptr)
        return;

    log ("Handshake failed", true);
    set_port_state (port_index, 4);
}

// Lets any thread hand a parameter change to the host. The entry is queued first and the update
// triggered after, so the update finds it; several triggers may merge into one call, which is why
// handleAsyncUpdate empties the queue.
void MIDIProcessor::queue_host_update (Parameter* parameter, int value, juce::uint8 flag)
{
    {
        const juce::ScopedLock sl (host_queue_lock);
        host_queue.push_back ({parameter, value, flag});
    }
    triggerAsyncUpdate();
}

size_t MIDIProcessor::get_host_update_count() const
{
    const juce::ScopedLock sl (host_queue_lock);
    return host_queue.size();
}

void MIDIProcessor::fetch_edit_patch_at_start_up (bool skip)
{
    // Cleared first, so that later connections fetch for themselves again through
    // handleAsyncUpdate.
    start_up_fetch_expected = false;

    // Connected already: the connection's fetch was left to this one.
    if (output_enabled.load())
        fetch_on_connect = false;

    // When no device is connected yet, fetch_on_connect stays as it was, and a later connection
    // can still do its own fetch.
    fetch_edit_patch (skip);
}

// Runs the deferred work on the message thread. While a start-up fetch is expected, the test stops
// before the exchange, so fetch_on_connect keeps its value; otherwise the exchange clears it in
// the same step, and one request leads to one fetch.
void MIDIProcessor::handleAsyncUpdate()
{
    // A window whose start-up command fetches is on its way: the fetch is left to it.
    if (!start_up_fetch_expected.load() && fetch_on_connect.exchange (false))
        fetch_edit_patch (false);

    if (!is_plugin())
        return;

    // Updates are taken one at a time, in the order they were queued, until the queue is empty,
    // including those added while the loop runs.
    for (;;)
    {
        Host_Update update;
        {
            // The lock covers only the removal. push_to_host runs without it, so threads queueing
            // updates are not held up by the host.
            const juce::ScopedLock sl (host_queue_lock);
            if (host_queue.empty())
                break;
            update = host_queue.front();
            host_queue.pop_front();
        }

        if (update.parameter != nullptr)
            push_to_host (*update.parameter, update.value, update.flag);
    }
}

void MIDIProcessor::timerCallback (int timer_id)
{
    if (timer_id == timer_sysex_repeat)
    {
        // Keeps the message and its remaining count from changing while it is sent.
        const juce::ScopedLock sl (send_lock);
        // While no output is open the count stays and the timer goes on, so the repeats wait for
        // an output. With 2 left and an open output, two ticks send the message and the second
        // also stops the timer.
        if (repeats_left > 0 && ports[synth_port]->is_output_open())
        {
            --repeats_left;
            ports[synth_port]->send_now (juce::MidiMessage (pending_sysex.data(), (int) pending_sysex.size()));
        }
        if (repeats_left <= 0)
            stopTimer (timer_sysex_repeat);
    }
    else if (timer_id == timer_deferred_fetch)
    {
        // Stopped before the fetch, which makes the timer fire once; a fetch that starts it again
        // is not cancelled by this line.
        stopTimer (timer_deferred_fetch);
        fetch_edit_patch (false);
    }
}

//==============================================================================
bool MIDIProcessor::is_monitoring()
{
    // The monitor gets the setting as a function, so its present value is read whenever the
    // function is called. Without app state it reads as off.
    return monitor.is_monitoring (qdk_app::release_stage,
                                  [this]
                                  {
                                      auto* state = get_app_state();
                                      return state != nullptr &&
                                             state->get_setting ("show_midi_monitor").toString().getIntValue() == 1;
                                  });
}

void MIDIProcessor::log (const juce::String& text, bool force, bool to_app_log)
{
    if (to_app_log)
        log_to_app (text);

    // Forced text is shown without asking for the monitor setting, as the test stops at force. The
    // same holds for log_midi and log_sysex.
    monitor.log (text, force, force || is_monitoring());
}

void MIDIProcessor::log_to_app (const juce::String& text)
{
    if (app == nullptr)
        return;

    // The application's own log is preferred; an application of another type gets the text through
    // the general log. With no application the text goes nowhere, although log still passes it to
    // the monitor.
    if (auto* base = dynamic_cast<qdk_app::App_Interface*> (app))
        base->log (text, false, false);
    else
        qdk_app::Log().write (text, false);
}

void MIDIProcessor::log_midi (bool incoming, const std::vector<juce::uint8>& bytes, const juce::String& label,
                              const juce::String& text, bool force)
{
    monitor.log_midi (incoming, bytes.data(), (int) bytes.size(), label, text, force, force || is_monitoring());
}

void MIDIProcessor::log_sysex (bool incoming, const std::vector<juce::uint8>& bytes, const juce::String& text, int rows,
                               bool force)
{
    monitor.log_sysex (incoming, bytes.data(), (int) bytes.size(), text, rows, force, force || is_monitoring());
}
} // namespace qdk_midi
