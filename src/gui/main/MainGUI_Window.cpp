#include "gui/main/MainGUI_Base.h"

#include "app/AudioApp_Interface.h"
#include "app/Preset_Interface.h"
#include "app/Presets_Interface.h"
#include "app/ProcessFlags.h"
#include "audio_app/AudioProcessorEditor_Base.h"
#include "midi/MIDIPort.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
constexpr int edit_buffer_index = 0;
constexpr int first_part = 0;
} // namespace

//==============================================================================
juce::Rectangle<int> MainGUI_Base::user_area()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return {};
}

juce::Point<int> MainGUI_Base::get_full_screen_size()
{
    const auto area = user_area();
    const int width = juce::jmax (0, area.getWidth());
    const int height = area.getHeight() < 4 ? 0 : area.getHeight() - Sizes::full_screen_shrink;

    // The tallest the window gets at its default size: the page with the side panel open, or the
    // organiser.
    const int tallest = get_window_default_height() + Sizes::bar_gap +
                        juce::jmax (Sizes::side_panel_height, Sizes::organiser_extra_height + button_bar_height);
    const double scale = juce::jmin (1.0, (double) width / juce::jmax (1, get_window_default_width()),
                                     (double) height / juce::jmax (1, tallest));

    if (scale <= 0.0)
        return {width, height};
    return {juce::roundToInt (width / scale), juce::roundToInt (height / scale)};
}

qdk_audio_app::AudioProcessorEditor_Base* MainGUI_Base::get_editor_host()
{
    auto* editor = app != nullptr && app->get_active_editor() != nullptr ? (juce::Component*) app->get_active_editor()
                                                                         : getParentComponent();
    return dynamic_cast<qdk_audio_app::AudioProcessorEditor_Base*> (editor);
}

juce::Point<int> MainGUI_Base::get_size_limits()
{
    if (qdk_app::is_phone_or_tablet())
        return user_area().getBottomRight() - user_area().getTopLeft();

    // Full screen is the user area, whatever the view and the side panel: the page and the side
    // panel share it.
    if (full_screen)
        return get_full_screen_size();

    const int width = get_default_width();
    int height = get_default_height();
    const int v = view;
    const bool sequence_view = v == view_motion || v == view_step_seq || v == view_motion_and_seq;
    const bool synth_view = v == view_synth || v == view_synth_mod || v == view_synth_macro || v == view_vmacros;
    // A full page hides the side panel and ends at the default height: no room is kept for the panel's bar.
    const bool full_page_view = v == view_performance || v == view_keyboard || v == view_drum_pad ||
                                v == view_custom_layout || v == view_tuning;

    if ((!side_panel_shown && synth_view) || (side_panel_shown && !sequence_view && !full_page_view))
        height += button_bar_height + Sizes::bar_gap;

    static constexpr int own_height_views[] = {1, 4, 5, 10, 12, 13, 14, 15};
    if (side_panel_shown &&
        std::find (std::begin (own_height_views), std::end (own_height_views), v) == std::end (own_height_views))
        height = height + get_side_panel_height() - button_bar_height;

    return {width, height};
}

void MainGUI_Base::apply_size()
{
    auto size = get_size_limits();
    if (size.x == 0 && size.y == 0)
        size = user_area().getBottomRight() - user_area().getTopLeft();
    set_window_size (size.x, size.y);
}

void MainGUI_Base::set_window_size (int width, int height)
{
    auto* editor = app != nullptr && app->get_active_editor() != nullptr ? (juce::Component*) app->get_active_editor()
                                                                         : getParentComponent();

    if (width == 0 && height == 0)
        return;

    if (qdk_app::is_phone_or_tablet())
    {
        if (window_size != juce::Point<int> (width, height))
        {
            if (editor != nullptr)
                editor->setSize (width, height);
            setSize (width, height);
            window_size = {width, height};
        }
        return;
    }

    if (editor == nullptr)
        return;

    auto* host = dynamic_cast<qdk_audio_app::AudioProcessorEditor_Base*> (editor);
    if (host != nullptr ? (host->get_base_width() == width && host->get_base_height() == height)
                        : editor->getWidth() == width && editor->getHeight() == height)
        return;

    window_size = {width, height};

    if (host != nullptr)
    {
        host->set_gui_size (width, height);
        host->resized();
    }
}

