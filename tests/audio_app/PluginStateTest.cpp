#include "app/ProcessFlags.h"
#include "audio_app/AppState.h"
#include "audio_app/AudioApp_Base.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "editions/zorva/PatchImage.h"
#include "editions/zorva/SysexProtocol.h"
#include "editions/zorva/ZorvaSysexProcessor.h"
#include "library/Preset.h"
#include "library/Presets.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"
#include "midi/Sysex_Processor.h"
#include "params/HostParameters.h"
#include "params/Parameters.h"
#include "platform/DefaultMidiDevices.h"
#include "platform/StandardFolders.h"
#include "support/ProcessorFixture.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

// The plug-in's state in the host's project: what is saved, what a fresh instance makes of it, what
// it refuses, and the step that reopens the instrument's ports 100 ms after a restore.

namespace
{
constexpr int scratch_slot = 1023;
constexpr int first_synth_host_index = 32;
// A whole patch crosses the emulated link in about a second and a half; a loaded machine takes
// several times that.
constexpr int transfer_wait_ms = 40000;

/** The patch name an image carries, without its padding. */
juce::String name_in (const std::vector<uint8_t>& image)
{
    namespace pi = qdk_vx::Zorva::patch_image;
    if ((int) image.size() < pi::name_offset + pi::name_length)
        return {};
    return juce::String (reinterpret_cast<const char*> (image.data() + pi::name_offset), (size_t) pi::name_length)
        .trimEnd();
}

struct LoadReports : qdk_audio_app::AudioProcessor_Base::Listener
{
    void plugin_state_loaded (bool sent) override { results.push_back (sent); }
    std::vector<bool> results;
};

class PluginStateTest : public vx_test::ProcessorFixture
{
protected:
    void SetUp() override
    {
        scoped_devices = std::make_unique<qdk_platform::ScopedMidiDevices> (devices);
        ProcessorFixture::SetUp();
        // The processor records the wrapper it was built by: none here.
        qdk_app::host_is_vst3 = true;
        app().get_parameters()->recreate_parameters (true);
        base().add_listener (&reports);
        load_patches_on_restore();
        wait_connected();
    }

    void TearDown() override
    {
        if (processor != nullptr)
            base().remove_listener (&reports);
        ProcessorFixture::TearDown();
        qdk_app::host_is_vst3 = false;
        qdk_app::host_is_standalone = false;
        scoped_devices.reset();
    }

    /** The instance is closed and a new one made, as a host reopening the project does. */
    void fresh_instance (const std::function<void()>& while_closed = {})
    {
        base().remove_listener (&reports);
        processor.reset();
        if (while_closed)
            while_closed();
        processor.reset (createPluginFilter());
        qdk_app::host_is_vst3 = true;
        base().add_listener (&reports);
        load_patches_on_restore();
        wait_connected();
    }

    void load_patches_on_restore() { app().get_own_app_state()->set_setting ("plugin_load_at_startup", 1, false); }

    qdk_midi::MIDIPort& port() { return *app().get_midi_processor()->get_port (qdk_midi::MIDIProcessor::synth_port); }

    void wait_connected()
    {
        ASSERT_TRUE (runUntil ([this] { return port().is_input_open() && port().is_output_open(); }, transfer_wait_ms));
    }

    juce::MemoryBlock saved_state()
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        return state;
    }

