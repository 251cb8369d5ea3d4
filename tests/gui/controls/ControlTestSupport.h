#pragma once

#include "app/AppState.h"
#include "app/Mapping_Interface.h"
#include "app/ProcessFlags.h"
#include "gui/controls/UIControl.h"

#include "support/FakeAudioApp.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vx_test
{
/** A mouse event from the main mouse source at a position of the component. */
inline juce::MouseEvent mouse_at (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                                  juce::Point<float> down_pos = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, down_pos, now, 1, false);
}

inline const juce::ModifierKeys left_button{juce::ModifierKeys::leftButtonModifier};

/** Records each selection as "mode value modifiers" and answers with `taken`. */
struct Recording_Target : qdk_app::Mapping_Interface
{
    bool control_selected (juce::Component* control, MappingMode mode, int value, int modifiers) override
    {
        last_control = control;
        calls.add (juce::String ((int) mode) + " " + juce::String (value) + " " + juce::String (modifiers));
        return taken;
    }

    juce::StringArray calls;
    juce::Component* last_control = nullptr;
    bool taken = false;
};

/** The mapping host, recording its calls as text ("xy p|- g|s pad axis", "custom p|- slot",
    "macro p n on|off", ...) and answering get_mappings with `info`.
*/
struct Recording_Host : qdk_gui::UIControl::Listener
{
    void map_to_xy (qdk_midi::Parameter* p, bool global, int pad, int axis, bool) override
    {
        calls.add ("xy " + who (p) + (global ? " g " : " s ") + juce::String (pad) + " " + juce::String (axis));
    }
    void map_to_custom (qdk_midi::Parameter* p, int slot, bool) override
    {
        calls.add ("custom " + who (p) + " " + juce::String (slot));
    }
    void map_to_macro (qdk_midi::Parameter* p, int macro, bool unmap) override
    {
        calls.add ("macro " + who (p) + " " + juce::String (macro) + (unmap ? " off" : " on"));
    }
    void map_to_mod (qdk_midi::Parameter* p, int slot, bool unmap) override
    {
        calls.add ("mod " + who (p) + " " + juce::String (slot) + (unmap ? " off" : " on"));
    }
    void show_macro (int macro) override { calls.add ("show macro " + juce::String (macro)); }
    void show_mod (int group, int slot) override
    {
        calls.add ("show mod " + juce::String (group) + " " + juce::String (slot));
    }
    void get_mappings (qdk_gui::MappingInfo& out, qdk_midi::Parameter*) override { out = info; }

    static juce::String who (qdk_midi::Parameter* p) { return p != nullptr ? "p" : "-"; }

    juce::StringArray calls;
    qdk_gui::MappingInfo info;
};

/** Puts a component on the test display and moves the pointer over it through the framework's own
    routing: each event reaches the component under the pointer (and its mouse listeners), with
    enter and exit, as on a screen. Positions are in the component's coordinates.
*/
class Pointer
{
public:
    explicit Pointer (juce::Component& c)
        : top (c)
    {
        top.addToDesktop (0);
        top.setVisible (true);
    }

    ~Pointer()
    {
        send ({-10, -10}, {});
        top.removeFromDesktop();
    }

    void move (juce::Point<int> p) { send (p, {}); }

    void click (juce::Point<int> p, juce::ModifierKeys button)
    {
        send (p, {});
        send (p, button);
        send (p, {});
    }

    void press (juce::Point<int> p, juce::ModifierKeys button)
    {
        send (p, {});
        send (p, button);
    }

    void release (juce::Point<int> p) { send (p, {}); }

    /** The component a press at p reaches. */
    juce::Component* under (juce::Point<int> p) { return top.getComponentAt (p); }

private:
    void send (juce::Point<int> p, juce::ModifierKeys mods)
    {
        if (auto* peer = top.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    (juce::int64) ++time);
    }

    juce::Component& top;
    juce::int64 time = juce::Time::currentTimeMillis();
};

inline const juce::ModifierKeys right_button{juce::ModifierKeys::rightButtonModifier};

/** A panel that hands its children the application object. */
struct Provider_Panel : juce::Component, qdk_gui::App_Provider
{
    qdk_app::AudioApp_Interface* get_app() override { return app; }
    qdk_app::AudioApp_Interface* app = nullptr;
};

struct Marker_State : qdk_app::AppState
{
    Marker_State()
        : qdk_app::AppState ("test", "test", "test", 0, {})
    {
        set_flag ("has_extended_macro_mod_map", true);
        set_setting ("show_macro_mod_map", true, false);
    }
};

struct Marker_App : FakeAudioApp
{
    qdk_app::AppState* get_app_state() override { return &markers; }
    Marker_State markers;
};

/** Settings whose "has_control_rhm" flag is on or off. */
struct Rhm_State : qdk_app::AppState
{
    explicit Rhm_State (bool on)
        : qdk_app::AppState ("test", "test", "test", 0, {})
    {
        set_flag ("has_control_rhm", on);
    }
};

/** An application object answering with those settings. */
struct Rhm_App : FakeAudioApp
{
    explicit Rhm_App (bool on)
        : rhm (on)
    {
    }
    qdk_app::AppState* get_app_state() override { return &rhm; }
    Rhm_State rhm;
};

/** Restores the desktop layout after a test that switched to a touch layout. */
class LayoutTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        qdk_app::layout_phone = false;
        qdk_app::layout_tablet = false;
    }
};
} // namespace vx_test
