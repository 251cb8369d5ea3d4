#pragma once

#include "gui/controls/LabeledControl.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/sequence/MultiStep.h"
#include "gui/sequence/SeqDescription.h"

#include <vector>

namespace qdk_midi
{
class SynthSeqData;
}

namespace qdk_gui
{
/** The step sequencer's editing surface: a track list, the lane editor of the chosen track, the
    optional "On" and "Active" step rows and the sequence-wide settings (length, gate, swing, tempo,
    resolution). Every edit is written into the sequence shown, then reported to the listeners.

    Message thread only.
*/
class MultiStepBank : public UIComponent_Base,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public SelectionComponent::Listener,
                      public MultiStep::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void step_field_changed (int step, int field, int value) = 0;
        /** which: 0 length, 1 gate, 2 tempo, 3 swing, 4 resolution. */
        virtual void setting_changed (int which, int value) = 0;
        virtual void step_on_changed (int step, bool on) = 0;
        virtual void step_active_changed (int step, bool active) = 0;
    };

    enum Setting
    {
        setting_length = 0,
        setting_gate = 1,
        setting_tempo = 2,
        setting_swing = 3,
        setting_resolution = 4
    };

    /** A track's parameter choice, kept per track from the track list on. */
    struct Track_State
    {
        int index = 0;
        int param = 0;
        int min_value = 0, max_value = 127;
        bool on = true;
        bool smooth = false;
        std::vector<int> values;
    };

    MultiStepBank();
    ~MultiStepBank() override;

    /** Sets the bank up from the edition's description; called once. */
    void init (const SeqDescription& d);
    /** Shows a sequence (null: none), every control set without notification. */
    void set_sequence (qdk_midi::SynthSeqData* s);
    void build_track_list (int track_count, int step_count);

    void add_listener (Listener* listener) { listeners.add (listener); }
    void remove_listener (Listener* listener) { listeners.remove (listener); }

    juce::Slider& slider_of (LabelSlider& s) { return s.get_slider_ref(); }

    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void selection_clicked (SelectionComponent* grid, int index, const juce::String& text,
                            juce::ModifierKeys mods) override;
    void step_field_changed (int step, int field, int value) override;
    void long_press_clicked (juce::Component* component) override;

    static constexpr int setting_height = 40, row_height = 30, step_row_max_height = 25;
    static constexpr int settings_column_width = 100, combo_max_width = 100;
    static constexpr int gap = 5, slider_gap = 2;
    static constexpr int text_box_width = 32, text_box_height = 25;
    static constexpr int len_label_width = 40, label_width = 50;
    static constexpr int combo_label_size_touch = 30, resolution_cell_width = 50;
    static constexpr int track_cell_width = 150;

    MultiStep lane_editor{*this};
    qdk_midi::SynthSeqData* sequence = nullptr;
    SelectionComponent track_list{"Banks"};
    SelectionComponent on_row{"EnableSteps"};
    SelectionComponent active_row{"ActivateSteps"};
    LabelSlider length_slider{"Len", false, nullptr};
    LabelSlider gate_slider{"Gate", false, nullptr};
    LabelSlider swing_slider{"Swing", false, nullptr};
    LabelSlider bpm_slider{"BPM", false, nullptr};
    MultiCombo resolution_combo{"Res"};
    int current_track = 0;
    SeqDescription description;
    juce::ListenerList<Listener> listeners;

    /** Per-track parameter choices; the "Params" grid stays hidden while no names are given. */
    std::vector<Track_State> track_states;
    juce::StringArray param_names;
    SelectionComponent param_grid{"Params"};

private:
    void show_params_grid();
    void choose_track_param (int index);
    void show_step_flags (SelectionComponent& row, const std::vector<bool>& flags);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStepBank)
};
} // namespace qdk_gui
