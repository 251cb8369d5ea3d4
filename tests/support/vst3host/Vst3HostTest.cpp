// Loads the built plug-in bundle through JUCE's own VST3 hosting, as a DAW would, and drives it
// through its life cycle: description, buses, a block with a note, state, editor.

#include "platform/BareDisplaySupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra", "-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
juce::File bundle()
{
    return juce::File (VX_VST3_BUNDLE);
}

class Vst3Host : public ::testing::Test
{
protected:
    // A missing or unreadable bundle must fail every test, not skip it.
    void SetUp() override
    {
        if (description.name.isEmpty())
            describe();

        ASSERT_FALSE (description.name.isEmpty());
    }

    static void describe()
    {
        ASSERT_TRUE (bundle().exists()) << bundle().getFullPathName();

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::PluginDescription description;
};

juce::PluginDescription Vst3Host::description;

TEST_F (Vst3Host, DescribesItselfAsAnInstrument)
{
    EXPECT_EQ (description.name, "Voxarelle-Zorva");
    EXPECT_EQ (description.manufacturerName, "Quillmere");
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.version, "2.0.4");
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (Vst3Host, ProcessesABlockWithANoteAndStaysSilent)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Voxarelle-Zorva");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");

    plugin->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 256);

    plugin->processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    plugin->releaseResources();
}

TEST_F (Vst3Host, StateSavesAndRestores)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());

    // Each instance saves its own instance number; what comes back is compared in the plug-in
    // state block below.
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_GT (state.getSize(), 0u);
    EXPECT_GT (again.getSize(), 0u);
}

TEST_F (Vst3Host, EditorIsCreatedAndDeleted)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    editor.reset();
}

//============================================================================== MIDI controller mapping
// Hosts ask the plug-in's edit controller which parameter stands for a MIDI controller on a
// channel, also for the special numbers from 130 on (program change, poly pressure, quarter frame)
// and for channels that do not exist. These tests ask as such a host does, through the VST3
// interfaces themselves: the bundle's factory, its component and edit controller connected to each
// other, and the controller's IMidiMapping.

/** The bundle's component and edit controller, made and connected as a host does. */
class RawVst3Plugin
{
public:
    RawVst3Plugin()
    {
        const auto library = bundle().getChildFile ("Contents/x86_64-linux/Voxarelle-Zorva.so");
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using Entry = bool (*) (void*);
        using GetFactory = Steinberg::IPluginFactory* (*) ();
        auto* entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
        auto* get_factory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || get_factory == nullptr || !entry (handle))
            return;
        entered = true;

        factory = get_factory();
        if (factory == nullptr)
            return;

        Steinberg::TUID component_id{}, controller_id{};
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;
            factory->getClassInfo (i, &info);
            if (juce::String (info.category) == kVstAudioEffectClass)
                std::memcpy (component_id, info.cid, sizeof (Steinberg::TUID));
            if (juce::String (info.category) == kVstComponentControllerClass)
                std::memcpy (controller_id, info.cid, sizeof (Steinberg::TUID));
        }

        factory->createInstance (component_id, Steinberg::Vst::IComponent_iid, (void**) &component);
        factory->createInstance (controller_id, Steinberg::Vst::IEditController_iid, (void**) &controller);
        if (component == nullptr || controller == nullptr)
            return;

        component->initialize (nullptr);
        controller->initialize (nullptr);

        component->queryInterface (Steinberg::Vst::IConnectionPoint_iid, (void**) &component_point);
        controller->queryInterface (Steinberg::Vst::IConnectionPoint_iid, (void**) &controller_point);
        if (component_point != nullptr && controller_point != nullptr)
        {
            component_point->connect (controller_point);
            controller_point->connect (component_point);
        }
    }

    ~RawVst3Plugin()
    {
        if (component_point != nullptr && controller_point != nullptr)
        {
            component_point->disconnect (controller_point);
            controller_point->disconnect (component_point);
        }
        for (auto* point : {component_point, controller_point})
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (entered)
            if (auto* leave = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                leave();
        // The library stays loaded: the framework inside it may still have work queued.
    }

    /** The controller's MIDI mapping (a reference the caller releases), or null. */
    Steinberg::Vst::IMidiMapping* midi_mapping() const
    {
        Steinberg::Vst::IMidiMapping* mapping = nullptr;
        if (controller != nullptr)
            controller->queryInterface (Steinberg::Vst::IMidiMapping_iid, (void**) &mapping);
        return mapping;
    }

    bool is_connected() const { return component_point != nullptr && controller_point != nullptr; }

private:
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* component_point = nullptr;
    Steinberg::Vst::IConnectionPoint* controller_point = nullptr;
};

