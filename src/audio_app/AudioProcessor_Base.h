#pragma once

#include "audio_app/VST3_Extensions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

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
                            public VST3_Extensions,
                            private juce::Timer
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
    /** Host audio thread. Neither allocates nor waits: the host's events go into a queue that the
        message thread hands to the instrument (at once when the block runs on the message thread),
        and the system's queued output comes from preallocated storage.
    */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    /** 0: a host offers no program list of its own. Host program changes arrive as MIDI in
        processBlock and reach the instrument from there.
    */
    int getNumPrograms() override;
    int getCurrentProgram() override;
    /** Nothing: the program number follows what the instrument was told. */
    void setCurrentProgram (int index) override;
    /** The plain name of the main bank's patch, "N/A" outside the bank. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The plug-in state as an XML document rooted in the application's name; nothing in the
        standalone program. Any thread: the state is built on the message thread, which owns the
        working patch; a caller on another thread waits for it. After state_wait_ms it gets the last
        state built when nothing has changed since; otherwise it waits on, up to first_state_wait_ms
        in all, and only then gets the last state built.
    */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Restores a state getStateInformation wrote; anything else is ignored. 100 ms later the
        instrument's ports are opened again if they are not open (or are not the ports the state
        names), and the restored patch is sent once they are. Any thread: the data is read on the
        caller's thread and applied on the message thread, which the caller waits for (at most
        state_wait_ms; the state is applied later if the message thread is busy that long).
    */
    void setStateInformation (const void* data, int sizeInBytes) override;

    static constexpr int reopen_delay_ms = 100;
    static constexpr int state_wait_ms = 5000;
    /** A save with no earlier state to fall back on waits this long rather than hand back nothing. */
    static constexpr int first_state_wait_ms = 60000;

    /** The host events the queue between the audio thread and the message thread holds. */
    static constexpr int host_input_capacity = 1024;
    /** The bytes the system's queued output for the host may hold before a message is refused. */
    static constexpr int host_output_capacity = 1 << 19;
    /** How often the message thread hands queued host events to the instrument. */
    static constexpr int host_input_poll_ms = 2;

    /** The host's state data as a document rooted in app_name, or null for data that is empty,
        does not start with "<", does not parse or has another root. Any thread.
    */
    static std::unique_ptr<juce::XmlElement> read_plugin_state (const void* data, int size,
                                                                const juce::String& app_name);

    //==============================================================================
    /** Queues a message for the host's MIDI output; the next block hands it over. Any thread but
        the audio thread. Returns false when the queue is full and the message was dropped.
    */
    bool queue_host_midi (const juce::MidiMessage& message);

    /** Hands one host message to the instrument as block processing routes it. Message thread. */
    void route_host_message (const juce::MidiMessage& message);

    /** Routes the host events that block processing queued, in order. Message thread. */
    void drain_host_input();

    /** Host events that did not fit into the queue since the processor was made. */
    int get_dropped_host_events() const noexcept { return dropped_host_events.load(); }

    /** Runs fn on the message thread and waits until it has run, at most state_wait_ms; runs it at
        once on the message thread or when there is none. Returns false when the wait ended first
        (fn still runs later, while the processor exists). Any thread.
    */
    bool run_on_message_thread (std::function<void()> fn, int wait_ms = state_wait_ms);

    int get_current_program() const noexcept { return current_program; }
    void set_current_program (int program) noexcept { current_program = program; }

    AudioApp_Base* get_app() const noexcept { return app.get(); }

    void add_listener (Listener* l) { listeners.add (l); }
    void remove_listener (Listener* l) { listeners.remove (l); }

    void handleAsyncUpdate() override;

    /** Whether the host has set the instance up (activated it or asked for its editor); until
        then a plug-in's parameter set tells the host nothing. Any thread.
    */
    bool has_host_set_up() const noexcept { return host_set_up.load(); }

    /** Asks for the host to re-read the parameters' names and the instance's display. Coalesced
        and sent from the message thread's timer, and only once the host has set the instance up:
        until then the host may still be building its list of the parameters (a VST3 host's
        controller appends its own while it connects), which a host display update reads. Any thread.
    */
    void request_host_display_update() noexcept { host_display_due.store (true); }