    void restore (const juce::MemoryBlock& state)
    {
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    /** The host sees synth parameters from its index 32 on; the first few integer ones with room to move. */
    std::vector<std::pair<juce::AudioProcessorParameter*, qdk_midi::Parameter*>> automatable (size_t count)
    {
        std::vector<std::pair<juce::AudioProcessorParameter*, qdk_midi::Parameter*>> found;
        const auto& host = processor->getParameters();
        const auto params = app().get_parameters()->get_host_params();

        for (int k = first_synth_host_index; k < host.size() && found.size() < count; ++k)
        {
            auto* p = params[(size_t) k];
            // Synthesizer parameters that the patch holds travel as NRPN.
            if (p != nullptr && p->midi.nrpn_msb >= 0 &&
                dynamic_cast<qdk_midi::VoxarelleHostInt*> (host[k]) != nullptr && p->midi.max - p->midi.min >= 4 &&
                p->get_value() != p->midi.max)
                found.emplace_back (host[k], p);
        }
        return found;
    }

    bool fetch_was_asked() const
    {
        const auto bodies = synth.get_received_bodies();
        return std::any_of (bodies.begin(), bodies.end(),
                            [] (const auto& body)
                            { return !body.empty() && body[0] == qdk_vx::Zorva::Protocol::cmd_start_transfer_request; });
    }

    qdk_midi::Preset* favourite (int slot)
    {
        return dynamic_cast<qdk_midi::Presets*> (app().get_plugin_favourites())->get (slot);
    }

    juce::String working_name() { return app().get_main_bank()->get_temp_preset (0)->get_name (false, false); }

    qdk_platform::EmulatedSynthDevices devices;
    qdk_platform::EmulatedZorvasynth& synth = devices.get_synth();
    std::unique_ptr<qdk_platform::ScopedMidiDevices> scoped_devices;
    LoadReports reports;
};

// Saved with the editor closed after host automation, the state holds the automated values; a fresh
// instance gets them back with the patch on the instrument's scratch slot, port 0's device and
// channel and the favourites.
TEST_F (PluginStateTest, AFreshInstanceGetsBackWhatWasHeard)
{
    // The editor refreshes the working patch when it closes; what the host moves afterwards must
    // not be lost.
    make_editor().reset();
    const auto moved = automatable (3);
    ASSERT_EQ (moved.size(), 3u);
    for (auto& [host, p] : moved)
        host->setValue (1.0f);

    port().default_channel = 5;
    favourite (0)->set_name ("Kept Favourite", false);
    const auto state = saved_state();
    const auto name = working_name();

    std::vector<juce::String> paths;
    for (auto& [host, p] : moved)
    {
        EXPECT_EQ (p->get_value(), p->midi.max) << p->name;
        paths.push_back (p->name);
    }

    fresh_instance();
    synth.clear_received();

    restore (state);
    EXPECT_EQ (reports.results, std::vector<bool>{true});
    for (const auto& path : paths)
    {
        auto* p = app().get_parameters()->find_param (path);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->get_value(), p->midi.max) << path;
    }
    EXPECT_EQ (synth.get_last_uploaded_slot(), scratch_slot);
    EXPECT_EQ (name_in (synth.get_slot (scratch_slot)), name);
    EXPECT_EQ (port().default_channel, 5);
    EXPECT_EQ (app().get_own_app_state()->get_setting ("midi_port_0").toString(), "ZORVASYNTH KB");
    EXPECT_EQ (favourite (0)->get_name (false, false), "Kept Favourite");

    // The restored instance saves what it restored.
    const auto again = juce::parseXML (saved_state().toString());
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getChildByName ("per_instance")->getStringAttribute ("midi_ch_0"), "5");
    EXPECT_EQ (again->getChildByName ("current_state")->getStringAttribute ("name"), name);
}

