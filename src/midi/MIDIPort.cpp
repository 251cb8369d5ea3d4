/*
 * Keeps one port's list of device pairs, opens and closes the selected input and output, and tells
 * listeners about each change. A scan builds the pairs from the inputs and then attaches outputs
 * to them by display name, so the input side has to be scanned before the output side. Opening
 * finds a pair by display name, asks the platform's device seam for a connection and records the
 * result in the pair and in process-wide lists of claimed names. Both directions share one
 * selected index into the pairs. The output lock guards the output connection, so that a send and
 * a close cannot overlap.
 */
#include "midi/MIDIPort.h"

#include "app/ProcessFlags.h"
#include "midi/MIDIProcessor.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"

#include <algorithm>

namespace qdk_midi
{
namespace
{
// Devices opened by any port of any instance, by pair display name and device name.
juce::CriticalSection claimed_lock;
// Shared by the ports of the whole process, so these are read and changed under claimed_lock only.
juce::StringArray claimed_outputs, claimed_inputs;

// The first scan of each direction in the process logs every device it sees.
std::atomic<bool> input_scan_logged{false}, output_scan_logged{false};

// Names are held once and compared with case, without a count of claims: claiming a name twice
// leaves one entry, and a single unclaim removes it.
void claim (juce::StringArray& list, const juce::String& name)
{
    const juce::ScopedLock sl (claimed_lock);
    list.add (name);
    list.removeDuplicates (false);
}

void unclaim (juce::StringArray& list, const juce::String& name)
{
    const juce::ScopedLock sl (claimed_lock);
    list.removeString (name);
}

// Every occurrence of a repeated text, the first included, gets " (n)" appended.
void number_duplicates (juce::StringArray& list)
{
    // The totals are counted before anything is renamed, because the first occurrence can only get
    // its number if it is known that another follows. "A", "B", "A" becomes "A (1)", "B", "A (2)".
    std::map<juce::String, int> totals, seen;
    for (const auto& s : list)
        ++totals[s];

    for (auto& s : list)
        if (totals[s] > 1)
        {
            // The copy keeps the key for seen: s itself is overwritten in the same statement.
            const auto original = s;
            s = original + " (" + juce::String (++seen[original]) + ")";
        }
}

// Only the text is lowered, so end has to be passed in lower case or it never matches.
bool ends_with_ignoring_case (const juce::String& text, const juce::String& end)
{
    return text.toLowerCase().endsWith (end);
}
} // namespace

// The placeholder that a scan puts at entry 0 of the pairs, standing for no device.
MIDIPort_Info MIDIPort_Info::none()
{
    MIDIPort_Info info;
    info.display_name = MIDIPort::none_name;
    info.input_name = MIDIPort::none_name;
    info.output_name = MIDIPort::none_name;
    return info;
}

//==============================================================================
MIDIPort::MIDIPort (MIDIProcessor* owner_processor, int port_index)
    : owner (owner_processor)
    , index (port_index)
    , slots_per_channel (owner_processor != nullptr ? nrpn_slots_per_msb * (owner_processor->max_nrpn_msb + 1) + 128
                                                    : 128)
{
    // In both tables -1 means unassigned. part_channels is indexed by part and holds channels from
    // 0; part_of_channel is indexed by the channel from 1 to 16 and holds the part.
    part_channels.fill (-1);
    part_of_channel.fill (-1);
    // The synthesizer's channels name its parts; other ports carry a device's own channels.
    pass_channels_through = port_index != 0;
    // Entry 0 is the placeholder from the start, and a scan puts it back first, so loops over real
    // devices begin at 1.
    pairs.push_back (MIDIPort_Info::none());
}

MIDIPort::~MIDIPort()
{
    // Cancelled before anything is closed, so that no queued refresh reaches a port that is being
    // taken apart.
    cancelPendingUpdate();
    close_in (true);
    close_out (true);
}

void MIDIPort::handleAsyncUpdate()
{
    // The deferred half of set_show_all_ports. It has to force the scan, since after the first one
    // the lists are frozen.
    refresh_devices (true, true);
}

void MIDIPort::get_input_devices (juce::Array<juce::MidiDeviceInfo>& devices)
{
    devices = qdk_platform::midi_devices().get_available_inputs();
}

void MIDIPort::get_output_devices (juce::Array<juce::MidiDeviceInfo>& devices)
{
    devices = qdk_platform::midi_devices().get_available_outputs();
}

MidiDeviceSeam& MIDIPort::seam() const
{
    return qdk_platform::midi_devices();
}

void MIDIPort::log (const juce::String& text, bool to_app_log) const
{
    if (owner != nullptr)
        owner->log (text, false, to_app_log);
}

bool MIDIPort::get_setting_bool (const juce::String& key) const
{
    return owner != nullptr && owner->get_setting_bool (key);
}

//==============================================================================
int MIDIPort::refresh_devices (bool force, bool log_lists)
{
    // After the first scan the lists stay as they are, so a device plugged in later shows up only
    // through a forced refresh.
    if (frozen && !force)
        return in_names.size() + out_names.size();

    juce::Array<juce::MidiDeviceInfo> inputs, outputs;

    if (owner != nullptr)
    {
        owner->get_input_names (inputs, index);
        owner->get_output_names (outputs, index);
    }
    else
    {
        get_input_devices (inputs);
        get_output_devices (outputs);
    }

    if (owner != nullptr && log_lists && !qdk_app::is_phone_or_tablet() && get_setting_bool ("log_midi_ports"))
    {
        for (const auto& d : inputs)
            log ("MIDI in: " + d.name);
        for (const auto& d : outputs)
            log ("MIDI Out: " + d.name);
    }

    const int accepted = scan (true, inputs) + scan (false, outputs);

    for (size_t i = 1; i < pairs.size(); ++i)
    {
        if (owner == nullptr || index == 2 || !get_setting_bool ("log_port_scan"))
            continue;

        const auto& p = pairs[i];
        log ("Device: port: " + juce::String (index) + ", " + juce::String ((int) i) + ": " + p.display_name +
             ", in: " + p.input_name + " " + p.input_id + ", out: " + p.output_name + " " + p.output_id);
    }

    frozen = true;
    return accepted;
}

int MIDIPort::scan (bool is_input, const juce::Array<juce::MidiDeviceInfo>& devices)
{
    // With this setting on, neither the matcher nor the default name hook is asked; the exclusions
    // and the known-names filter still apply.
    const bool to_max = get_setting_bool ("connect_midi_to_max");
    auto& logged_flag = is_input ? input_scan_logged : output_scan_logged;
    const bool logging = owner != nullptr && !logged_flag.load();
    const juce::String direction = is_input ? "Scanned input: " : "Scanned output: ";
    const auto& matcher = is_input ? input_matcher : output_matcher;
    const auto& suffix = is_input ? input_suffix : output_suffix;

    if (logging)
        log ("Logging portscan: " + juce::String (devices.size()) + " devices");

    // The pairs are about to be rebuilt and their indices may shift, so the selection is carried
    // over by device identifier. Only the input scan rebuilds them; the output scan fills in what
    // is there.
    juce::String remembered_id;
    if (is_input)
    {
        if (selected >= 0)
            remembered_id = pairs[(size_t) selected].input_id;
        selected = -1;
        pairs.assign (1, MIDIPort_Info::none());
    }

    // Both lists start with the placeholder, so the first accepted device sits at 1, and
    // names.size() is the number the next one will get.
    juce::StringArray names{none_name}, ids{none_name};
    int accepted = 0;

    for (const auto& device : devices)
    {
        // raw stays as the device reports it and is what exclusions, matcher and known names are
        // compared with; working becomes the display name that joins the two directions.
        const auto raw = device.name;
        auto working = raw.trim();

        // The instrument names its pair "<name> in" / "<name> out"; both sides share one entry.
        if (index == 0)
        {
            // On port 0 the ending is cut in any case: input "Synth In" and output "Synth OUT"
            // both become "Synth" and meet in one pair. An output called just "out" ends up with
            // an empty name.
            if (is_input && ends_with_ignoring_case (working, "in"))
                working = working.dropLastCharacters (2).trim();
            else if (!is_input && ends_with_ignoring_case (working, "out"))
                working = working.length() > 3 ? working.dropLastCharacters (3).trim() : juce::String();
        }

        if (excluded_devices.contains (raw))
            continue;

        // Applies only while the filter is off; with it on, an output without a matching input
        // goes on to the known-names test instead.
        if (index == 0 && !is_input && !filter && find_pair (working) < 0)
        {
            log ("Skipping output " + raw + " as no corresponding in port (" + working + ")");
            continue;
        }

        const auto number = juce::String (names.size());

        if (logging && !matcher)
            log (direction + number + ": " + raw, true);

        bool matched = false;

        if (!to_max)
        {
            bool skip = false;

            if (matcher)
            {
                // The matcher decides alone: a device it wants takes the name it returns and skips
                // the known-names test below, and one it does not want is dropped.
                const auto [name, wanted] = matcher (raw, filter);

                if (logging)
                    log (direction + number + ": " + raw + ", matched: " + (wanted ? "1" : "0"), true);

                if (!wanted)
                    skip = true;
                else
                {
                    working = name.trim();
                    matched = true;
                }
            }

            if (skip)
                continue;

            if (!is_input && default_name_hook)
            {
                const auto [name, is_default] = default_name_hook (raw);
                if (is_default)
                {
                    default_name = name.trimEnd();
                    if (logging)
                        log ("Setting default port: " + default_name, true);
                }
            }
        }

        // Bluetooth MIDI devices carry names of their own, so the filter lets them through.
        if (!matched && filter && !known_names.isEmpty() && !raw.contains ("Bluetooth"))
        {
            bool known = false;

            // An exact match compares the whole reported name. Otherwise containing a known name
            // is enough, followed by the suffix if there is one: known "Synth" with suffix "Port"
            // needs "Synth Port" somewhere in the name. Empty known names are passed over because
            // every text contains them.
            if (exact_match)
                known = known_names.contains (raw);
            else
                for (const auto& k : known_names)
                    if (k.isNotEmpty() && raw.contains (suffix.isEmpty() ? k : k + " " + suffix))
                        known = true;

            if (!known)
                continue;
        }

        names.add (working);
        ids.add (device.identifier);
        ++accepted;

        if (!is_input)
        {
            // Every output of the same name overwrites the pair: the last one wins.
            if (index != 2)
                if (const int p = find_pair (working); p >= 0)
                {
                    pairs[(size_t) p].output_name = raw;
                    pairs[(size_t) p].output_id = device.identifier;
                }
        }
        else if (find_pair (working) < 0)
        {
            // The first input of a name makes the pair. A later input of the same name is still
            // listed in names but gets no pair of its own, the reverse of the outputs, where the
            // last one wins.
            MIDIPort_Info info;
            info.display_name = working;
            info.input_name = raw;
            info.input_id = device.identifier;
            pairs.push_back (info);
        }
    }

    // Numbering gives each repeated name its own key in the map below. The pairs keep the plain
    // text: two inputs "Synth" are listed as "Synth (1)" and "Synth (2)", while their pair is
    // still "Synth".
    number_duplicates (names);
    number_duplicates (ids);

    auto& name_to_id = is_input ? in_name_to_id : out_name_to_id;
    name_to_id.clear();
    for (int i = 0; i < names.size(); ++i)
        name_to_id[names[i]] = ids[i];

    if (is_input)
    {
        in_names = names;
        in_ids = ids;

        // If the device is gone, no identifier matches and selected stays -1, meaning nothing is
        // selected.
        if (remembered_id.isNotEmpty())
            for (size_t i = 0; i < pairs.size(); ++i)
                if (pairs[i].input_id == remembered_id)
                {
                    selected = (int) i;
                    break;
                }
    }
    else
    {
        out_names = names;
        out_ids = ids;
    }

    if (logging)
        log ("Portscan complete");

    logged_flag = true;
    return accepted;
}

void MIDIPort::reset_scan_logging()
{
    // The flags belong to the process, so the next scan of each direction logs again, whichever
    // port with an owner runs it.
    input_scan_logged = false;
    output_scan_logged = false;
}

//==============================================================================
int MIDIPort::find_pair (const juce::String& name) const
{
    // The first match wins, and the placeholder at entry 0 can be found like any other.
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].display_name == name)
            return (int) i;
    return -1;
}

