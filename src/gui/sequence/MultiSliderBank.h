#pragma once

#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/sequence/MultiSlider.h"

#include <vector>

namespace qdk_gui
{
/** The motion lanes of a patch: a list of lanes, each driving one parameter with a row of step
    values, optional lane switches, a Smooth toggle between the step view and the full view of the
    sub-values, a Global toggle between the lanes' shared step enables and each lane's own, a pop-up
    to choose a lane's parameter, and one step editor that shows the current lane.

    Step values and toggles are passed on to the parent component when it is a MultiSlider::Listener.

    Message thread only.
*/
class MultiSliderBank : public UIComponent_Base,
                        public juce::Button::Listener,
                        public SelectionComponent::Listener,
                        public MultiSlider::Listener
{
public:
    /** A parameter a lane can drive, with the range its raw values cover. */
    struct ParamEntry
    {
        juce::String name;
        int min_value = 0;
        int max_value = 127;
        int raw_offset = 0;
    };

    /** One lane: steps x values_per_step raw values and one on flag per step. */
    struct Lane
    {
        int index = 0;
        int param = 0;
        bool on = true;
        bool smooth = true;
        int steps = 0;
        int values_per_step = 1;
        std::vector<int> data;
        std::vector<bool> steps_on;

        /** Takes the values, and the flags when there are any, else every step on. */
        void set (const std::vector<int>& new_data, const std::vector<bool>& new_steps_on);
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The current lane now drives the parameter at this index. */
        virtual void lane_param_changed (int param) = 0;
        /** The Smooth toggle was clicked: the current lane's smooth flag is now on. */
        virtual void smooth_changed (bool on) = 0;
        /** The lane's on flag was set from its switch. */
        virtual void lane_enable_changed (int lane) = 0;
    };

    /** shared_enables: the step enables all lanes share; must outlive the bank. */
    explicit MultiSliderBank (std::vector<bool>* shared_enables);
    ~MultiSliderBank() override;

    void configure (bool show_lane_switches, bool per_lane_smooth, bool show_step_enables, bool show_global_switch);
    /** Makes lane_count fresh lanes and shows lane 0. */
    void init (int lane_count, int steps, int values_per_step, int max_value);
    /** The parameters lanes can drive; fills the pop-up. */
    void set_parameters (const std::vector<ParamEntry>& list);
    /** Re-shows the lane names and switches from the lanes and selects the current lane again. */
    void refresh_lanes();
    /** refresh_lanes, then the toggle row again from the list it edits. */
    void reload();

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    /** The entry a parameter index stands for: the default entry outside the list. */
    ParamEntry entry_of (int param) const;
    /** Carries a raw value from one parameter's range into another's. */
    static int carry_value (int value, const ParamEntry& from, const ParamEntry& to);

    /** Opens the parameter pop-up beside (desktop) or below (touch) the lane list. */
    void open_param_popup();

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    void step_value_changed (MultiSlider& source, int index, int raw) override;
    void step_enable_changed (MultiSlider& source, bool shared, int index, bool on) override;
    void long_press_clicked (juce::Component* component) override;

    static constexpr int cell_width = 150, cell_height = 25, cell_margin = 5;
    static constexpr int text_height = 14, text_height_touch = 15;
    static constexpr int popup_columns = 4, popup_rows = 6, popup_columns_touch = 3;
    static constexpr int gap = 5;
    static constexpr int lane_column_width = 100, switch_column_width = 40, button_height = 30;
    static constexpr int touch_row_height = 30, touch_button_width = 100;

    MultiSlider slider;
    std::vector<Lane> lanes;
    std::vector<Lane> clipboard;
    SelectionComponent lane_list{"Banks"};
    SelectionComponent lane_switches{"EnableBanks"};
    SelectionComponent param_popup{"Params"};
    MyTextButton smooth_button{"Smooth"};
    MyTextButton global_button{"Global"};
    std::vector<ParamEntry> params;
    int current_lane = 0;
    bool show_lane_switches = false;
    bool per_lane_smooth = false;
    bool show_global_switch = false;
    juce::ListenerList<Listener> listeners;
    std::vector<bool>* shared_enables = nullptr;

private:
    Lane* lane_at (int i);
    void select_lane (int i, juce::ModifierKeys mods);
    void show_lane();
    void set_smooth (bool on, bool from_click);
    void apply_range (const ParamEntry& entry);
    void choose_param (int p);
    void refresh_dirty_state();
    SelectionComponent::Options lane_grid_options() const;
    /** The parent when it hears step edits too. */
    MultiSlider::Listener* parent_listener();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSliderBank)
};
} // namespace qdk_gui