// An instance starts by fetching the instrument's edit patch. When the host restores its project
// before that answer is loaded, the answer holds what the instrument had before the restore: the
// restored patch stays in the editor, and on the instrument. A fetch asked for after the restore
// brings back what the instrument now holds.
TEST_F (PluginStateTest, ARestoredPatchStaysWhenAnEarlierFetchAnswersLate)
{
    auto* engine = app().get_midi_processor();
    auto* sysex = engine->get_sysex_processor();
    ASSERT_NE (sysex, nullptr);

    const auto moved = automatable (3);
    ASSERT_EQ (moved.size(), 3u);
    std::vector<std::pair<juce::String, int>> values;
    for (auto& [host, p] : moved)
    {
        host->setValue (1.0f);
        values.emplace_back (p->name, p->midi.max);
    }

    auto document = juce::parseXML (saved_state().toString());
    ASSERT_NE (document, nullptr);
    document->getChildByName ("current_state")->setAttribute ("name", "Restored Sound");
    const auto text = document->toString();
    const juce::MemoryBlock state (text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8());

    const auto expect_restored = [&]
    {
        EXPECT_EQ (working_name(), "Restored Sound");
        for (const auto& [path, value] : values)
        {
            auto* p = app().get_parameters()->find_param (path);
            ASSERT_NE (p, nullptr) << path;
            EXPECT_EQ (p->get_value(), value) << path;
        }
        EXPECT_EQ (synth.get_last_uploaded_slot(), scratch_slot);
        EXPECT_EQ (name_in (synth.get_slot (scratch_slot)), "Restored Sound");
    };

    const struct
    {
        const char* name;
        bool answer_in_before_restore; // the answer waits on the message queue, else it is still on its way
    } cases[] = {{"answer waiting to be loaded", true}, {"answer on its way", false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fresh_instance();
        engine = app().get_midi_processor();
        sysex = engine->get_sysex_processor();
        // The new instance greets the instrument first; a fetch asked for before that is refused.
        wait_connected();
        ASSERT_TRUE (runUntil ([engine, sysex] { return engine->output_enabled.load() && sysex->get_busy() == 0; },
                               transfer_wait_ms));
        vx_test::runMessageLoopFor (200);
        ASSERT_EQ (sysex->get_busy(), 0);
        synth.clear_received();

        // The instrument holds a sound of its own in the slot the fetch reads. The fetch starts at
        // once; on a loaded machine the whole transfer may even end before this thread runs again,
        // so what shows it started is the request the instrument received.
        engine->fetch_edit_patch (false);
        ASSERT_TRUE (runUntil ([this] { return fetch_was_asked(); }, transfer_wait_ms));

        if (c.answer_in_before_restore)
        {
            // The whole answer comes in on the MIDI thread; loading it is left to the message thread.
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) transfer_wait_ms;
            while (sysex->get_busy() > 0 && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (5);
            ASSERT_EQ (sysex->get_busy(), 0);
        }

        restore (state);
        ASSERT_FALSE (reports.results.empty());
        EXPECT_EQ (reports.results.back(), true);
        // Whatever the fetch posted to the message thread runs now.
        ASSERT_TRUE (runUntil ([sysex] { return sysex->get_busy() == 0; }, transfer_wait_ms));
        vx_test::runMessageLoopFor (200);
        expect_restored();
    }

    // A fetch asked for after the restore is loaded as ever.
    auto* zorva = dynamic_cast<qdk_vx::Zorva::Sysex_Processor*> (sysex);
    ASSERT_NE (zorva, nullptr);
    const int slot = zorva->get_device_slot();
    auto image = synth.get_slot (slot);
    namespace pi = qdk_vx::Zorva::patch_image;
    std::fill_n (image.begin() + pi::name_offset, pi::name_length, (uint8_t) ' ');
    const juce::String own = "On The Synth";
    std::copy_n (own.toRawUTF8(), own.length(), image.begin() + pi::name_offset);
    ASSERT_TRUE (synth.set_slot (slot, image));

    engine->fetch_edit_patch (false);
    EXPECT_TRUE (runUntil ([this, own] { return working_name() == own; }, transfer_wait_ms)) << working_name();
}

TEST_F (PluginStateTest, ForeignOrDamagedDataChangesNothing)
{
    const auto valid = saved_state().toString();
    const auto name = working_name();
    const int channel = port().default_channel;
    ASSERT_TRUE (valid.startsWith ("<?xml"));

    const juce::String cases[] = {
        "",
        " <Voxarelle-Zorva/>",
        "Voxarelle-Zorva",
        "<Voxarelle-Zorva><current_state name=\"Broken\">",
        "<Other><current_state name=\"Foreign\"/><per_instance midi_ch_0=\"3\"/></Other>",
        "<voxarelle-zorva><current_state name=\"Case\"/></voxarelle-zorva>",
        valid.replace ("Voxarelle-Zorva", "Voxarelle-Zorva-X"),
        valid.substring (0, valid.length() / 2),
        juce::String ("<Voxarelle-Zorva a=\"") + juce::String::charToString (0xd800) + "\"/>",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text.substring (0, 80).toStdString());
        const auto bytes = text.toUTF8();
        processor->setStateInformation (bytes.getAddress(), (int) bytes.sizeInBytes() - 1);
        EXPECT_TRUE (reports.results.empty());
        EXPECT_EQ (working_name(), name);
        EXPECT_EQ (port().default_channel, channel);
    }

    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (valid.toRawUTF8(), -5);
    EXPECT_TRUE (reports.results.empty());
}