const MIDIPort_Info* MIDIPort::get_selected() const noexcept
{
    // Points into pairs, so the result must not be kept across a scan, which rebuilds that list.
    // Null when nothing is selected.
    return selected >= 0 && selected < (int) pairs.size() ? &pairs[(size_t) selected] : nullptr;
}

juce::String MIDIPort::display_name_for (const juce::String& device_name) const
{
    for (const auto& p : pairs)
        if (p.input_name == device_name || p.output_name == device_name)
            return p.display_name;
    return device_name;
}

void MIDIPort::report_opened (const juce::String& device, bool is_input)
{
    const auto display = display_name_for (device);
    listeners.call ([&] (Listener& l) { l.port_opened (this, device, display, is_input); });
}

void MIDIPort::report_unavailable (const juce::String& wanted, const juce::String& display, bool is_input)
{
    listeners.call ([&] (Listener& l) { l.port_unavailable (this, wanted, display, is_input); });
}

void MIDIPort::report_closed (const juce::String& device, const juce::String& display, bool is_input)
{
    listeners.call ([&] (Listener& l) { l.port_closed (this, device, display, is_input); });
}

//==============================================================================
bool MIDIPort::open_in (const MIDIPort_Info& pair)
{
    // The owner is handed to the seam along with the device, so a port without one cannot open an
    // input.
    if (owner == nullptr)
        return false;

    // Looked up again by name, because the caller's pair may be a copy from before the last scan
    // and its position says nothing.
    const int entry = find_pair (pair.display_name);

    // Nothing of that name to open: report it as the failure it is.
    if (entry < 0)
        return false;

    if (const auto* sel = get_selected(); sel != nullptr && sel->input_open && sel->display_name == pair.display_name)
        return true;

    // Has to run before selected moves on: close_in works on the selected pair and would otherwise
    // mark and report the new one as closed.
    close_in (true);

    const auto id = pairs[(size_t) entry].input_id;
    auto connection = seam().open_input (id, *owner);
    // The selection moves even if the connection failed, so the failure is recorded on the pair
    // that was asked for.
    selected = entry;

    auto& sel = pairs[(size_t) selected];
    // Copies, so both names stay valid whatever the listeners called below do to the pairs.
    const auto device_name = sel.input_name;
    const auto display = sel.display_name;

    if (connection == nullptr)
    {
        report_unavailable (device_name, display_name_for (device_name), true);
        set_state (3, true);
        log ("Open in(" + juce::String (index) + "): " + device_name + ": failed");
        pairs[(size_t) selected].input_open = false;
        claim (claimed_inputs, display);
        return false;
    }

    input = std::move (connection);
    // The owner gets the source before the input is started, so it already knows the connection
    // when the first message can arrive.
    owner->set_input_source (index, input.get());
    input->start();

    report_opened (device_name, true);
    log ("Open in(" + juce::String (index) + "): " + device_name + " succeeded");
    pairs[(size_t) selected].input_open = true;
    claim (claimed_inputs, display);
    // get_in_names compares claims with the input names of the pairs, so the device name is
    // claimed as well as the display name.
    claim (claimed_inputs, device_name);
    return true;
}