// The wrapper's hidden controller parameters: 130 per channel from this base.
constexpr Steinberg::Vst::ParamID controller_parameter_base = 0x6d636d00;

TEST_F (Vst3Host, MidiMappingAnswersOnlyForChannelsAndControllersThatExist)
{
    RawVst3Plugin plugin;
    ASSERT_TRUE (plugin.is_connected());

    auto* mapping = plugin.midi_mapping();
    ASSERT_NE (mapping, nullptr);

    // Under the sanitizers, an answer read from outside the wrapper's table ends the program.
    for (const int channel : {0, 15, 16, -1})
    {
        for (const int controller : {0, 127, 128, 129, 130, 131, 132, 200})
        {
            SCOPED_TRACE (juce::String (channel) + "/" + juce::String (controller));
            Steinberg::Vst::ParamID id = 0xdeadbeef;
            const auto result = mapping->getMidiControllerAssignment (0, (Steinberg::int16) channel,
                                                                      (Steinberg::Vst::CtrlNumber) controller, id);
            const bool exists = channel >= 0 && channel < 16 && controller < Steinberg::Vst::kCountCtrlNumber;

            EXPECT_EQ (result, exists ? Steinberg::kResultTrue : Steinberg::kResultFalse);
            EXPECT_EQ (id, exists ? controller_parameter_base + (Steinberg::Vst::ParamID) (channel * 130 + controller)
                                  : 0xdeadbeef);
        }
    }

    // Only the one event bus has controllers.
    Steinberg::Vst::ParamID id = 0;
    EXPECT_EQ (mapping->getMidiControllerAssignment (1, 0, 7, id), Steinberg::kResultFalse);

    mapping->release();
}

/** The bundle's factory, entered for the life of the object, making components and controllers one
    at a time as a host that drives the interfaces itself does.
*/
class RawVst3Factory
{
public:
    RawVst3Factory()
    {
        const auto library = bundle().getChildFile ("Contents/x86_64-linux/Voxarelle-Zorva.so");
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        auto* entry = handle != nullptr ? reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry")) : nullptr;
        auto* get_factory =
            handle != nullptr ? reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"))
                              : nullptr;
        if (entry == nullptr || get_factory == nullptr || !entry (handle))
            return;
        entered = true;
        factory = get_factory();

        for (Steinberg::int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;
            factory->getClassInfo (i, &info);
            if (juce::String (info.category) == kVstAudioEffectClass)
                std::memcpy (component_id, info.cid, sizeof (Steinberg::TUID));
            if (juce::String (info.category) == kVstComponentControllerClass)
                std::memcpy (controller_id, info.cid, sizeof (Steinberg::TUID));
        }
    }

    ~RawVst3Factory()
    {
        if (entered)
            if (auto* leave = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                leave();
    }

    bool ok() const { return factory != nullptr; }

    /** A new, initialised component: the instance starts up as it is made. */
    Steinberg::Vst::IComponent* make_component()
    {
        Steinberg::Vst::IComponent* component = nullptr;
        factory->createInstance (component_id, Steinberg::Vst::IComponent_iid, (void**) &component);
        if (component != nullptr)
            component->initialize (nullptr);
        return component;
    }

    static void release (Steinberg::Vst::IComponent* component)
    {
        component->terminate();
        component->release();
    }

    /** A new controller, connected to the component (the controller builds its parameter lists
        there), then taken down again. Returns whether it connected.
    */
    bool connect_a_controller (Steinberg::Vst::IComponent& component)
    {
        Steinberg::Vst::IEditController* controller = nullptr;
        factory->createInstance (controller_id, Steinberg::Vst::IEditController_iid, (void**) &controller);
        if (controller == nullptr)
            return false;
        controller->initialize (nullptr);

        Steinberg::Vst::IConnectionPoint *component_point = nullptr, *controller_point = nullptr;
        component.queryInterface (Steinberg::Vst::IConnectionPoint_iid, (void**) &component_point);
        controller->queryInterface (Steinberg::Vst::IConnectionPoint_iid, (void**) &controller_point);
        const bool connected = component_point != nullptr && controller_point != nullptr &&
                               controller_point->connect (component_point) == Steinberg::kResultOk;
        if (connected)
            controller_point->disconnect (component_point);

        for (auto* point : {component_point, controller_point})
            if (point != nullptr)
                point->release();
        controller->terminate();
        controller->release();
        return connected;
    }

private:
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::TUID component_id{}, controller_id{};
};

// A host loads a project with two instances: it makes their components, then connects their
// controllers, each of which builds its lists of the parameters as it connects (some hosts connect
// late, or more than once). Meanwhile both instances start up on the plug-in's message thread (the
// window, the first patch, the pads), which must not tell the host of anything before the host has
// set them up, as the host's lists may still be being written. Under the sanitizers any such
// overlap ends the program.
TEST_F (Vst3Host, TwoInstancesLoadTogetherWhileTheyStartUpAgainAndAgain)
{
    RawVst3Factory factory;
    ASSERT_TRUE (factory.ok());

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto* first = factory.make_component();
        auto* second = factory.make_component();
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        // Connecting through both start-ups (a few seconds under the sanitizers).
        const auto end = juce::Time::getMillisecondCounter() + 4000;
        while (juce::Time::getMillisecondCounter() < end)
            for (auto* component : {first, second})
                ASSERT_TRUE (factory.connect_a_controller (*component));

        RawVst3Factory::release (first);
        RawVst3Factory::release (second);
    }
}

