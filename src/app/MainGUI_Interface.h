#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
class Component;
}

namespace qdk_app
{
class AudioApp_Interface;
class Preset_Interface;

/** What the application object asks of its main window component. The window deletes itself
    through this interface when the application object goes.
*/
class MainGUI_Interface
{
public:
    /** The commands the application object posts to the window when it attaches it. */
    static constexpr int startup_command = -100;
    static constexpr int reattach_command = -106;

    virtual ~MainGUI_Interface() = default;

    /** A value forwarded by the application object (forward_to_main_gui). */
    virtual void apply_forwarded_value (const juce::var& /*value*/, bool /*flag*/) {}

    /** Restores the window's stored state (XY pads, performance controls) from the settings. */
    virtual void read_window_state (juce::PropertySet& /*settings*/) {}

    /** Writes what read_window_state reads. */
    virtual void write_window_state (juce::PropertySet& /*settings*/) {}

    /** Called once, after the window's state was restored. */
    virtual void after_state_restored() {}

    /** Stores the zoom; applied at once unless do_not_apply, else at the next layout. A request
        from the editor is ignored while the window's size mode forbids zoom changes.
    */
    virtual void set_zoom (float /*scale*/, int /*unused*/, bool /*do_not_apply*/, bool /*from_editor*/) {}
    virtual double get_zoom() const { return 1.0; }

    /** Brings the window's view of the working patch (name, dirty mark) up to date. */
    virtual void update_patch_state (bool, bool) {}

    /** Whether the instrument's port is connected. */
    virtual void show_connection_state (bool /*connected*/) {}

    /** Posts one of the window's commands (startup_command, reattach_command) to itself. */
    virtual void post_command (int /*command*/) {}

    /** Any thread: the main bank's background loading has finished, so the views that list its
        patches may open.
    */
    virtual void loading_complete() {}

    /** The panels the window passes its set-up calls to (ui_post_create, post_fetch). A panel
        built with the application object joins the list and leaves it when it goes.
    */
    virtual void add_panel (juce::Component* /*panel*/) {}
    virtual void remove_panel (juce::Component* /*panel*/) {}

    /** What the synth page reads of its window. */
    virtual AudioApp_Interface* get_app() { return nullptr; }
    virtual int get_part_count() { return 1; }
    virtual bool is_full_screen() { return false; }
    /** Refreshes the window's dirty mark from its pages. */
    virtual void refresh_dirty (bool /*flag*/) {}
    /** The window's status bar component, or null. */
    virtual juce::Component* get_status_bar() { return nullptr; }
    /** Copies what the window adds to a patch (the XY pad assignments) into the patch. */
    virtual void store_patch_extras (Preset_Interface& /*patch*/) {}

    /** The window's part of the application's stored state: it writes nothing and reads its zoom. */
    virtual void write (juce::XmlElement& /*parent*/) {}
    virtual void read (const juce::XmlElement& /*parent*/) {}
};
} // namespace qdk_app
