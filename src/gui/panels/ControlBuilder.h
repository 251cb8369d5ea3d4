#pragma once

#include "gui/panels/UIComponent_Base.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_midi
{
class Parameters;
}

namespace qdk_gui
{
/** What the control builder takes from the main window: its font sizes and colours for built
    controls (-1 and transparent black: none) and the component that window-wide pop-ups open in.
    The main window implements it; without it the built controls keep their own.
*/
class Main_Window_Style
{
public:
    virtual ~Main_Window_Style() = default;
    virtual int get_control_font_size() { return -1; }
    virtual int get_button_font_size() { return -1; }
    virtual juce::Colour get_button_colour() { return {}; }
    virtual int get_radio_font_size() { return -1; }
    virtual juce::Colour get_radio_colour() { return {}; }
    virtual juce::Component* get_window_component() { return nullptr; }
};

/** A panel whose controls are made from its parameters: one control per parameter, of the kind the
    parameter asks for, named, styled, wired to the panel, the mapping host and the parameter, and
    bound to the parameter's MIDI slot. Section panels derive from it and place the controls.
*/
class UIComponent_Controls : public UIComponent_Base, public juce::Label::Listener
{
public:
    using UIComponent_Base::UIComponent_Base;
    ~UIComponent_Controls() override;

    /** Replaces the panel's controls by one per entry of the list (a null entry keeps a null
        place-holder) and answers how many were made. Mirrors show parameters whose controls exist
        elsewhere and follow them; prefixed builds name controls with the device name.
    */
    int build_controls (const juce::Array<qdk_midi::Parameter*>& list, bool mirror, bool prefixed);

    /** build_controls for the parameters of a section path. */
    int build_controls_for_path (qdk_midi::Parameters& set, const juce::String& path);

    /** The font height of the section header's buttons; the section panel has a header. */
    virtual int get_header_font_height() { return control_font_height; }
    /** Sets the text height of the header's buttons; nothing without a header. */
    virtual void set_header_text_height (int) {}

    void labelTextChanged (juce::Label* label) override { on_text_changed (label); }

    /** The text colour on a button of a radio group coloured c: black above half luma, else white. */
    static juce::Colour radio_text_colour (juce::Colour c);

    static constexpr int radio_caption_height = 14;
    static constexpr int value_popup_timeout_ms = 2000;

    /** The built controls in list order; null entries stand for null parameters. */
    juce::OwnedArray<juce::Component> controls;
    juce::Array<qdk_midi::Parameter*> parameters;
    int control_font_height = 15;
    /** The synth page lays this panel out again with its own layout. */
    bool follows_page_layout = false;

private:
    juce::Component* build_one (qdk_midi::Parameter& p, const juce::String& name, int caption_height,
                                int caption_colour, bool popups, bool mirror, bool prefixed);
    void follow_bound_control (juce::Component& made, qdk_midi::Parameter& p);
    juce::Colour colour_for (juce::uint32 own, juce::Colour window, bool mirror, int colour_slot);
};
} // namespace qdk_gui
