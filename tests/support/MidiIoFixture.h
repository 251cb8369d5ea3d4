/*
 * Extends the in-memory MIDI fixture with a processor that records uploads, host values and
 * incoming messages instead of acting on them. SetUp builds a small parameter set and one device
 * pair; make_engine() then links processor, set and port 0 and clears what that left behind. Tests
 * drive the processor and read the recorded vectors or the bytes sent to the pair. The processor
 * and the set point at each other, so the processor has to be dropped before the set.
 */
#pragma once

#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/MidiEngineFixture.h"

#include "app/ProcessFlags.h"

#include <memory>
#include <vector>

namespace vx_test
{
/** A processor whose edit-patch upload and main window a test controls. */
class MidiIoProcessor : public qdk_midi::MIDIProcessor
{
public:
    using MIDIProcessor::MIDIProcessor;
    // Uploads stop here, while the lock, the vectors and the overrides still exist. In the base
    // destructor they would already be gone, and an upload still running would use destroyed
    // members.
    ~MidiIoProcessor() override { stop_patch_uploads(); }

    bool has_main_window() const override { return main_window; }

    // The image is a single byte holding a running count: the first call gives {1}, the second
    // {2}. The uploaded list therefore shows which image was sent, not just that one was.
    std::vector<juce::uint8> make_edited_patch_image() override { return {(juce::uint8) ++images_made}; }

    bool send_edit_patch (const std::vector<juce::uint8>& image) override
    {
        {
            // This lock ends with its own block, before the wait below. Held during the wait, it
            // would block get_uploaded() for as long as the upload is held.
            const juce::ScopedLock sl (lock);
            uploaded.push_back (image.front());
        }
        if (hold_uploads)
        {
            ++uploads_held;
            // Gives up after 5 seconds so that a forgotten signal cannot hang the run. The result
            // is ignored: the upload reports success either way.
            release.wait (5000);
            --uploads_held;
        }
        return true;
    }

    bool update_host (qdk_midi::Parameter&, int value, juce::uint8) override
    {
        host_updates.push_back (value);
        return host_takes_values;
    }

    void push_to_host (qdk_midi::Parameter&, int value, juce::uint8) override { pushed.push_back (value); }

    // Keeps port and size only: an 8-byte message on port 0 becomes "0:8". For SysEx the size
    // includes the F0 and F7 bytes. The base class is not called.
    void handle_incoming_message (int port, const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (lock);
        sysex_seen.push_back (juce::String (port) + ":" + juce::String (message.getRawDataSize()));
    }

    std::vector<juce::String> get_sysex_seen() const
    {
        const juce::ScopedLock sl (lock);
        return sysex_seen;
    }

    std::vector<int> get_uploaded() const
    {
        const juce::ScopedLock sl (lock);
        return uploaded;
    }

    bool main_window = true;
    std::atomic<bool> hold_uploads{false};
    std::atomic<int> uploads_held{0}; // uploads waiting for release now
    // Manual reset: one signal() lets the held upload and later ones through until reset() is
    // called.
    juce::WaitableEvent release{true};
    int images_made = 0;
    bool host_takes_values = false;
    std::vector<int> host_updates; // message thread
    std::vector<int> pushed;       // message thread

private:
    juce::CriticalSection lock;
    std::vector<int> uploaded;
    std::vector<juce::String> sysex_seen;
};

/** Runs the scope as the VST3 plug-in. */
struct ScopedPluginHost
{
    ScopedPluginHost() { qdk_app::host_is_vst3 = true; }
    // Sets the process-wide flag to false rather than to an earlier value, so these scopes are not
    // meant to be nested.
    ~ScopedPluginHost() { qdk_app::host_is_vst3 = false; }
};

/** Records the processor's listener calls. Message thread. */
struct ProcessorReports : qdk_midi::MIDIProcessor::Listener
{
    void settings_loaded (qdk_midi::MIDIProcessor*) override { ++settings_loads; }
    void listener_op_2() override {}
    void value_received (qdk_midi::MIDIProcessor*, qdk_midi::Parameter*, int value) override
    {
        received.push_back (value);
    }
    void program_change_received (int channel, int, int program) override
    {
        // Packs both numbers into one: channel 2 with program 5 gives 2005. The middle argument is
        // not kept.
        programs.push_back (channel * 1000 + program);
    }
    void listener_op_5() override {}
    void listener_op_6() override {}
    void edit_patch_pending (bool pending) override { pending_reports.push_back (pending); }
    void program_loaded (qdk_midi::Preset*, int, bool) override {}

