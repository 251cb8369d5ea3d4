#pragma once

#include "app/ProcessFlags.h"
#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/MainGUI.h"

#include <memory>

namespace vx_test
{
/** The edition's window built headless on the emulated instrument's instance, as the application
    builds it. The layout mode is the desktop's again after each test.
*/
class Edition_Window_Test : public Edition_Panel_Test
{
protected:
    using Window = qdk_vx::Zorva::MainGUI;

    void SetUp() override
    {
        Edition_Panel_Test::SetUp();
        make_window();
    }

    void TearDown() override
    {
        close_window();
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
        Edition_Panel_Test::TearDown();
    }

    void make_window()
    {
        close_window();
        window = std::make_unique<Window> (&z->app, Window::default_title, 640, 5);
        z->app.main_gui = window.get();
        window->is_foreground = [] { return true; };
        window->show_message = message_sink;
        window->build_views (true, {});
        window->resized();
    }

    void close_window()
    {
        window.reset();
        z->app.main_gui = nullptr;
    }

    std::unique_ptr<Window> window;
    /** Where the window's message boxes go: nowhere unless a test looks at them. */
    std::function<void (juce::MessageBoxIconType, const juce::String&, const juce::String&)> message_sink =
        [] (juce::MessageBoxIconType, const juce::String&, const juce::String&) {};
};
} // namespace vx_test
