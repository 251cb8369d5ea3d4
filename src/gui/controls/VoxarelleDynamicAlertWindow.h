#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_app
{
/** The framework alert window with the system's small-dialog look: dark text fields with white
    text, combo boxes in the alert-button grey, and a place near the upper middle of the main
    display.
*/
class VoxarelleDynamicAlertWindow : public juce::AlertWindow
{
public:
    VoxarelleDynamicAlertWindow (const juce::String& title, const juce::String& message);
    ~VoxarelleDynamicAlertWindow() override;

    /** Adds a styled text field without an on-screen label; -1 leaves the length or font free.
        With focus set it becomes the field that takes the keyboard focus first.
    */
    juce::TextEditor* add_styled_text_editor (const juce::String& name, const juce::String& text, int max_length,
                                              int font_height, bool focus);
    void add_styled_combo_box (const juce::String& name, const juce::StringArray& items, const juce::String& label);

    /** Places the window on the main display and prepares the focus; call before showing it. */
    void place_and_focus();

    /** Where a window of height h goes on a user area: x centred, y 60 px above the centred top
        (30 px near the top of the area), or 50 on the tablet layout; then kept inside the area.
    */
    struct Placement
    {
        int x = 0, centred_y = 0, y = 0;
    };
    static Placement placement (juce::Rectangle<int> user_area, int w, int h, bool tablet);

    static constexpr juce::uint32 field_background = 0xff000000;
    static constexpr juce::uint32 field_text = 0xffffffff;
    static constexpr juce::uint32 combo_button_colour = 0xff505050;
    static constexpr int combo_button_colour_id = 0x1000100;
    static constexpr int raise = 60, raise_near_top = 30, near_top_limit = 30;
    static constexpr int tablet_top = 50;

    juce::TextEditor* focus_editor = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoxarelleDynamicAlertWindow)
};
} // namespace qdk_app
