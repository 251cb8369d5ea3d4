#pragma once

#include "PanelRoad.h"

#include "app/MainGUI_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/panels/SynthMain_Interface.h"
#include "gui/panels/UIComponent_Section.h"

namespace vx_test
{
/** A main window that is a component (the preset list opens in it) with a part count. */
struct Fake_Window : juce::Component, qdk_app::MainGUI_Interface
{
    int get_part_count() override { return parts; }
    void refresh_dirty (bool flag) override { refreshes.add (flag ? "notify" : "quiet"); }

    int parts = 1;
    juce::StringArray refreshes;
};

/** An application object whose settings hold the section-preset store and that knows a window. */
struct Section_App : FakeAudioApp
{
    qdk_app::MainGUI_Interface* get_main_gui() override { return window; }
    qdk_app::AppState* get_app_state() override { return settings != nullptr ? settings : &state; }

    qdk_app::MainGUI_Interface* window = nullptr;
    qdk_app::AppState* settings = nullptr;
};

/** A synth page that records what its sections ask of it ("prefix instance state", and
    "mod panel show option slot"). */
struct Fake_Owner : qdk_gui::SynthMain_Interface
{
    explicit Fake_Owner (qdk_app::AudioApp_Interface& a)
        : app (a)
    {
    }

    qdk_app::AudioApp_Interface* get_app() override { return &app; }
    qdk_app::AudioApp_Interface* get_main_app() override { return &app; }
    void relayout() override {}
    juce::uint32 get_part_colour() override { return 0; }
    void update_dirty (bool) override {}
    int get_part (bool) override { return part; }
    int get_part_count() override { return 1; }
    void show_section (const juce::String& prefix, int instance, bool state) override
    {
        requests.add (prefix + " " + juce::String (instance) + " " + (state ? "1" : "0"));
    }
    void enable_page() override {}
    void resize_page() override {}
    void enable_self() override {}
    bool is_visible() override { return true; }
    bool is_full_screen() override { return false; }
    void post_command (int) override {}
    void set_macro_full (bool) override {}
    void set_mod_full (bool) override {}
    void show_macro_panel (bool, int, int) override {}
    void show_mod_panel (bool show, int option, int slot) override
    {
        requests.add ("mod panel " + juce::String (show ? 1 : 0) + " " + juce::String (option) + " " +
                      juce::String (slot));
    }
    void set_enabled (bool) override {}
    int get_page() override { return -1; }
    void set_page (int) override {}

    qdk_app::AudioApp_Interface& app;
    int part = -1;
    juce::StringArray requests;
};

/** The panel road with a window and the edition's settings, plus a few parameters of a section
    of its own: group ids from 40 to 250 are cleared from the edition's parameters first, so that
    section-wide operations see only the ones added here.
*/
struct Section_Road : Basic_Panel_Road<Section_App>
{
    Section_Road()
    {
        app.settings = &settings;
        app.window = &window;
        window.setSize (1000, 700);
        // The edition's patch block is the one the section-wide operations walk.
        engine.current_part = 1;
        engine.current_patch_type = 0;

        for (int i = 0; i < set.size(); ++i)
            if (auto* p = set.get_param (i); p != nullptr && p->group_order >= 40 && p->group_order <= 250)
                p->group_order = -1;
    }

    /** A parameter under path in group, range 0..127, stored (and saved) at value. */
    qdk_midi::Parameter& add (const juce::String& path, int group, int value = 10,
                              int kind = qdk_midi::Control_Kind::label_slider)
    {
        qdk_midi::Parameter p (path);
        p.group_order = group;
        p.midi.min = 0;
        p.midi.max = 127;
        p.midi.default_value = 64;
        p.set_control_kind (kind);
        p.add_to (set);
        auto* added = set.find_param (path);
        added->set_val (value);
        added->set_saved_value (value);
        return *added;
    }

    Fake_Window window;
};

/** Sets the layout flags for a scope and clears them afterwards. */
struct Scoped_Layout
{
    Scoped_Layout (bool tablet, bool phone)
    {
        qdk_app::layout_tablet = tablet;
        qdk_app::layout_phone = phone;
    }
    ~Scoped_Layout()
    {
        qdk_app::layout_tablet = false;
        qdk_app::layout_phone = false;
    }
};
} // namespace vx_test