TEST_F (Vst3Host, MappedControllersPressureAndPitchBendReachProcessBlock)
{
    // The host turns these into changes of the parameters the mapping names; the plug-in turns
    // those back into MIDI for processBlock, which passes host MIDI on to its output.
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);

    const std::vector<juce::MidiMessage> sent{
        juce::MidiMessage::controllerEvent (1, 0, 5), juce::MidiMessage::controllerEvent (16, 127, 100),
        juce::MidiMessage::controllerEvent (3, 7, 127), juce::MidiMessage::channelPressureChange (1, 64),
        juce::MidiMessage::pitchWheel (16, 8192)};

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (const auto& m : sent)
        midi.addEvent (m, 0);

    plugin->processBlock (buffer, midi);

    juce::StringArray received;
    for (const auto metadata : midi)
        received.add (juce::String::toHexString (metadata.data, metadata.numBytes));

    for (const auto& m : sent)
        EXPECT_TRUE (received.contains (juce::String::toHexString (m.getRawData(), m.getRawDataSize())))
            << juce::String::toHexString (m.getRawData(), m.getRawDataSize()) << " in "
            << received.joinIntoString (", ");

    plugin->releaseResources();
}

//==============================================================================
// The application object, the processor's programs and its host MIDI, seen from the host.

/** Plays one block with these events through the plug-in; returns the block's MIDI output. */
juce::MidiBuffer play (juce::AudioPluginInstance& plugin, const std::vector<juce::MidiMessage>& events)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    int position = 0;
    for (const auto& m : events)
        midi.addEvent (m, position++);
    plugin.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    return midi;
}

// The plug-in offers hosts no program list, so no host-visible program parameter either.
TEST_F (Vst3Host, OffersNoProgramList)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getNumPrograms(), 0);
    for (auto* p : plugin->getParameters())
        EXPECT_FALSE (p->isMetaParameter() && p->getName (100).containsIgnoreCase ("program")) << p->getName (100);
}

// Two instances in one process, both played; the first goes and the second plays on and opens
// its editor.
TEST_F (Vst3Host, TwoInstancesPlayAndTheSecondOutlivesTheFirst)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    for (auto* p : {first.get(), second.get()})
        p->prepareToPlay (44100.0, 256);

    const std::vector<juce::MidiMessage> events{
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
        juce::MidiMessage::controllerEvent (1, 0, 2),
        juce::MidiMessage::controllerEvent (1, 74, 64),
        juce::MidiMessage::programChange (1, 5),
        juce::MidiMessage::noteOff (1, 60),
    };

    for (int round = 0; round < 3; ++round)
    {
        play (*first, events);
        play (*second, events);
    }

    first->releaseResources();
    first.reset();

    for (int round = 0; round < 3; ++round)
        play (*second, events);

    std::unique_ptr<juce::AudioProcessorEditor> editor (second->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    editor.reset();
    second->releaseResources();
}