// Our writer writes one current state; of two, the second goes out only when the first could not.
TEST_F (PluginStateTest, OfTwoCurrentStatesTheSecondIsSentOnlyWhenTheFirstWasNot)
{
    const auto two = [] (const char* first, const char* second)
    {
        return "<Voxarelle-Zorva><current_state name=\"" + juce::String (first) + "\"/><current_state name=\"" +
               second + "\"/></Voxarelle-Zorva>";
    };

    synth.clear_received();
    const auto sent =
        juce::MemoryBlock (two ("First", "Second").toRawUTF8(), (size_t) two ("First", "Second").length());
    restore (sent);
    EXPECT_EQ (reports.results, std::vector<bool>{true});
    EXPECT_EQ (name_in (synth.get_slot (scratch_slot)), "First");
    EXPECT_EQ (working_name(), "First");

    // With the first refused by the instrument, the second replaces it.
    synth.add_fault (qdk_platform::EmulatedZorvasynth::Fault::drop_answer, qdk_vx::Zorva::Protocol::cmd_start_transfer);
    const auto text = two ("Third", "Fourth");
    restore (juce::MemoryBlock (text.toRawUTF8(), (size_t) text.length()));
    EXPECT_EQ (reports.results, (std::vector<bool>{true, true}));
    EXPECT_EQ (name_in (synth.get_slot (scratch_slot)), "Fourth");
}

// A restore while the instrument's output is closed: the patch is applied on screen, and 100 ms
// later the ports are opened again and the patch goes out.
// The ports may also open by themselves in between (the start-up opens them after a while): the
// reopen step then sends the patch on them.
TEST_F (PluginStateTest, TheReopenStepOpensThePortsAndSendsTheRestoredPatch)
{
    constexpr auto synth_port = qdk_midi::MIDIProcessor::synth_port;

    for (const bool open_meanwhile : {false, true})
    {
        SCOPED_TRACE (open_meanwhile ? "ports opened before the step" : "ports left closed");
        fresh_instance();
        reports.results.clear();
        const auto state = saved_state();
        auto* engine = app().get_midi_processor();
        const auto name = engine->get_port_name (synth_port);
        engine->close_input (synth_port, true);
        engine->close_output (synth_port, true);
        const auto untouched = qdk_platform::EmulatedZorvasynth::make_initial_image (scratch_slot);
        ASSERT_TRUE (synth.set_slot (scratch_slot, untouched));

        restore (state);
        EXPECT_EQ (reports.results, std::vector<bool>{false});
        EXPECT_EQ (synth.get_slot (scratch_slot), untouched);

        if (open_meanwhile)
        {
            ASSERT_TRUE (engine->open_ports (synth_port, name, true));
            ASSERT_TRUE (engine->open_output_by_name (synth_port, name, true));
        }

        ASSERT_TRUE (runUntil ([this] { return reports.results.size() == 2; }, 20000));
        EXPECT_TRUE (reports.results.back());
        EXPECT_TRUE (port().is_input_open() && port().is_output_open());
        EXPECT_EQ (synth.get_last_uploaded_slot(), scratch_slot);
        EXPECT_NE (synth.get_slot (scratch_slot), untouched);
    }
}

// The host may delete the instance before the reopen step runs.
TEST_F (PluginStateTest, AnInstanceDeletedBeforeTheReopenStepIsLeftAlone)
{
    const auto state = saved_state();
    app().get_midi_processor()->close_output (qdk_midi::MIDIProcessor::synth_port, true);
    restore (state);

    base().remove_listener (&reports);
    processor.reset();
    vx_test::runMessageLoopFor (400);
    EXPECT_EQ (reports.results, std::vector<bool>{false});
}

TEST_F (PluginStateTest, TheStandaloneProgramKeepsNoHostState)
{
    const auto state = saved_state();
    ASSERT_GT (state.getSize(), 0u);

    qdk_app::host_is_vst3 = false;
    qdk_app::host_is_standalone = true;
    juce::MemoryBlock untouched ("x", 1);
    processor->getStateInformation (untouched);
    EXPECT_EQ (untouched.getSize(), 1u);

    restore (state);
    vx_test::runMessageLoopFor (300);
    EXPECT_TRUE (reports.results.empty());
}

