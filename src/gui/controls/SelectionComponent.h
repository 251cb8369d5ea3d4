#pragma once

#include "gui/controls/MyLabel.h"
#include "gui/controls/Touch_Base.h"
#include "params/ParameterRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qdk_gui
{
class MultiCombo;

/** The system's grid of choices: item texts in a grid of label cells, single or multi-selection,
    paging with navigation cells when there are more items than cells, item colours from a source,
    and choices reported to one listener. The pop-up of the multi-choice combo box.
*/
class SelectionComponent : public juce::Component, public MyLabel::Listener, public juce::DragAndDropTarget
{
public:
    /** How a grid is laid out and behaves; copied by value. */
    struct Options
    {
        int layout_mode = 0; // 0: row by row; 1: column by column
        int columns_hint = -1;
        int rows_hint = -1;
        int h_gap = 2;
        int v_gap = 1;
        int x_margin = 5;
        int y_margin = 5;
        int cell_width = 100;
        int cell_height = 25;
        int first_number = 1;
        int font_height = 15;
        int wrap_width = -1;
        int justification = juce::Justification::centred;
        bool show_all_cells = true;
        bool fit_to_items = false;
        bool disable_empty = true;
        bool auto_width = true;
        bool auto_height = false;
        bool width_from_reference = false;
        bool height_from_reference = false;
        bool min_combo_width = false;
        bool fill_combo = true;
        bool spare_flag_a = true;
        bool spare_flag_b = false;
        bool multi_select = false;
        bool multi_initial = true;
        bool list_style = false;
        bool selectable = true;
        bool toggle_off = false;
        bool frame_selected = false;
        bool notify_initial = true;
        bool click_through = false;
        bool right_click = false;
        int sub_labels = 0;
        float darken_amount = 0.0f;
        juce::String font_name;
        juce::Colour selected_colour{0x00000000};
        MultiCombo* owner_combo = nullptr;
        juce::Component* size_reference = nullptr;
        Touch_Base::Listener* long_press_listener = nullptr;

        /** The defaults, with the grid's shape and sizes taken from a parameter's layout hints. */
        static Options from_ui_layout (const qdk_midi::UI_Layout& layout);
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** An item was chosen, or -1 with an empty text when the choice was cancelled. */
        virtual void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                                        juce::ModifierKeys mods) = 0;
        /** A cell was released, or the current item was deselected. */
        virtual void selection_released (SelectionComponent*, int, const juce::String&) {}
        /** Colours for the items of a grid that the source opens (transparent: the default); an
            empty list keeps the grid's colours.
        */
        virtual juce::Array<juce::Colour> get_item_colours (juce::Component* /*source*/) { return {}; }
    };

    /** Decides about drags over the grid; without one the grid refuses every drag. */
    class Drop_Handler
    {
    public:
        virtual ~Drop_Handler() = default;
        virtual bool is_interested (const SourceDetails& details) = 0;
        virtual void dropped (const SourceDetails& details) = 0;
    };

    /** Given the item texts, the first visible item and the count, one colour per visible item
        (transparent: the default colour).
    */
    using Colour_Source = std::function<juce::Array<juce::Colour> (const juce::StringArray&, int, int)>;
    using Click_Callback = std::function<void (MyLabel*, const juce::String&, juce::ModifierKeys, bool)>;

    static constexpr juce::uint32 selected_cell_colour = 0xffe0e0e0;
    static constexpr juce::uint32 navigation_base_colour = 0xff006400;
    static constexpr int cancel_message = 0;

    explicit SelectionComponent (const juce::String& name = {});
    ~SelectionComponent() override;

    //==============================================================================
    void apply_options (int columns, int rows, const juce::StringArray& items, const Options& options);
    void set_number_grid (int columns, int rows, const Options& options, int count);
    void create_cells (const Options& layout, int columns, int rows, const juce::StringArray& items);
    /** Installs items; answers whether the grid re-computed its size. */
    bool set_items (const juce::StringArray& items, bool notify, bool relayout, const juce::String& current_text);
    void set_tooltips (const juce::StringArray& texts) { tooltips = texts; }
    void set_callback (Colour_Source source) { colour_source = std::move (source); }
    void refresh_from_source (bool repaint_cells);
    void set_item_colours (const juce::Array<juce::Colour>& colours);
    void set_cell_font_height (int height);
    void set_shift_captions (const juce::String& text, juce::Colour colour);
    void set_cell_drag_description (const juce::String& text);
    void set_popup_width (int w);
    void set_popup_height (int h);

    //==============================================================================
    void set_selected_index (int index, bool notify);
    void deselect();
    void set_selectable (bool selectable);
    void set_selected_flags (const std::vector<bool>& new_flags);
    juce::Array<int> get_selected_indexes() const;

    //==============================================================================
    bool get_popup_size (int maximum_width, int maximum_height);
    void place_at (int x, int y, int right_limit, int bottom_limit);
    void place_within (int x, int y, int width, int height, int offset, int gap, int right, int bottom,
                       bool re_measure);
    /** First item and count of the page shown. */
    std::pair<int, int> get_visible_range() const;
    /** The cell's label (main) or its sub-label; the labels are made on the first call, if the
        grid has not been shown yet.
    */
    MyLabel* get_cell (int index, bool main) const;
    int cell_index_or_none (int i) const { return i < get_cell_count() ? i : -1; }
    int item_at (juce::Point<int> point) const;
    bool fit_cells_to_text (bool remember);
    void layout_cells (bool use_own_size);

    /** Cuts a cell text into lines at blanks after at most width characters. */
    static juce::String wrap_text (const juce::String& text, int width);
    /** 0.5 or less of weighted brightness gives white, more gives black. */
    static juce::Colour contrast_colour (juce::Colour background);

    //==============================================================================
    int get_cell_count() const noexcept { return cell_count; }
    int get_page_count() const noexcept { return page_count; }
    int get_page() const noexcept { return page; }
    int get_page_offset() const noexcept { return page_offset; }
    int get_current_index() const noexcept { return current_index; }
    const juce::StringArray& get_items() const noexcept { return items; }
    const juce::StringArray& get_shown_texts() const noexcept { return shown_texts; }
    const juce::Array<juce::Colour>& get_item_colours() const noexcept { return item_colours; }
    const std::vector<bool>& get_flags() const noexcept { return flags; }
    const Options& get_options() const noexcept { return options; }
    int get_grid_width() const noexcept { return grid_width; }
    int get_grid_height() const noexcept { return grid_height; }
    int get_cell_width() const noexcept { return cell_width; }
    int get_cell_height() const noexcept { return cell_height; }
    /** The item text, empty for an index outside the items. */
    juce::String item_text (int index) const { return items[index]; }
    /** Shows page p (0-based) as the navigation cells do. */
    void show_page (int p);

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;
    void handleCommandMessage (int id) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void visibilityChanged() override;

    void label_clicked (MyLabel* label, const juce::String& text, juce::ModifierKeys mods, bool double_click) override;
    void label_changed (MyLabel* label, const juce::String& base_text, bool long_press_fired) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    Listener* listener = nullptr;
    Drop_Handler* drop_handler = nullptr;
    Click_Callback click_callback;
    /** While set, selection changes caused by clicks do not call selection_clicked. */
    bool quiet = true;
    juce::Colour selected_colour{selected_cell_colour};
    juce::Colour navigation_colour;
    juce::Colour normal_colour;
    juce::Colour current_normal_colour{0xff000000};

private:
    /** What a cell holds until its label is made. A grid makes its labels when it is first shown
        or asked for a cell: most grids are pop-ups that many windows never open, and a label per
        item is the bulk of building them. Each field is what the label would hold by then.
    */
    struct Cell_Record
    {
        juce::String name, text, tooltip, shift_caption;
        juce::Colour shift_caption_colour, normal, remembered;
        /** Set once the grid colours a sub-label. */
        std::optional<juce::Colour> background;
        juce::Rectangle<int> bounds;
        int justification = juce::Justification::centredLeft;
        bool visible = true, enabled = true, selectable = false, hover_highlight = false;
    };

    /** Makes the labels from their records, once; they then stand in for the records. */
    void make_cells();
    bool cells_made() const noexcept { return cells.size() == records.size(); }
    Cell_Record& record (int index, bool main) { return main ? records[(size_t) index] : sub_records[(size_t) index]; }
    juce::String cell_text (int index) const;
    juce::Font cell_font_of (int index) const;
    void set_cell_colour (int index, juce::Colour colour, bool remember);
    void set_sub_colour (int index, juce::Colour colour);
    void set_cell_bounds (int index, bool main, juce::Rectangle<int> bounds);

    int refresh_page_count (int n) const;
    bool refresh_page (bool relayout);
    /** Answers the text the cell now shows. */
    juce::String show_cell_text (int index, bool main, bool has_previous, bool has_next);
    void update_cells (bool notify, bool deselect_all);
    void drag_select (juce::Point<int> position, bool press);
    int used_columns() const { return fit_to_items ? used_cols : columns; }
    int used_rows_count() const { return fit_to_items ? used_rows : rows; }
    juce::Colour item_colour_for_cell (int j) const;
    void notify_current (juce::ModifierKeys mods);

    Options options;
    juce::String shift_caption;
    juce::Colour shift_caption_colour;
    juce::String cell_drag_description;
    std::vector<std::unique_ptr<MyLabel>> cells, sub_labels;
    std::vector<Cell_Record> records, sub_records;
    /** What the labels are made with. */
    juce::Font cell_font;
    Touch_Base::Listener* cell_long_press_listener = nullptr;
    bool cell_right_click = false, with_sub_labels = false;
    juce::StringArray items, tooltips, shown_texts;
    juce::Array<juce::Colour> item_colours;
    std::vector<bool> flags;
    Colour_Source colour_source;

    int current_index = -1;
    int cell_count = 0, page_count = 0, page = 0, page_offset = 0;
    int grid_width = 0, grid_height = 0, max_width = -1, max_height = -1;
    int measured_for_width = -1, measured_for_count = -1;

    int h_gap = 2, v_gap = 1, cell_width = 100, cell_height = 25, columns = 0, rows = 0, used_cols = 0, used_rows = 0;
    int x_margin = 5, y_margin = 5, measured_cell_width = 0, justification = juce::Justification::centred;
    int layout_mode = 0;
    bool show_all_cells = true, fit_to_items = false, auto_size = false, disable_empty = true;
    bool multi_select = false, list_style = false, click_through = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionComponent)
};
} // namespace qdk_gui