bool MIDIPort::open_out (const MIDIPort_Info& pair)
{
    const int entry = find_pair (pair.display_name);

    if (const auto* sel = get_selected(); sel != nullptr && sel->output_open && sel->display_name == pair.display_name)
        return true;

    set_state (7, true);
    if (const auto* sel = get_selected(); sel != nullptr && sel->output_open)
        close_out (true);

    // The previous output is closed, but nothing new opened: that is no success.
    if (entry < 0)
        return false;

    const auto& target = pairs[(size_t) entry];
    wanted_output_name = target.output_name;
    const auto output_name = target.output_name;
    const auto display = target.display_name;

    // The device is opened outside the lock and only the pointer is exchanged inside it, so a
    // sending thread does not wait while the device opens.
    auto opened = seam().open_output (target.output_id);
    {
        const juce::ScopedLock sl (output_lock);
        output = std::move (opened);
    }

    // An output opened first makes the selection; one that is already there stays.
    if (selected < 0)
        selected = entry;

    const bool ok = output != nullptr;

    if (!ok)
    {
        report_unavailable (wanted_output_name, display, false);
        set_state (2, true);
        log ("Open out(" + juce::String (index) + "): " + wanted_output_name + ": failed");
    }
    else
    {
        report_opened (output_name, false);
        log ("Open out(" + juce::String (index) + "): " + output_name + " succeeded");
    }

    if (selected >= 0)
    {
        pairs[(size_t) selected].output_open = ok;
        claim (claimed_outputs, pairs[(size_t) selected].display_name);
    }

    if (ok)
    {
        // Comes after the new connection is in place, since a handshake sent earlier would find no
        // open output.
        if (index == 0 && owner != nullptr)
            MIDIProcessor::send_handshake (owner, index);

        claim (claimed_outputs, output_name);
    }

    return ok;
}