//============================================================================== host threads
// Hosts save from worker threads while the user opens and closes the editor; the working patch
// belongs to the message thread.
TEST_F (PluginStateTest, SavingFromAWorkerWhileTheEditorComesAndGoesReadsBackTheParameters)
{
    const auto moved = automatable (2);
    ASSERT_EQ (moved.size(), 2u);
    for (auto& [host, p] : moved)
        host->setValue (1.0f);

    constexpr int saves = 150;
    std::vector<juce::MemoryBlock> states;
    std::atomic<bool> done{false};
    std::thread saver (
        [&]
        {
            for (int i = 0; i < saves; ++i)
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                states.push_back (std::move (state));
            }
            done = true;
        });

    while (!done)
    {
        auto editor = make_editor();
        vx_test::runMessageLoopFor (3);
        editor.reset();
        vx_test::runMessageLoopFor (3);
    }
    saver.join();

    ASSERT_EQ (states.size(), (size_t) saves);
    auto* set = app().get_parameters();
    for (const auto& state : states)
    {
        const auto document = juce::parseXML (state.toString());
        ASSERT_NE (document, nullptr);
        auto* values = document->getChildByName ("current_state");
        ASSERT_NE (values, nullptr);
        values = values->getChildByName ("Parameters");
        ASSERT_NE (values, nullptr);
        for (int i = 0; i < values->getNumAttributes(); ++i)
        {
            if (auto* p = set->find_param (values->getAttributeName (i)); p != nullptr && p->get_text().isEmpty())
            {
                ASSERT_EQ (values->getAttributeValue (i).getIntValue(), p->get_value()) << p->name;
            }
        }
    }
}

// A host saves from a worker while the message thread is busy past the save's wait (an editor
// opening under load). The last state built may stand in only while it is current: here a value was
// set on the message thread just before, so the save waits for a state that holds it.
TEST_F (PluginStateTest, ASaveFromAWorkerWhileTheMessageThreadIsBusyHoldsTheLastValueSet)
{
    const auto moved = automatable (1);
    ASSERT_EQ (moved.size(), 1u);
    auto& [host, p] = moved[0];
    saved_state(); // the last state built, without the value

    host->setValueNotifyingHost (1.0f);
    ASSERT_EQ (p->get_value(), p->midi.max);

    juce::MemoryBlock state;
    std::thread saver ([&] { processor->getStateInformation (state); });
    // Busy past the wait: the save's job is posted behind this.
    std::this_thread::sleep_for (std::chrono::milliseconds (qdk_audio_app::AudioProcessor_Base::state_wait_ms + 300));
    while (state.getSize() == 0)
        vx_test::runMessageLoopFor (10);
    saver.join();

    const auto document = juce::parseXML (state.toString());
    ASSERT_NE (document, nullptr);
    auto* values = document->getChildByName ("host_values");
    ASSERT_NE (values, nullptr);
    const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (host)->paramID;
    double saved = -1.0;
    for (auto* value : values->getChildIterator())
        if (value->getStringAttribute ("id") == id)
            saved = value->getDoubleAttribute ("v");
    EXPECT_EQ (saved, 1.0) << p->name;

    // With nothing changed since the last state built, a busy message thread holds the save up no
    // longer than the wait.
    vx_test::runMessageLoopFor (200);
    state = saved_state();
    juce::MemoryBlock again;
    const auto start = juce::Time::getMillisecondCounter();
    std::thread second ([&] { processor->getStateInformation (again); });
    while (again.getSize() == 0 && juce::Time::getMillisecondCounter() - start < 20000)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    second.join();
    EXPECT_EQ (again, state);
}

TEST_F (PluginStateTest, RestoringFromAWorkerAppliesTheStateOnTheMessageThread)
{
    const auto moved = automatable (1);
    ASSERT_EQ (moved.size(), 1u);
    auto& [host, p] = moved.front();
    const int before = p->get_value();
    const auto original = saved_state();
    host->setValue (1.0f);
    ASSERT_NE (p->get_value(), before);

    struct Thread_Check : qdk_audio_app::AudioProcessor_Base::Listener
    {
        void plugin_state_loaded (bool) override
        {
            on_message_thread = juce::MessageManager::existsAndIsCurrentThread();
        }
        std::atomic<bool> on_message_thread{false};
    } check;
    base().add_listener (&check);

    std::atomic<bool> done{false};
    std::thread restorer (
        [&]
        {
            restore (original);
            done = true;
        });
    ASSERT_TRUE (runUntil ([&] { return done.load(); }, 5000));
    restorer.join();
    base().remove_listener (&check);

    EXPECT_TRUE (check.on_message_thread);
    EXPECT_EQ (reports.results.size(), 1u) << "applied before setStateInformation returned";
}

