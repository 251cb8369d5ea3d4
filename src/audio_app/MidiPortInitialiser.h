#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qdk_midi
{
class MIDIProcessor;
class MIDIPort;
} // namespace qdk_midi

namespace qdk_audio_app
{
class AppState;

/** Connects an instance to the instrument and the surrounding MIDI world at start-up: chooses the
    synthesizer port's device (the one remembered from the previous run, the port's own default, or
    one found by scanning for the settings' device names), restricts the control-surface port, opens
    the two loop-back ports and finally the synthesizer port's input and output.

    An output that does not open at once is tried again, up to five attempts a second apart. The
    pauses run on a timer, so the message thread stays free while the instrument's driver comes up;
    the result arrives through the completion callback.

    Message thread, except start(), which a plug-in host may call on the thread it builds the
    plug-in on.
*/
class MidiPortInitialiser : private juce::Timer
{
public:
    static constexpr int synth_port = 0;
    static constexpr int surface_port = 2;
    static constexpr int loop_back_output_port = 3;
    static constexpr int loop_back_input_port = 4;

    static constexpr int output_attempts = 5;
    static constexpr int retry_pause_ms = 1000;

    /** The one device name looked for when the instance connects to Max. */
    static constexpr const char* max_port_name = "from Max 1";
    static constexpr const char* loop_back_prefix = "VXVP_";

    /** The loop-back port names made from the settings' device name. */
    struct Loop_Back_Names
    {
        juce::String input, output, base;
    };

    static Loop_Back_Names loop_back_names (const juce::String& device_name);

    /** The name paired with a Max port name: " out" becomes " in", else " Out" becomes " In", else
        "from " becomes "to "; empty when none of these occurs.
    */
    static juce::String counterpart_name (const juce::String& name);

    /** Takes the result: true when the synthesizer port's input and output both opened. */
    using Completion = std::function<void (bool opened)>;

    /** Waits between two output attempts, on the message thread. */
    using Pause = std::function<void (int milliseconds)>;

    /** Neither object is owned. The settings are read when start() runs; the processor must stay
        alive while output attempts are pending (a processor that went meanwhile ends them with
        false).
    */
    MidiPortInitialiser (AppState& settings, qdk_midi::MIDIProcessor& processor);
    ~MidiPortInitialiser() override;

    /** Runs the steps up to the first output attempt at once. When the result is known then (no
        device, the input failed, the output opened at the first attempt) the completion is called
        before this returns, and the answer is the result; otherwise the answer is false and the
        completion follows after the last attempt.
    */
    bool start (Completion on_done = {});

    /** True while output attempts are still to come. */
    bool is_pending() const noexcept { return pending; }

    /** Replaces the timer between output attempts: the function is called with the pause's
        length and the next attempt follows as soon as it returns, so a whole run completes inside
        start(). Tests use it to skip the real waits.
    */
    void set_pause (Pause pause) { pause_function = std::move (pause); }

    /** The wait between two output attempts on the timer; one second unless changed. */
    void set_pause_length (int milliseconds) { pause_ms = milliseconds; }

private:
    void timerCallback() override;

    void scan_log (const juce::String& text);
    void log (const juce::String& text);
    juce::String choose_device (const juce::StringArray& candidates, bool max_mode);
    bool find_saved_pair (qdk_midi::MIDIPort& synth);
    void restrict_surface_port();
    void open_loop_back_ports();

    void attempt_output();
    void finish (bool opened);

    AppState& settings;
    juce::WeakReference<qdk_midi::MIDIProcessor> processor;

    Completion completion;
    Pause pause_function;
    int pause_ms = retry_pause_ms;

    bool scan_logging = false;
    Loop_Back_Names names;
    juce::String chosen;
    int attempts = 0;
    bool pending = false;
    bool result = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPortInitialiser)
};
} // namespace qdk_audio_app