// A user works with one instance's window open while the host starts another, then closes the first
// and goes on in the new one, round after round.
TEST_F (Vst3Host, InstancesOpenCloseAndReopenWithAnEditorShownWhileAnotherStarts)
{
    auto shown = load();
    ASSERT_NE (shown, nullptr);
    shown->prepareToPlay (44100.0, 256);
    juce::Rectangle<int> size;

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (shown->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        auto starting = load();
        ASSERT_NE (starting, nullptr);
        starting->prepareToPlay (44100.0, 256);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        if (round == 0)
            size = editor->getLocalBounds();
        EXPECT_EQ (editor->getLocalBounds(), size);
        EXPECT_GT (size.getWidth(), 1);
        play (*shown, {juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOff (1, 60)});

        // The user closes the window and the instance; the new one is the one worked in now.
        editor.reset();
        shown->releaseResources();
        shown = std::move (starting);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (shown->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getLocalBounds(), size);
    editor.reset();
    shown->releaseResources();
}

//============================================================================== the host's console
bool log_shows (const juce::String& text, int timeout_ms);

/** What the process writes to its standard output and error meanwhile (a plug-in shares them with
    its host), but the lines of the system's sound library on a machine without a MIDI sequencer and
    the framework's version banner of a debug build.
*/
class CapturedConsole
{
public:
    CapturedConsole()
    {
        std::fflush (nullptr);
        file = juce::File::createTempFile ("console");
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        saved_out = ::dup (1);
        saved_err = ::dup (2);
        ::dup2 (fd, 1);
        ::dup2 (fd, 2);
        ::close (fd);
    }

    ~CapturedConsole()
    {
        finish();
        file.deleteFile();
    }

    /** Ends the capture and returns what was written. */
    juce::StringArray finish()
    {
        if (saved_out >= 0)
        {
            std::fflush (nullptr);
            ::dup2 (saved_out, 1);
            ::dup2 (saved_err, 2);
            ::close (saved_out);
            ::close (saved_err);
            saved_out = saved_err = -1;
        }

        juce::StringArray lines;
        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
            if (line.isNotEmpty() && !line.startsWith ("ALSA lib ") && !line.startsWith ("JUCE v"))
                lines.add (line);
        return lines;
    }

private:
    juce::File file;
    int saved_out = -1, saved_err = -1;
};

juce::StringArray framework_checks (const juce::StringArray& lines)
{
    juce::StringArray checks;
    for (const auto& line : lines)
        if (line.startsWith ("JUCE Assertion failure"))
            checks.add (line);
    return checks;
}

// An instance starts on the host's thread, shows its editor and goes; it is the last, so the
// framework inside the plug-in shuts down with it, on the host's thread. Nothing of this reaches the
// host's console, and no check of the framework fails (a debug build would print it there): no
// display or window work on the host's thread, no timer of the plug-in's still running at the end.
TEST_F (Vst3Host, AnInstanceComesAndGoesWithoutAWordOnTheHostsConsole)
{
    juce::StringArray starting, ending;
    {
        CapturedConsole console;
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (44100.0, 256);
        EXPECT_TRUE (log_shows ("Opening MIDI ports completed", 5000));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        editor.reset();
        plugin->releaseResources();
        starting = console.finish();

        CapturedConsole last;
        plugin.reset();
        ending = last.finish();
    }

    EXPECT_EQ (framework_checks (starting).joinIntoString ("\n").toStdString(), "");
    EXPECT_EQ (framework_checks (ending).joinIntoString ("\n").toStdString(), "");
    starting.addArray (ending);
    EXPECT_EQ (starting.joinIntoString ("\n").toStdString(), "");
}

//============================================================================== host automation
// The plug-in's automatable parameters as the host sees them: the performance page's remote slots,
// the reserved placeholders, then the synthesizer's parameters, and the framework's own after them.

juce::StringArray parameter_names (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;
    for (auto* p : plugin.getParameters())
        names.add (p->getName (100));
    return names;
}

constexpr int reserved_block = 32;

TEST_F (Vst3Host, TheHostSeesTheReservedBlockThenTheSynthParametersAndKeepsThem)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto names = parameter_names (*plugin);
    ASSERT_GT (names.size(), reserved_block);

    // The sixteen custom controls and the four pads' x and y axes, then the placeholders up to the
    // end of the block.
    constexpr int remote_slots = 24;
    for (int k = 0; k < remote_slots; ++k)
        EXPECT_FALSE (names[k].startsWith ("Reserved")) << k << " " << names[k];
    EXPECT_TRUE (names[0].containsIgnoreCase ("custom")) << names[0];
    EXPECT_TRUE (names[15].containsIgnoreCase ("custom")) << names[15];
    EXPECT_TRUE (names[16].containsIgnoreCase ("xy")) << names[16];
    for (int k = remote_slots; k < reserved_block; ++k)
        EXPECT_EQ (names[k], "Reserved" + juce::String (k - remote_slots + 1));

    // The synthesizer's parameters, with the framework's bypass and program switches after them.
    const int bypass = names.indexOf ("Bypass");
    ASSERT_GT (bypass, reserved_block);
    for (int k = reserved_block; k < bypass; ++k)
        EXPECT_FALSE (names[k].startsWith ("Reserved")) << k;

    // Restoring a state and opening the editor change nothing the host sees.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (parameter_names (*plugin), names);
    editor.reset();
}

