#pragma once

#include "gui/controls/Bound_Control.h"
#include "gui/controls/MyCombo.h"
#include "gui/controls/MyLabel.h"
#include "gui/controls/SelectionComponent.h"
#include "gui/controls/Touch_Base.h"
#include "gui/controls/UIControl.h"
#include "params/Parameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qdk_gui
{
/** The knob and fader of every synthesizer panel: a framework slider bound to one parameter, with
    six value-text formats, an optional name label above and choice combo below, the mapping
    overlay and selection clicks, the host gesture flags, alternative clicks, spring back to a rest
    value and long press on touch layouts.
*/
class MySlider : public juce::Slider,
                 public UIControl,
                 public juce::ComboBox::Listener,
                 public Touch_Base,
                 public Bound_Control<MySlider>
{
public:
    explicit MySlider (const juce::String& name = {}, bool flag = false);
    ~MySlider() override;

    void set_parameter (qdk_midi::Parameter* p) override;
    void set_mapping_target (qdk_app::Mapping_Interface* target, int mode, bool selected) override;
    void set_mapping_selected (bool selected) override
    {
        mapping_selected = selected;
        repaint();
    }
    int get_int_a() override { return (int) getMinimum(); }
    int get_int_b() override { return (int) getMaximum(); }
    void set_label_font_height (int height);
    void set_choice_combo (bool show, juce::Component* popup_parent, const juce::StringArray& items,
                           const SelectionComponent::Options& options, int width, int font_height, int label_height);
    /** Shows a name label with the slider's name above it (or removes it); a font height of -1
        keeps the current one, a non-empty control name becomes the label's control name.
    */
    void show_name_label (bool show, int font_height = -1, const juce::String& control_name = {});
    /** Sets the text of the name label and of the caption of the labelled control that owns it. */
    void control_set_label_texts (const juce::String& text);
    /** -1 takes the current value. */
    void set_rest_value (int value);
    void set_spring_back (bool on) { spring_back = on; }

    /** The name-label height in pixels: name_label_height as an int, or that factor of
        label_font_height.
    */
    int get_name_label_font_height() const;
    bool choice_combo_shown() const noexcept { return choice_combo_flag && choice_combo != nullptr; }

    /** Whether the bound parameter's value is shown in the fine (7-bit units with hundredths) form. */
    bool parameter_wants_fine_text() const;
    /** The high part, a point and the low part in hundredths of a 14-bit value. */
    static juce::String fine_text (int v);

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;
    void valueChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void colourChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void timerCallback (int id) override { Touch_Base::timerCallback (id); }
    void comboBoxChanged (juce::ComboBox* box) override;

    void set_value (int value, bool notify) override;
    void show_value (int value) override;
    juce::Slider* get_slider() override { return this; }

    static constexpr juce::uint32 dimmed_label_text = 0xff808080;
    static constexpr int overlay_outline = 5;

    bool flag = false;
    bool choice_combo_flag = false;
    bool spring_back = false;
    int choice_width = -1;
    /** Pixels (an int) or a factor of label_font_height (a double). */
    juce::var name_label_height{15};
    int name_label_colour_index = -1;
    int label_font_height = 15;
    int rest_value = 0;
    int value_at_release = 0;
    bool force_fine_display = false;
    bool draw_with_look_and_feel = true;
    bool mouse_is_down = false;
    int display_mode = 0;
    int display_min = -1, display_max = -1;
    juce::StringArray value_names;
    std::unique_ptr<MyLabel> name_label;
    std::unique_ptr<MultiCombo> choice_combo;
    juce::StringArray choice_items;
    juce::String shift_action_key;

    /** The look-and-feel draws the name label's room above the track only with this set. */
    bool label_above = true;
    /** Not 0: the slider fills from its zero point. */
    int centre_origin = 0;
    /** The level line of the bound parameter (a meter beside the track, 0..127). */
    bool level_line = false;
    int level = 0;
    bool level_colour = true;

private:
    juce::Colour table_colour (int index) const;

    /** While set, a colour change is noted instead of told: colours set together are told once. */
    bool holding_colour_changes = false;
    bool colour_change_held = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySlider)
};

/** The MySlider behind a slider-like control: the component itself when it is one, else null. */
MySlider* LabelSlider_as_slider (juce::Component* component);
MySlider* LabelSlider_as_slider (UIControl* control);
} // namespace qdk_gui
