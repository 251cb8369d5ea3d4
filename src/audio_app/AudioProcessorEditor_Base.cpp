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
    if (main_gui != nullptr && main_gui->isVisible())
        startTimer (zoom_debounce_ms);
}

void AudioProcessorEditor_Base::timerCallback()
{
    stopTimer();

    if (base_width <= 0)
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

    if (main_gui != nullptr)
        main_gui->setTransform (juce::AffineTransform::scale ((float) zoom));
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

    const auto min_w = juce::jmax (0, (int) (min_scale * w));
    const auto min_h = juce::jmax (0, (int) (min_scale * h));
    constrainer.setSizeLimits (min_w, min_h, juce::jmax (min_w, (int) (max_scale * w)),
                               juce::jmax (min_h, (int) (max_scale * h)));
    constrainer.setFixedAspectRatio (w > 0 && h > 0 ? (double) w / h : 0.0);

    if (main_gui != nullptr)
    {
        // The window's zoom, which a start takes from the stored state before the window is sized.
        if (auto* gui = dynamic_cast<qdk_app::MainGUI_Interface*> (main_gui);
            gui != nullptr && (float) gui->get_zoom() != (float) zoom)
            zoom = gui->get_zoom();

        main_gui->setSize (w, h);
        set_zoom (zoom);
    }

    setSize ((int) (w * zoom), (int) (h * zoom));
}
} // namespace qdk_audio_app