//============================================================================== plug-in state
// The state a host keeps in its project: saved after host automation with the editor closed, and
// loaded into a fresh instance while the emulated instrument is connected (main() asks for it).

/** The plug-in's own document inside the host's state (the component state, base64 in the
    host's XML), or null.
*/
std::unique_ptr<juce::XmlElement> plugin_document (const juce::MemoryBlock& state);

std::unique_ptr<juce::XmlElement> plugin_document (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return plugin_document (state);
}

/** The plug-in's own document in a state the host saved, or null. */
std::unique_ptr<juce::XmlElement> plugin_document (const juce::MemoryBlock& state)
{
    const auto host_xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* component = host_xml != nullptr ? host_xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return nullptr;

    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (component->getAllSubText());
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const std::string end_tag = "</Voxarelle-Zorva>";
    const auto start = text.find ("<?xml");
    const auto end = text.rfind (end_tag);
    if (start == std::string::npos || end == std::string::npos || end < start)
        return nullptr;
    return juce::parseXML (juce::String (text.substr (start, end + end_tag.size() - start)));
}

/** Sets a value in the instance settings file the next instance reads at its start. */
void set_instance_setting (const juce::String& key, const juce::var& value)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Voxarelle-Zorva";
    options.filenameSuffix = ".properties";
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Voxarelle-Zorva")
                             .getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile file (options);
    file.setValue (key, value);
    ASSERT_TRUE (file.save());
}

juce::String program_log()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Quillmere/voxarelle.txt")
        .loadFileAsString();
}

/** Lets the plug-in take what the host set: one block, then its posted work. */
void settle (juce::AudioPluginInstance& plugin)
{
    play (plugin, {});
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

/** Whether a line of the program's log ends with text within the time, the message loop running
    meanwhile.
*/
bool log_shows (const juce::String& text, int timeout_ms = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    do
    {
        for (const auto& line : juce::StringArray::fromLines (program_log()))
            if (line.endsWith (text))
                return true;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    } while (juce::Time::getMillisecondCounter() < end);
    return false;
}

TEST_F (Vst3Host, AStateSavedAfterAutomationComesBackInAFreshInstanceAndReachesTheInstrument)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);
    settle (*plugin);
    // The instance's own fetch at start-up is answered first, so that what the host automates
    // next is what the saved state must hold, and not what an answer landing in between brought.
    EXPECT_TRUE (log_shows ("Emulated instrument: sent slot 0", 60000)) << program_log();
    settle (*plugin);

    const auto before = plugin_document (*plugin);
    ASSERT_NE (before, nullptr);
    ASSERT_NE (before->getChildByName ("current_state"), nullptr);

    // Host automation of a few synthesizer parameters, with no editor open.
    int moved = 0;
    auto parameters = plugin->getParameters();
    for (int k = reserved_block; k < parameters.size() && moved < 3; ++k)
        if (parameters[k]->getNumSteps() > 4 && parameters[k]->getValue() < 0.5f &&
            !parameters[k]->getName (100).startsWith ("Bypass"))
        {
            parameters[k]->setValueNotifyingHost (1.0f);
            ++moved;
        }
    ASSERT_EQ (moved, 3);
    settle (*plugin);

    const auto saved = plugin_document (*plugin);
    ASSERT_NE (saved, nullptr);
    auto* patch = saved->getChildByName ("current_state");
    ASSERT_NE (patch, nullptr);
    EXPECT_FALSE (patch->isEquivalentTo (before->getChildByName ("current_state"), false))
        << "the automated values are saved";

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->releaseResources();
    plugin.reset();

    // The user's "Load at startup" setting sends the saved patch to the instrument.
    set_instance_setting ("plugin_load_at_startup", 1);
    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    fresh->prepareToPlay (44100.0, 256);
    settle (*fresh);
    // The host restores while the instance may still be starting (and fetching): the restored
    // patch goes to the instrument as soon as its ports are open, and stays in the editor.
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (log_shows ("Emulated instrument: stored slot 1023", 60000)) << program_log();
    settle (*fresh);

    const auto log = program_log();
    EXPECT_TRUE (log.contains ("Restore DAW state: 1")) << log;
    EXPECT_TRUE (log.contains ("Emulated instrument: stored slot 1023")) << log;

    const auto restored = plugin_document (*fresh);
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (restored->getChildByName ("current_state")->isEquivalentTo (patch, false))
        << restored->getChildByName ("current_state")->toString() << patch->toString();
    for (const auto* attribute : {"midi_port_0", "midi_ch_0"})
        EXPECT_EQ (restored->getChildByName ("per_instance")->getStringAttribute (attribute),
                   saved->getChildByName ("per_instance")->getStringAttribute (attribute))
            << attribute;
    EXPECT_EQ (saved->getChildByName ("per_instance")->getStringAttribute ("midi_port_0"), "ZORVASYNTH KB");
    EXPECT_TRUE (restored->getChildByName ("favourites")->isEquivalentTo (saved->getChildByName ("favourites"), false));
    fresh->releaseResources();
    set_instance_setting ("plugin_load_at_startup", 0);
}