bool MIDIPort::close_in (bool notify)
{
    if (selected < 0)
        return false;

    auto& sel = pairs[(size_t) selected];
    sel.input_open = false;
    const auto device_name = sel.input_name;
    const auto display = sel.display_name;
    unclaim (claimed_inputs, display);

    set_state (7, notify);
    report_closed (device_name, display, true);

    // The listeners have been told of the close by now, even if there was no connection; the
    // result only says whether one was there to stop.
    if (input == nullptr)
        return false;

    // The owner lets go of the source before it is stopped and destroyed, so it is never left with
    // a pointer to a dead connection.
    if (owner != nullptr)
        owner->set_input_source (index, nullptr);
    input->stop();
    input.reset();
    return true;
}

bool MIDIPort::close_out (bool notify)
{
    if (selected < 0)
        return false;

    auto& sel = pairs[(size_t) selected];
    sel.output_open = false;
    const auto device_name = sel.output_name;
    const auto display = sel.display_name;
    unclaim (claimed_outputs, display);

    set_state (7, notify);
    report_closed (device_name, display, false);

    // Declared outside the locked block, so the connection is destroyed when the function returns,
    // after the lock is released. Senders are held up only for the move.
    std::unique_ptr<MidiOutputConnection> closing;
    {
        const juce::ScopedLock sl (output_lock);
        closing = std::move (output);
    }
    return closing != nullptr;
}

