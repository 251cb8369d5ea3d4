#include "editions/zorva/AudioProcessor.h"
#include "support/TestFixtures.h"


juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
class AudioProcessorTest : public vx_test::TempHome
{
protected:
    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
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
    struct Case { juce::AudioChannelSet set; bool accepted; };
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::disabled(), false },
        { juce::AudioChannelSet::create5point1(), false },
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

TEST_F (AudioProcessorTest, EditorIsBlackUntilTheMainWindowArrives)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds().withSize (32, 32), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (31, 31), juce::Colours::black);
    editor.reset();
}

TEST_F (AudioProcessorTest, ProgramsAreNotExposedToTheHost)
{
    EXPECT_EQ (processor->getNumPrograms(), 0);
    EXPECT_EQ (processor->getProgramName (0), "N/A");
}
} // namespace