// Hosts save from worker threads. Here one saves while the user opens and closes the editor, round
// after round; each saved state holds the parameters as the host sees them.
TEST_F (Vst3Host, StatesSavedFromAWorkerWhileTheEditorOpensAndClosesHoldTheParameters)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);
    settle (*plugin);

    auto parameters = plugin->getParameters();
    constexpr int rounds = 20, saves_per_round = 8;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        // A different value each round, set as automation does.
        const int k = reserved_block + round;
        parameters[k]->setValueNotifyingHost (parameters[k]->getValue() < 0.5f ? 1.0f : 0.0f);
        settle (*plugin);

        std::vector<juce::MemoryBlock> states (saves_per_round);
        std::atomic<bool> done{false};
        std::thread saver (
            [&]
            {
                for (auto& state : states)
                    plugin->getStateInformation (state);
                done = true;
            });

        while (!done)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            editor.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        saver.join();

        for (const auto& state : states)
        {
            const auto document = plugin_document (state);
            ASSERT_NE (document, nullptr);
            ASSERT_NE (document->getChildByName ("current_state"), nullptr);
            auto* values = document->getChildByName ("host_values");
            ASSERT_NE (values, nullptr);
            ASSERT_GT (values->getNumChildElements(), reserved_block);

            int index = 0;
            for (auto* value : values->getChildIterator())
            {
                EXPECT_NEAR (value->getDoubleAttribute ("v"), parameters[index]->getValue(), 1.0e-6)
                    << index << " " << parameters[index]->getName (100);
                ++index;
            }
        }
    }

    plugin->releaseResources();
}

// A host project is outside input: a port name in it that the framework's XML parser loops on
// (it finds a header inside the text, then a processing instruction inside an element) must not
// reach the settings file's save, which runs at the latest when the instance goes.
TEST_F (Vst3Host, ARestoredStateCannotHangTheSettingsSave)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);
    settle (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto host_xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (host_xml, nullptr);
    auto* component = host_xml->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);

    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (component->getAllSubText());
    std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const std::string key = "midi_port_0=\"";
    const auto at = text.find (key);
    ASSERT_NE (at, std::string::npos);
    const auto end = text.find ('"', at + key.size());
    text.replace (at + key.size(), end - at - key.size(), "x&lt;?xml?&gt;&lt;a&gt;&lt;?x?&gt;b&lt;/a&gt;");

    component->deleteAllTextElements();
    component->addTextElement (juce::MemoryBlock (text.data(), text.size()).toBase64Encoding());
    juce::MemoryBlock crafted;
    juce::AudioProcessor::copyXmlToBinary (*host_xml, crafted);

    plugin->setStateInformation (crafted.getData(), (int) crafted.getSize());
    settle (*plugin);
    plugin->releaseResources();
    plugin.reset(); // saves the settings file

    juce::PropertiesFile::Options options;
    options.applicationName = "Voxarelle-Zorva";
    options.filenameSuffix = ".properties";
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Voxarelle-Zorva")
                             .getFullPathName();
    const auto written = options.getDefaultFile().loadFileAsString();
    EXPECT_TRUE (written.contains ("<PROPERTIES>"));
    EXPECT_FALSE (written.contains ("?x?"));
    EXPECT_TRUE (program_log().contains ("Setting midi_port_0 refused"));
}