// Hosts list and store parameters by these names.
TEST_F (PluginStateTest, HostParameterNamesHaveNoStrayBlanks)
{
    for (auto* h : processor->getParameters())
        EXPECT_EQ (h->getName (100), h->getName (100).trim()) << "[" << h->getName (100) << "]";
}

// The program number in a project is outside input: only a program of the main bank is taken.
TEST_F (PluginStateTest, ARestoredProgramNumberIsTakenOnlyInsideTheMainBank)
{
    const struct
    {
        const char* saved;
        int expected;
    } cases[]{{"7", 7}, {"1024", 7}, {"-3", 7}, {"99999999999", 7}, {"1023", 1023}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        const auto text = juce::String ("<Voxarelle-Zorva><current_state name=\"P\" current_preset=\"") + c.saved +
                          "\"/></Voxarelle-Zorva>";
        restore (juce::MemoryBlock (text.toRawUTF8(), (size_t) text.length()));
        EXPECT_EQ (processor->getCurrentProgram(), c.expected);
    }
}

} // namespace

//============================================================================== restored instance
// Two instruments on the machine: a project made with the second one reconnects to it, whichever
// the instance found first.
TEST_F (PluginStateTest, ARestoredStateReopensThePortItNames)
{
    qdk_platform::EmulatedZorvasynth second (devices, "ZORVASYNTH DR");
    const auto state = saved_state().toString();
    ASSERT_TRUE (state.contains ("midi_port_0=\"ZORVASYNTH KB\""));

    // A fresh instance with both instruments on the machine takes the first one it finds.
    fresh_instance();
    auto* engine = app().get_midi_processor();
    ASSERT_EQ (engine->get_port_name (qdk_midi::MIDIProcessor::synth_port), "ZORVASYNTH KB");

    const auto text = state.replace ("midi_port_0=\"ZORVASYNTH KB\"", "midi_port_0=\"ZORVASYNTH DR\"");
    restore (juce::MemoryBlock (text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8()));

    ASSERT_TRUE (runUntil (
        [&]
        {
            return engine->get_port_name (qdk_midi::MIDIProcessor::synth_port) == "ZORVASYNTH DR" &&
                   port().is_input_open() && port().is_output_open() && second.get_last_uploaded_slot() >= 0;
        },
        5000));
    EXPECT_TRUE (devices.is_input_open (second.get_port().input.identifier));
    EXPECT_TRUE (devices.is_output_open (second.get_port().output.identifier));
    EXPECT_FALSE (devices.is_output_open (synth.get_port().output.identifier));
    EXPECT_EQ (second.get_last_uploaded_slot(), scratch_slot);
    EXPECT_EQ (reports.results, (std::vector<bool>{false, true})) << "restored once the named instrument has it";
}

// With "Load at startup" off (the default) a restored project's patch is neither loaded nor sent:
// the instance keeps what it has. Saved again before anything changes, the project loses nothing:
// the host gets it back byte for byte, however often it saves. Once the instance changes, the save is
// the instance's own again.
TEST_F (PluginStateTest, AProjectRestoredWithoutItsPatchIsSavedBackByteForByteUntilTheInstanceChanges)
{
    for (auto& [host, p] : automatable (3))
        host->setValueNotifyingHost (1.0f);
    vx_test::runMessageLoopFor (100);
    const auto project = saved_state();

    fresh_instance();
    app().get_parameters()->recreate_parameters (true);
    app().get_own_app_state()->set_setting ("plugin_load_at_startup", 0, false);
    auto* engine = app().get_midi_processor();
    // The start-up's own fetch is in, so that only the restore acts from here on.
    ASSERT_TRUE (
        runUntil ([engine] { return engine->is_input_active() && engine->sysex_processor->get_busy() == 0; }, 10000));
    vx_test::runMessageLoopFor (200);
    const auto own = saved_state();
    ASSERT_NE (own, project);

    restore (project);
    vx_test::runMessageLoopFor (300); // the reopen step included
    EXPECT_EQ (reports.results, std::vector<bool>{false});
    EXPECT_EQ (saved_state(), project);
    EXPECT_EQ (saved_state(), project) << "a second save";

    // The host moves a value: from now on the instance's own state.
    auto* moved = processor->getParameters()[first_synth_host_index];
    moved->setValueNotifyingHost (moved->getValue() < 0.5f ? 1.0f : 0.0f);
    vx_test::runMessageLoopFor (100);
    const auto changed = juce::parseXML (saved_state().toString());
    ASSERT_NE (changed, nullptr);
    EXPECT_NE (changed->toString(), juce::parseXML (project.toString())->toString());
    EXPECT_NE (changed->toString(), juce::parseXML (own.toString())->toString());
}