bool MIDIPort::is_output_open() const
{
    const juce::ScopedLock sl (output_lock);
    return output != nullptr;
}

bool MIDIPort::send_now (const juce::MidiMessage& message)
{
    // Held across the whole send, so close_out cannot take the connection away in the middle of a
    // message. False means that the message was dropped.
    const juce::ScopedLock sl (output_lock);
    if (output == nullptr)
        return false;
    output->send_message_now (message);
    return true;
}

void MIDIPort::set_state (int new_state, bool notify)
{
    // Stored before the listeners are called, so one that asks the port during the call sees the
    // new state.
    state = new_state;
    if (notify)
        listeners.call ([&] (Listener& l) { l.state_changed (this, new_state); });
}

bool MIDIPort::set_midi_channel (int part, int channel)
{
    if (part < 0 || part >= (int) part_channels.size())
        return false;

    // Channels come in counted from 1, with -1 for none. Clearing a part is not logged and does
    // not raise highest_part.
    if (channel != -1)
    {
        if (channel != part_channels[(size_t) part] + 1)
            log ("Set MIDI Channel: " + juce::String (part) + ": " + juce::String (channel));
        // Only ever grows. set_channels_text uses it as the limit for the parts it restores.
        highest_part = juce::jmax (highest_part, part);
    }

    // Channel 10 for part 2 gives part_channels[2] = 9 and part_of_channel[10] = 2.
    part_channels[(size_t) part] = channel - 1;
    if (channel >= 1 && channel <= 16)
        part_of_channel[(size_t) channel] = part;

    // Called for an unchanged channel too, and with the channel counted from 1.
    listeners.call ([&] (Listener& l) { l.channel_changed (this, part, channel); });
    return true;
}

void MIDIPort::set_selected_name (const juce::String& name)
{
    // An ignored name clears the remembered one instead of leaving the previous name in place.
    remembered_name = ignored_names.contains (name) ? juce::String() : name;
}

void MIDIPort::set_show_all_ports (bool new_filter, const juce::StringArray& known, const juce::StringArray& excluded)
{
    const bool changed = filter != new_filter;
    filter = new_filter;

    // An empty list means no change here, unlike in set_name_lists, where it clears the old one.
    if (!known.isEmpty())
        known_names = known;
    if (!excluded.isEmpty())
        excluded_devices = excluded;

    // New lists alone do not start a scan; they take effect with the next one.
    if (!changed)
        return;

    // The scan runs at once on the message thread; from any other thread it is queued and
    // handleAsyncUpdate does it there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        refresh_devices (true, true);
    else
        triggerAsyncUpdate();
}