void MainGUI_Base::set_full_screen (bool on)
{
    auto* editor = app != nullptr && app->get_active_editor() != nullptr ? (juce::Component*) app->get_active_editor()
                                                                         : getParentComponent();
    auto* top = editor != nullptr ? editor->getTopLevelComponent() : getTopLevelComponent();
    auto* host = dynamic_cast<qdk_audio_app::AudioProcessorEditor_Base*> (editor);
    const bool was_full = full_screen;

    // Where the window was before, to go back to when full screen ends.
    if (on && !was_full && top != nullptr && top != this)
        full_screen_bounds = top->getBounds();

    full_screen = on;
    layout_side_panel (true);
    update_view();

    if (host != nullptr)
    {
        host->setResizable (!on, !on);
        if (on)
            host->setResizeLimits (0, 0, std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2);
        else
            host->setConstrainer (&host->get_constrainer());
    }

    if (on)
    {
        if (zoom != 1.0f)
            set_zoom (1.0f, 0, false, false);

        // The window takes the user area; the editor scales it down where the display is smaller
        // than the page.
        const auto size = get_full_screen_size();
        if (host != nullptr)
        {
            window_size = size;
            host->set_gui_size (size.x, size.y);
        }
        else
        {
            setBounds (0, 0, size.x, size.y);
        }
        setTopLeftPosition (0, 0);
        if (top != nullptr && top != this)
            top->setTopLeftPosition (user_area().getPosition());
    }
    else
    {
        // Back at the size the view asks for (no band of the full-screen size left over), where
        // the window was.
        setTopLeftPosition (0, 0);
        if (host != nullptr)
            apply_size();
        else
            setSize (get_default_width(), get_default_height());
        if (was_full && top != nullptr && top != this && !full_screen_bounds.isEmpty())
        {
            // The side panel may have opened meanwhile: the window, now taller, still fits.
            const auto area = user_area();
            const auto at = full_screen_bounds.getPosition();
            top->setTopLeftPosition (
                juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - top->getWidth()), at.x),
                juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - top->getHeight()), at.y));
        }
    }
}

void MainGUI_Base::set_zoom (float factor, int, bool keep_scale, bool guarded)
{
    if (full_screen && guarded)
        return;

    zoom = factor;
    if (status_bar != nullptr)
        status_bar->zoom_slider.setValue (factor, juce::dontSendNotification);

    if (!keep_scale)
        set_scale (factor * base_scale);
}

void MainGUI_Base::set_scale (float scale)
{
    if (!qdk_app::is_phone_or_tablet())
    {
        // The editor shows the window at the zoom, scaled down where the screen is smaller, and
        // takes the zoomed size itself.
        if (auto* host = get_editor_host(); host != nullptr && host->get_main_gui() == this)
        {
            host->set_zoom (scale);
            if (host->get_base_width() > 0 && host->get_base_height() > 0)
                host->set_gui_size (host->get_base_width(), host->get_base_height());
        }
        else
        {
            setTransform (juce::AffineTransform::scale (scale));
        }
        // Into the properties, where the window's zoom key is kept.
        if (app != nullptr)
            app->save_auto_state (true);
        return;
    }

    auto& desktop = juce::Desktop::getInstance();
    if (desktop.getGlobalScaleFactor() != scale)
        desktop.setGlobalScaleFactor (scale);
}

//==============================================================================
void MainGUI_Base::send_edit_buffer()
{
    auto* presets = app != nullptr ? app->get_current_presets() : nullptr;
    auto* patch = presets != nullptr ? presets->get (edit_buffer_index, false, false, false) : nullptr;
    auto* processor = get_midi_processor();

    if (patch == nullptr || processor == nullptr)
        return;

    patch->store_from_parameters (first_part, false, false);
    store_patch_extras (*patch);
    processor->send_current_patch();
}

int MainGUI_Base::channel_for_part (int part_index)
{
    auto* processor = get_midi_processor();
    auto* port = processor != nullptr ? processor->get_port (0) : nullptr;

    if (port == nullptr || part_index < 0 || part_index >= (int) port->part_channels.size())
        return -1;

    // An unset part has no channel: it must not read as channel 0.
    const int channel = port->part_channels[(size_t) part_index];
    return channel < 0 ? -1 : channel + 1;
}
} // namespace qdk_gui
