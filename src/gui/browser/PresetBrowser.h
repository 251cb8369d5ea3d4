#pragma once

#include "gui/browser/PathList.h"
#include "gui/browser/PresetBrowserSelectionComponent.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

#include <memory>

namespace qdk_audio_app
{
class BrowserDB;
}

namespace qdk_gui
{
class ScanProgressWindow;

/** The preset browser: filter boxes beside one pane (the side panel's "Browser") or two panes (the
    main window's "Organiser", with drag and drop between them). It owns the user bank, the drag
    list (the panes' clipboard) and the category and genre colours that its panes share. Its source
    is split by responsibility: construction and layout here, the filters in _Filters, drops in
    _Drop.

    Message thread only.
*/
class PresetBrowser : public UIComponent_Base,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public PathList::Listener,
                      public juce::Label::Listener,
                      public PresetBrowserSelectionComponent::BrowserListener,
                      public juce::DragAndDropContainer,
                      public juce::DragAndDropTarget
{
public:
    static constexpr auto category_colours_key = "category_cols";
    static constexpr auto genre_colours_key = "genre_cols";
    static constexpr auto user_bank_name = "UserBank";
    /** Rows of the pane above its cell grid, which a drop point is measured from. */
    static constexpr int pane_header_height = 30;

    explicit PresetBrowser (const juce::String& name = "Browser", bool organiser = false);
    ~PresetBrowser() override;

    void ui_post_create() override;
    void resized() override;
    void enable() override;
    void paint (juce::Graphics& g) override;

    void set_visible_state (bool shown);
    bool is_visible_state() const { return shown; }
    void update_filters (bool rebuild_modes);
    void refresh_if_shown (bool rebuild_modes);
    /** The main window's pane listener: given to the browser and both panes. */
    void set_pane_listener (PresetBrowserSelectionComponent::Listener* l);
    /** The edition's grid options: the browser keeps them and each pane gets a copy. Given before
        ui_post_create, where the organiser takes its own sizes from them.
    */
    void set_grid_settings (const BrowserGridSettings& settings);

    //============================================================================== BrowserListener
    void source_changed (PresetBrowserSelectionComponent* pane, int source) override;
    void filter_counts_changed (PresetBrowserSelectionComponent* pane, const std::vector<int>& category_counts,
                                const std::vector<int>& genre_counts, const std::vector<int>& rating_counts,
                                const std::vector<std::vector<int>>& user_field_counts) override;
    void selection_changed (PresetBrowserSelectionComponent* pane, int index) override;
    void pane_changed (PresetBrowserSelectionComponent* pane) override;
    void clear_user_bank (const std::vector<int>& indexes) override;
    void refresh_other_pane (PresetBrowserSelectionComponent* pane) override;

    //============================================================================== PathList::Listener
    /** Starts the scan behind its progress window; the lists follow once it has completed. */
    void scan_paths() override;
    void path_added (const juce::String& folder) override;
    void path_removed (int index) override;

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void labelTextChanged (juce::Label* label) override;

    //============================================================================== drag and drop
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    /** The drop itself, with the modifiers given instead of read from the mouse. */
    void drop (const SourceDetails& details, bool ctrl, bool shift);

    //============================================================================== colours
    /** What a Shift-choice of a Category (genre false) or Genre item does: opens the colour picker. */
    bool colour_item_chosen (bool genre, int index);
    /** The picker's change: stores the colour at index (appending past the end) and repaints. */
    void colour_changed (bool genre, int index, juce::Colour colour);
    /** The picker's close: writes the list to its settings key. */
    void colour_picker_closed (bool genre);

    PresetBrowserSelectionComponent::Listener* pane_listener = nullptr;
    MultiCombo mode_box{"Mode"};
    MyTextButton db_button{"DB"}, organise_button{"Organise"};
    MultiCombo category_box{"Category"}, genre_box{"Genre"}, pack_box{"Pack"}, rating_box{"Rating"},
        colour_box{"Colour"};
    MyLabel filter_caption{"FilterLabel"};
    MyLabel text_filter{"Filter"};
    MyLabel left_help{"Filter"}, right_help{"Filter"};
    juce::OwnedArray<MultiCombo> user_field_boxes;
    juce::OwnedArray<qdk_midi::Preset> drag_list;
    std::unique_ptr<qdk_midi::Presets> user_bank;
    juce::Array<juce::Colour> category_colours, genre_colours;
    PresetBrowserSelectionComponent left_pane, right_pane;
    PathList path_list;
    BrowserGridSettings grid_settings;
    bool show_paths = false;
    bool filters_built = false;
    const bool organiser;
    juce::String text_filter_string;
    bool shown = false;
    /** The running scan, until its outcome has been taken; last, so that it stops first. */
    std::unique_ptr<ScanProgressWindow> scan_window;

private:
    qdk_audio_app::BrowserDB* get_db();
    qdk_midi::Presets* get_main_presets();
    bool has_category_filter();
    bool has_genre_filter();
    juce::StringArray get_category_names();
    juce::StringArray get_genre_names();
    void update_drag_sources();
    void update_pack_list();
    void update_path_rows();
    void scan_finished (bool completed);
    void load_colours (juce::Array<juce::Colour>& colours, const char* key);
    /** The cells a drag from the pane carries: its selection, or the dragged cell alone when that
        is not selected.
    */
    static juce::Array<int> dragged_cells (PresetBrowserSelectionComponent& source, const SourceDetails& details);
    /** The grid position of the drop point in a pane, or -1. */
    static int drop_index (PresetBrowserSelectionComponent& pane, juce::Point<int> point_in_pane);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace qdk_gui
