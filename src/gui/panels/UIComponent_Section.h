#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/panels/ControlBuilder.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace qdk_app
{
class VoxarelleDynamicAlertWindow;
}

namespace qdk_audio_app
{
class AppState;
}

namespace qdk_gui
{
class SynthMain_Interface;

/** How a section panel is numbered and what its header and menu offer; passed by value. */
struct SectionOptions
{
    int instance_index = -1;       // 0-based; -1: the section has no number
    int control_font_height = -1;  // -1: ask the main window
    int part = -1;                 // -1: ask the owner
    int first_instance_number = 1; // the number shown for instance 0
    bool copy_paste = true;
    bool presets = true;
    bool ab_button = true;
    bool menu = true;
    bool number_in_title = true;
    bool number_in_prefix = true;
    bool space_before_number = true;
};

/** The options every section starts from. */
inline SectionOptions auto_section_options_init()
{
    return {};
}

/** One cell-map entry per control that may take a place in a grid. */
using Cell_Map = std::vector<int>;

/** The panel of one synthesizer section: the controls bound under its path prefix, a header with
    the title, "A/B", "Rand", "Init", "Reset", "Opt", an optional combo and custom buttons, the
    layout grid, the section menu with clipboard and named presets, the dirty mark and A/B compare.

    Message thread only, except update_dirty_state.
*/
class UIComponent_Section : public UIComponent_Controls,
                            public juce::ComboBox::Listener,
                            public juce::Button::Listener,
                            public SelectionComponent::Listener,
                            public MyLabel::Listener,
                            public juce::Value::Listener,
                            public juce::KeyListener
{
public:
    UIComponent_Section (SynthMain_Interface& owner, const juce::String& prefix, const juce::String& title,
                         int section_id, SectionOptions options);
    UIComponent_Section (qdk_app::AudioApp_Interface& application, const juce::String& prefix,
                         const juce::String& title, int section_id, SectionOptions options);
    ~UIComponent_Section() override;

    static constexpr int dirty_command = -101;

    //============================================================================== virtual slots
    /** Re-evaluates the dirty mark. Any thread: off the message thread it only posts dirty_command,
        whose handler compares and shows the result.
    */
    virtual void update_dirty_state (bool check, bool ignored = false);
    bool is_section_dirty (bool check) override;
    virtual void custom_button_pressed (int index, bool state);
    virtual void header_combo_changed (int) {}
    virtual void set_ab_compare (bool on, bool silent);
    virtual void create_instance_buttons (bool) {}
    virtual void follow_parameter (qdk_midi::Parameter&) {}
    virtual int get_header_height();
    virtual int get_header_extra() { return 1; }
    int get_header_font_height() override;
    virtual int get_header_button_width();
    virtual bool paste_override() { return false; }
    virtual void init_section();
    virtual void reset_section();
    virtual void randomise_section (bool all);
    virtual void go_to_control (qdk_midi::Parameter& parameter);

    //============================================================================== binding
    int add_controls (const juce::String& path, int expected);
    int add_controls_here (int expected) { return add_controls (prefix, expected); }
    qdk_midi::Parameter* get_parameter (const juce::String& suffix);
    bool has_parameter (const juce::String& suffix) { return get_parameter (suffix) != nullptr; }
    qdk_midi::Parameter* find_parameter (const juce::String& suffix);
    juce::Slider* get_slider (int index);
    /** The combo box of control index (the inner one of a labelled list), or null. Read it as
        this type: a list waiting to be filled answers as filled only here.
    */
    MultiCombo* get_combo (int index);

    struct Watched_Parameter
    {
        qdk_midi::Parameter* parameter = nullptr;
        int a = 0, b = 0;
    };
    void watch_parameters (const std::vector<Watched_Parameter>& list);

    //============================================================================== header
    void set_title (const juce::String& text);
    void update_title();
    void show_first_control_caption (bool show);
    void colour_header (juce::Colour c, juce::Colour ignored = {});
    void set_colour_index (int index, float dim);
    void apply_colour (int index);
    /** Highlights the parameter's control for a moment when it is a labelled control. */
    void flash_control (qdk_midi::Parameter& parameter);
    void show_touch_editor (bool show, bool from_main);

    //============================================================================== layout
    /** Arranges the header and answers the content rectangle. */
    juce::Rectangle<int> layout_header();
    juce::Rectangle<int> layout_grid (int mode, std::vector<std::vector<float>> rows,
                                      std::vector<float> row_weights = {}, Cell_Map cell_map = {},
                                      std::vector<int> bottom_margins = {}, juce::Rectangle<int> override_area = {});
    juce::Rectangle<int> layout_grid_by_paths (std::vector<std::vector<float>> rows, juce::StringArray names,
                                               std::vector<float> row_weights = {},
                                               std::vector<int> bottom_margins = {},
                                               juce::Rectangle<int> override_area = {});
    /** The height a selector (a combo box, with or without its caption) keeps in a weighted grid
        cell, so that selectors look alike whatever the cell; -1 for any other control.
    */
    static int selector_height (juce::Component& control);
    /** The title label's bounds after the header layout: where a centred title would run under
        the buttons of its row, it is centred in the room between them.
    */
    void centre_title_between_buttons (const juce::FlexBox& right_buttons);
    /** The cell map layout_grid_by_paths builds: for each name, the place of its control among the
        controls that have a parameter; a name without one adds nothing.
    */
    Cell_Map cell_map_for_paths (const juce::StringArray& names);
    void set_header_buttons (const juce::StringArray& names, bool relayout, std::vector<float> weights = {},
                             bool keep_in_header = false, bool radio = false, int selected = -1);
    void set_header_buttons_right (const juce::StringArray& names, bool relayout, std::vector<float> weights = {});
    void set_combo_items (const juce::StringArray& items, int columns, int rows, bool relayout, int width);
    /** The header band's height: header height plus extra, doubled for two lines. */
    int header_band (bool painted);

    //============================================================================== menu and presets
    /** Rebuilds section_menu and shows "Opt" when it has items. */
    void build_section_menu();
    /** The captions and ids of section_menu in order (separators as "-", disabled items in brackets). */
    juce::StringArray menu_items_as_text();
    /** Shows section_menu at the mouse; the choice is handled when it closes. */
    void show_section_menu();
    void menu_item_chosen (int id);
    bool process_menu (int item);
    /** The paste question that touch layouts ask first. */
    static juce::MessageBoxOptions paste_confirmation();
    void paste_now();

    /** Configures the preset list for loading or saving and shows it. */
    void load_save_section (bool load);
    /** Configures the preset list and sets its bounds without showing it. */
    void configure_preset_list (bool load);
    SelectionComponent& get_preset_list() { return *preset_list; }
    void selection_clicked (SelectionComponent* source, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    /** Stores the section's values into a slot of the preset row under a name; an empty name gets
        the slot's own, so that the slot is kept when the presets are saved.
    */
    void store_section_preset (int slot, const juce::String& name);
    /** Loads a slot of the preset row. */
    void load_section_preset (int slot);
    /** The naming dialog of the slot, built but not shown. */
    std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> build_naming_dialog (const juce::String& proposed);
    void open_naming_dialog (int slot, const juce::String& proposed);
    /** What closing the naming dialog does: stores under the text unless the result is 0. */
    void naming_dialog_closed (int slot, int result, const juce::String& text);
    /** The name a slot gets when it is saved without one. */
    static juce::String default_preset_name (int slot) { return "Preset " + juce::String (slot + 1); }

    //============================================================================== framework
    void paint (juce::Graphics& g) override;
    void resized() override { layout_header(); }
    void lookAndFeelChanged() override;
    void handleCommandMessage (int id) override;
    void ui_post_create() override;
    bool value_changed (int index, int value) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void label_clicked (MyLabel* label, const juce::String& text, juce::ModifierKeys mods, bool double_click) override;
    void label_changed (MyLabel*, const juce::String&, bool) override {}
    void label_menu_choice (MyLabel* label, const juce::String& text);
    void valueChanged (juce::Value& value) override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void long_press_clicked (juce::Component* source) override;
    void long_press_released (juce::Component* source) override;

    //============================================================================== fields
    std::vector<Watched_Parameter> watched_parameters;
    SynthMain_Interface* owner = nullptr;
    std::unique_ptr<SelectionComponent> preset_list;
    std::vector<bool> saved_enabled;
    std::map<juce::String, int> ab_buffer;
    juce::String title;
    juce::String filter;
    juce::String prefix;
    juce::String base_prefix;
    int section_id = -1;
    int preset_section_id = -1;
    int header_band_extra = -1;
    int combo_width = -1;
    int header_button_width = -1;
    int grid_side_margin = 2;
    int grid_button_margin = 2;
    bool preset_list_loads = false;
    bool ab_on = false;
    MyLabel title_label{"Section:", {}};
    MyTextButton ab_compare_button{"A/B"}, rand_button{"Rand"}, init_button{"Init"}, reset_button{"Reset"},
        opt_button{"Opt"};
    MultiCombo header_combo{"Combo"};
    juce::PopupMenu section_menu;
    juce::OwnedArray<MyTextButton> custom_buttons;
    std::vector<float> custom_button_weights;
    /** On a vertical header the custom buttons are menu items 100 + i with these names. */
    juce::StringArray menu_button_names;
    SectionOptions options;
    bool has_header = false;
    bool vertical_header = false;
    bool compact_header = false;
    bool two_line_header = false;
    bool header_buttons_in_header = false;
    bool touch_follows_main = true;
    bool desktop_colours = true;
    bool show_title = true;
    std::atomic<bool> dirty{false};
    int header_colour_index = -1;
    float colour_dim = 0.1f;
    juce::Colour header_colour{0xff303030};
    bool title_left = false, title_right = false;
    bool buttons_left = true;
    bool opt_allowed = true;
    bool part_outline = true;
    float outline_dim = 0.0f;
    int overlay_kind = 0;

    /** The pop-up bounds of the preset list: W x H on touch layouts and on the desktop. */
    static constexpr int list_width_touch = 200, list_height_touch = 400;
    static constexpr int list_width_desktop = 100, list_height_desktop = 200;
    static constexpr int max_grid_rows = 16;
    static constexpr juce::uint32 header_button_colour = 0xff303030;
    static constexpr juce::uint32 touch_button_colour = 0xff808080;

    /** The section's settings object when it holds the preset store, else null. */
    qdk_audio_app::AppState* get_preset_store();
    /** The names of the preset row, ten entries; empty when the row has no slots. */
    juce::StringArray preset_row_names();
    /** The open naming dialog, or null. */
    qdk_app::VoxarelleDynamicAlertWindow* get_naming_dialog() const { return naming_dialog.get(); }

protected:
    /** Whether the section runs on a touch layout (phone or tablet). */
    static bool touch_layout();
    static bool tablet_layout();
    /** The settings' colour table at the index (limited to the table), opaque white when empty. */
    juce::Colour colour_table_entry (int index);

private:
    void init (const juce::String& prefix_in, int section_id_in, SectionOptions options_in);
    void show_dirty_result();
    /** Disables every control and records its state, or gives the recorded states back. */
    void hold_controls (bool hold);
    MyTextButton& add_header_button (const juce::String& name, bool shown);
    bool is_own_header_button (juce::Button* b) const;

    /** Set while a dirty_command is on its way, so that a burst of off-thread changes posts one. */
    std::atomic<bool> dirty_post_pending{false};
    std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> naming_dialog;
    juce::WeakReference<juce::Component> self{this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIComponent_Section)
};
} // namespace qdk_gui