//============================================================================== the emulated instrument
// The plug-in with the emulated instrument as its synthesizer port. The host cannot reach the
// instrument inside the bundle: it reads what the instrument tells the program's log.

/** The plug-in with its port connected to the emulated instrument, which main() asks for. */
class Vst3HostWithInstrument : public Vst3Host
{
protected:
    /** The plug-in opened its ports, and its output reached the instrument (as it connects, it
        turns every channel's notes off).
    */
    static bool connected()
    {
        return log_shows ("Opening MIDI ports completed") && program_log().contains ("Emulated instrument: ");
    }
};

// A synthesizer parameter the host sees: integer 0..127 on NRPN 63/57, part 0, channel 1.
constexpr const char* detune_name = "Voice Detune";

TEST_F (Vst3HostWithInstrument, HostAutomationOfASynthParameterReachesTheInstrumentAsItsNrpn)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);
    ASSERT_TRUE (connected()) << program_log();
    // The start-up's fetch must be in before the host moves the value: its patch, loaded after the
    // first move, would set the value back to what the instrument held before, and the second
    // move would then change nothing.
    ASSERT_TRUE (log_shows ("Emulated instrument: sent slot 0", 60000)) << program_log();
    for (int k = 0; k < 10; ++k)
        settle (*plugin);

    const int index = parameter_names (*plugin).indexOf (detune_name);
    ASSERT_GE (index, reserved_block);
    auto* parameter = plugin->getParameters()[index];

    // Data entry MSB and LSB: the value / 128 and the value % 128.
    const struct
    {
        float normalised;
        const char* line;
    } moves[]{
        {1.0f, "NRPN 63/57 ch 1 = 127: B0 63 3F B0 62 39 B0 06 00 B0 26 7F"},
        {0.0f, "NRPN 63/57 ch 1 = 0: B0 63 3F B0 62 39 B0 06 00 B0 26 00"},
    };

    for (const auto& move : moves)
    {
        SCOPED_TRACE (move.line);
        // As an automation lane plays: the host sets the edit controller and the block's changes.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (move.normalised);
        parameter->endChangeGesture();
        play (*plugin, {});

        EXPECT_TRUE (log_shows (juce::String ("Emulated instrument: ") + move.line)) << program_log();
    }

    plugin->releaseResources();
}

/** What the host saw of one parameter: "begin", "end" and each value, in order. */
class HostEdits : public juce::AudioProcessorParameter::Listener
{
public:
    explicit HostEdits (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~HostEdits() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override { seen.add (juce::String (value, 4)); }
    void parameterGestureChanged (int, bool starting) override { seen.add (starting ? "begin" : "end"); }

    juce::StringArray seen;

private:
    juce::AudioProcessorParameter& parameter;
};

// With the instrument set to echo what it receives (soft thru), controllers the host plays into the
// plug-in come back from the instrument as a turned knob's do. With the editor open, the host must
// see that value as one edit: begin, the value, end.
TEST_F (Vst3HostWithInstrument, AValueFromTheInstrumentReachesTheHostAsOneGestureWithTheEditorOpen)
{

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);
    ASSERT_TRUE (connected()) << program_log();
    // The start-up's fetch must be in before the knob turns, or its patch would follow the value.
    ASSERT_TRUE (log_shows ("Emulated instrument: sent slot 0", 60000)) << program_log();
    for (int k = 0; k < 10; ++k)
        settle (*plugin);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const int index = parameter_names (*plugin).indexOf (detune_name);
    ASSERT_GE (index, reserved_block);
    auto* parameter = plugin->getParameters()[index];
    HostEdits edits (*parameter);

    // Voice Detune to 100 on NRPN 63/57, channel 1, as the instrument's own knob sends it. A block
    // each: the host turns controllers into parameter changes, which reach the plug-in in
    // parameter order, not in the order they were played.
    // The instrument echoes only while the knob turns: what the plug-in sends of its own before and
    // after (a patch, its program change) must not come back as the instrument's.
    {
        struct SoftThru
        {
            SoftThru() { setenv ("VOXARELLE_EMULATED_SYNTH_THRU", "1", 1); }
            ~SoftThru() { unsetenv ("VOXARELLE_EMULATED_SYNTH_THRU"); }
        } soft_thru;

        for (const auto& [controller, value] : {std::pair{99, 63}, {98, 57}, {6, 0}, {38, 100}})
            play (*plugin, {juce::MidiMessage::controllerEvent (1, controller, value)});
        ASSERT_TRUE (log_shows ("Emulated instrument: NRPN 63/57 ch 1 = 100: B0 63 3F B0 62 39 B0 06 00 B0 26 64"))
            << program_log();
    }