// The instance's port was closed (the instrument switched off, or the user chose none) when the
// project is reopened: the reopen step opens the instrument the project names, not the first found,
// whether or not the project's patch is loaded.
TEST_F (PluginStateTest, AClosedPortReopensOnTheInstrumentTheRestoredStateNames)
{
    qdk_platform::EmulatedZorvasynth second (devices, "ZORVASYNTH DR");
    auto text = saved_state().toString();
    ASSERT_TRUE (text.contains ("midi_port_0=\"ZORVASYNTH KB\""));
    text = text.replace ("midi_port_0=\"ZORVASYNTH KB\"", "midi_port_0=\"ZORVASYNTH DR\"");
    const auto settings = app().get_instance_properties()->getFile();

    for (const bool load_patch : {false, true})
    {
        SCOPED_TRACE (load_patch ? "patch loaded" : "patch not loaded");
        // Each round starts with no instrument remembered: the first one found is taken.
        fresh_instance (
            [&]
            {
                juce::PropertiesFile::Options options;
                options.storageFormat = juce::PropertiesFile::storeAsXML;
                options.millisecondsBeforeSaving = -1;
                juce::PropertiesFile file (settings, options);
                file.removeValue ("midi_port_0");
                ASSERT_TRUE (file.save());
            });
        app().get_own_app_state()->set_setting ("plugin_load_at_startup", load_patch ? 1 : 0, false);
        auto* engine = app().get_midi_processor();
        ASSERT_EQ (engine->get_port_name (qdk_midi::MIDIProcessor::synth_port), "ZORVASYNTH KB");

        engine->close_input (qdk_midi::MIDIProcessor::synth_port, true);
        engine->close_output (qdk_midi::MIDIProcessor::synth_port, true);
        ASSERT_FALSE (port().is_input_open() || port().is_output_open());

        restore (juce::MemoryBlock (text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8()));

        EXPECT_TRUE (runUntil ([&] { return port().is_input_open() && port().is_output_open(); }, 5000));
        EXPECT_EQ (engine->get_port_name (qdk_midi::MIDIProcessor::synth_port), "ZORVASYNTH DR");
        EXPECT_TRUE (devices.is_input_open (second.get_port().input.identifier));
        EXPECT_TRUE (devices.is_output_open (second.get_port().output.identifier));
        EXPECT_FALSE (devices.is_input_open (synth.get_port().input.identifier));
        EXPECT_FALSE (devices.is_output_open (synth.get_port().output.identifier));
    }
}

/** For each host parameter, a legal position away from its current one. */
static std::vector<float> moved_positions (const juce::Array<juce::AudioProcessorParameter*>& host)
{
    std::vector<float> positions;
    for (auto* h : host)
    {
        const int steps = juce::jmax (2, h->getNumSteps());
        const float step = 1.0f / (float) (steps - 1);
        const float now = h->getValue();
        // One or two steps up, or down near the top: never the default and never out of range.
        positions.push_back (now + 2.0f * step <= 1.0f ? now + (steps > 2 ? 2.0f : 1.0f) * step : now - step);
    }
    return positions;
}

