#include "app/AppState.h"
#include "app/ProcessFlags.h"
#include "audio_app/AppState.h"
#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/AudioProcessor.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "library/Presets.h"
#include "midi/MIDIProcessor.h"
#include "platform/DefaultMidiDevices.h"

#include "params/HostParameters.h"
#include "params/Parameters.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <atomic>
#include <thread>

namespace
{
class AudioProcessorTest : public vx_test::ProcessorFixture
{
};

TEST_F (AudioProcessorTest, HasOneStereoOutputAndTakesMidi)
{
    EXPECT_EQ (processor->getName(), "Voxarelle-Zorva");
    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_TRUE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
}

TEST_F (AudioProcessorTest, AcceptsOnlyMonoOrStereoOutput)
{
    struct Case
    {
        juce::AudioChannelSet set;
        bool accepted;
    };
    const Case cases[] = {
        {juce::AudioChannelSet::mono(), true},
        {juce::AudioChannelSet::stereo(), true},
        {juce::AudioChannelSet::disabled(), false},
        {juce::AudioChannelSet::create5point1(), false},
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted) << c.set.getDescription();
    }
}

TEST_F (AudioProcessorTest, BlockIsSilentAndQueuedHostMidiIsHandedOver)
{
    auto& base = dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*processor);
    base.queue_host_midi (juce::MidiMessage::controllerEvent (1, 7, 100));

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.applyGain (0.0f);
    buffer.setSample (0, 3, 1.0f);

    juce::MidiBuffer midi; // empty: the queue is still drained
    processor->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto event = *midi.begin();
    EXPECT_EQ (event.samplePosition, 0);
    EXPECT_TRUE (event.getMessage().isControllerOfType (7));

    juce::MidiBuffer next;
    processor->processBlock (buffer, next);
    EXPECT_EQ (next.getNumEvents(), 0);
}

// Hosts get no program list: listing it would read (or, on a first start, write) a thousand patch
// files on the host's thread and add a host-visible program parameter. The names still answer.
/** Counts what the processor tells its listeners (the plug-in wrapper is one) of its display. */
struct DisplayUpdates final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override
    {
        ++count;
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++off_message_thread;
    }

    std::atomic<int> count{0}, off_message_thread{0};
};

// A VST3 host listens to a new instance and builds its own parameter lists while it connects to it,
// and the instance starts up (window, first patch, pads) meanwhile: a display update would make
// the host read lists it is still writing. The instance tells the host nothing until the host has
// set it up, then what was asked meanwhile at once, from the message thread.
TEST_F (AudioProcessorTest, TheHostHearsOfDisplayChangesOnlyOnceItHasSetTheInstanceUp)
{
    DisplayUpdates told;
    processor->addListener (&told);
    ASSERT_TRUE (runUntil ([this] { return app().get_main_gui() != nullptr; }, 10000));
    vx_test::runMessageLoopFor (200);

    std::thread pad ([this] { app().update_host_display(); });
    pad.join();
    for (int k = 0; k < 3; ++k)
        app().update_host_display();
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (told.count.load(), 0);

    processor->prepareToPlay (44100.0, 256);
    EXPECT_TRUE (runUntil ([&] { return told.count.load() > 0; }));
    vx_test::runMessageLoopFor (50);
    EXPECT_EQ (told.count.load(), 1) << "asked four times, told once";
    EXPECT_EQ (told.off_message_thread.load(), 0);

    app().update_host_display();
    EXPECT_TRUE (runUntil ([&] { return told.count.load() == 2; }));
    processor->removeListener (&told);
}