protected:
    /** The step 100 ms after a restore: reopens the instrument's ports when they are not both
        open, then sends the restored patch; with the ports open, sends a restored patch that has
        not gone out yet.
    */
    void reopen_midi_ports();

    /** Builds the state document's bytes. Message thread. */
    juce::MemoryBlock build_state();
    /** Applies a state document read by read_plugin_state from these bytes. Message thread. */
    void apply_state (const juce::XmlElement& root, const juce::MemoryBlock& bytes);

    /** Whether a state just built still holds what the instance held right after the restore that
        left the held state. Message thread.
    */
    bool still_as_restored (const juce::XmlElement& built) const;

    /** Hands the queued system output to the host's buffer. Audio thread. */
    void hand_over_host_output (juce::MidiBuffer& midi);

    void timerCallback() override;

    // Host events from the audio thread to the message thread: a single-producer, single-consumer
    // queue of short messages (block processing forwards no SysEx).
    struct Host_Event
    {
        std::array<juce::uint8, 3> bytes{};
        int size = 0;
    };
    juce::AbstractFifo host_input_fifo{host_input_capacity};
    std::vector<Host_Event> host_input = std::vector<Host_Event> ((size_t) host_input_capacity);
    std::atomic<int> dropped_host_events{0};

    // The system's output for the host: length-prefixed messages in a byte ring. Producers take
    // host_midi_lock among themselves; the audio thread reads without it.
    juce::CriticalSection host_midi_lock;
    juce::AbstractFifo host_output_fifo{host_output_capacity};
    std::vector<juce::uint8> host_output = std::vector<juce::uint8> ((size_t) host_output_capacity);
    std::vector<juce::uint8> host_output_message = std::vector<juce::uint8> ((size_t) host_output_capacity);

    // The state last built, for a caller that could not wait for the message thread, and the count
    // of changes it saw: while nothing changed since, it stands for a state built now.
    juce::CriticalSection last_state_lock;
    juce::MemoryBlock last_state;
    juce::uint64 last_state_changes = 0;

    /** Counts the changes of what a state holds: host parameter values (any thread) and parameter
        changes (message thread).
    */
    struct State_Watch;
    std::unique_ptr<State_Watch> state_watch;
    std::atomic<juce::uint64> state_changes{0};

    /** A project restored without loading its patch ("Load at startup" off) leaves the instance as
        it was; saving it again must not lose the project, so its bytes are saved back as they came
        until the instance changes. Message thread.
    */
    struct Held_State
    {
        juce::MemoryBlock bytes;
        /** What the instance would have saved right after the restore, without its instance element. */
        std::unique_ptr<juce::XmlElement> own;
        /** The instance elements of the instance then and of the project. */
        std::unique_ptr<juce::XmlElement> own_instance, restored_instance;
    };
    std::unique_ptr<Held_State> held_state;

    /** The reopen step's delay; a member so that it goes with the processor if it has not fired. */
    struct Reopen_Timer : juce::Timer
    {
        std::function<void()> fire;
        void timerCallback() override
        {
            stopTimer();
            if (fire)
                fire();
        }
    };
    Reopen_Timer reopen_timer;
    std::unique_ptr<AudioApp_Base> app;
    juce::ListenerList<Listener> listeners;
    std::atomic<int> current_program{0};

private:
    /** The host has set the instance up (activated it or asked for its editor): from now on the
        host hears of changed values, and the next timer tick tells it those made meanwhile. Any thread.
    */
    void note_host_set_up();
    std::atomic<bool> host_push_due{false}, host_set_up{false}, host_display_due{false};

    // The reopen step runs after a delay; the host may delete the instance meanwhile.
    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioProcessor_Base)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor_Base)
};
} // namespace qdk_audio_app
