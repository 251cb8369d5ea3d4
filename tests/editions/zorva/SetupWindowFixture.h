#pragma once

#include "app/ProcessFlags.h"
#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/MainGUI.h"
#include "editions/zorva/Setup.h"
#include "gui/main/Setup.h"

#include <memory>

namespace vx_test
{
/** The edition's window built headless on an instance connected to the emulated instrument, with
    its settings page registered with the MIDI processor and its ports as the application object
    registers it, and the page's message boxes, questions and documents recorded.
*/
class Setup_Window : public Edition_Panel_Test
{
protected:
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
        qdk_app::host_is_vst3 = false;
        Edition_Panel_Test::TearDown();
    }

    void make_window()
    {
        close_window();
        window = std::make_unique<qdk_vx::Zorva::MainGUI> (&z->app, qdk_vx::Zorva::MainGUI::default_title, 640, 5);
        z->app.main_gui = window.get();
        window->is_foreground = [] { return true; };
        window->show_message = [] (juce::MessageBoxIconType, const juce::String&, const juce::String&) {};
        window->build_views (true, {});
        window->setSize (1700, 1100);
        page = window->get_setup();
        ASSERT_NE (page, nullptr);
        watch (*page);
        // As the application object does once the window is built.
        z->processor->add_listener (page);
        z->processor->add_port_listener (page);
        page->setSize (1600, 190);
    }

    void watch (qdk_gui::Setup& p)
    {
        p.show_message = [this] (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)
        { messages.add (title + "|" + text); };
        p.ask = [this] (const juce::String& title, const juce::String&, std::function<void (bool)> answer)
        {
            messages.add (title);
            answer (answer_ok);
        };
        p.open_document = [this] (const juce::URL& url)
        {
            opened.add (url.toString (false));
            return true;
        };
    }

    void close_window()
    {
        page = nullptr;
        window.reset();
        z->app.main_gui = nullptr;
    }

    qdk_midi::MIDIPort& port() { return *z->processor->get_port (0); }
    juce::String port_name() const { return z->synth.get_port().output.name; }

    /** Chooses an entry of the synth-port combo as a person does (the grid's choice). */
    void choose_port (const juce::String& name)
    {
        const int item = port().get_out_names (true).indexOf (name);
        ASSERT_GE (item, 0) << name;
        page->synth_port.setSelectedItemIndex (item, juce::sendNotificationSync);
    }

    bool wait_for_state (int state, int timeout_ms = 5000)
    {
        return runUntil ([this, state] { return port().get_state() == state; }, timeout_ms);
    }

    std::unique_ptr<qdk_vx::Zorva::MainGUI> window;
    qdk_gui::Setup* page = nullptr;
    juce::StringArray messages, opened;
    bool answer_ok = false;
};

} // namespace vx_test
