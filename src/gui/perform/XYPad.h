#pragma once

#include "gui/panels/UIComponent_Base.h"
#include "params/RemovableCallbacks.h"

#include <array>

namespace qdk_gui
{
class XYUI;
class XYPanel;

/** One square surface whose dot drives two parameters: the horizontal position the X axis's, the
    vertical position the Y axis's, each over a part of the parameter's range given in percent.

    The pad moves its parameters through the panel edit road, as a control move does, and follows
    them through value callbacks when they change elsewhere. The dot always shows the values: the
    low end of an axis is at the left (X) or the bottom (Y), also on an inverted axis, where only
    the pointer's direction is reversed. Message thread only.
*/
class XYPad : public UIComponent_Base
{
public:
    static constexpr int axis_x = 0, axis_y = 1;
    static constexpr int dot_size = 7;
    static constexpr int default_size = 148;
    static constexpr int initial_width = 160, initial_height = 170;
    static constexpr juce::uint32 gradient_left = 0x101010, gradient_right = 0x141414;
    static constexpr juce::uint32 outline_on = 0xff808080, outline_off = 0xff555555;
    /** A pad with neither axis assigned says so in its middle, and how to assign one where the pad
        has its menu. */
    static constexpr juce::uint32 hint_colour = 0xff7a7a7a;
    static constexpr float hint_font = 14.0f;
    static constexpr int hint_margin = 4;
    static constexpr const char* unassigned_hint = "Not assigned";
    static constexpr const char* assign_hint = "Right-click to assign";

    // Pad menu item ids.
    static constexpr int menu_clear_x = 1, menu_clear_y = 2, menu_clear_both = 3;
    static constexpr int menu_invert_x = 4, menu_invert_y = 5;
    static constexpr int menu_assign_x_base = 1000, menu_assign_y_base = 10000;

    XYPad();
    ~XYPad() override;

    /** The frame (whose pad number is this pad's) and the MIDI processor whose parameters it uses. */
    void set_owner (XYUI* frame, qdk_midi::MIDIProcessor* processor);

    /** Drives the axis with the parameter (null detaches); the dot takes the parameter's value. */
    void attach (int axis, qdk_midi::Parameter* parameter, bool quiet);
    void detach (int axis) { attach (axis, nullptr, true); }

    /** The dot is dragged to pad pixel (px, py) with these modifier keys held. */
    void move (int px, int py, juce::ModifierKeys mods);
    void move (int px, int py) { move (px, py, juce::ModifierKeys::getCurrentModifiers()); }

    /** A value of the axis's parameter arrived from elsewhere: the dot follows it. */
    void source_value_changed (int axis, int value);

    void set_invert_x (bool flag) { set_invert (axis_x, flag); }
    void set_invert_y (bool flag) { set_invert (axis_y, flag); }
    void set_invert (int axis, bool flag);
    bool get_invert (int axis) const { return axes[(size_t) axis].invert; }

    void set_range (int axis, int min, int max);
    juce::Range<int> get_range (int axis) const { return {axes[(size_t) axis].min, axes[(size_t) axis].max}; }

    void resize_square (int side);
    void set_rest_position (int rx, int ry);
    void set_return_on_release (bool flag) { return_on_release = flag; }
    bool get_return_on_release() const noexcept { return return_on_release; }

    qdk_midi::Parameter* get_parameter (int axis) const { return axes[(size_t) axis].parameter; }
    bool has_both_axes() const { return axes[0].parameter != nullptr && axes[1].parameter != nullptr; }
    juce::Point<int> get_dot() const { return {x, y}; }
    int get_max_position() const noexcept { return max_position; }
    int get_size() const noexcept { return size; }
    juce::String get_caption (int axis) const { return axes[(size_t) axis].caption; }
    /** What the pad says while neither axis is assigned (empty once one is). */
    juce::StringArray get_hint();
    /** The hint as the pad draws it: at a size the smallest scale of the window still shows
        legibly, each of its texts wrapped between words into the pad's width, the lines centred
        in the pad (in the square's coordinates). A text that would not stand whole inside the pad
        is left out, with those after it.
    */
    struct Hint_Layout
    {
        juce::Rectangle<int> area;
        float font_height = 0.0f;
        juce::StringArray lines;
    };
    Hint_Layout hint_layout();
    int get_pad_number() const;

    /** The pad's own remote parameter for the axis, found by its path ("/xy" + (pad + 1) + "/x"). */
    qdk_midi::Parameter* get_remote_parameter (int axis);

    /** The pad menu, built apart from showing it; handle_menu_result acts on a chosen id. */
    juce::PopupMenu build_menu();
    void handle_menu_result (int id);
    void show_rhm();

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void long_press_clicked (juce::Component* component) override;

    /** Where the pad is drawn inside its bounds (its frame centres the square in its cell). */
    juce::Point<int> square_offset;

private:
    struct Axis_State
    {
        qdk_midi::Parameter* parameter = nullptr;
        qdk_midi::removable_callbacks::Callback_Set callbacks;
        int min = 0, max = 100;
        bool invert = false;
        bool skip = false;
        juce::String caption;
        juce::Colour colour{juce::Colours::white};
    };

    std::array<Axis_State, 2> axes;
    XYUI* frame = nullptr;
    int x = 0, y = 0;
    int size = default_size;
    int max_position = 0;
    int rest_x = -1, rest_y = -1;
    int release_x = -1, release_y = -1;
    bool return_on_release = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    /** The dot coordinate that shows value v on the axis. */
    int position_of (int axis, int value) const;
    void drive_axis (int axis, float fraction);
    juce::Colour colour_of (const qdk_midi::Parameter* parameter) const;
    XYPanel* get_panel() const;
    bool may_drag() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYPad)
};
} // namespace qdk_gui
