#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qdk_app
{
class AudioApp_Interface;
class MainGUI_Interface;
} // namespace qdk_app

namespace qdk_audio_app
{
class CustomScales;
}

namespace qdk_gui
{
/** Chooses, creates, edits and deletes the user's scales that the on-screen keyboard plays in: a
    scale selector with an "Edit" switch and, while editing, six interval selectors and "+", "-"
    and "Rename". The scales live in the application-wide list, which the editor changes and
    stores; its listeners (the keyboard) hear what happened.
*/
class CustomScale : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void custom_scale_selected (int index) = 0;
        virtual void custom_scale_edit_mode_changed (bool editing) = 0;
        /** The scale's new notes are already stored. */
        virtual void custom_scale_changed (int index, const std::vector<int>& notes) = 0;
        /** The scale is already gone from the stored list. */
        virtual void custom_scale_removed (int index) = 0;
    };

    /** The list is the application-wide one unless another is given. */
    explicit CustomScale (qdk_app::AudioApp_Interface* app, qdk_audio_app::CustomScales* list = nullptr);
    ~CustomScale() override;

    /** Refills the selector (with refill) and shows scale row when there is one. */
    void fill_scales (int row, bool refill);

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    /** The notes the interval selectors show: the root, then each set interval; unset ones at the
        end are dropped, unset ones in the middle stay -1.
    */
    std::vector<int> build_scale_notes() const;

    static constexpr int interval_count = 6;
    static constexpr int interval_grid_columns = 7, interval_grid_rows = 2, interval_cell_width = 50;
    static constexpr int scale_grid_columns = 4, scale_grid_rows = 4;
    static constexpr float title_font_height = 24.0f;
    static constexpr int not_set = -1;

    qdk_app::AudioApp_Interface* app = nullptr;
    qdk_app::MainGUI_Interface* main_gui = nullptr;
    qdk_audio_app::CustomScales* scales = nullptr;
    MultiCombo scale_selector{"Custom Scale"};
    MyTextButton edit_button{"Edit"};
    MyTextButton rename_button{"Rename"};
    MyTextButton add_button{"+"};
    MyTextButton remove_button{"-"};
    MyLabel title_label{"Name", "Custom Scales"};
    juce::OwnedArray<MultiCombo> interval_selectors;
    int selected = 0;
    bool editing = false;
    bool two_rows = true;
    int notes_per_scale = interval_count + 1;

private:
    juce::Component* popup_parent() const;
    int scale_count() const;
    void store();

    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomScale)
};
} // namespace qdk_gui
