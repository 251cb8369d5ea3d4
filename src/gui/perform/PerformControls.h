#pragma once

#include "app/Storage_Interface.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/panels/UIComponent_Base.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace qdk_gui
{
/** A strip of vertical performance sliders that stand in for controls elsewhere in the editor.

    The main window's instance "Perform" holds sixteen labelled sliders bound to the parameters
    "/custom/1".."/custom/16"; each can take a source, any bound control of a synth panel, and then
    moves with it over a chosen part of the source's range. The performance page's instances
    ("Macro", "Mod", "V-Macro") hold plain sliders that share their value with the on-screen slider
    of the parameter at their path. Every instance keeps sixteen slots of stored values (recall,
    store, store to, init, morph between two of them), a snapshot, home values for the automatic
    return, per-control exclusion from morphing, inversion, ranges and a selection for display;
    controls learn controllers of the control-surface port.

    How a move reaches the instrument, and why it goes there exactly once:
    a control and its source share one juce::Value. A JUCE 7 slider changed through that shared
    value moves but calls none of its listeners, so the source's own panel never sends a move made
    here, and this panel never sends a move made there. Every move of a control is sent by this
    panel, from sliderValueChanged, through the control's own parameter with control_moved:
    - "Perform": the parameter "/custom/" + n, whose value callback (installed by the parameter
      set) forwards the value to the source's parameter on the source's port and channel;
    - page instances: the parameter at the control's path.
    Combo-box sources, which cannot share a value, are the one exception: the move selects the
    source's item (inverted when asked) and the source's panel sends it. Any later echo of the same
    value through a value listener finds the parameter already holding it and sends nothing.

    Message thread only; the MIDI-learn callback only posts (see ControlLearn).
*/
class PerformControls : public UIComponent_Base,
                        public qdk_app::Storage_Base,
                        public SelectionComponent::Listener,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener
{
public:
    static constexpr int max_controls = 16;
    static constexpr int slot_count = 16;
    static constexpr const char* perform_name = "Perform";
    static constexpr const char* storage_tag = "Perform";

    /** Layout and colour numbers, in one place. */
    struct Sizes
    {
        static constexpr juce::uint32 thumb_colour = 0xff555555, range_thumb_colour = 0xffffffff,
                                      exclude_on_colour = 0xffffffff, outline_colour = 0xff808080,
                                      no_colour = 0xffffffff;
        static constexpr int font_phone = 14, font_other = 20, map_font_phone = 15, font_smallest = 9;
        /** A touch screen is read at arm's length: the page's captions never get smaller than this. */
        static constexpr int font_touch_floor = 12;
        static constexpr juce::uint32 track_colour = 0xff2a2a2a, hint_colour = 0xff7a7a7a;
        static constexpr int hint_font = 14, hint_margin = 4;
        static constexpr int map_view_x = 2, map_view_y = 0, map_view_width = 70, map_view_height = 46;
        static constexpr int bank_column_width = 70, bank_gap = 5, bank_selector_height = 24;
        static constexpr int range_offset_x = 25, range_width = 20, range_gap = 2;
        static constexpr int strip_left_margin = 80;
        static constexpr int grid_columns = 4, grid_rows = 4, grid_cell_width = 50, grid_cell_height = 25,
                             grid_margin = 5, grid_font = 15;
        static constexpr float strip_map = 0.2f, strip_learn = 0.1f, strip_label = 0.7f;
        static constexpr float exclude_row = 0.1f, map_row = 0.1f, controls_learn = 0.7f, controls_plain = 0.9f;
    };

    /** Menu ids of a control's menu. */
    enum Menu_Id
    {
        menu_clear = 1,
        menu_learn = 2,
        menu_unmap = 3,
        menu_assign_first = 1000
    };

    explicit PerformControls (const juce::String& instance_name);
    ~PerformControls() override;

    //============================================================================== set-up
    /** Builds the controls; called once. The flag and the callback are not read. Without paths
        the controls are labelled sliders on "/custom/1".."/custom/n".
    */
    void init (qdk_app::MainGUI_Interface* gui, qdk_midi::MIDIProcessor* processor, int count, bool unused,
               bool bipolar_in, const juce::StringArray& paths_in, std::function<void()> unused_callback = {});
    void set_labels (const juce::StringArray& captions);
    void set_colours (const juce::Array<juce::Colour>& colours);

    //============================================================================== sources
    /** Makes the component the source of control index; false when no parameter is bound to it. */
    bool assign_control (int index, juce::Component* source);
    /** Removes the source of control index; false for an index outside or a control without one. */
    bool clear_control (int index);
    juce::Component* get_source (int index) const;
    /** The parameter bound to a source component or to its parent, or null. */
    qdk_midi::Parameter* source_parameter (int index) const;
    /** Whether control index drives anything: a source control, or for a virtual macro's
        position at least one destination. Controls bound only to their own parameter count as
        assigned.
    */
    bool is_assigned (int index) const;
    /** How an unassigned control says so: its lines, in the lower part of its column, clear of
        the column's edges, at a size that fits the column's width and that the window's
        smallest scale still shows legibly (none where no such size fits).
    */
    struct Hint
    {
        juce::Rectangle<int> area;
        float font_height = 0.0f;
        juce::StringArray lines;
    };
    Hint hint_of (int index) const;
    /** Where an unassigned control's note stands. */
    juce::Rectangle<int> hint_area (int index) const { return hint_of (index).area; }
    static constexpr const char* unassigned_hint = "Not assigned";
    /** The colour a source's parameter gives its control: white when it has none, or none that shows. */
    static juce::Colour source_colour (const qdk_midi::Parameter& p);
    void set_invert (int index, bool on);

    //============================================================================== modes
    void set_side_panel_mode (bool side_panel, bool filter);
    void set_select_mode (bool on);
    void apply_selection (bool show, bool relayout);
    void show_banks (bool on);
    void show_range (bool on);
    void show_exclude (bool on);
    void morph_banks (int from, int to, int amount, bool force);
    virtual void snapshot (bool take);
    virtual void set_auto (bool on);
    virtual void set_auto_home();

    //============================================================================== slots
    void store_bank (int slot);
    void recall_bank (int slot);
    void init_values();
    /** What choosing a slot in the bank selector does. */
    void slot_chosen (int slot);

    //============================================================================== menu and learn
    /** The control's menu as it would be shown; tests read it. */
    juce::PopupMenu build_control_menu (int index);
    void show_control_menu (int index);
    void perform_menu_result (int index, int result);
    void start_learn (int index, bool from_learn_button);
    void unmap (int index);
    void update_learn_buttons();

    //============================================================================== storage
    void write (juce::XmlElement& parent) override;
    void read (const juce::XmlElement& parent) override;

    //============================================================================== access
    int get_control_count() const noexcept { return control_count; }
    juce::Component* get_control (int index) const { return controls[index]; }
    juce::Slider* get_slider (int index) const;
    /** The control's own parameter: "/custom/" + n for "Perform", the path's for page controls. */
    qdk_midi::Parameter* own_parameter (int index) const;
    const juce::String& get_instance_name() const noexcept { return instance_name; }
    int get_bank_value (int slot, int control) const;
    void set_bank_value (int slot, int control, int value);
    int get_min_percent (int i) const { return min_percent[(size_t) i]; }
    int get_max_percent (int i) const { return max_percent[(size_t) i]; }
    void set_range_percent (int i, int lo, int hi);
    bool is_excluded (int i) const { return exclude[(size_t) i]; }
    void set_excluded (int i, bool on) { exclude[(size_t) i] = on; }
    bool is_selected (int i) const { return selected[(size_t) i]; }
    int get_current_bank() const noexcept { return current_bank; }

    //============================================================================== framework
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int command) override;
    std::vector<int> get_xy_pair();

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    bool control_selected (juce::Component* c, MappingMode mode, int value, int) override;
    void long_press_clicked (juce::Component* c) override;
    void selection_clicked (SelectionComponent*, int index, const juce::String&, juce::ModifierKeys) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    //============================================================================== members
    juce::String instance_name;
    int control_count = -1;
    int bank_count = slot_count;
    std::vector<int> bank_values;
    std::vector<int> snapshot_values;
    bool filter_selection = false;
    bool side_panel_mode = false;
    int current_bank = 0;
    bool range_shown = false;
    bool is_perform = false;
    bool bipolar = false;
    int mapping_index = -1;
    bool mapping_active = false;
    bool store_to_armed = false;
    bool select_mode = false;
    bool exclude_shown = false;
    bool banks_shown = false;
    std::array<int, max_controls> min_percent{};
    std::array<int, max_controls> max_percent{};
    std::array<bool, max_controls> exclude{};
    std::vector<bool> invert;
    std::array<bool, max_controls> selected{};

    juce::OwnedArray<juce::Component> controls;
    juce::OwnedArray<MyTextButton> map_buttons;
    juce::OwnedArray<MyTextButton> learn_buttons;
    juce::OwnedArray<MyLabel> source_labels;
    juce::OwnedArray<MyTextButton> exclude_buttons;
    juce::OwnedArray<juce::Slider> range_sliders;
    std::vector<juce::Component::SafePointer<juce::Component>> sources;
    juce::StringArray labels;
    /** Per control, the caption its source shows on its own panel; drawn on a touch layout where
        the full name cannot fit its column.
    */
    juce::StringArray short_captions;
    juce::StringArray paths;
    std::unique_ptr<MyTextButton> map_view_button;
    MyTextButton store_button{"Store"};
    MyTextButton store_to_button{"Store\nTo"};
    MyTextButton init_button{"Init"};
    MultiCombo bank_selector{"Bank"};

    /** Shows a built menu; tests replace it to read the menu and answer for the user. */
    std::function<void (juce::PopupMenu&, std::function<void (int)>)> present_menu;

private:
    /** The control whose slider (or labelled control) is c; -1 when none. */
    int index_of_control (juce::Component* c) const;
    int index_of_source (juce::Component* c) const;
    /** Detaches a source from the shared value, seeded with the value it shows now. */
    void detach_source (int index);
    /** The control's range from the source parameter's and the control's percents. */
    void apply_range (int index, bool stepped);
    void source_changed (juce::ComboBox* box);
    void map_button_clicked (int index);
    void learn_button_clicked (int index);
    bool touch_layout() const;
    juce::Colour highlight() const;
    /** On the page: one caption size for the strip, at which no word is wider than its column,
        never below the layout's floor; on a touch layout a caption whose words cannot fit at the
        floor shows its short caption instead.
    */
    void fit_captions();
    /** The bottom of the text the control's caption above it draws, in this panel's coordinates;
        the control's top when it shows no caption there.
    */
    int caption_text_bottom (int index) const;

    /** Combo-box sources this panel listens to, so that each listener is removed again. */
    std::vector<juce::Component::SafePointer<juce::ComboBox>> heard_combos;
    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformControls)
};
} // namespace qdk_gui
