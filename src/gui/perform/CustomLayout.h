#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/controls/Selector_Base.h"
#include "gui/panels/UIComponent_Section.h"
#include "midi/UserLayout.h"

#include <memory>

namespace qdk_app
{
class VoxarelleDynamicAlertWindow;
}

namespace qdk_gui
{
/** The "Custom" page: the controls of the current custom layout in a grid, a page bar to switch
    layouts, a snapshot bar to store and recall snapshots, and an edit mode that chooses the grid
    size and, per cell, the parameter, its display style and its range. The store is the
    application's `qdk_midi::UserLayout`; the page only holds a reference to it.

    Message thread only; dialog answers arrive later on the same thread.
*/
class CustomLayout : public UIComponent_Section, public Selector_Base::Listener
{
public:
    static constexpr int section_number = 1023;
    static constexpr int half_columns = 6;
    /** The header buttons' colour in the window's selector bar, as its other entries have it. */
    static constexpr juce::uint32 header_colour = 0xff555555;
    /** Edit lit: a bright fill with dark text, far from the bar's grey, so edit mode is plain to see. */
    static constexpr juce::uint32 edit_on_colour = 0xffffb030;
    static constexpr int dialog_cancel = 0, dialog_ok = 1, dialog_clear = 2;

    CustomLayout (qdk_app::AudioApp_Interface& application, qdk_midi::UserLayout& layouts);
    ~CustomLayout() override;

    /** Shows layout index: its grid, its controls and its snapshot names. */
    void set_layout (int index);
    /** Enters edit mode, or leaves it storing the edited grid and cells of the current layout. */
    void toggle_edit();
    /** Rebuilds the editors of every cell position. */
    void create_edit_cells();
    /** Rebuilds the parameters a cell may show and their names. */
    void build_offered_parameters();

    /** A cell's parameter choice (item k of the offered list): sets up its display and range. */
    void parameter_chosen (int cell, int k);
    void set_columns (int count);
    void set_rows (int count);

    //============================================================================== dialogs
    /** The naming dialog of the current layout or of the snapshot under the pointer, built apart
        from showing it, and what its answer does.
    */
    std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> build_rename_dialog (bool snapshot);
    void rename_result (bool snapshot, int result, const juce::String& name);
    void rename (bool snapshot);

    /** The question boxes of Clear and Paste, built apart from showing them, and their answers. */
    std::unique_ptr<juce::AlertWindow> build_question (bool paste);
    void question_answered (bool paste, int result);

    //============================================================================== framework
    void buttonClicked (juce::Button* button) override;
    /** A click on a header button; the window's own handler sees it first. */
    void selector_button_clicked (juce::Button* button) override;
    /** The header buttons shown now: Edit, then Pages (only with more than one layout) and
        Snapshots, which edit mode hides.
    */
    std::vector<MyTextButton*> get_header_buttons();
    /** Adds the header buttons to the window's selector bar as one row, each an equal share of
        the row; the row closes up around the buttons edit mode hides.
    */
    void create_selector (Selector_Base& selector, std::vector<MyTextButton*>, std::vector<MyTextButton*>,
                          std::vector<MyTextButton*>, bool) override;
    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    void selection_released (SelectionComponent* grid, int index, const juce::String& text) override;
    void long_press_clicked (juce::Component* component) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;

    /** The page's "Back" entry follows edit mode: the window disables it while editing. */
    std::function<void (bool editing)> on_edit_changed;
    /** The window's selector handler; a header click it handles is not the page's. */
    std::function<bool (juce::Button*)> window_handler;

    SelectionComponent page_bar{"Page"};
    SelectionComponent snapshot_bar{"Page"};
    qdk_midi::UserLayout& layouts;
    MyTextButton edit_button{"Edit"};
    MultiCombo column_chooser{"NumCols"};
    MultiCombo row_chooser{"NumRows"};
    MyTextButton clear_button{"Clear"}, copy_button{"Copy"}, paste_button{"Paste"};
    MyTextButton half_button{"Page 1"};
    MyTextButton pages_button{"Pages"};
    MyTextButton snapshots_button{"Snapshots", "Snaps"};
    juce::OwnedArray<MultiCombo> parameter_choosers, display_choosers;
    juce::OwnedArray<MySlider> min_sliders, max_sliders;
    juce::Array<qdk_midi::Parameter*> offered;
    juce::StringArray offered_names;
    juce::OwnedArray<juce::Label> column_labels;
    qdk_midi::Layout_Group paste_buffer;
    bool has_copy = false;
    bool edit = false;
    int current_page = 0;
    int current_snapshot = 0;
    int max_columns = 12, max_rows = 8;
    int layout_count = qdk_midi::UserLayout::default_page_count;
    int columns = 6, rows = 5;
    bool second_half = false;
    bool show_pages = false, show_snapshots = false;
    /** Over a page whose cells hold no control yet, out of edit mode: how to fill it. */
    juce::Label empty_hint;
    static constexpr const char* empty_hint_text =
        "This page has no controls yet.\nClick \"Edit\", choose a parameter for each cell, then click "
        "\"Edit\" again to keep the page.";

    /** Where a refusal is told; unset, a warning box shows it. */
    std::function<void (const juce::String&)> on_error;

private:
    int cell_count() const { return max_columns * max_rows; }
    void refill_snapshot_bar();
    void refill_page_bar();
    void update_visibility();
    /** The header row holds the buttons shown now, and the bar lays itself out again. */
    void relayout_header();
    void show_error (const juce::String& message);

    std::shared_ptr<int> alive = std::make_shared<int> (0);
    std::vector<juce::Component*> section_header; // the section's own header, never shown here
    /** The bar and its row that create_selector filled; the row is the bar's, valid while the
        bar still holds the Edit button.
    */
    juce::Component::SafePointer<Selector_Base> header_selector;
    juce::FlexBox* header_row = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLayout)
};
} // namespace qdk_gui
