#pragma once

#include "gui/controls/MyLabel.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/UIComponent_Paged.h"

#include <memory>

namespace qdk_app
{
class VoxarelleDynamicAlertWindow;
}

namespace qdk_gui
{
/** The touch layouts' patch grid: the patches of one page of the current bank as large cells.
    A touch chooses a patch (after the patch bar's check for unsaved edits), a long press renames
    the current patch, the page buttons step through the bank, "Switch" returns to the editor after
    every choice, and "Sysex", "Single" and "Folder" carry choices the patch bar reads for its own
    file operations. The patch bar owns it, binds it to its list and drives it.

    Message thread only.
*/
class PresetViewer : public UIComponent_Paged,
                     public Presets_UI::Viewer,
                     public juce::DragAndDropContainer,
                     public juce::DragAndDropTarget,
                     private juce::AsyncUpdater
{
public:
    static constexpr int max_cells_per_page = 64;
    static constexpr int button_mode = 8;
    static constexpr int default_columns = 4;
    static constexpr int name_length = 16;
    static constexpr juce::uint32 background = 0xff000000, cell_colour = 0xff555555, text_colour = 0xffffffff;
    static constexpr const char* autoswitch_key = "presetviewer_autoswitch";
    static constexpr const char* audition_drag = "Audition";

    PresetViewer (Presets_UI& owner, int cell_count);
    ~PresetViewer() override;

    //============================================================================== Presets_UI::Viewer
    void bind_presets (qdk_app::Preset_Interface::Listener* listener, qdk_midi::Presets* list, int pages) override;
    void fill_page (bool refresh_current, int base) override;
    void set_current (int index) override;
    /** The current patch's cell and the lit toggles and page buttons take the colour. */
    void set_highlight_colour (juce::Colour colour) override;
    bool is_sysex_on() const override { return sysex_toggle.getToggleState(); }
    bool is_single_on() const override { return single_toggle.getToggleState(); }
    bool is_folder_on() const override { return folder_toggle.getToggleState(); }
    juce::Component& get_component() override { return *this; }

    /** The patch index that cell position i of the current page shows. */
    int index_of_cell (int i) const { return cells_per_page * current_page + base_index + i; }
    /** Whether cell position i shows a patch of the shown bank on the current page. */
    bool is_cell_shown (int i) const;

    /** A cell was touched: the discard check, then the patch waits for the asynchronous update. */
    bool control_selected (juce::Component* control, MappingMode mode, int value, int modifiers) override;
    /** A long press on a cell opens the rename dialog; other components are refused. */
    void long_press_clicked (juce::Component* component) override;
    bool long_press_rename (juce::Component* component);

    /** The rename dialog, built apart from showing it, and what its answer does. */
    std::unique_ptr<qdk_app::VoxarelleDynamicAlertWindow> build_rename_dialog();
    void rename_result (int result, const juce::String& name);

    void show_page (int page) override;
    void buttonClicked (juce::Button* button) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails&) override {}
    void paint (juce::Graphics& g) override;
    void resized() override;

    Presets_UI& owner;
    qdk_app::Preset_Interface::Listener* preset_listener = nullptr;
    qdk_midi::Presets* presets = nullptr;
    juce::OwnedArray<MyLabel> cells;
    juce::Colour highlight_colour{0xff909090};
    int current_index = -1;
    int pending_index = -1;
    int columns = default_columns;
    int cells_per_page = 0;
    int base_index = 0;
    /** The patches of one bank; a bank larger than its pages hold gets more pages. */
    int bank_size = 0;
    MyTextButton sysex_toggle{"Sysex"}, single_toggle{"Single"}, folder_toggle{"Folder"}, switch_toggle{"Switch"};

private:
    void handleAsyncUpdate() override;
    /** The bar's file-kind choice follows the "Single", "Sysex" and "Folder" toggles. */
    void pass_file_toggles();
    /** On and off stay clearly apart: the toggles and page buttons light in the highlight colour. */
    void colour_buttons();
    /** The cells a page may use: the cells made, and never more than a page holds. */
    int usable_cells() const { return juce::jmin (cells.size(), max_cells_per_page); }

    std::shared_ptr<int> alive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetViewer)
};
} // namespace qdk_gui
