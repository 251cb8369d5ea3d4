#include "audio_app/AudioProcessorEditor_Base.h"
#include "audio_app/AudioProcessor_Base.h"

namespace qdk_audio_app
{
AudioProcessorEditor_Base::AudioProcessorEditor_Base (AudioProcessor_Base& p) : juce::AudioProcessorEditor (p)
{
    setOpaque (true);
    addAndMakeVisible (content);
    setSize (defaultWidth, defaultHeight);
}

AudioProcessorEditor_Base::~AudioProcessorEditor_Base() = default;

void AudioProcessorEditor_Base::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void AudioProcessorEditor_Base::resized()
{
    content.setBounds (getLocalBounds());
}
} // namespace qdk_audio_app
