#pragma once

#include "gui/controls/Bound_Control.h"
#include "gui/controls/Touch_Base.h"
#include "gui/controls/UIControl.h"
#include "params/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qdk_app
{
class AudioApp_Interface;
}

namespace qdk_gui
{
/** The system's push and toggle button: modifier captions, toggle and option captions, a press
    callback, a settings state key mirroring "pressed", drag-out, long press on touch layouts and
    the process-wide flash that one shared 100 ms timer drives.
*/
class MyTextButton : public juce::TextButton, public UIControl, public Touch_Base, public Bound_Control<MyTextButton>
{
public:
    explicit MyTextButton (const juce::String& name = {});
    MyTextButton (const juce::String& name, const juce::String& control_name);
    ~MyTextButton() override;

    static constexpr int flash_timer_id = 1;
    static constexpr int flash_period_ms = 100;
    static constexpr juce::uint32 modifier_mark_colour_id = 0x1000280;
    static constexpr juce::uint32 alt_caption_button_colour = 0xff404050;
    static constexpr juce::uint32 modifier_mark_colour = 0xa08080ff;

    void set_text (const juce::String& t);
    void set_shift_text (const juce::String& t);
    void set_ctrl_text (const juce::String& t);
    void set_shift_ctrl_text (const juce::String& t);
    void set_toggle (const juce::StringArray& captions);
    void set_options (const juce::StringArray& options, std::function<void (int)> on_change, bool apply_colour,
                      std::function<bool (bool)> veto = {});
    void set_on_press (std::function<void (bool)> callback) { on_press = std::move (callback); }
    /** Without an application object does nothing; otherwise creates the key at 0. */
    void set_state_key (qdk_app::AudioApp_Interface* application, const juce::String& key);
    void set_colour (juce::Colour colour, bool darken_off, float amount);
    void set_flash (bool on, juce::Colour colour = {}, float maximum = 1.0f, float scale = 0.8f);
    void refresh_caption (int index = -1);

    /** The caption for held modifiers, or an empty string when none applies. */
    juce::String caption_for (juce::ModifierKeys mods) const;

    /** Black on colours brighter than one half, white otherwise. */
    static juce::Colour contrast_colour (juce::Colour c);

    /** The shared flash phase, for the gallery and tests. */
    static float get_flash_level();
    static int get_flashing_count();
    bool is_flash_timer_owner() const noexcept { return owns_flash_timer; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void modifierKeysChanged (const juce::ModifierKeys& mods) override;
    void paint (juce::Graphics& g) override;
    void handleCommandMessage (int id) override;
    void buttonStateChanged() override {}
    void timerCallback (int id) override;

    void set_mapping_selected (bool selected) override;

    void set_value (int value, bool notify) override;
    void show_value (int) override {}
    juce::Slider* get_slider() override { return nullptr; }

    juce::String text;
    juce::String shift_text, ctrl_text, shift_ctrl_text;
    juce::String drag_description;
    juce::String state_key;
    bool keep_stored_colour = false;
    bool release_consumed = false;
    bool toggle_captions_active = false;
    juce::Colour flash_colour{0xffffffff};
    float flash_level = 1.0f;
    float flash_alpha = 0.8f;
    bool flashing = false;
    juce::StringArray toggle_captions;
    juce::StringArray option_texts;
    int option_index = 0;
    std::function<void (int)> on_option;
    std::function<void (bool)> on_press;
    juce::Colour stored_colour;
    bool owns_flash_timer = false;
    juce::Point<float> mouse_down_position;
    juce::String shift_action_key;

    /** Index into the current skin's button image sets. */
    int image_set_index = 0;
    /** Tints the normal image with the stored colour while the button is not pressed. */
    bool tint = false;
    /** A toggled-on radio button gets a 2 px inner outline. */
    bool selected_outline = false;
    /** -1 = none; the absolute value caps the caption font. */
    int own_font_height = -1;
    int own_h_indent = -1, own_v_indent = -1;

private:
    void leave_flash_list();
    void start_flash_timer();
    static void flash_tick();
    void set_state_entry (int value);
    void show_caption (const juce::String& caption) { setButtonText (caption); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyTextButton)
};

/** A framework toggle button with the mapping overlay. */
class MyToggleButton : public juce::ToggleButton, public UIControl
{
public:
    explicit MyToggleButton (const juce::String& name = {})
        : juce::ToggleButton (name)
    {
    }

    int get_int_a() override { return 0; }
    int get_int_b() override { return 1; }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The press went to the selection target; its release must not click. */
    bool mapping_click = false;
};

/** A framework image button with long press on touch layouts. */
class MyImageButton : public juce::ImageButton, public Touch_Base
{
public:
    MyImageButton (const juce::String& name, Touch_Base::Listener* l)
        : juce::ImageButton (name)
        , Touch_Base (l)
    {
    }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback (int id) override { Touch_Base::timerCallback (id); }
};

/** A text button that hands every drag to a callback with its id. */
class DraggableButton : public MyTextButton, public juce::DragAndDropContainer
{
public:
    DraggableButton (const juce::String& name, int id_in, std::function<void (int)> on_drag_in)
        : MyTextButton (name)
        , id (id_in)
        , on_drag (std::move (on_drag_in))
    {
    }

    /** An empty callback leaves the drag unanswered. */
    void mouseDrag (const juce::MouseEvent&) override
    {
        if (on_drag)
            on_drag (id);
    }

    int id = 0;
    std::function<void (int)> on_drag;
};
} // namespace qdk_gui
