#pragma once

#include "gui/controls/MyLabel.h"
#include "gui/controls/MyTextButton.h"
#include "gui/controls/UIControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <variant>

namespace qdk_midi
{
class Parameter;
}

namespace qdk_gui
{
/** The system's combo box: its name-label geometry, which the look-and-feel leaves room for. */
class MyCombo : public juce::ComboBox, public UIControl
{
public:
    explicit MyCombo (const juce::String& name = {})
        : juce::ComboBox (name)
    {
    }

    virtual bool has_name_label() const { return name_label_enabled && name_label != nullptr; }
    virtual bool is_label_on_left() const { return !label_on_top; }
    virtual int get_label_size() const { return label_size; }

    std::unique_ptr<MyLabel> name_label;
    bool name_label_enabled = true;
    bool label_on_top = true;
    int label_size = 15;
    int label_width = -1;
    int label_font_height = 15;
    int extra_height = 2;
    int box_height = -1;
    bool show_arrow = true;
};

/** The combo box whose pop-up is a selection grid; the look-and-feel honours its label geometry. */
class MultiCombo : public MyCombo
{
public:
    using MyCombo::MyCombo;
};

/** The system's slider: what the look-and-feel reads of it. */
class MySlider : public juce::Slider, public UIControl
{
public:
    explicit MySlider (const juce::String& name = {})
        : juce::Slider (name)
    {
    }

    /** The height the name-label font height's fraction form is taken of. */
    static constexpr int base_font_height = 20;

    /** Pixels (int) or a fraction of base_font_height (float). */
    std::variant<int, float> name_label_font_height{15};

    int get_name_label_font_height() const
    {
        if (const auto* f = std::get_if<float> (&name_label_font_height))
            return (int) (*f * (float) base_font_height);
        return std::get<int> (name_label_font_height);
    }

    bool choice_combo_shown() const noexcept { return choice_combo_flag && choice_combo != nullptr; }

    std::unique_ptr<MyLabel> name_label;
    bool show_name = false;
    bool label_above = true;
    bool choice_combo_flag = false;
    std::unique_ptr<juce::ComboBox> choice_combo;

    /** Not 0: the slider fills from its zero point. */
    int centre_origin = 0;

    /** The bound parameter; the skin indicator is shown only when its control kind was set. */
    qdk_midi::Parameter* parameter = nullptr;

    /** The level line of the bound parameter (a meter beside the track, 0..127). */
    bool level_line = false;
    int level = 0;
    bool level_colour = true;

    juce::Component* lift_reference = nullptr;
    juce::Component* lift_target = nullptr;
};
} // namespace qdk_gui
