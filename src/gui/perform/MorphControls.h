#pragma once

#include "gui/controls/MyCombo.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"
#include "gui/perform/ExclusionEditing.h"
#include "gui/perform/GridSelector.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace qdk_midi
{
class Presets;
}

namespace qdk_gui
{
/** How the morph strip of the performance page hands its moves to the page instead of morphing. */
class Morph_Callback
{
public:
    virtual ~Morph_Callback() = default;
    virtual bool morph_changed (const juce::String name, int position, int noise) = 0;
    virtual void exclude_changed (bool on) = 0;
};

/** What the morph panel tells its listeners (MorphControls::Listener). */
class MorphControls_Listener
{
public:
    virtual ~MorphControls_Listener() = default;
    /** The user switched "Exclude Morph" in the side-panel form; the argument is its new state. */
    virtual void morph_exclude_changed (bool on) = 0;
};

/** The morph panel: two stored patches, a slider from 0 to 127 that blends every morphable
    parameter between them and sends what changed, Noise, Dials Only and the "Exclude Morph"
    editor. In the side panel it morphs itself; on the performance page (`set_callback`) it hands
    its moves and Exclude clicks to the page.

    The slider is bound to the parameter "/morph/": a learned controller and the host's automation
    reach it from the MIDI input and host threads, which only record the position and post; the
    message thread then morphs to the latest position once.

    Message thread only, except the two parameter callbacks said above.
*/
class MorphControls : public UIComponent_Base,
                      public SelectionComponent::Listener,
                      public juce::ComboBox::Listener,
                      public juce::Button::Listener,
                      public Exclusion_Switch<MorphControls_Listener>,
                      private juce::AsyncUpdater
{
public:
    using Listener = MorphControls_Listener;

    static constexpr int exclusion_kind = 2;
    static constexpr int initial_entry_count = 64, numbered_entry_count = 16;
    static constexpr int learn_item = 1, unmap_item = 2;
    static constexpr const char* morph_path = "/morph/";

    MorphControls();
    ~MorphControls() override;

    /** One morph step at position (0 to 127) between the two selected patches. False when nothing
        was run (a selector without a selection, no list or no parameter set).
    */
    bool morph (int position);

    /** Fills both selectors with the patch list's slot labels; Preset 1 and 2 return to the first
        and second entries.
    */
    void set_preset_names (const juce::StringArray& names);

    /** The performance-page form for the rest of the panel's life: moves and Exclude clicks go to
        the callback with the name.
    */
    void set_callback (Morph_Callback* callback, const juce::String& name);
    void fill_numbered();

    /** Rows of the selectors' grids for a list of count patches: 8 columns, 1 to 12 rows. */
    static int grid_rows (int count);

    /** The learn menu of the morph slider, built apart from showing it, and its result. */
    juce::PopupMenu build_learn_menu();
    void learn_menu_result (int result);
    void show_learn_menu();

    /** Records a position that a controller or the host set and posts the morph. Any thread. */
    void post_position (int position, bool from_host);

    void set_interfaces (qdk_app::MainGUI_Interface*, qdk_midi::MIDIProcessor*) override {}
    void ui_post_create() override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void selection_clicked (SelectionComponent*, int, const juce::String&, juce::ModifierKeys) override {}
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

    Morph_Callback* morph_callback = nullptr;
    int layout_form = 0;
    juce::String callback_name;
    int entry_count = initial_entry_count;
    bool callback_exclusion = false;

    MySlider noise_slider{"noise"};
    MySlider morph_slider{"morph"};
    GridSelector preset1_combo{"Preset 1"};
    GridSelector preset2_combo{"Preset 2"};
    juce::ToggleButton dials_toggle{"Dials only"};

    qdk_midi::Parameter* morph_parameter = nullptr;

    /** Morph steps run so far, for tests of the posted road. */
    int get_morph_count() const noexcept { return morph_count; }

private:
    void handleAsyncUpdate() override;
    qdk_midi::Presets* current_list();
    void prepare_patch (int index);
    void fill_selectors (const juce::StringArray& names, int rows);
    void layout_side_panel();
    qdk_midi::Parameters* exclusion_parameters() override { return get_parameters(); }
    qdk_app::AppState* exclusion_settings() override { return get_settings(); }

    /** What the parameter's callbacks hold of the panel: they outlive it, and find it gone. */
    struct Post_Target
    {
        std::mutex lock;
        MorphControls* owner = nullptr;
        qdk_midi::Parameter* registered_on = nullptr;
    };
    std::shared_ptr<Post_Target> post_target = std::make_shared<Post_Target>();
    std::atomic<int> pending_position{-1};
    std::atomic<bool> pending_from_host{false};
    int morph_count = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphControls)
};
} // namespace qdk_gui
