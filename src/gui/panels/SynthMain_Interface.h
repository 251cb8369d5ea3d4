#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qdk_app
{
class AudioApp_Interface;
}

namespace qdk_gui
{
/** How a section panel reaches the synth page that owns it: the page's part and colour, its dirty
    state, the routing of the sections' instance buttons, the side panels, the page and enabling.
    The generic synth page implements it; the edition's page overrides parts of it.
*/
class SynthMain_Interface
{
public:
    virtual ~SynthMain_Interface() = default;

    virtual qdk_app::AudioApp_Interface* get_app() = 0;
    /** The same application object, reached through the main window. */
    virtual qdk_app::AudioApp_Interface* get_main_app() = 0;
    virtual void relayout() = 0;
    /** The colour of the part the page edits; 0 when there is none. */
    virtual juce::uint32 get_part_colour() = 0;
    /** Re-evaluates the page's edits and lets the main window refresh its dirty mark. */
    virtual void update_dirty (bool flag) = 0;
    /** The part the page edits; -1 when none_when_single and the instrument has one part. */
    virtual int get_part (bool none_when_single) = 0;
    virtual int get_part_count() = 0;
    /** Shows a section instance, or with instance -1 sets Auto of a group of instances to state. */
    virtual void show_section (const juce::String& prefix, int instance, bool state) = 0;
    virtual void enable_page() = 0;
    virtual void resize_page() = 0;
    virtual void enable_self() = 0;
    virtual bool is_visible() = 0;
    virtual bool is_full_screen() = 0;
    /** Posts the command to the page's handler on the message thread; dropped when the page is gone. */
    virtual void post_command (int id) = 0;
    virtual void set_macro_full (bool full) = 0;
    virtual void set_mod_full (bool full) = 0;
    /** -1 for macro or destination keeps the current selection. */
    virtual void show_macro_panel (bool show, int macro, int destination) = 0;
    /** -1 for slot keeps the current selection. */
    virtual void show_mod_panel (bool show, int option, int slot) = 0;
    virtual void set_enabled (bool enabled) = 0;
    /** The page shown; -1 when the page has no pages. */
    virtual int get_page() = 0;
    virtual void set_page (int page) = 0;
};
} // namespace qdk_gui
