#pragma once

#include "audio_app/VST3_Extensions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <memory>

namespace qdk_audio_app
{
class AudioApp_Base;

/** The framework-facing processor of one instance.

    It makes no sound: its single stereo output carries silence. It owns the instance's application
    object, forwards the MIDI the host sends during block processing to the instrument and gives
    MIDI queued by the system back to the host.
*/
class AudioProcessor_Base : public juce::AudioProcessor,
                            public juce::PushNotifications::Listener,
                            public juce::AsyncUpdater,
                            public VST3_Extensions
{
public:
    /** Told the result of a plug-in state load: true when the restored patch reached the instrument. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void plugin_state_loaded (bool sent) = 0;
    };

    AudioProcessor_Base();
    ~AudioProcessor_Base() override;

    /** Runs the start-up sequence on the calling thread (called by the creation function). */
    virtual void initialise();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    /** Host audio thread. */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    /** The main bank's attached patches, so that hosts list them by name. */
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    /** The plain name of the main bank's patch, "N/A" outside the bank. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The plug-in state as an XML document rooted in the application's name; nothing in the
        standalone program.
    */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Restores a state getStateInformation wrote; anything else is ignored. 100 ms later the
        instrument's ports are opened again if they are not open, and the restored patch is sent
        once they are.
    */
    void setStateInformation (const void* data, int sizeInBytes) override;

    static constexpr int reopen_delay_ms = 100;

    /** The host's state data as a document rooted in app_name, or null for data that is empty,
        does not start with "<", does not parse or has another root. Any thread.
    */
    static std::unique_ptr<juce::XmlElement> read_plugin_state (const void* data, int size,
                                                                const juce::String& app_name);

    //==============================================================================
    /** Queues a message for the host's MIDI output; the next block hands it over. Any thread. */
    void queue_host_midi (const juce::MidiMessage& message);

    /** Hands one host message to the instrument as block processing does. Host audio thread. */
    void route_host_message (const juce::MidiMessage& message);

    int get_current_program() const noexcept { return current_program; }
    void set_current_program (int program) noexcept { current_program = program; }

    AudioApp_Base* get_app() const noexcept { return app.get(); }

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    void handleAsyncUpdate() override;

protected:
    /** The step 100 ms after a restore: reopens the instrument's ports when they are not both
        open, then sends the restored patch.
    */
    void reopen_midi_ports();

    juce::CriticalSection host_midi_lock;
    juce::OwnedArray<juce::MidiMessage> host_midi_out;
    std::unique_ptr<AudioApp_Base> app;
    juce::ListenerList<Listener> listeners;
    std::atomic<int> current_program{0};

private:
    // The reopen step runs after a delay; the host may delete the instance meanwhile.
    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioProcessor_Base)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor_Base)
};
} // namespace qdk_audio_app
