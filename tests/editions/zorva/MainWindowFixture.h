#pragma once

#include "app/ProcessFlags.h"
#include "editions/zorva/EditionPanelFixture.h"
#include "editions/zorva/MainGUI.h"
#include "editions/zorva/ZorvaPreset.h"
#include "gui/browser/PresetBrowser.h"
#include "library/Presets.h"

#include <memory>
#include <vector>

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
        // The program's window answers its panels with the edition's application; the test's is
        // another class, which the window does not hand on. The organiser takes it directly, so
        // that it builds its filter boxes from the application's browser database as it does in
        // the program.
        if (organiser_knows_app)
            if (auto* organiser = dynamic_cast<qdk_gui::PresetBrowser*> (window->organiser.get()))
                organiser->app = &z->app;
        if (custom_layouts != nullptr)
            window->custom_layout = std::make_unique<qdk_gui::CustomLayout> (z->app, *custom_layouts);
        window->build_views (true, {});
        window->resized();
    }

    void close_window()
    {
        window.reset();
        z->app.main_gui = nullptr;
    }

    std::unique_ptr<Window> window;
    /** Whether make_window gives the organiser the test's application before the views are built. */
    bool organiser_knows_app = false;
    /** Set, make_window builds the window's "Custom" page on these layouts, as the program's store
        gives it one at start-up (the test's application keeps no store of its own).
    */
    qdk_midi::UserLayout* custom_layouts = nullptr;
    /** Where the window's message boxes go: nowhere unless a test looks at them. */
    std::function<void (juce::MessageBoxIconType, const juce::String&, const juce::String&)> message_sink =
        [] (juce::MessageBoxIconType, const juce::String&, const juce::String&) {};
};

/** The window with patch banks that a test makes and hands to the application; the application's
    banks and databases, the host flags and the whole-setup flag are reset after each test.
*/
class Edition_Window_Bank_Test : public Edition_Window_Test
{
protected:
    void TearDown() override
    {
        z->app.main_bank = nullptr;
        z->app.second_list = nullptr;
        z->app.browser_db = nullptr;
        z->app.multi_browser_db = nullptr;
        qdk_app::host_is_standalone = false;
        qdk_app::host_is_vst3 = false;
        z->processor->load_settings_from_state = false;
        Edition_Window_Test::TearDown();
        banks.clear();
    }

    /** A bank of count patches named after it ("Main 1", "Main 2" ...), the first one current. */
    qdk_midi::Presets& make_bank (const juce::String& name, int count)
    {
        auto& bank = *banks.emplace_back (std::make_unique<qdk_midi::Presets> (name, "Patch", "Patches", count, 1));
        for (int i = 0; i < count; ++i)
            bank.attach_preset (std::make_unique<qdk_vx::Zorva::Preset> (z->processor.get(), i,
                                                                         name + " " + juce::String (i + 1), false),
                                false);
        return bank;
    }

    std::vector<std::unique_ptr<qdk_midi::Presets>> banks;
};
} // namespace vx_test
