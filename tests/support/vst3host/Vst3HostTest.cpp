// Loads the built plug-in bundle through JUCE's own VST3 hosting, as a DAW would, and drives it
// through its life cycle: description, buses, a block with a note, state, editor.

#include <gtest/gtest.h>

#include <cstdlib>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, state);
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

TEST_F (Vst3Host, ProgramsAreTheMainBanksPatchesByName)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), 1024);
    EXPECT_EQ (plugin->getProgramName (0), "Init P1");
    EXPECT_EQ (plugin->getProgramName (127), "Init P128");
    EXPECT_EQ (plugin->getProgramName (1023), "Init P1024");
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

    EXPECT_EQ (second->getProgramName (0), "Init P1");
    std::unique_ptr<juce::AudioProcessorEditor> editor (second->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    editor.reset();
    second->releaseResources();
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

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