juce::StringArray MIDIPort::get_in_names (bool without_claimed) const
{
    juce::StringArray names;
    for (const auto& p : pairs)
        names.add (p.input_name);

    // Once claimed names are removed, a position in this list no longer matches an index into the
    // pairs.
    if (without_claimed)
        for (const auto& c : get_claimed_inputs())
            names.removeString (c);

    return names;
}

juce::StringArray MIDIPort::get_out_names (bool display) const
{
    juce::StringArray names;
    for (const auto& p : pairs)
        names.add (display ? p.display_name : p.output_name);
    return names;
}

juce::String MIDIPort::get_name() const
{
    if (const auto* sel = get_selected())
        return sel->input_name;
    return {};
}

void MIDIPort::add_listener (Listener* listener)
{
    // Adding a listener twice is ignored, and the second call does not repeat the reports below.
    if (listener == nullptr || listeners.contains (listener))
        return;

    listeners.add (listener);

    // A listener that joins late is told the present situation as if it had been there: opened, or
    // unavailable if a wanted device is not open, for each direction, and then the state.
    const auto* sel = get_selected();
    const auto display = sel != nullptr ? sel->display_name : juce::String();

    if (sel != nullptr && sel->input_open)
        listener->port_opened (this, sel->input_name, display, true);
    else if (wanted_input_name.isNotEmpty())
        listener->port_unavailable (this, wanted_input_name, display, true);

    if (sel != nullptr && sel->output_open)
        listener->port_opened (this, sel->output_name, display, false);
    else if (wanted_output_name.isNotEmpty())
        listener->port_unavailable (this, wanted_output_name, display, false);

    listener->state_changed (this, state);
}

bool MIDIPort::has_input_device (const juce::String& name) const
{
    return in_names.contains (input_suffix.isEmpty() ? name : name + " " + input_suffix);
}

bool MIDIPort::has_output_device (const juce::String& name) const
{
    return out_names.contains (output_suffix.isEmpty() ? name : name + " " + output_suffix);
}

juce::String MIDIPort::channels_text() const
{
    juce::String text;
    for (const int ch : part_channels)
    {
        // A part without a channel leaves its field empty but keeps its semicolon, so position
        // stays the part number. Parts 0 and 2 on channels 1 and 10 give a text starting "1;;10;".
        if (ch != -1)
            text << (ch + 1);
        text << ";";
    }
    return text;
}

void MIDIPort::set_channels_text (const juce::String& text)
{
    // The counterpart of channels_text. An empty field leaves that part as it is, and parts above
    // highest_part are skipped, so a part has to have had a channel set before its saved one is
    // taken.
    const auto entries = juce::StringArray::fromTokens (text, ";", "");
    for (int i = 0; i < entries.size() && i < 16; ++i)
        if (entries[i].isNotEmpty() && i <= highest_part)
            set_midi_channel (i, entries[i].getIntValue());
}

void MIDIPort::set_name_lists (const juce::StringArray& known, const juce::StringArray& excluded)
{
    // Replaces both lists even by empty ones and does not scan; the change shows after the next
    // refresh.
    known_names = known;
    excluded_devices = excluded;
}

bool MIDIPort::has_saved_pair()
{
    if (saved_pair_name.isEmpty())
        return false;

    // Not forced: it scans only if no scan has run yet and otherwise relies on the lists as they
    // stand.
    refresh_devices (false, true);
    return find_pair (saved_pair_name) >= 0;
}

void MIDIPort::assign_learned_controls (const juce::StringArray& entries)
{
    // The learned controls live in the tables of port 2, whichever port this is called on.
    auto* surface = owner != nullptr ? owner->get_port (2) : nullptr;
    auto* parameters = owner != nullptr ? owner->get_parameters() : nullptr;
    if (surface == nullptr || parameters == nullptr)
        return;

    for (const auto& entry : entries)
    {
        // An entry is an index into the tables, a colon and the parameter's name. Digits only and
        // at most ten of them keep the number well inside 64 bits.
        const int colon = entry.indexOfChar (':');
        const auto index_text = entry.substring (0, colon).trim();
        if (colon <= 0 || !index_text.containsOnly ("0123456789") || index_text.length() > 10)
            continue;

        // The entries come from the settings file: an index outside the tables is ignored.
        const auto mapping_index = index_text.getLargeIntValue();
        if (mapping_index >= surface->get_table_size())
            continue;

        if (auto* p = parameters->find_param (entry.substring (colon + 1)); p != nullptr && p->control != nullptr)
        {
            // The cast comes after the range check on the wide value: 4294967296 has ten digits
            // and would turn into 0 if it were narrowed first.
            surface->set_mapped_control ((int) mapping_index, p->control);
            surface->set_param_at ((int) mapping_index, p);
        }
    }
}

