#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_audio_app
{
class AudioApp_Base;

/** What the editor shows until the main window exists: the product name, the instrument's
    connection state and the names of its ports, so the program shows something true instead of
    an empty rectangle. It polls the MIDI processor (the state may change on the MIDI input thread).
*/
class StartupPlaceholder : public juce::Component, private juce::Timer
{
public:
    static constexpr int poll_ms = 250;
    static constexpr int default_width = 640;
    static constexpr int default_height = 360;

    explicit StartupPlaceholder (AudioApp_Base& app);
    ~StartupPlaceholder() override;

    void paint (juce::Graphics& g) override;

    /** The lines as they are drawn: product name, connection state, input and output port. */
    juce::StringArray get_lines() const;

    /** What the user is told under the lines: the settings files that were damaged and kept aside. */
    const juce::StringArray& get_notices() const noexcept { return notices; }

    /** Reads the lines again at once instead of at the next poll. */
    void repaint_now();

    /** "Connected", "Not connected" and the failures, by port state. */
    static juce::String state_text (int state);

private:
    void timerCallback() override;

    AudioApp_Base& app;
    juce::StringArray shown;
    juce::StringArray notices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartupPlaceholder)
};
} // namespace qdk_audio_app
