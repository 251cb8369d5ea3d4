/*
 * Gives tests a concrete juce::AudioProcessor by answering the base class's pure virtual methods
 * with fixed values and empty bodies; audio and MIDI buffers passed to it come back unchanged.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vx_test
{
/** The least a framework processor needs to own host parameters. */
struct Bare_Host_Processor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    // Null goes with hasEditor() returning false; the two answers must change together.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // One program, not zero, since some hosts cope badly with a processor that reports none.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace vx_test