    std::vector<bool> pending_reports;
    std::vector<int> received;
    std::vector<int> programs;
    int settings_loads = 0;
};

/** A connected processor on the in-memory pair "ZORVASYNTH KB" with a few parameters of each kind:
    "/osc/pair" (controller pair on CC 20, 0..255), "/amp/level" (CC 21, 0..127), "/amp/range"
    (CC 22, 0..255), "/amp/pan" (CC 6), "/filter/cutoff" (14-bit NRPN 1/2), "/filter/fixed"
    (14-bit NRPN 1/4 with the fixed selector 5), "/lfo/rate" (7-bit NRPN 2/7) and
    "/patch/imageonly" (only in the patch image).
*/
class MidiIoFixture : public MidiEngineFixture
{
protected:
    void SetUp() override
    {
        MidiEngineFixture::SetUp();
        build_parameters();
        synth = devices.add_pair ("ZORVASYNTH KB");
    }

    void TearDown() override
    {
        // The set is a member of this derived class and would be destroyed before the base's
        // processor, so the processor is dropped explicitly first. The base then resets an empty
        // pointer, which does nothing.
        processor.reset();
        MidiEngineFixture::TearDown();
    }

    /** Makes the processor; with connect, opens port 0 both ways (no reply pattern: connected at once).
        A given SysEx processor goes to the processor, which owns it.
    */
    template <typename Processor = MidiIoProcessor>
    Processor& make_engine (bool connect = true, const std::vector<juce::uint8>& reply_pattern = {},
                            qdk_midi::Sysex_Processor* sysex = nullptr)
    {
        auto& e = make<Processor> (params.get(), 76, sysex);
        params->set_midi_processor (&e);
        e.midi_channel = 1;
        e.get_port (0)->set_midi_channel (0, 1);
        // Has to be in place before the ports are opened below, since it decides whether the
        // connection waits for a reply.
        e.get_port (0)->expected_reply = reply_pattern;
        e.input_active = true;
        if (connect)
        {
            // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns
            // a value. A failed open is reported and the set-up carries on.
            EXPECT_TRUE (e.open_ports (0, "ZORVASYNTH KB", false));
            EXPECT_TRUE (e.open_output_by_name (0, "ZORVASYNTH KB", false));
        }
        // Cleared last, so that tests see only their own traffic and monitor lines, not those from
        // opening the ports.
        devices.clear_sent (synth.output.identifier);
        e.get_monitor().clear();
        return e;
    }

    // The cast is unchecked: valid only when make_engine() was called with MidiIoProcessor or a
    // class derived from it.
    MidiIoProcessor& engine() { return static_cast<MidiIoProcessor&> (*processor); }

    qdk_midi::Parameter& param (const juce::String& name)
    {
        auto* p = params->find_param (name);
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    int index_of (const juce::String& name) { return param (name).index; }

    std::vector<juce::uint8> sent() { return devices.get_sent_bytes (synth.output.identifier); }
    void clear_sent() { devices.clear_sent (synth.output.identifier); }

    // Lets tests write plain ints; the cast keeps the low 8 bits, so values belong in 0..255.
    static std::vector<juce::uint8> bytes (std::initializer_list<int> values)
    {
        std::vector<juce::uint8> b;
        for (int v : values)
            b.push_back ((juce::uint8) v);
        return b;
    }

    std::unique_ptr<qdk_midi::Parameters> params;
    qdk_platform::InMemoryMidiDevices::Pair synth;

private:
    void build_parameters()
    {
        params = std::make_unique<qdk_midi::Parameters> ("Test");
        auto& s = *params;
        s.add_sysex_template (1, 0, "Patch");
        // Key 1 and sub 0 are the same pair the template above is registered with, so parameters
        // that name no block of their own can refer to it.
        s.defaults.block_key = 1;
        s.defaults.block_sub = 0;
        s.defaults.part = 0;
        s.defaults.type = 1;
        s.defaults.section_number = 1;
        s.set_order_base (0);

        // Type 10 goes with the 0..255 parameters and type 1 with the 0..127 ones. "/amp/range"
        // thus has the wide range on a single controller, where "/osc/pair" has a pair for it.
        auto add_cc = [&s] (const juce::String& path, int cc, int type, bool pair)
        {
            qdk_midi::Parameter p (path);
            p.midi.cc = cc;
            p.midi.cc_pair = pair;
            p.set_type (type).add_to (s);
        };

        add_cc ("/osc/pair", 20, 10, true);
        add_cc ("/amp/level", 21, 1, false);
        add_cc ("/amp/range", 22, 10, false);
        // In MIDI, CC 6 is also Data Entry, which carries NRPN values. This parameter makes tests
        // cover a CC 6 that may mean either.
        add_cc ("/amp/pan", 6, 1, false);
        {
            qdk_midi::Parameter p ("/filter/cutoff");
            p.set_nrpn (1, 2, true, 11).add_to (s);
        }
        {
            qdk_midi::Parameter p ("/filter/fixed");
            p.set_nrpn3 (1, 4, 5, true, 11).add_to (s);
        }
        {
            qdk_midi::Parameter p ("/lfo/rate");
            p.set_nrpn (2, 7, false, 1).add_to (s);
        }
        {
            // Given neither a controller nor an NRPN number, only an offset into the image.
            qdk_midi::Parameter p ("/patch/imageonly");
            p.set_sysex_offset (12).add_to (s);
        }
    }
};
} // namespace vx_test