// A host checking "state restored" compares every parameter it sees. The instrument's patch, which
// the plug-in fetches when it connects, can land after the host has moved parameters, before the
// save and after the restore: the host reads what the fetch brought as well.
TEST_F (PluginStateTest, EveryHostParameterComesBackInAFreshInstance)
{
    // Where each parameter the host sees stands, as the host reads it.
    const auto positions_now = [this]
    {
        std::vector<std::pair<juce::String, float>> now;
        const auto params = app().get_parameters()->get_host_params();
        for (int i = 0; i < processor->getParameters().size(); ++i)
        {
            auto* p = params[(size_t) i];
            now.emplace_back (processor->getParameters()[i]->getName (100),
                              p != nullptr ? qdk_midi::host_position (*p, p->get_value()) : -1.0f);
        }
        return now;
    };

    // The fixture builds the host parameters after start-up loaded the patch: the host is told
    // where each stands, as it is once the plug-in has started.
    app().get_parameters()->update_host_all (true, -1);
    const auto& host = processor->getParameters();
    const auto positions = moved_positions (host);
    for (int i = 0; i < host.size(); ++i)
        host[i]->setValueNotifyingHost (positions[(size_t) i]);
    // Morph and the modulation rows move other parameters as they change: what is saved is what
    // they settled at.
    vx_test::runMessageLoopFor (300);
    const auto saved = positions_now();
    const auto state = saved_state();

    fresh_instance();
    app().get_parameters()->recreate_parameters (true);
    app().get_parameters()->update_host_all (true, -1);

    restore (state);
    vx_test::runMessageLoopFor (300);
    const auto restored = positions_now();
    ASSERT_EQ (restored.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_NEAR (restored[i].second, saved[i].second, 1.0e-5f) << i << " " << saved[i].first;
        EXPECT_NEAR (processor->getParameters()[(int) i]->getValue(), saved[i].second, 1.0e-5f)
            << i << " " << saved[i].first << " as the host reads it";
    }
}

// Hosts automate while the user opens and closes the editor: what the host set last stays.
TEST_F (PluginStateTest, HostAutomationSurvivesTheEditorComingAndGoing)
{
    const auto moved = automatable (4);
    ASSERT_EQ (moved.size(), 4u);

    std::atomic<bool> stop{false};
    std::thread automation (
        [&]
        {
            for (int round = 0; !stop; ++round)
                for (auto& [host, p] : moved)
                    host->setValue ((round % 2) == 0 ? 1.0f : 0.0f);
        });

    for (int round = 0; round < 30; ++round)
    {
        auto editor = make_editor();
        vx_test::runMessageLoopFor (2);
        editor.reset();
        vx_test::runMessageLoopFor (2);
    }
    stop = true;
    automation.join();

    // The last values the host set, once more after the rounds, as a host's last automation point.
    for (auto& [host, p] : moved)
        host->setValue (1.0f);
    for (int round = 0; round < 5; ++round)
    {
        auto editor = make_editor();
        vx_test::runMessageLoopFor (5);
        editor.reset();
        vx_test::runMessageLoopFor (5);
    }

    for (auto& [host, p] : moved)
    {
        EXPECT_EQ (p->get_value(), p->midi.max) << p->name;
        EXPECT_FLOAT_EQ (host->getValue(), 1.0f) << p->name;
    }
}

// A host's parameter thread-safety stress with the instrument connected: the changes from several
// threads are drained by the processor's timer, not posted one by one, so the message queue stays
// short and closing the plug-in afterwards waits behind nothing.
TEST_F (PluginStateTest, ChangesFromManyThreadsLeaveTheMessageQueueShort)
{
    constexpr int threads = 4, changes = 5000;
    const auto& host = processor->getParameters();
    const int count = juce::jmin (128, host.size() - first_synth_host_index);
    auto* set = app().get_parameters();
    const int posted_before = set->get_posted_updates();

    std::atomic<int> running{threads};
    std::vector<std::thread> movers;
    for (int t = 0; t < threads; ++t)
        movers.emplace_back (
            [&, t]
            {
                for (int i = 0; i < changes; ++i)
                    host[first_synth_host_index + (i * threads + t) % count]->setValue ((float) ((i * 7 + t) % 101) /
                                                                                        100.0f);
                --running;
            });
    ASSERT_TRUE (runUntil ([&] { return running.load() == 0; }, 120000));
    for (auto& m : movers)
        m.join();

    // The processor's timer drains the set; at most a pending update per drain is ever posted.
    EXPECT_LT (set->get_posted_updates() - posted_before, 100) << "no message per change";

    // A message posted now is reached after what is already queued: a handful of turns of the loop.
    std::atomic<bool> reached{false};
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    int turns = 0;
    while (!reached && turns < 1000)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        ++turns;
    }
    EXPECT_TRUE (reached);
    EXPECT_LT (turns, 50);

    base().remove_listener (&reports);
    processor.reset();
}
