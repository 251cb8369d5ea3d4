#pragma once

#include "app/Storage_Interface.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/perform/XYUI.h"

#include <array>
#include <functional>
#include <memory>
#include <random>

namespace qdk_midi
{
class Preset;
}

namespace qdk_gui
{
/** Four XY pads and the two assignment sets they drive: the patch set, which travels with the
    patch, and the global set, kept in the settings as the "GlobalXY" element. The pads always show
    and drive the current set. A parameter index in a set is a position in the panel's names.

    Message thread only.
*/
class XYPanel : public UIComponent_Base, public qdk_app::Storage_Base, public juce::Button::Listener
{
public:
    static constexpr int pad_count = 4;
    static constexpr int slot_count = pad_count * 2;
    static constexpr int patch_set = 0, global_set = 1;

    /** Copy and Paste (x, y, width, height) on the desktop and on touch layouts. They sit level with
        the top of the pads: y gives only Paste's distance under Copy.
    */
    static constexpr int copy_desktop[4] = {2, 152, 54, 16}, paste_desktop[4] = {2, 173, 54, 16};
    static constexpr int copy_touch[4] = {2, 0, 70, 21}, paste_touch[4] = {2, 22, 70, 21};

    /** Gives the panel the main window's random parameter groups. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual juce::StringArray get_random_groups() = 0;
        virtual qdk_midi::Parameter* get_random_parameter (const juce::String& group, bool first) = 0;
    };

    struct Assignment_Set
    {
        std::array<int, slot_count> param;
        std::array<int, slot_count> min;
        std::array<int, slot_count> max;
        std::array<bool, slot_count> invert;

        Assignment_Set()
        {
            param.fill (-1);
            min.fill (0);
            max.fill (100);
            invert.fill (false);
        }
    };

    XYPanel();
    ~XYPanel() override;

    void set_names (const juce::StringArray& names_in);
    const juce::StringArray& get_names() const noexcept { return names; }
    /** The parameter's position in the names (by its display name, else its name); -1 if absent. */
    int find_name (const qdk_midi::Parameter& parameter) const;
    void set_interfaces (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor) override;

    void select_set (int set, bool resend_host);
    int get_current_set() const noexcept { return current_set; }
    Assignment_Set& get_set (int set) { return set == global_set ? global : patch; }

    bool assign_index (int pad, int axis, int index, bool quiet);
    bool assign (int set, int pad, int axis, const juce::String& name);
    bool assign (int pad, int axis, const juce::String& name) { return assign (current_set, pad, axis, name); }
    void clear_axis (int pad, int axis);
    void clear_axis_in_set (int set, int pad, int axis);
    void set_range_x (int pad, int min, int max) { set_range (pad, XYPad::axis_x, min, max); }
    void set_range_y (int pad, int min, int max) { set_range (pad, XYPad::axis_y, min, max); }
    void set_range (int pad, int axis, int min, int max);
    void set_invert (int pad, int axis, bool flag);

    /** A Map button's click: wait for a control click (pad -1 ends the wait), or with random draw a
        parameter for the axis from a generator seeded once per panel.
    */
    void begin_mapping (int pad, int axis, bool random);
    bool control_selected (juce::Component* control, MappingMode mode, int value, int modifiers) override;
    /** Leaves mapping mode and releases every Map button, without notification. */
    void end_mapping();
    int get_mapping_pad() const noexcept { return mapping_pad; }
    int get_mapping_axis() const noexcept { return mapping_axis; }

    std::vector<qdk_midi::Parameter*> get_assigned_parameters (int set);

    void store_to_patch (qdk_midi::Preset& patch) const;
    void load_from_patch (const qdk_midi::Preset& patch);

    void write (juce::XmlElement& element) override;
    void read (const juce::XmlElement& element) override;

    void set_compact (bool flag);
    void set_columns (int n);
    int get_columns() const noexcept { return columns; }
    /** The pads per row (4, or 2 for two rows of two) that give the largest squares in the panel's
        present size, beside the Copy column when it shows.
    */
    int columns_for_largest_pads() const;
    void show_ranges (bool flag);
    void set_return_on_release (bool flag);
    virtual void set_rest_positions (int x, int y);
    void keep_positions (bool save);

    void mark_patch_dirty();

    XYUI& get_frame (int pad) { return *frames[(size_t) pad]; }
    MyTextButton& get_copy_button() noexcept { return copy_button; }
    MyTextButton& get_paste_button() noexcept { return paste_button; }
    /** Copy and Paste act as their clicks do. */
    void copy_clicked();
    void paste_clicked();

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void long_press_clicked (juce::Component* component) override;

    Listener* listener = nullptr;
    std::mt19937 random_generator;
    /** Runs with the patch set after every change the panel makes to it, so that its owner can
        keep a copy that other threads read.
    */
    std::function<void (const Assignment_Set&)> on_patch_set_change;

private:
    int current_set = patch_set;
    int columns = 4;
    bool compact = false;
    int mapping_pad = -1;
    int mapping_axis = 0;
    bool applying_set = false;
    juce::StringArray names;
    std::array<std::unique_ptr<XYUI>, pad_count> frames;
    Assignment_Set patch, global;
    std::array<int, slot_count> clipboard;
    MyTextButton copy_button{"Copy"}, paste_button{"Paste"};

    Assignment_Set& current() { return get_set (current_set); }
    void patch_set_changed();
    void switch_map_buttons_off (int keep_pad, int keep_axis);
    void resend_host_values();
    /** Where the pads go: the panel less the Copy column while it shows. */
    juce::Rectangle<int> pad_area() const;
    /** The side of the pads' squares in area with per_row pads in a row (4, or 2 in two rows). */
    static int square_side (juce::Rectangle<int> area, int per_row);
    static bool is_valid_slot (int pad, int axis) { return pad >= 0 && pad < pad_count && (axis == 0 || axis == 1); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYPanel)
};
} // namespace qdk_gui