TEST_F (AudioProcessorTest, HostsSeeNoProgramListButTheBanksNames)
{
    EXPECT_EQ (processor->getNumPrograms(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Init P1");
    EXPECT_EQ (processor->getProgramName (1023), "Init P1024");
    EXPECT_EQ (processor->getProgramName (1024), "N/A");
    EXPECT_EQ (processor->getProgramName (-1), "N/A");

    processor->changeProgramName (1, "Warm Pad");
    processor->changeProgramName (5000, "ignored");
    EXPECT_EQ (processor->getProgramName (1), "Warm Pad");

    for (auto* p : processor->getParameters())
        EXPECT_FALSE (p->isMetaParameter() && p->getName (100).containsIgnoreCase ("program")) << p->getName (100);
}

//==============================================================================
/** A processor whose synthesizer port is open on the emulated instrument, with the monitor on. */
class HostMidiRoutingTest : public vx_test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        engine = app().get_midi_processor();
        ASSERT_NE (engine, nullptr);
        qdk_app::release_stage = 1; // a pre-release build always monitors
        connect (*engine);
        // Lets the connection's own traffic settle before the test counts what arrives.
        vx_test::runMessageLoopFor (100);
        devices.get_synth().clear_received();
    }

    void TearDown() override
    {
        ProcessorFixture::TearDown();
        qdk_app::release_stage = 0;
    }

    static void connect (qdk_midi::MIDIProcessor& midi)
    {
        ASSERT_TRUE (midi.open_ports (qdk_midi::MIDIProcessor::synth_port, "ZORVASYNTH KB", true));
        ASSERT_TRUE (midi.open_output_by_name (qdk_midi::MIDIProcessor::synth_port, "ZORVASYNTH KB", true));
        midi.set_output_enabled (true);
    }

    /** One block with these host events; returns the block's MIDI afterwards. */
    static juce::MidiBuffer run_block (juce::AudioProcessor& p, const std::vector<juce::MidiMessage>& events)
    {
        juce::AudioBuffer<float> audio (2, 64);
        juce::MidiBuffer midi;
        for (const auto& m : events)
            midi.addEvent (m, 0);
        p.processBlock (audio, midi);
        return midi;
    }

    juce::MidiBuffer run_block (const std::vector<juce::MidiMessage>& events) { return run_block (*processor, events); }

    /** What the instrument received, as hex, once count messages have arrived (or after a pause). */
    juce::StringArray received (size_t count)
    {
        runUntil ([this, count] { return devices.get_synth().get_channel_messages().size() >= count; }, 1000);
        juce::StringArray hex;
        for (const auto& m : devices.get_synth().get_channel_messages())
            hex.add (juce::String::toHexString (m.getRawData(), m.getRawDataSize()));
        return hex;
    }

    juce::StringArray monitor_texts()
    {
        juce::StringArray texts;
        for (const auto& line : engine->get_monitor().get_lines_copy())
            if (line.text.startsWith ("Host: "))
                texts.add (line.text);
        return texts;
    }

    qdk_platform::EmulatedSynthDevices devices;
    qdk_platform::ScopedMidiDevices scoped{devices};
    qdk_midi::MIDIProcessor* engine = nullptr;
};

TEST_F (HostMidiRoutingTest, HostMessagesReachTheInstrumentAsRouted)
{
    const auto sysex = juce::MidiMessage::createSysExMessage (std::vector<juce::uint8> ({0x7D, 0x01}).data(), 2);
    const auto out = run_block ({
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), // shown as "off", still sent
        juce::MidiMessage::controllerEvent (2, 7, 100),
        juce::MidiMessage::controllerEvent (1, 0, 2),  // pending bank select, never sent alone
        juce::MidiMessage::controllerEvent (1, 32, 0), // likewise
        juce::MidiMessage::programChange (1, 5),
        juce::MidiMessage::pitchWheel (1, 8192),
        juce::MidiMessage::channelPressureChange (1, 48),
        juce::MidiMessage::aftertouchChange (1, 60, 30),
        juce::MidiMessage::midiClock(),
        sysex,
    });

    // No library patch answers bank 2: the edition passes the program on in the instrument's bank,
    // one above the host's.
    EXPECT_EQ (received (9).joinIntoString ("|"),
               "90 3c 64|80 3c 00|b1 07 64|b0 20 03|c0 05|e0 00 40|d0 30|a0 3c 1e|f8");
    EXPECT_EQ (engine->host_bank_msb.load(), 2);
    EXPECT_EQ (engine->host_bank_lsb.load(), 0);

    EXPECT_EQ (monitor_texts().joinIntoString ("|"), "Host: Note Ch.1: on 60 100|Host: Note Ch.1: off 60 0|"
                                                     "Host: CC Ch.2: 7 100|Host: CC Ch.1: 0 2|Host: CC Ch.1: 32 0|"
                                                     "Host: Pitch bend 1 8192|Host: PAT 1 48|Host: PAT 1 60");

    // The host's own events stay in the block: they pass through to its MIDI output.
    EXPECT_EQ (out.getNumEvents(), 11);
}

