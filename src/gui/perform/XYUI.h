#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/perform/XYPad.h"

namespace qdk_gui
{
class XYPanel;

/** The frame around one XY pad: its Map X and Map Y buttons (click to map, Shift to unmap, Ctrl to
    invert, Shift+Ctrl to assign at random, long press to unmap on touch layouts), its two range
    sliders and, on touch layouts, the names of the assigned parameters. Every edit goes to the
    panel, which owns the assignments. Message thread only.
*/
class XYUI : public UIComponent_Base, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    static constexpr juce::uint32 map_button_colour = 0xff404050;
    static constexpr float label_font_height = 15.0f;

    // Layout: flex shares and the range sliders' places relative to the pad's square.
    static constexpr float touch_button_share = 0.3f, touch_label_share = 0.7f;
    static constexpr float desktop_pad_share = 0.8f, desktop_button_share = 0.1f;
    static constexpr int range_x_left = 40, range_x_from_bottom = 50, range_x_shorter = 50, range_x_height = 30;
    static constexpr int range_y_left = 20, range_y_width = 30, range_y_shorter = 50;

    XYUI();
    ~XYUI() override;

    void set_owner (XYPanel* panel, int number);
    void set_interfaces (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor) override;
    void set_names (const juce::StringArray& names_in);

    void show_x_parameter (int index, const juce::String& name) { show_parameter (XYPad::axis_x, index, name); }
    void show_y_parameter (int index, const juce::String& name) { show_parameter (XYPad::axis_y, index, name); }
    void show_parameter (int axis, int index, const juce::String& name);
    int get_x_index() const noexcept { return shown_index[0]; }
    int get_y_index() const noexcept { return shown_index[1]; }
    int get_index (int axis) const noexcept { return shown_index[(size_t) axis]; }

    void set_range_x (int min, int max) { set_range (XYPad::axis_x, min, max); }
    void set_range_y (int min, int max) { set_range (XYPad::axis_y, min, max); }
    void set_range (int axis, int min, int max);
    void set_inverts (bool x, bool y);
    void set_rest_position (int x, int y) { pad.set_rest_position (x, y); }
    void set_return_on_release (bool flag) { pad.set_return_on_release (flag); }
    void keep_position (bool save);
    void set_compact (bool flag);
    void show_ranges (bool flag);
    bool are_ranges_shown() const noexcept { return ranges_shown; }

    /** A click on Map X or Map Y with these modifiers (the button's toggle state already flipped). */
    void map_clicked (int axis, juce::ModifierKeys mods);

    int get_pad_number() const noexcept { return pad_number; }
    XYPanel* get_panel() const noexcept { return panel; }
    XYPad& get_pad() noexcept { return pad; }
    MyTextButton& get_map_button (int axis) noexcept { return axis == XYPad::axis_x ? map_x : map_y; }
    juce::Slider& get_range_slider (int axis) noexcept { return axis == XYPad::axis_x ? range_x : range_y; }
    juce::Label& get_label (int axis) noexcept { return axis == XYPad::axis_x ? x_label : y_label; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider* slider) override;
    void long_press_clicked (juce::Component* component) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox*) override {}

    /** The last Ctrl-click's invert state of each axis. */
    bool invert_memory[2] = {false, false};

private:
    XYPanel* panel = nullptr;
    int pad_number = -1;
    int kept_x = -1, kept_y = -1;
    int shown_index[2] = {-1, -1};
    bool compact = false;
    bool ranges_shown = false;
    juce::StringArray names;

    juce::Slider range_x{juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox};
    juce::Slider range_y{juce::Slider::TwoValueVertical, juce::Slider::NoTextBox};
    XYPad pad;
    MyTextButton map_x{"Map X"}, map_y{"Map Y"};
    juce::Label x_label{"XLabel", "[None]"}, y_label{"YLabel", "[None]"};

    void update_range_visibility();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYUI)
};
} // namespace qdk_gui
