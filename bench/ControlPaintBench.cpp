#include <benchmark/benchmark.h>

#include <cmath>

#include "gui/controls/Controls.h"
#include "app/Skin.h"
#include "gui/controls/VoxarelleLookAndFeel.h"

// Painting single controls into an image with the software renderer: a full editor page of about
// 150 controls should repaint in under 8 ms, i.e. under about 50 us per control. A knob being
// turned paints a value it has not shown before on every frame: under 25 us each.

namespace
{
std::unique_ptr<qdk_gui::MySlider> make_control (juce::Slider::SliderStyle style, int w, int h)
{
    auto s = std::make_unique<qdk_gui::MySlider> ("bench");
    s->setSliderStyle (style);
    s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    s->setRange (0.0, 127.0, 1.0);
    s->setValue (90.0, juce::dontSendNotification);
    s->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff4a90d9));
    s->setColour (juce::Slider::thumbColourId, juce::Colour (0xff4a90d9));
    s->setSize (w, h);
    return s;
}

/** Paints the control again and again; with new_values, at a value never painted before each
    time (a fine range walked in steps that never repeat), as while it is turned.
*/
void paint_loop (benchmark::State& state, juce::Slider::SliderStyle style, int w, int h, bool new_values = false)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qdk_app::Skin skin;
    skin.slider_style = (int) state.range (0);
    skin.make_current();

    qdk_gui::VoxarelleLookAndFeel laf;
    auto control = make_control (style, w, h);
    control->setLookAndFeel (&laf);
    juce::Image image (juce::Image::ARGB, w, h, true);

    if (new_values)
        control->setRange (0.0, 127.0, 0.0);
    double value = 0.0;

    for (auto _ : state)
    {
        if (new_values)
        {
            // A step of 127 / golden ratio squared: the values fill the range and never recur.
            value = std::fmod (value + 48.5097, 127.0);
            control->setValue (value, juce::dontSendNotification);
        }
        image.clear (image.getBounds());
        juce::Graphics g (image);
        control->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (w / 2, h / 2));
    }
    control->setLookAndFeel (nullptr);
    qdk_app::Skin().make_current();
}
} // namespace

// Argument: the skin's slider style (-1 default look, 1 dashed, 2 drawable, 3 arc-only).
static void BM_PaintKnob48 (benchmark::State& state)
{
    paint_loop (state, juce::Slider::RotaryHorizontalVerticalDrag, 48, 48);
}
BENCHMARK (BM_PaintKnob48)->Arg (-1)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMicrosecond);

// The same knob while it is turned: a new value on every paint, so nothing kept by value serves.
static void BM_PaintKnob48_NewValue (benchmark::State& state)
{
    paint_loop (state, juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, true);
}
BENCHMARK (BM_PaintKnob48_NewValue)->Arg (-1)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMicrosecond);

static void BM_PaintSlider200x20 (benchmark::State& state)
{
    paint_loop (state, juce::Slider::LinearHorizontal, 200, 20);
}
BENCHMARK (BM_PaintSlider200x20)->Arg (-1)->Arg (3)->Unit (benchmark::kMicrosecond);
