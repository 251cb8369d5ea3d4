#pragma once

#include "app/Mapping_Interface.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qdk_midi
{
class MIDIProcessor;
class Presets;
} // namespace qdk_midi

namespace qdk_gui
{
class Presets_UI;
class PreviewFileBrowserComponent;

/** The audition panel: one label per patch of one bank of a preset set. A click loads the patch
    into the instrument, dragging a label onto another swaps the two patches, the bank selector
    switches banks and ">>" stores the edited patch into the highlighted place. Beside the labels a
    file list auditions patch files before they come into the library.

    The main window owns one, hidden, and shows it as a modal view. Message thread only.
*/
class Audition : public juce::Component,
                 public qdk_app::Mapping_Interface,
                 public juce::DragAndDropContainer,
                 public juce::DragAndDropTarget,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener
{
public:
    static constexpr int label_mode = 8;
    static constexpr int labels_per_column = 16;
    static constexpr juce::uint32 background_colour = 0xff383838;
    static constexpr juce::uint32 label_colour = 0xff555555;
    static constexpr juce::uint32 highlight_colour = 0xff909090;
    static constexpr const char* drag_description = "Audition";

    explicit Audition (int label_count);
    ~Audition() override;

    /** Binds the panel to a set and its bar and shows the bank holding first_index. */
    void set_presets (qdk_midi::Presets* set, Presets_UI* bar, int current_index, int first_index,
                      const juce::String& kind_text);

    bool control_selected (juce::Component* control, MappingMode mode, int value, int modifiers) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void refresh_labels();
    void highlight (int index);

    /** Swaps the patches under two label positions of the shown bank; false when nothing was swapped. */
    bool swap_positions (int source, int target);
    /** Stores the edit buffer, with the panels' values, into the highlighted place. */
    void store_edit_buffer();
    /** Shows the bank: first label, highlight and the bar's patch follow. */
    void show_bank (int bank);

    /** The rename window of the patch at index (absolute), built apart from showing it. */
    std::unique_ptr<juce::AlertWindow> build_rename_window (int index) const;

    /** Columns of the label grid: enough for the labels, no more than the set fills, at least one. */
    static int column_count (int label_count, int set_size);

    qdk_midi::MIDIProcessor* midi_processor = nullptr;
    qdk_midi::Presets* presets = nullptr;
    Presets_UI* bar = nullptr;
    int highlighted = -1;
    int shown_bank = -1;
    int first_index = 0;
    const int label_count;
    int bank_count = -1;

    MyTextButton close_button{"Close"};
    MyTextButton store_button{">>"};
    juce::Label hint_label{"DragDrop", "Drag and Drop to re-order"};
    juce::Label title_label{"Audition", "Audition Patches"};
    MultiCombo bank_selector{"Bank"};
    juce::OwnedArray<MyLabel> labels;
    std::unique_ptr<PreviewFileBrowserComponent> file_list;

private:
    juce::String label_text (int index) const;
    void auto_save (int index);
    void rename_answered (int result, int index, const juce::String& name);

    std::unique_ptr<juce::AlertWindow> rename_window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Audition)
};
} // namespace qdk_gui
