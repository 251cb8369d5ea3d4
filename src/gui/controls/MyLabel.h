#pragma once

#include "gui/controls/Touch_Base.h"
#include "gui/controls/UIControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qdk_gui
{
/** The system's label: a text cell that can be clicked, show modifier captions, start drags,
    report long presses on touch layouts and lift its surroundings while its editor is open.
*/
class MyLabel : public juce::Label, public UIControl, public Touch_Base
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void label_clicked (MyLabel* label, const juce::String& text, juce::ModifierKeys mods,
                                    bool double_click) = 0;
        virtual void label_changed (MyLabel* label, const juce::String& base_text, bool long_press_fired) = 0;
    };

    /** Indices of the modifier captions and of their colours. */
    enum Caption
    {
        shift_index,
        ctrl_index,
        shift_ctrl_index,
        alt_index,
        ctrl_alt_index,
        shift_ctrl_alt_index,
        caption_count
    };

    MyLabel (const juce::String& name, const juce::String& text, bool selectable = false, Listener* listener = nullptr);
    explicit MyLabel (const juce::String& name = {});

    /** Black text on a background whose luma is above one half, white text otherwise. */
    static juce::Colour text_colour_for (juce::Colour background);
    /** Each channel's distance from white divided by 1.3; alpha kept. */
    static juce::Colour lighten (juce::Colour c);

    /** Makes the label a mapping or action button; mode 5 (randomise) brings its Shift and Ctrl
        captions. The two middle arguments are accepted for callers' sake and not used.
    */
    void set_button_mode (qdk_app::Mapping_Interface* target, int mode, int value, int, int, juce::Colour colour);

    void set_normal_colour (juce::Colour colour, bool also_remember);
    void set_alternate_colour (juce::Colour colour, bool use_it);
    void apply_background();
    void apply_colour (juce::Colour background);

    bool has_modifier_captions() const;
    juce::String caption_for (juce::ModifierKeys mods, bool apply_colour);

    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void modifierKeysChanged (const juce::ModifierKeys& mods) override;
    void timerCallback (int id) override { Touch_Base::timerCallback (id); }

    Listener* label_listener = nullptr;
    int button_mode = 0;
    std::array<juce::Colour, caption_count> caption_colours{};
    juce::String base_text;
    std::array<juce::String, caption_count> captions;
    juce::String drag_description;
    int button_value = -1;
    bool use_alternate_colour = false;
    bool accepts_right_click = false;
    bool always_notify_target = false;
    bool double_click_notifies = false;
    juce::Colour normal_colour{0xff000000};
    juce::Colour alternate_colour{0xff000000};
    juce::Colour remembered_colour{0x00000000};
    bool changing_text = false;
    bool click_through = false;
    bool selectable = false;
    bool hover_highlight = false;
    /** 1 draws the text turned a quarter turn, reading downwards. */
    int orientation = 0;
    juce::Point<float> mouse_down_position;

    /** Drawn by the look-and-feel with a rounded outline. */
    bool rounded_outline = false;

    /** Editor lift: a label whose bottom passes this line lifts its target so that the bottom
        lands on lift_to.
    */
    static constexpr int lift_threshold = 275;
    static constexpr int lift_to = 200;

protected:
    void textWasChanged() override;
    void editorShown (juce::TextEditor* editor) override;
    void editorAboutToBeHidden (juce::TextEditor* editor) override;

private:
    juce::Colour current_background() const { return use_alternate_colour ? alternate_colour : normal_colour; }
    void show_caption (const juce::String& caption);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyLabel)
};

/** A label that shows note names; the same behaviour under its own type. */
class NoteLabel : public MyLabel
{
public:
    using MyLabel::MyLabel;
};

/** Whether the pointer moved more than 10 px along x or y (each distance in whole pixels). */
bool drag_threshold_passed (juce::Point<float> press, juce::Point<float> position);

/** Starts a drag from source when it moved more than 10 px (in whole pixels) along x or y since
    the press and a drag container above it is not already dragging. Answers whether it started.
*/
bool start_drag_past_threshold (juce::Component& source, const juce::MouseEvent& e, juce::Point<float> press,
                                const juce::String& description);
} // namespace qdk_gui
