/*
 * Covers the note slider, from its note names and value box to the colours it inherits, and the
 * indicator lamp, whose timing is watched by running the message loop. The slider tests are
 * immediate, while the lamp test depends on real time and is written to bear a slow machine.
 */
#include "gui/controls/NoteSlider.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "support/TestFixtures.h"

#include <gtest/gtest.h>

using qdk_gui::Indicator;
using qdk_gui::NoteSlider;

TEST (NoteSlider, NoteNamesFollowTheOctaveOffsets)
{
    struct Case
    {
        int note, extra;
        const char* text;
    };
    // The octave is the note divided by 12, less 2, plus the offset: 61 is 5 * 12 + 1, so "C#3",
    // or "C#4" with an offset of 1. Note 127 is 10 * 12 + 7, so "G8".
    const Case cases[] = {
        {59, 0, "B2"},
        {60, 0, "C3"},
        {61, 0, "C#3"},
        {0, 0, "C-2"},
        {127, 0, "G8"},
        {59, 1, "B3"},
        {60, 1, "C4"},
        {61, 1, "C#4"},
        {-1, 0, ""},
        // Below -1 there is no note, and no pitch class to look up.
        {-2, 0, ""},
        {-5, 0, ""},
        {-13, 1, ""},
    };
    for (const auto& c : cases)
    {
        NoteSlider slider ("note", false, c.extra);
        EXPECT_EQ (slider.getTextFromValue (c.note), c.text) << c.note << " " << c.extra;
    }
}

TEST (NoteSlider, TheValueBoxIsBoldWhiteAndReadsNumbersOnly)
{
    NoteSlider slider ("note", false, 0);
    // The range starts at -1 because that value means no note and leaves the box blank.
    slider.setRange (-1, 127, 1);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 16);
    slider.setSize (60, 80);
    slider.setValue (64, juce::dontSendNotification);

    ASSERT_NE (slider.text_box, nullptr);
    EXPECT_TRUE (slider.text_box->getFont().isBold());
    EXPECT_EQ (slider.text_box->getFont().getHeight(), 14.0f);
    EXPECT_EQ (slider.text_box->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (slider.text_box->getText(), "E3");

    EXPECT_EQ (slider.getValueFromText ("64"), 64.0);
    EXPECT_NE (slider.getValueFromText ("C3"), 60.0) << "a typed note name is not read as a note";

    slider.setValue (-1, juce::dontSendNotification);
    EXPECT_EQ (slider.text_box->getText(), "");
}

// The note slider's own look changes only its value box: its track and thumb take the colours of
// the look around it, also when that look arrives later.
TEST (NoteSlider, TrackAndThumbTakeTheColoursOfTheSurroundingLook)
{
    qdk_gui::VoxarelleLookAndFeel program;
    program.setColour (juce::Slider::trackColourId, juce::Colour (0xff404040));
    program.setColour (juce::Slider::thumbColourId, juce::Colour (0xff3080e0));

    juce::Component panel;
    NoteSlider slider ("Split", false, 0);
    panel.addAndMakeVisible (slider);
    panel.setLookAndFeel (&program);
    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId).getARGB(), 0xff404040u);
    EXPECT_EQ (slider.findColour (juce::Slider::thumbColourId).getARGB(), 0xff3080e0u);

    juce::Component other;
    other.setLookAndFeel (&program);
    program.setColour (juce::Slider::trackColourId, juce::Colour (0xff202020));
    // Adding the slider here takes it out of the first panel. The track colour was changed just
    // before, so the new value shows that the slider picks its colours up again on the move.
    other.addAndMakeVisible (slider);
    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId).getARGB(), 0xff202020u);

    // The looks are detached while the program look still exists, and the slider leaves its parent
    // first, as that parent is destroyed before it.
    other.removeChildComponent (&slider);
    panel.setLookAndFeel (nullptr);
    other.setLookAndFeel (nullptr);
}

TEST (Indicator, StaysLitUntilThePeriodAfterTheLastTrigger)
{
    Indicator lamp;
    lamp.setSize (10, 10);
    EXPECT_FALSE (lamp.is_lit());

    lamp.trigger();
    EXPECT_TRUE (lamp.is_lit());
    vx_test::runMessageLoopFor (100);
    // Read on the lamp's own clock before the trigger, so a pause of this thread after it can only
    // make the measured time longer, never shorter.
    const auto second = juce::Time::getMillisecondCounter();
    lamp.trigger();

    vx_test::runMessageLoopFor (80);
    // If the loop ran late and the period is already over, the lamp may rightly be off, so the
    // check is skipped.
    if (juce::Time::getMillisecondCounter() - second < (juce::uint32) lamp.period_ms)
    {
        EXPECT_TRUE (lamp.is_lit()) << "the second trigger restarted the period";
    }

    ASSERT_TRUE (vx_test::runMessageLoopUntil ([&] { return !lamp.is_lit(); }, 2000));
    // The unsigned difference stays right even when the millisecond counter wraps round.
    EXPECT_GE (juce::Time::getMillisecondCounter() - second, (juce::uint32) lamp.period_ms);

    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        lamp.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (5, 5), lamp.off_colour);
    lamp.trigger();
    {
        // The same image is painted again without clearing, so the lit colour has to cover the
        // earlier one.
        juce::Graphics g (image);
        lamp.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (5, 5), lamp.on_colour);
}