void MIDIPort::log_pairs()
{
    for (size_t i = 1; i < pairs.size(); ++i)
        log (pairs[i].display_name + ": " + pairs[i].input_name + ", " + pairs[i].output_name);
}

juce::StringArray MIDIPort::get_claimed_outputs()
{
    // The copy is made under the lock, so a caller can walk through it without holding anything.
    const juce::ScopedLock sl (claimed_lock);
    return claimed_outputs;
}

juce::StringArray MIDIPort::get_claimed_inputs()
{
    const juce::ScopedLock sl (claimed_lock);
    return claimed_inputs;
}

//==============================================================================
juce::String MIDIPort::rewrite_name (const juce::String& name, bool is_input) const
{
    auto n = name;
    const auto& own_suffix = is_input ? input_suffix : output_suffix;

    if (!pair_by_suffix)
    {
        // Either suffix is taken off and the one for this direction put on. With suffixes "In" and
        // "Out", "Synth Out" wanted as an input becomes "Synth " and then "Synth In". Without an
        // own suffix, or if name_filter turns the name down, it stays as it is.
        if (own_suffix.isNotEmpty() && (!name_filter || name_filter (name)))
        {
            if (n.endsWith (input_suffix) && input_suffix.isNotEmpty())
                n = n.replace (input_suffix, "");
            if (n.endsWith (output_suffix) && output_suffix.isNotEmpty())
                n = n.replace (output_suffix, "");
            n = n.trimEnd() + " " + own_suffix;
        }
        return n;
    }

    // The first rule that applies is the only one.
    const bool to_input_side = is_input != device_perspective;
    // device_perspective swaps the direction of the rewrite. Without it, "Synth Out" wanted as an
    // input becomes "Synth In"; with it, "Synth In" wanted as an input becomes "Synth Out". Only
    // the lower-case and capitalised spellings after a space are recognised.
    if (to_input_side)
    {
        if (n.contains (" out"))
            return n.replace (" out", " in");
        if (n.contains (" Out"))
            return n.replace (" Out", " In");
    }
    else
    {
        if (n.contains (" in"))
            return n.replace (" in", " out");
        if (n.contains (" In"))
            return n.replace (" In", " Out");
        // Reached only if the name has neither " in" nor " In": "from Synth" becomes "to Synth",
        // the 5 being the length of "from ".
        if (!is_input && n.startsWith ("from "))
            return "to " + n.substring (5);
    }
    return n;
}

bool MIDIPort::open_by_name (const juce::String& name, bool is_input, bool set_connected)
{
    refresh_devices (false, true);

    const auto wanted = rewrite_name (name, is_input);
    int found = -1;

    // Without exact_match, part of a display name is enough, and the first pair in scan order
    // wins.
    for (size_t i = 0; i < pairs.size() && found < 0; ++i)
        if (exact_match ? pairs[i].display_name == wanted : pairs[i].display_name.contains (wanted))
            found = (int) i;

    if (found >= 0)
    {
        (is_input ? wanted_input_name : wanted_output_name).clear();
        // A copy, because opening closes the previous device and calls listeners on the way;
        // open_in and open_out look the pair up again by its name.
        const auto pair = pairs[(size_t) found];
        const bool ok = is_input ? open_in (pair) : open_out (pair);
        if (ok && set_connected)
            set_state (0, true);
        return ok;
    }

    // With no such device, whatever was open is closed as well. The name asked for is kept so that
    // add_listener can report it as unavailable to those who join later.
    if (is_input)
    {
        close_in (true);
        wanted_input_name = name;
    }
    else
    {
        close_out (true);
        wanted_output_name = name;
    }

    report_unavailable (name, display_name_for (name), is_input);
    log (juce::String (is_input ? "Open in(" : "Open out(") + juce::String (index) + "): " + name + " : failed");
    // Asking for no device ends in the same state a close sets, while a named device that was not
    // found ends in the one a failed input sets.
    set_state (name.isEmpty() || name == none_name ? 7 : 3, true);
    return false;
}
} // namespace qdk_midi
