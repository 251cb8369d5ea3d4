#pragma once

#include "audio_app/VST3_Extensions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace qdk_audio_app
{
/** The framework-facing processor of one instance.

    It makes no sound: its single stereo output carries silence. It carries one instance of the
    system through the plug-in life cycle, hands host MIDI to the instrument and gives MIDI queued
    by the system back to the host.
*/
class AudioProcessor_Base : public juce::AudioProcessor,
                            public juce::PushNotifications::Listener,
                            public juce::AsyncUpdater,
                            public VST3_Extensions
{
public:
    AudioProcessor_Base();
    ~AudioProcessor_Base() override;

    /** Runs the part of start-up that must follow construction (called by the creation function). */
    virtual void initialise();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Queues a message for the host's MIDI output; the next block hands it over.
        Safe to call from any thread.
    */
    void queue_host_midi (const juce::MidiMessage& message);

    void handleAsyncUpdate() override;

protected:
    juce::CriticalSection host_midi_lock;
    juce::OwnedArray<juce::MidiMessage> host_midi_out;
    int current_program = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor_Base)
};
} // namespace qdk_audio_app
