#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/perform/ExclusionEditing.h"
#include "gui/perform/GridSelector.h"

#include <array>

namespace qdk_midi
{
class Presets;
}

namespace qdk_gui
{
/** What the randomiser tells its listeners (RandControls::Listener). */
class RandControls_Listener
{
public:
    virtual ~RandControls_Listener() = default;
    /** The user switched "Exclude Rand"; the argument is its new state. */
    virtual void rand_exclude_changed (bool on) = 0;
};

/** The randomiser panel of the side panel: four random modes with their amounts, Rand, Undo and
    the "Exclude Rand" editor that picks which parameters and sections take part.

    Every randomisation of the editor goes through `randomise`, so the section panels' Rand
    buttons and the virtual macros use the mode and amounts set here. The undo snapshots and the
    exclusions belong to the parameter set.

    Message thread only.
*/
class RandControls : public UIComponent_Base,
                     public juce::Button::Listener,
                     public juce::ComboBox::Listener,
                     public Exclusion_Switch<RandControls_Listener>
{
public:
    using Listener = RandControls_Listener;

    static constexpr int exclusion_kind = 1;

    // Mode selector item indices.
    static constexpr int mode_none = -1, mode_abs = 0, mode_rel = 1, mode_preset = 2, mode_combi = 3;

    RandControls();
    ~RandControls() override;

    /** Fills the mode, direction and source selectors and selects "Abs" and "Up/Down" silently. */
    void build_options();
    void build_options (bool) { build_options(); }

    /** Fills both preset selectors with the patch list's slot labels and sets Max Preset to the
        list's size; Preset 1 and 2 return to the first and second entries.
    */
    void set_preset_names (const juce::StringArray& names);

    /** One randomisation in the current mode. section -1 is the whole patch; all_controls ignores
        Dials Only; send sends the changed values one by one. False when nothing was run (Preset
        mode without both selections, Combi without patches, no parameter set).
    */
    bool randomise (int section, const juce::String& prefix, bool all_controls, bool send);

    /** The four numbers the parameter set receives for the current mode, in order A to D. */
    std::array<int, 4> get_amounts() const;
    int get_mode() const { return mode_combo.getSelectedItemIndex(); }

    /** Undo: the newest snapshot goes back, the controls show it, the whole patch is sent. */
    void undo();
    /** Undo is enabled exactly while the parameter set holds snapshots. */
    void refresh_undo();

    void set_interfaces (qdk_app::MainGUI_Interface*, qdk_midi::MIDIProcessor*) override { build_options(); }
    void paint (juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    MyTextButton rand_button{"Rand"};
    MyTextButton undo_button{"Undo"};
    GridSelector mode_combo{"rand_type"};
    MySlider pce_slider{"pce"};
    MySlider noise_slider{"noise"};
    juce::ToggleButton clip_toggle{"Clip"};
    juce::ToggleButton dials_toggle{"Dials only"};
    GridSelector source_combo{"Browser"};
    MySlider affinity_slider{"affinity"};
    GridSelector direction_combo{"dir"};
    GridSelector preset1_combo{"Preset 1"};
    GridSelector preset2_combo{"Preset 2"};
    MySlider rel_slider{"rel_pce"};
    MySlider max_preset_slider{"Max Preset"};

private:
    qdk_midi::Presets* current_list();
    void prepare_patch (int index);
    void set_mode_visibility (int mode);
    qdk_midi::Parameters* exclusion_parameters() override { return get_parameters(); }
    qdk_app::AppState* exclusion_settings() override { return get_settings(); }

    int preset_count = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandControls)
};
} // namespace qdk_gui
