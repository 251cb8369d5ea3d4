#pragma once

#include "gui/controls/MyLabel.h"
#include "gui/controls/MySlider.h"
#include "gui/controls/MyTextButton.h"
#include "gui/panels/UIComponent_Base.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
class PerformanceMixer;
class PerformanceView;

/** The strip configuration of an edition, copied by value. Only the Level range reaches a control. */
struct PerformanceMixer_Config
{
    bool show_name_labels = false;
    int custom_count = 0;
    int level_min = 0, level_max = 127;
    int pan_min = -64, pan_max = 63;
    int reverb_min = 0, reverb_max = 127;
    int delay_min = 0, delay_max = 127;
    juce::StringArray list_a, list_b, list_c;
};

/** One channel strip of the performance mixer: a name label, a level bar and optional custom
    knobs. Pan, Reverb, Delay and Mute are made but not placed: nothing in the program gives them
    an action yet. No control is bound to a parameter.
*/
class PerformanceMixer_Channel : public UIComponent_Base, public juce::Button::Listener
{
public:
    struct Sizes
    {
        static constexpr int text_box_width = 80, text_box_height = 20;
        static constexpr int margin = 5, margin_phone = 2, knob_top = 2;
        static constexpr float level_flex = 4.0f, level_flex_phone = 3.0f;
        static constexpr float side_flex = 1.0f, side_flex_phone = 0.5f, bar_flex = 1.5f;
        static constexpr int mute_max = 50, mute_max_phone = 25;
    };

    PerformanceMixer_Channel (PerformanceMixer& owner, int index, const PerformanceMixer_Config* config);
    ~PerformanceMixer_Channel() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override {}

    PerformanceMixer& mixer;
    const PerformanceMixer_Config* config;
    int index;
    MyLabel label{"Label"};
    MySlider level{"Level"};
    MySlider pan{"Pan"};
    MySlider reverb{"Reverb"};
    MySlider delay{"Delay"};
    MyTextButton mute{"Mute"};
    juce::OwnedArray<MySlider> custom_knobs;
};

/** The performance page's mixer: a row of channel strips. Built by the edition's GUI creation and
    owned by the main window; this edition never places it.
*/
class PerformanceMixer : public UIComponent_Base
{
public:
    using Config = PerformanceMixer_Config;

    static constexpr juce::uint32 flat_background = 0xff202020;
    static constexpr int strip_gap = 5, strip_gap_phone = 2;
    static constexpr float label_font_height = 20.0f;

    PerformanceMixer (juce::Component* owner_unused, const juce::StringArray& labels, Config config);
    ~PerformanceMixer() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The height of the strips' label row: the hosting page's, 0 without a page. */
    int get_label_height() const;

    Config config;
    juce::OwnedArray<PerformanceMixer_Channel> strips;
    PerformanceView* page = nullptr;
};
} // namespace qdk_gui
