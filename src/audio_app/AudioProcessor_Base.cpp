#include "audio_app/AudioProcessor_Base.h"
#include "audio_app/AudioProcessorEditor_Base.h"
#include "audio_app/AppState.h"

namespace qdk_audio_app
{
AudioProcessor_Base::AudioProcessor_Base()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    register_processor (this);
}

AudioProcessor_Base::~AudioProcessor_Base()
{
    cancelPendingUpdate();

    // Frees the process-wide settings object when this was its last processor.
    unregister_processor (this);
}

void AudioProcessor_Base::initialise()
{
    // The start-up sequence ends by asking for this update, which shows the editor's window.
    triggerAsyncUpdate();
}

const juce::String AudioProcessor_Base::getName() const
{
    return "Voxarelle-Zorva";
}

void AudioProcessor_Base::prepareToPlay (double, int) {}
void AudioProcessor_Base::releaseResources() {}

void AudioProcessor_Base::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // Hand over what the system queued for the host; the host's own events stay in the buffer.
    juce::OwnedArray<juce::MidiMessage> queued;
    {
        const juce::ScopedLock sl (host_midi_lock);
        queued.swapWith (host_midi_out);
    }

    for (auto* message : queued)
        midi.addEvent (*message, 0);
}

bool AudioProcessor_Base::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

bool AudioProcessor_Base::hasEditor() const { return true; }

juce::AudioProcessorEditor* AudioProcessor_Base::createEditor()
{
    return new AudioProcessorEditor_Base (*this);
}

bool AudioProcessor_Base::acceptsMidi() const { return true; }
bool AudioProcessor_Base::producesMidi() const { return true; }
bool AudioProcessor_Base::isMidiEffect() const { return false; }
double AudioProcessor_Base::getTailLengthSeconds() const { return 0.0; }

int AudioProcessor_Base::getNumPrograms() { return 0; }
int AudioProcessor_Base::getCurrentProgram() { return current_program; }
void AudioProcessor_Base::setCurrentProgram (int) {}
const juce::String AudioProcessor_Base::getProgramName (int) { return "N/A"; }
void AudioProcessor_Base::changeProgramName (int, const juce::String&) {}

void AudioProcessor_Base::getStateInformation (juce::MemoryBlock&) {}
void AudioProcessor_Base::setStateInformation (const void*, int) {}

void AudioProcessor_Base::queue_host_midi (const juce::MidiMessage& message)
{
    auto copy = std::make_unique<juce::MidiMessage> (message);
    const juce::ScopedLock sl (host_midi_lock);
    host_midi_out.add (copy.release());
}

void AudioProcessor_Base::handleAsyncUpdate()
{
    // The standalone window is created hidden; it is shown once start-up has run.
    if (auto* editor = getActiveEditor())
        if (auto* top = editor->getTopLevelComponent())
            top->setVisible (true);
}
} // namespace qdk_audio_app
