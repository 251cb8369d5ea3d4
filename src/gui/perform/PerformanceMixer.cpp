// The performance mixer and its channel strips.

#include "gui/perform/PerformanceMixer.h"

#include "app/ProcessFlags.h"
#include "gui/perform/PerformanceView.h"
#include "midi/MIDIProcessor.h"

namespace qdk_gui
{
namespace
{
// Builds a mixer with one channel strip and lays it out in nested flex boxes, with proportions
// that differ between phone, tablet and desktop. Resizing the mixer sizes the strip, whose
// resized() then stacks label, level bar, knob rows and mute. The strip asks back through its
// mixer reference for the label height, which comes from the hosting page. Both resized() methods
// read the layout flags afresh, so a changed flag shows at the next resize.
bool phone()
{
    return qdk_app::layout_phone.load() || qdk_app::phone_mode.load();
}
} // namespace

//============================================================================== strip
PerformanceMixer_Channel::PerformanceMixer_Channel (PerformanceMixer& owner, int index_in,
                                                    const PerformanceMixer_Config* config_in)
    : UIComponent_Base ("PerformanceMixer_Channel")
    , mixer (owner)
    , config (config_in)
    , index (index_in)
{
    level.setRange (config->level_min, config->level_max, 1.0);
    level.setSliderStyle (juce::Slider::LinearBarVertical);
    level.setTextBoxStyle (juce::Slider::NoTextBox, false, Sizes::text_box_width, Sizes::text_box_height);
    addAndMakeVisible (level);

    pan.centre_origin = 1;
    if (config->show_name_labels && !phone())
        for (auto* knob : {&pan, &delay, &reverb})
            knob->show_name_label (true);

    // These knobs are disabled, so they show but take no input. The OwnedArray deletes them with
    // the strip, and a custom_count of 0 makes none.
    for (int i = 0; i < config->custom_count; ++i)
    {
        auto* knob = custom_knobs.add (new MySlider ("custom_" + juce::String (i)));
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, Sizes::text_box_width, Sizes::text_box_height);
        knob->setEnabled (false);
        addAndMakeVisible (knob);
    }
}

PerformanceMixer_Channel::~PerformanceMixer_Channel() = default;

void PerformanceMixer_Channel::resized()
{
    const bool on_phone = phone();
    const bool touch = qdk_app::is_phone_or_tablet();
    // A flex item only refers to its nested box, so all these boxes must stay alive until
    // performLayout() at the end.
    juce::FlexBox column, level_row, rows[3];
    column.flexDirection = juce::FlexBox::Direction::column;

    if (label.isVisible())
        column.items.add (juce::FlexItem (label).withHeight ((float) mixer.get_label_height()));

    // Equal empty items on both sides centre the bar: 1.5 of 1 + 1.5 + 1 parts is about 43% of the
    // width, and on a phone 1.5 of 0.5 + 1.5 + 0.5 is 60%.
    const float side = on_phone ? Sizes::side_flex_phone : Sizes::side_flex;
    level_row.items.add (juce::FlexItem().withFlex (side));
    level_row.items.add (juce::FlexItem (level).withFlex (Sizes::bar_flex));
    level_row.items.add (juce::FlexItem().withFlex (side));

    const bool others = pan.isVisible() || delay.isVisible() || reverb.isVisible() || mute.isVisible();
    const float m = others ? (float) (on_phone ? Sizes::margin_phone : Sizes::margin) : 0.0f;
    column.items.add (juce::FlexItem (level_row)
                          .withFlex (on_phone ? Sizes::level_flex_phone : Sizes::level_flex)
                          .withMargin ({m, 0, m, 0}));

    auto add_knob = [] (juce::FlexBox& row, juce::Component* c)
    {
        // OwnedArray returns null for an index past its end, so a strip with fewer custom knobs
        // simply gets fewer items in its rows.
        if (c != nullptr && c->isVisible())
            row.items.add (juce::FlexItem (*c).withFlex (1.0f).withMargin ({(float) Sizes::knob_top, 0, 0, 0}));
    };
    add_knob (rows[0], &pan);
    add_knob (rows[0], custom_knobs[0]);
    add_knob (rows[1], &delay);
    add_knob (rows[1], custom_knobs[1]);
    if (!touch)
        add_knob (rows[1], &reverb);
    else
    {
        add_knob (rows[2], &reverb);
        add_knob (rows[2], custom_knobs[2]);
    }
    // Rows take their share even when empty. On a desktop without mute, the level bar gets 4 of 4
    // + 1 + 1 parts, about two thirds of the height below the label.
    for (int r = 0; r < (touch ? 3 : 2); ++r)
        column.items.add (juce::FlexItem (rows[r]).withFlex (1.0f));

    if (mute.isVisible())
        column.items.add (juce::FlexItem (mute).withFlex (1.0f).withMaxHeight (
            (float) (on_phone ? Sizes::mute_max_phone : Sizes::mute_max)));

    column.performLayout (getLocalBounds().toFloat());
}

//============================================================================== mixer
PerformanceMixer::PerformanceMixer (juce::Component*, const juce::StringArray& labels, Config config_in)
    : UIComponent_Base ("PerformanceMixer")
    , config (std::move (config_in))
{
    // One strip, whatever the label list holds: the edition has a single channel to mix.
    auto* strip = strips.add (new PerformanceMixer_Channel (*this, 0, &config));
    // The strip points at the config member, not at the constructor's argument, so its pointer
    // stays valid while the mixer lives.
    addAndMakeVisible (strip);

    // Surplus labels are ignored. A strip without a text never has its label added here, and its
    // resized() leaves an invisible label out.
    for (int i = 0; i < strips.size() && i < labels.size(); ++i)
    {
        auto& label = strips[i]->label;
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (label_font_height));
        label.setText (labels[i], juce::dontSendNotification);
        strips[i]->addAndMakeVisible (label);
    }
}

PerformanceMixer::~PerformanceMixer() = default;

int PerformanceMixer::get_label_height() const
{
    return page != nullptr ? page->label_height : 0;
}

void PerformanceMixer::paint (juce::Graphics& g)
{
    auto* processor = const_cast<PerformanceMixer*> (this)->get_midi_processor();
    const bool flat = processor != nullptr && processor->skin == flat_skin;
    g.fillAll (flat ? juce::Colour (flat_background) : juce::Colours::black);
}

void PerformanceMixer::resized()
{
    juce::FlexBox row;
    const float gap = (float) (phone() ? strip_gap_phone : strip_gap);
    for (auto* strip : strips)
        row.items.add (juce::FlexItem (*strip).withFlex (1.0f).withMargin ({0, gap, 0, 0}));
    row.performLayout (getLocalBounds().toFloat());
}
} // namespace qdk_gui