// A host's program choice changes nothing by itself: host program changes come as MIDI in a block.
TEST_F (HostMidiRoutingTest, ProgramChangesComeOnlyAsHostMidi)
{
    processor->setCurrentProgram (261);
    EXPECT_TRUE (received (1).isEmpty());
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    run_block ({juce::MidiMessage::programChange (1, 5)});
    EXPECT_EQ (received (2).joinIntoString ("|"), "b0 20 01|c0 05");
}

TEST_F (HostMidiRoutingTest, WithMidiThruOffNothingIsForwardedButQueuedOutputIsDelivered)
{
    engine->midi_thru = false;
    base().queue_host_midi (juce::MidiMessage::controllerEvent (3, 74, 1));

    const auto out = run_block (
        {juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::controllerEvent (1, 7, 90)});

    EXPECT_TRUE (received (1).isEmpty());
    EXPECT_TRUE (monitor_texts().isEmpty());
    EXPECT_EQ (out.getNumEvents(), 3);

    bool queued_found = false;
    for (const auto m : out)
        queued_found = queued_found || m.getMessage().isControllerOfType (74);
    EXPECT_TRUE (queued_found);
}

// The queue is filled on the MIDI threads and drained on the audio thread at the same time.
TEST_F (HostMidiRoutingTest, QueuedHostMidiIsNeitherLostNorDuplicatedAcrossThreads)
{
    constexpr int per_thread = 2000;
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t)
        writers.emplace_back (
            [this, &go, t]
            {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < per_thread; ++i)
                    base().queue_host_midi (juce::MidiMessage::controllerEvent (t + 1, 1, i % 128));
            });

    go = true;
    int delivered = 0;
    for (int block = 0; block < 10000 && delivered < 2 * per_thread; ++block)
        delivered += run_block ({}).getNumEvents();

    for (auto& w : writers)
        w.join();
    delivered += run_block ({}).getNumEvents();
    EXPECT_EQ (delivered, 2 * per_thread);
}
// A host may run several instances in one process: one instance's construction or destruction
// never leaves another without the process-wide settings object or the skins.
TEST_F (HostMidiRoutingTest, ASecondInstanceComesAndTheFirstGoesWhileBothPlay)
{
    std::unique_ptr<juce::AudioProcessor> second (createPluginFilter());
    auto& second_app = *dynamic_cast<qdk_audio_app::AudioProcessor_Base&> (*second).get_app();
    auto* second_engine = second_app.get_midi_processor();
    connect (*second_engine);
    vx_test::runMessageLoopFor (100);
    devices.get_synth().clear_received();

    EXPECT_EQ (second_app.get_instance_index(), app().get_instance_index() + 1);
    EXPECT_NE (qdk_app::global_app_state(), nullptr);

    run_block ({juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)});
    run_block (*second, {juce::MidiMessage::noteOn (2, 62, (juce::uint8) 90)});
    EXPECT_EQ (received (2).joinIntoString ("|"), "90 3c 64|91 3e 5a");

    processor.reset();
    ASSERT_NE (qdk_app::global_app_state(), nullptr);
    EXPECT_EQ (qdk_audio_app::owner_processor.load(), second.get());
    EXPECT_EQ (second_app.get_skin (0).skin_id, 0);
    EXPECT_EQ (second_app.get_skin (3).skin_id, 3);

    devices.get_synth().clear_received();
    run_block (*second, {juce::MidiMessage::controllerEvent (2, 0, 3), juce::MidiMessage::programChange (2, 9),
                         juce::MidiMessage::noteOff (2, 62)});
    EXPECT_EQ (received (3).joinIntoString ("|"), "b1 20 04|c1 09|81 3e 00");

    second.reset();
    EXPECT_EQ (qdk_app::global_app_state(), nullptr);
}

