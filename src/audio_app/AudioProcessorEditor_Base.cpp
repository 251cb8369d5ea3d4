#include "audio_app/AudioProcessorEditor_Base.h"

#include "app/Helpers.h"
#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AudioApp_Base.h"
#include "audio_app/AudioProcessor_Base.h"

namespace qdk_audio_app
{
namespace
{
constexpr auto editor_name = "VXMain";
} // namespace

AudioProcessorEditor_Base::AudioProcessorEditor_Base (AudioProcessor_Base& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
{
    setName (editor_name);
    setResizable (true, true);

    if (qdk_app::is_phone_or_tablet())
    {
        setSize (touch_width, touch_height);
        // The asynchronous update runs the rest of the start-up and attaches the window.
        processor.triggerAsyncUpdate();
        return;
    }

    auto* app = processor.get_app();

    if (qdk_app::is_plugin() && app != nullptr)
    {
        // The initialisation attaches the window to this editor, with its constrainer.
        if (app->post_editor_init (this, false))
            return;

        setSize (1, 1);
        setVisible (false);
        return;
    }

    // The standalone program's start-up attaches the window later; until then the window that
    // holds this editor stays hidden.
    setSize (1, 1);
}

AudioProcessorEditor_Base::~AudioProcessorEditor_Base()
{
    stopTimer();

    // The working patch matches the screen when the host next saves the state.
    if (qdk_app::is_plugin())
        if (auto* app = processor.get_app())
            app->refresh_working_patch();

    // The window belongs to the application object and outlives this editor.
    if (main_gui != nullptr)
        removeChildComponent (main_gui);
}

void AudioProcessorEditor_Base::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void AudioProcessorEditor_Base::resized()
{
    // Only a size the host or the corner resizer chose can be a zoom request.
    if (main_gui != nullptr && main_gui->isVisible() && !sizing_itself)
        startTimer (zoom_debounce_ms);
}

void AudioProcessorEditor_Base::timerCallback()
{
    stopTimer();

    if (base_width <= 0)
        return;

    // A size this editor gave itself (the window's own size, fitted to the screen) is no zoom
    // request: only a size the host or the corner resizer chose is.
    if (std::abs (getWidth() - shown_width (base_width, shown_scale)) <= 1)
        return;

    auto scale = juce::jmax (min_scale, (double) getWidth() / base_width);

    // The window keeps the zoom with its state, so the next start comes back at it; a window
    // whose size mode forbids zoom changes ignores the request and keeps its own.
    if (auto* gui = dynamic_cast<qdk_app::MainGUI_Interface*> (main_gui))
    {
        gui->set_zoom ((float) scale, 0, false, true);
        if ((float) gui->get_zoom() != (float) scale)
            scale = gui->get_zoom();
    }

    set_zoom (scale);
}

void AudioProcessorEditor_Base::set_zoom (double scale)
{
    zoom = scale;
    shown_scale = juce::jmin (zoom, fit_scale (base_width, base_height));

    if (main_gui != nullptr)
        main_gui->setTransform (juce::AffineTransform::scale ((float) shown_scale));
}

double AudioProcessorEditor_Base::get_shown_scale() const
{
    return shown_scale;
}

juce::Rectangle<int> AudioProcessorEditor_Base::get_screen_room() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    auto* top = getTopLevelComponent();
    const juce::Displays::Display* display = nullptr;

    if (top != nullptr && top->isOnDesktop() && top->isVisible())
        display = displays.getDisplayForRect (top->getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return {};

    auto room = display->userArea;

    // The window manager's frame and the window's own title bar take their share.
    if (top != nullptr && top != this)
    {
        if (auto* peer = top->getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                room = frame->subtractedFrom (room);
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (top))
            room = window->getContentComponentBorder().subtractedFrom (room);
    }

    return room;
}

double AudioProcessorEditor_Base::fit_scale (int w, int h) const
{
    if (!qdk_app::host_is_standalone.load() || qdk_app::is_phone_or_tablet() || w <= 0 || h <= 0)
        return max_scale;

    const auto room = get_screen_room();
    if (room.getWidth() <= 0 || room.getHeight() <= 0)
        return max_scale;

    return juce::jmin ((double) room.getWidth() / w, (double) room.getHeight() / h);
}

void AudioProcessorEditor_Base::attach_window (juce::Component* component, bool visible)
{
    if (component == nullptr)
        return;

    // The window replaces the placeholder once the edition has made one.
    if (main_gui != nullptr && main_gui != component)
        removeChildComponent (main_gui);

    main_gui = component;
    component->setVisible (visible);
    addChildComponent (component, -1);

    setConstrainer (&constrainer);
    attach_main_gui (true);
}

void AudioProcessorEditor_Base::attach_main_gui (bool resize)
{
    if (main_gui == nullptr)
        return;

    // The window keeps the visibility it was attached with: the plug-in attaches it hidden and
    // the main window shows itself once its layout is applied.
    if (resize)
        set_gui_size (main_gui->getWidth(), main_gui->getHeight());
}

void AudioProcessorEditor_Base::set_gui_size (int w, int h)
{
    base_width = w;
    base_height = h;

    // The window's zoom, which a start takes from the stored state before the window is sized.
    if (auto* gui = dynamic_cast<qdk_app::MainGUI_Interface*> (main_gui);
        gui != nullptr && (float) gui->get_zoom() != (float) zoom)
        zoom = gui->get_zoom();

    // Sizes that would not fit the screen are scaled down, never cut off; the corner resizer
    // stops where the screen ends.
    const auto fit = fit_scale (w, h);
    const auto min_w = juce::jmax (0, (int) (juce::jmin (min_scale, fit) * w));
    const auto min_h = juce::jmax (0, (int) (juce::jmin (min_scale, fit) * h));
    const auto top_scale = juce::jmin (max_scale, fit);
    constrainer.setSizeLimits (min_w, min_h, juce::jmax (min_w, shown_width (w, top_scale)),
                               juce::jmax (min_h, shown_width (h, top_scale)));
    constrainer.setFixedAspectRatio (w > 0 && h > 0 ? (double) w / h : 0.0);

    shown_scale = juce::jmin (zoom, fit);

    if (main_gui != nullptr)
    {
        main_gui->setSize (w, h);
        main_gui->setTransform (juce::AffineTransform::scale ((float) shown_scale));
    }

    const juce::ScopedValueSetter<bool> own_size (sizing_itself, true);
    setSize (shown_width (w, shown_scale), shown_width (h, shown_scale));
}

int AudioProcessorEditor_Base::shown_width (int unscaled, double scale)
{
    // A hair over the product so that a scale made as room / size gives back exactly the room.
    return (int) (unscaled * scale + 1.0e-6 * unscaled);
}
} // namespace qdk_audio_app