    const auto expected = juce::String (100.0f / 127.0f, 4);
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (!edits.seen.contains ("end") && juce::Time::getMillisecondCounter() < end)
    {
        play (*plugin, {});
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    // A few more blocks: nothing may reach the host outside a gesture.
    for (int k = 0; k < 10; ++k)
    {
        play (*plugin, {});
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // The knob's value is the first edit, whole. (On a loaded machine the plug-in may still fetch
    // its patch afterwards, whose value then follows as an edit of its own.)
    const auto& seen = edits.seen;
    ASSERT_GE (seen.size(), 3) << program_log();
    EXPECT_EQ (seen[0] + " " + seen[1] + " " + seen[2], "begin " + expected + " end") << program_log();
    for (int k = 0; k + 2 < seen.size(); k += 3)
    {
        EXPECT_EQ (seen[k], "begin") << seen.joinIntoString (" ");
        EXPECT_EQ (seen[k + 2], "end") << seen.joinIntoString (" ");
    }
    EXPECT_EQ (seen.size() % 3, 0) << seen.joinIntoString (" ");

    editor.reset();
    plugin->releaseResources();
}

/** How many values and gestures every parameter of the host heard, from whichever thread. */
class HostEditCount : public juce::AudioProcessorParameter::Listener
{
public:
    explicit HostEditCount (juce::AudioPluginInstance& p)
        : plugin (p)
    {
        for (auto* parameter : plugin.getParameters())
            parameter->addListener (this);
    }
    ~HostEditCount() override
    {
        for (auto* parameter : plugin.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    std::atomic<int> values{0}, begins{0}, ends{0};

private:
    juce::AudioPluginInstance& plugin;
};

// The instance fetches the instrument's patch as it starts, while the host may still be building
// its view of the parameters. The host hears nothing of it until it has set the instance up; then
// it hears every changed value as an edit of its own.
TEST_F (Vst3HostWithInstrument, TheHostHearsOfTheStartUpPatchOnlyOnceItHasSetThePlugInUp)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    HostEditCount heard (*plugin);

    ASSERT_TRUE (connected()) << program_log();
    ASSERT_TRUE (log_shows ("Emulated instrument: sent slot 0", 60000)) << program_log();
    for (int k = 0; k < 5; ++k)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (heard.values.load() + heard.begins.load() + heard.ends.load(), 0);

    plugin->prepareToPlay (44100.0, 256);
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (heard.ends.load() == 0 && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_GT (heard.values.load(), 0);
    EXPECT_EQ (heard.begins.load(), heard.ends.load());
    EXPECT_EQ (heard.values.load(), heard.begins.load());
    plugin->releaseResources();
}

// A user opens and closes the plug-in's window many times in a session: each editor finds the
// window the instance keeps, at the same size, and the instance plays and saves its state after it.
TEST_F (Vst3HostWithInstrument, TheEditorClosesAndReopensTwentyTimes)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);
    ASSERT_TRUE (connected()) << program_log();

    juce::Rectangle<int> first_size;

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        play (*plugin, {});

        if (round == 0)
            first_size = editor->getLocalBounds();

        EXPECT_EQ (editor->getLocalBounds(), first_size);
        EXPECT_GT (first_size.getWidth(), 1);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_NE (plugin_document (state), nullptr);
    play (*plugin, {juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOff (1, 60)});
    plugin->releaseResources();
}

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The plug-in keeps its settings, log and patches under the home folder: a temporary one here.
    // Its patches folder is made first so that the plug-in does not write its first thousand files.
    const auto home = juce::File::createTempFile ("vx_vst3_home");
    home.getChildFile ("Documents/Quillmere/Voxarelle-Zorva/patches").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    // The plug-in connects to its emulated instrument; the choice is made once per process.
    setenv ("VOXARELLE_EMULATED_SYNTH", "1", 1);

    int result = 0;
    {
        // Where hosts run, a window manager has made the window-manager atoms; on the test display
        // a message box the plug-in opens would otherwise end the process.
        qdk_platform::prepare_bare_display();
        juce::ScopedJuceInitialiser_GUI juce;
        // The host's desktop object, made before any plug-in thread runs: on a display without a
        // settings daemon, making it forks a helper, and a fork while other threads allocate can
        // leave the child stalled for good under the sanitizer, holding the console open.
        juce::Desktop::getInstance();
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
