/*
 * Runs a MIDI processor on in-memory devices and turns what happens into short texts that a test
 * can compare. SetUp installs the device list, the test adds devices and calls make(), and results
 * are read from the processor's monitor or from a port listener. The processor must go before the
 * installed devices do, which fixes the order in TearDown.
 */
#pragma once

#include "midi/MIDIProcessor.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/InMemoryMidiDevices.h"
#include "support/FakeAudioApp.h"
#include "support/TestFixtures.h"

#include <memory>

namespace vx_test
{
/** A MIDI processor on in-memory devices, with the monitor on and a process-wide settings object.
    Add devices first, then call make().
*/
class MidiEngineFixture : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
        app.state.set_setting ("show_midi_monitor", 1, false);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the processor was built while scoped_devices was in place, so it
        // ends before that scope and before the base class cleans up.
        processor.reset();
        scoped_devices.reset();
        TempHome::TearDown();
    }

    /** The processor takes over a given SysEx processor, as the edition's data model hands it one. */
    template <typename Processor = qdk_midi::MIDIProcessor>
    Processor& make (qdk_midi::Parameters* parameters = nullptr, int max_nrpn_msb = 113,
                     qdk_midi::Sysex_Processor* sysex = nullptr)
    {
        auto p = std::make_unique<Processor> (&app, nullptr, parameters, sysex, max_nrpn_msb);
        auto& ref = *p;
        // On a second call the new processor is already built when this destroys the earlier one,
        // so both exist for a moment and references from the first call dangle afterwards.
        processor = std::move (p);
        qdk_midi::MIDIPort::reset_scan_logging();
        return ref;
    }

    juce::StringArray monitor_texts() const
    {
        juce::StringArray texts;
        for (const auto& line : processor->get_monitor().get_lines_copy())
            texts.add (line.text);
        return texts;
    }

    // Matches a whole line, case included: "abc" does not find the line "abc def". Needs a
    // processor from make().
    bool monitor_has (const juce::String& text) const { return monitor_texts().contains (text); }

    qdk_platform::InMemoryMidiDevices devices;
    // The processor is given this object's address, so it is declared above the processor and
    // destroyed after it.
    FakeAudioApp app;
    ScopedGlobalAppState global_state;
    std::unique_ptr<qdk_midi::MIDIProcessor> processor;

private:
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
};

/** Records every port report in order, as short texts. */
struct PortReports : qdk_midi::MIDIPort::Listener
{
    void port_opened (qdk_midi::MIDIPort*, const juce::String& d, const juce::String& n, bool in) override
    {
        add ("opened " + d + "|" + n + (in ? " in" : " out"));
    }
    void port_closed (qdk_midi::MIDIPort*, const juce::String& d, const juce::String& n, bool in) override
    {
        add ("closed " + d + "|" + n + (in ? " in" : " out"));
    }
    void port_unavailable (qdk_midi::MIDIPort*, const juce::String& w, const juce::String& n, bool in) override
    {
        add ("unavailable " + w + "|" + n + (in ? " in" : " out"));
    }
    void state_changed (qdk_midi::MIDIPort*, int state) override { add ("state " + juce::String (state)); }
    void channel_changed (qdk_midi::MIDIPort*, int part, int ch) override
    {
        add ("channel " + juce::String (part) + ":" + juce::String (ch));
    }
    // Activity is left out of the list, so tests can compare the whole list without counting
    // activity.
    void activity_a (qdk_midi::MIDIPort*) override {}
    void activity_b (qdk_midi::MIDIPort*) override {}

    void add (const juce::String& s)
    {
        const juce::ScopedLock sl (lock);
        reports.add (s);
    }
    // Hands out a copy taken under the lock, so reports may still arrive while the test reads it.
    juce::StringArray get() const
    {
        const juce::ScopedLock sl (lock);
        return reports;
    }

    juce::CriticalSection lock;
    juce::StringArray reports;
};
} // namespace vx_test
