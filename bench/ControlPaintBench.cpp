#include <benchmark/benchmark.h>

#include "gui/controls/Controls.h"
#include "app/Skin.h"
#include "gui/controls/VoxarelleLookAndFeel.h"

// Painting single controls into an image with the software renderer: a full editor page of about
// 150 controls should repaint in under 8 ms, i.e. under about 50 us per control.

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

void paint_loop (benchmark::State& state, juce::Slider::SliderStyle style, int w, int h)
{
    juce::ScopedJuceInitialiser_GUI gui;
    qdk_app::Skin skin;
    skin.slider_style = (int) state.range (0);
    skin.make_current();

    qdk_gui::VoxarelleLookAndFeel laf;
    auto control = make_control (style, w, h);
    control->setLookAndFeel (&laf);
    juce::Image image (juce::Image::ARGB, w, h, true);

    for (auto _ : state)
    {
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

static void BM_PaintSlider200x20 (benchmark::State& state)
{
    paint_loop (state, juce::Slider::LinearHorizontal, 200, 20);
}
BENCHMARK (BM_PaintSlider200x20)->Arg (-1)->Arg (3)->Unit (benchmark::kMicrosecond);
