#pragma once

#include "platform/WaitingInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qdk_audio_app
{
class AudioProcessor_Base;

/** The editor the host (or the standalone window) shows for the processor.

    It holds no panels of its own: the application object's window component is attached to it as
    a child and survives while editors come and go. The editor supplies the size limits the host
    and the corner resizer obey and turns host-side resizing into the window's zoom, 300 ms after
    the last size change.
*/
class AudioProcessorEditor_Base : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int zoom_debounce_ms = 300;
    static constexpr double default_min_scale = 0.4;
    static constexpr double max_scale = 2.0;
    static constexpr int touch_width = 1024;
    static constexpr int touch_height = 768;

    explicit AudioProcessorEditor_Base (AudioProcessor_Base& processor);
    ~AudioProcessorEditor_Base() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Records the window's unscaled size, derives the size limits and the aspect ratio, and sizes
        the window and the editor at the current zoom, or smaller where the screen asks for it.
    */
    void set_gui_size (int width, int height);

    /** The scale the window is shown at: the zoom, scaled down so that the standalone program's
        window fits the user area of its display (the taskbar and panels left free).
    */
    double get_shown_scale() const;

    /** The largest scale at which a window of that unscaled size fits the display's user area,
        less the frame the window manager adds; unlimited (a large number) inside a plug-in host,
        which places and sizes its own windows.
    */
    double fit_scale (int width, int height) const;

    /** The part of the screen the standalone program's window may take: the user area of the
        display it is on (the main display before it is shown), less its frame.
    */
    juce::Rectangle<int> get_screen_room() const;

    /** Re-applies the window's size when resize is set; nothing without a window. */
    void attach_main_gui (bool resize);

    /** Takes the application object's window component (or the placeholder shown until there is
        one) as its child on top (not owned), shown or hidden, and makes the size limits active.
    */
    void attach_window (juce::Component* component, bool visible);

    juce::Component* get_main_gui() const noexcept { return main_gui; }
    juce::ComponentBoundsConstrainer& get_constrainer() noexcept { return constrainer; }
    double get_zoom() const noexcept { return zoom; }

    /** The pause in ms after which the last host resize becomes the zoom; 0 when none is pending. */
    int get_pending_zoom_pause() const { return isTimerRunning() ? getTimerInterval() : 0; }
    int get_base_width() const noexcept { return base_width; }
    int get_base_height() const noexcept { return base_height; }

    /** The window's zoom: its content is scaled by it. A request while the window's size mode
        forbids zoom changes is ignored by the window itself.
    */
    void set_zoom (double scale);

private:
    void timerCallback() override;

    /** A length of the window at a scale, in screen pixels. */
    static int shown_width (int unscaled, double scale);

    AudioProcessor_Base& processor;
    juce::TooltipWindow tooltip_window{this};
    qdk_platform::WaitingInput waiting_input; // a click or key fetched with a reply is handled at once
    juce::Component* main_gui = nullptr;
    juce::ComponentBoundsConstrainer constrainer;
    int base_width = 0, base_height = 0;
    double min_scale = default_min_scale;
    double zoom = 1.0;
    double shown_scale = 1.0;
    bool sizing_itself = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditor_Base)
};
} // namespace qdk_audio_app
