#pragma once

#include "gui/controls/Bound_Control.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/UIControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qdk_gui
{
/** Where a control reports a user's move: the panel that built it. */
class Control_Owner
{
public:
    virtual ~Control_Owner() = default;
    /** Answers whether the move was sent. */
    virtual bool control_moved (int parameter_index, int value, bool from_user) = 0;
    /** Takes the channel as the panel's and binds the control to the parameter of that index;
        false when it cannot (no such parameter, or the control is bound already).
    */
    virtual bool attach_to_parameter (juce::Component&, int /*parameter_index*/, int /*channel*/) { return false; }
    /** The index of the parameter at the path, or -1. */
    virtual int parameter_index_of (const juce::String&) { return -1; }
};

/** A parameter with a few values shown as text buttons of which one is on, with an optional
    caption. An invisible slider carries the chosen index, so XY pads, the mapping menu and the
    selection modes treat the group like a knob.
*/
class Radio : public juce::Component,
              public UIControl,
              public juce::Button::Listener,
              public qdk_midi::Parameter::Control_Interface,
              public juce::Value::Listener
{
public:
    using Select_Override = std::function<bool (Radio*, int)>;
    using Value_Map = std::function<int (Radio*, int)>;

    explicit Radio (const juce::String& name);
    ~Radio() override;

    /** Takes ownership of the button and adds it as the next choice. */
    void add_button (MyTextButton* button);
    /** Direction code of the rows (2 = column), per row the flex-grow of each button, per row its
        flex-grow (missing entries count 1).
    */
    void set_choices (int direction, const std::vector<std::vector<float>>& rows, const std::vector<float>& weights);
    void set_selected_index (int index, bool notify);
    /** Binds the group to the parameter of that index through the panel it sits in (with the
        panel's channel set first); once bound, the buttons form one radio group when grouping is
        on, else none. False when the group is in no panel or the panel cannot bind it.
    */
    bool attach_index (int index, bool grouping, int channel);
    /** attach_index for the parameter at the path; false (and nothing bound) when no parameter has it. */
    bool attach_path (const juce::String& path, bool grouping, int channel);
    void show_caption (int font_height, int height);
    void set_on_colour (juce::Colour colour);

    MySlider& get_hidden_slider() noexcept { return hidden_slider; }
    int get_num_buttons() const noexcept { return buttons.size(); }
    MyTextButton* get_button (int index) const { return buttons[index]; }
    /** The index of the button that is on, or -1. */
    int get_selected_index() const;

    void buttonClicked (juce::Button* button) override;
    void valueChanged (juce::Value& value) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void set_mapping_target (qdk_app::Mapping_Interface* target, int mode, bool selected) override;

    void set_value (int value, bool notify) override;
    void show_value (int value) override { hidden_slider.show_value (value); }
    bool is_selectable() override { return hidden_slider.mappable; }
    void show_mark() override { repaint(); }
    void set_mapping_selection (qdk_app::Mapping_Interface* target, int mode, bool selected) override
    {
        set_mapping_target (target, mode, selected);
    }
    void show_marker (bool, double) override {}
    void show_destination() override {}
    void show_dirty (bool) override {}
    juce::Slider* get_slider() override { return &hidden_slider; }

    static constexpr int radio_group_id = 1;
    static constexpr juce::uint32 button_on_colour = 0xff808080;
    static constexpr int frame_thickness = 5;
    static constexpr int fixed_caption_height = 14;
    static constexpr int auto_width_extra = 15;
    static constexpr int max_rows = 8;
    static constexpr int column_direction = 2;

    juce::OwnedArray<MyTextButton> buttons;
    MyTextButton toggle_button{"RadioToggle"};
    MyLabel caption{"Label"};
    bool grouping = true;
    bool mapping_click = false;
    bool caption_shown = false;
    bool auto_width = false;
    int button_padding = 10;
    int caption_height = -1;
    int parameter_index = -1;
    int layout_direction = 0;
    std::vector<std::vector<float>> layout_rows;
    std::vector<float> row_weights;
    Select_Override select_override;
    Value_Map value_map;
    /** Whether the main window is in full-screen mode, as the synth page the group sits in says
        (the panel that builds the group sets it); in full screen the buttons lose their width limit.
    */
    std::function<bool()> full_screen;
    MySlider hidden_slider{"Radio_Hidden"};
    int button_width = 0;

private:
    void switch_on (int index);
    Control_Owner* find_owner() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Radio)
};
} // namespace qdk_gui
