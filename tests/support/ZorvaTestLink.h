/*
 * Plays the host of the Zorvasynth SysEx processor, with in-memory MIDI devices in place of real
 * ports. Incoming SysEx goes from the input's delivery thread through handle_incoming_midi to the
 * attached processor, which calls back into the host methods to send, log, read settings and store
 * patch images. These calls fill records behind one mutex, and the getters return copies, so a
 * test can look at them from its own thread while messages still arrive. Tests set settings, flags
 * and images beforehand, attach the processor, wait on the load counters, and call close before
 * the processor is destroyed.
 */
#pragma once

#include "editions/zorva/EmulatedZorvasynth.h"
#include "editions/zorva/ZorvaSysexProcessor.h"
#include "platform/InMemoryMidiDevices.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace vx_test
{
/** The Zorvasynth protocol's surroundings for tests and benchmarks: the instrument's port pair (and,
    when asked, the routing input as port 5) opened on in-memory devices, received SysEx handed to the
    processor on the devices' delivery thread as the MIDI input thread does, and everything the
    processor logs, shows and completes recorded. Header-only so the benchmarks can use it too.
*/
class ZorvaTestLink : public qdk_vx::Zorva::Sysex_Host, public qdk_midi::MidiInputConnectionCallback
{
public:
    using Bytes = qdk_vx::Zorva::Protocol::Bytes;

    // One record of the monitor list. Entries from log and monitor carry text only; those from
    // monitor_sysex also have the direction and the bytes.
    struct Monitor_Entry
    {
        bool incoming = false;
        Bytes bytes;
        juce::String text;
    };

    /** Without devices the link only records: tests call handle_sysex themselves. */
    ZorvaTestLink() = default;

    // Opens the ports by the identifiers the emulator gives. The devices are kept by pointer and
    // must outlive the link; the emulator itself is not kept.
    ZorvaTestLink (qdk_platform::InMemoryMidiDevices& d, qdk_platform::EmulatedZorvasynth& synth)
        : devices (&d)
    {
        out = d.open_output (synth.get_port().output.identifier);
        in = d.open_input (synth.get_port().input.identifier, *this);
        // Delivery can begin here, before a processor is attached; SysEx that arrives until then
        // is dropped.
        in->start();
    }

    // Closing here stops delivery before the records and the mutex are destroyed.
    ~ZorvaTestLink() override { close(); }

    /** Stops delivery, waiting for a message in progress: call it before the processor goes away. */
    void close()
    {
        // The inputs go before the pointer is cleared, since a message in progress still uses the
        // processor. The output stays open, so send_sysex can still transmit afterwards.
        in.reset();
        routing_in.reset();
        processor = nullptr;
    }

    // The processor is not owned.
    void attach (qdk_vx::Zorva::Sysex_Processor* p) { processor = p; }

    /** Opens the routing input (the emulator's misrouting target) as port 5. */
    void listen_to_routing_port()
    {
        // An existing port of that name is reused and a missing one added, so it does not matter
        // whether the emulator made it first. The link must have been built with devices.
        const auto id = devices->find_input (qdk_platform::EmulatedZorvasynth::routing_port_name);
        routing_in = devices->open_input (
            id.isEmpty() ? devices->add_input (qdk_platform::EmulatedZorvasynth::routing_port_name).identifier : id,
            *this);
        routing_in->start();
    }

    void handle_incoming_midi (qdk_midi::MidiInputConnection& source, const juce::MidiMessage& m) override
    {
        if (!m.isSysEx() || processor == nullptr)
            return;
        const bool routed = source.get_device_info().name == qdk_platform::EmulatedZorvasynth::routing_port_name;
        // Both inputs share this callback, so the device name tells them apart: the routing input
        // counts as its own port, everything else as port 0.
        const int port = routed ? qdk_vx::Zorva::Sysex_Processor::port_routing_in : 0;
        // The processor gets the message without its F0 and F7: of 10 raw bytes it sees the 8 in
        // between.
        processor->handle_sysex (port, m.getRawData() + 1, m.getRawDataSize() - 2, false);
    }

    //==============================================================================
    void send_sysex (const Bytes& message) override
    {
        {
            // Recorded before it goes out, so a reply cannot arrive ahead of the record. The lock
            // ends before the send, because handling a reply may call host methods that take the
            // same mutex.
            std::lock_guard lock (mutex);
            sent.push_back (message);
        }
        if (out != nullptr)
            out->send_message_now (juce::MidiMessage (message.data(), (int) message.size()));
    }

    void send_program_change (int bank, int program) override
    {
        if (out == nullptr)
            return;
        // Controller 32 (bank select, low byte) must come first, as a bank takes effect with the
        // next program change: bank 2, program 5 sends controller 32 with value 2, then program 5,
        // both on channel 1. Neither is added to the sent list.
        out->send_message_now (juce::MidiMessage::controllerEvent (1, 32, bank));
        out->send_message_now (juce::MidiMessage::programChange (1, program));
    }

    void log (const juce::String& text) override
    {
        std::lock_guard lock (mutex);
        log_lines.add (text);
        // Kept in both lists: get_log shows these texts alone, get_monitor shows them in order
        // among the monitor's own entries.
        monitor_lines.push_back ({false, {}, text});
    }

    void monitor (const juce::String& text) override
    {
        std::lock_guard lock (mutex);
        monitor_lines.push_back ({false, {}, text});
    }

    /** Recorded as the monitor shows it: incoming bytes with their F0 put back in front. */
    void monitor_sysex (bool incoming, const Bytes& bytes, const juce::String& text) override
    {
        auto shown = bytes;
        if (incoming)
            shown.insert (shown.begin(), qdk_vx::Zorva::Protocol::sysex_start);
        std::lock_guard lock (mutex);
        monitor_lines.push_back ({incoming, shown, text});
    }

    juce::var get_setting (const juce::String& key, const juce::var& default_value) override
    {
        std::lock_guard lock (mutex);
        auto it = settings.find (key);
        return it == settings.end() ? default_value : it->second;
    }

    bool get_flag (const juce::String& name) override
    {
        std::lock_guard lock (mutex);
        // The count test comes first because operator[] would add an entry for an unknown name. A
        // flag that was not set reads as false.
        return flags.count (name) != 0 && flags[name];
    }

    void load_into_library (int slot, const Bytes& image) override
    {
        std::lock_guard lock (mutex);
        // A second load of the same slot replaces the image but still raises the counter.
        library[slot] = image;
        ++library_loads;
        changed.notify_all();
    }

    void load_into_edited_patch (const Bytes& image, juce::uint32) override
    {
        std::lock_guard lock (mutex);
        edited = image;
        ++edited_loads;
        changed.notify_all();
    }

    Bytes get_patch_image (bool, int index, bool) override
    {
        std::lock_guard lock (mutex);
        auto it = library.find (index);
        // Serves what load_into_library or set_library_image stored last for the slot; an empty
        // result means the slot has no image.
        return it == library.end() ? Bytes() : it->second;
    }

    Bytes get_buffer_image() override
    {
        std::lock_guard lock (mutex);
        return buffer_image;
    }

    //==============================================================================
    void set_setting (const juce::String& key, const juce::var& value)
    {
        std::lock_guard lock (mutex);
        settings[key] = value;
    }

    void set_flag (const juce::String& name, bool value)
    {
        std::lock_guard lock (mutex);
        flags[name] = value;
    }

    void set_library_image (int slot, const Bytes& image)
    {
        std::lock_guard lock (mutex);
        // Leaves the load counter alone, so preparing a slot does not satisfy
        // wait_for_library_loads.
        library[slot] = image;
    }

    void set_buffer_image (const Bytes& image)
    {
        std::lock_guard lock (mutex);
        buffer_image = image;
    }

    /** Waits until the edited patch has been loaded count times in all. */
    bool wait_for_edited_loads (int count, int timeout_ms = 3000)
    {
        std::unique_lock lock (mutex);
        // The counter is a running total, so a load that came before the call counts too. After 2
        // loads, wait for the next one with count 3. The wait releases the mutex, which lets the
        // loading thread in.
        return changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [&] { return edited_loads >= count; });
    }

    bool wait_for_library_loads (int count, int timeout_ms = 3000)
    {
        std::unique_lock lock (mutex);
        // Counts loads over all slots, not distinct slots: loading slot 4 twice satisfies a count
        // of 2.
        return changed.wait_for (lock, std::chrono::milliseconds (timeout_ms), [&] { return library_loads >= count; });
    }

    Bytes get_edited() const
    {
        std::lock_guard lock (mutex);
        return edited;
    }

    Bytes get_library (int slot) const
    {
        std::lock_guard lock (mutex);
        auto it = library.find (slot);
        return it == library.end() ? Bytes() : it->second;
    }

    juce::StringArray get_log() const
    {
        std::lock_guard lock (mutex);
        return log_lines;
    }

    std::vector<Monitor_Entry> get_monitor() const
    {
        std::lock_guard lock (mutex);
        return monitor_lines;
    }

    juce::StringArray get_monitor_texts() const
    {
        juce::StringArray texts;
        // Goes through get_monitor without locking here: it takes the mutex itself, and std::mutex
        // cannot be locked twice by one thread.
        for (auto& e : get_monitor())
            texts.add (e.text);
        return texts;
    }

    std::vector<Bytes> get_sent() const
    {
        std::lock_guard lock (mutex);
        return sent;
    }

    /** The bodies of the messages the processor sent. */
    std::vector<Bytes> get_sent_bodies() const
    {
        std::vector<Bytes> bodies;
        // Only the first byte is skipped, so unpack_message still gets the last one: a 10-byte
        // message is passed on as 9 bytes.
        for (auto& m : get_sent())
            bodies.push_back (qdk_vx::Zorva::Protocol::unpack_message (m.data() + 1, (int) m.size() - 1));
        return bodies;
    }

    void clear_records()
    {
        std::lock_guard lock (mutex);
        // Load counters, settings, flags and images stay, so counts for the wait methods carry on
        // from their old values.
        sent.clear();
        log_lines.clear();
        monitor_lines.clear();
    }

    int get_edited_loads() const
    {
        std::lock_guard lock (mutex);
        return edited_loads;
    }

private:
    // Null in a link made without devices, as is the output; sending then only records.
    qdk_platform::InMemoryMidiDevices* devices = nullptr;
    std::unique_ptr<qdk_midi::MidiOutputConnection> out;
    std::unique_ptr<qdk_midi::MidiInputConnection> in, routing_in;
    qdk_vx::Zorva::Sysex_Processor* processor = nullptr;

    // Guards the records, settings, images and counters below; mutable so that the const getters
    // can lock it.
    mutable std::mutex mutex;
    // Notified by both kinds of load; each waiter checks its own counter again, so a wake-up for
    // the other kind does no harm.
    std::condition_variable changed;
    std::vector<Bytes> sent;
    juce::StringArray log_lines;
    std::vector<Monitor_Entry> monitor_lines;
    std::map<juce::String, juce::var> settings;
    std::map<juce::String, bool> flags;
    std::map<int, Bytes> library;
    Bytes edited, buffer_image;
    int library_loads = 0, edited_loads = 0;
};
} // namespace vx_test
