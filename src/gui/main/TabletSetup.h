#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/controls/Selector_Base.h"
#include "gui/main/Setup.h"

#include <functional>

namespace qdk_gui
{
class MainGUI_Base;

/** The settings page of the phone and tablet layouts: the desktop settings page embedded in its
    compact form, with above it the load and save of everything, the synth-page layouts, the
    operation mode, the parts edited together and the MIDI channel of each part, and below it (on
    the tablet) the list of long-press operations.

    The page keeps no settings of its own: the channels live in the MIDI port, the operation mode in
    the start-up settings, the layout page in the synth page and the part selection in the MIDI
    processor.

    Message thread only.
*/
class TabletSetup : public UIComponent_Base,
                    public SelectionComponent::Listener,
                    public Selector_Base::Listener,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener
{
public:
    static constexpr const char* default_long_press_text =
        "Change synth colour - SYNTH button\nSection options - SECTION button or macro headers\nUnmap XY control - "
        "MAP button\nUnmap custom control - MAP button\nToggle Patch/Global XY - XY button on the Synth "
        "screen\nRename patch - STORE button or patch in patches screen\nAutoreset values - hold AUTO whilst holding "
        "controls at required values\nRename User Layout - Page button\nStore & Name Snapshot - Snapshot button";

    /** The stored operation modes that stand for the second mode when the list lacks them. */
    static const juce::StringArray legacy_second_modes;

    /** Layout numbers of the page's rows. */
    struct Sizes
    {
        static constexpr int title_font = 20, long_press_title_font = 25, long_press_font = 20;
        static constexpr int label_width = 120, label_font = 20;
        static constexpr int channel_cell_width = 50, channel_cell_height = 25, channel_font = 20;
        static constexpr int load_save_height = 50, title_height = 25, selector_height = 35;
        static constexpr int channel_row_height = 35, settings_height = 150;
        static constexpr int long_press_title_height = 30, long_press_height = 300;
        static constexpr int channel_max_width = 200;
    };

    TabletSetup (Setup* settings_page, const juce::StringArray& layout_names, const juce::String& long_press_text);
    ~TabletSetup() override;

    virtual Setup* get_settings_page() { return settings_page; }
    virtual void unused_option (bool) {}

    /** The part channel combos, made again from the settings page's parts. */
    void build_part_channels();

    /** The combo's name for part i of count parts. */
    static juce::String part_channel_name (const Setup* page, int part_index, int part_count);

    /** The mode item a stored operation mode selects. */
    static int mode_item_for (const juce::StringArray& modes, const juce::String& stored);

    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void selection_clicked (SelectionComponent* selector, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    void selector_button_clicked (juce::Button* button) override;
    /** The page adds no buttons of its own to a selector. */
    void create_selector (Selector_Base&, std::vector<MyTextButton*> first, std::vector<MyTextButton*> second,
                          std::vector<MyTextButton*> third, bool) override;

    /** Shows a message box; a test replaces it. */
    std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)> show_message;

    SelectionComponent layouts, control_all;
    juce::Label view_modes_title{"View Modes", "View Modes"}, control_all_title{"Control All", "Control All"};
    MyTextButton general{"General"}, load_save{"Load/Save"}, load_all{"Load All"}, save_all{"Save All"}, clear{"Clear"},
        exit{"Exit"};
    MultiCombo channel{"MIDI Ch"}, mode{"Mode"};
    juce::OwnedArray<MultiCombo> part_channels;
    MyLabel long_press_title{"LPO Label"};
    Setup* settings_page = nullptr;
    MainGUI_Base* window = nullptr;
    MyLabel long_press_list{"LPO"};

private:
    qdk_midi::MIDIPort* first_port();
    bool shows_layouts();
    bool shows_control_all();
    void load_everything();
    void save_everything();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabletSetup)
};
} // namespace qdk_gui