//============================================================================== the audio thread
// Block processing and host automation run on the host's threads: they neither allocate nor wait,
// and what they hand on reaches the instrument from the message thread.

TEST_F (HostMidiRoutingTest, ABlockOnTheAudioThreadAllocatesNothingAndItsEventsStillArrive)
{
    // What the system queues for the host, from the threads that do.
    for (int i = 0; i < 8; ++i)
        base().queue_host_midi (juce::MidiMessage::controllerEvent (3, 74, i));

    const std::vector<juce::MidiMessage> events{
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::controllerEvent (2, 7, 100),
        juce::MidiMessage::pitchWheel (1, 8192), juce::MidiMessage::noteOff (1, 60)};

    constexpr int blocks = 20;
    int allocations = -1, releases = -1, handed_over = 0;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            const vx_test::Thread_Allocation_Counter counter;
            for (int block = 0; block < blocks; ++block)
            {
                midi.clear();
                for (const auto& m : events)
                    midi.addEvent (m, 0);
                processor->processBlock (buffer, midi);
                handed_over += midi.getNumEvents() - (int) events.size();
            }
            allocations = counter.allocations();
            releases = counter.releases();
        });
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (releases, 0);
    EXPECT_EQ (handed_over, 8);

    // The message thread hands the blocks' events on, in order, with their monitor lines.
    const auto arrived = received ((size_t) blocks * events.size());
    ASSERT_EQ (arrived.size(), blocks * (int) events.size());
    EXPECT_EQ (arrived.joinIntoString ("|", 0, 4), "90 3c 64|b1 07 64|e0 00 40|80 3c 00");
    EXPECT_EQ (monitor_texts()[0], "Host: Note Ch.1: on 60 100");
    EXPECT_EQ (base().get_dropped_host_events(), 0);
}

TEST_F (HostMidiRoutingTest, HostAutomationOffTheMessageThreadAllocatesNothingAndPostsNothing)
{
    auto* set = app().get_parameters();
    qdk_app::host_is_vst3 = true;
    set->recreate_parameters (true);
    runUntil ([] { return false; }, 50);

    // A synthesizer parameter the host sees, and the values an automation lane plays.
    juce::AudioProcessorParameter* host = nullptr;
    qdk_midi::Parameter* parameter = nullptr;
    const auto& host_parameters = processor->getParameters();
    const auto mapped = set->get_host_params();
    for (int k = 32; k < host_parameters.size() && host == nullptr; ++k)
        if (auto* p = mapped[(size_t) k]; p != nullptr && p->midi.nrpn_msb >= 0 && p->midi.max - p->midi.min >= 100)
        {
            host = host_parameters[k];
            parameter = p;
        }
    ASSERT_NE (host, nullptr);

    std::vector<int> heard;
    parameter->add_value_callback (
        [&heard] (int v)
        {
            heard.push_back (v);
            return true;
        },
        false);

    const int posted_before = set->get_posted_updates();
    constexpr int changes = 200;
    int allocations = -1;
    std::thread automation (
        [&]
        {
            // The first push per parameter finds the value new; every one after it is counted.
            host->setValue (0.0f);
            const vx_test::Thread_Allocation_Counter counter;
            for (int i = 1; i <= changes; ++i)
                host->setValue ((float) (i % 100) / 100.0f);
            allocations = counter.allocations();
        });
    automation.join();
    qdk_app::host_is_vst3 = false;

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (set->get_posted_updates(), posted_before) << "the processor's timer drains the set";

    // Listeners hear the value as it is by then, once, on the message thread.
    ASSERT_TRUE (runUntil ([&] { return !heard.empty(); }));
    runUntil ([] { return false; }, 50);
    EXPECT_EQ (heard.back(), parameter->get_value());
    EXPECT_LE (heard.size(), 2u);
}
} // namespace
