#include <benchmark/benchmark.h>

#include "app/Skin.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "gui/controls/LabeledControl.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/panels/UIComponent_Base.h"
#include "midi/MIDIProcessor.h"

// A whole editor page at desktop size repainted with the software renderer: 150 knobs and faders
// bound to the edition's parameters through a panel. Goal: under 4 ms a repaint, under 8 ms the first
// paint of a page just built.

namespace
{
constexpr int page_width = 1600, page_height = 900;
constexpr int control_count = 150;

/** The page: 150 knobs and faders on a panel, bound to the edition's parameters. */
struct Page
{
    explicit Page (int slider_style)
    {
        skin.slider_style = slider_style;
        skin.make_current();
        juce::LookAndFeel::setDefaultLookAndFeel (&laf);
        set.set_midi_processor (&engine);
        set.create_parameters();

        panel.set_interfaces (nullptr, &engine);
        panel.setSize (page_width, page_height);

        // Two knobs to every fader, in rows across the page, each bound to a parameter with a range.
        const int columns = 19, cell_w = page_width / columns, cell_h = page_height / 8;
        for (int i = 0, index = 0; controls.size() < control_count && index < set.size(); ++index)
        {
            auto* p = set.get_param (index);
            if (p == nullptr || p->midi.max - p->midi.min < 2 || p->midi.remote)
                continue;
            auto* c = controls.add (new qdk_gui::LabelSlider (p->names.title, false, nullptr));
            auto& s = c->get_slider_ref();
            s.setSliderStyle (i % 3 == 2 ? juce::Slider::LinearVertical : juce::Slider::RotaryVerticalDrag);
            s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            c->set_label_layout (true, 0, -1, 16, 13, -1, {});
            panel.addAndMakeVisible (c);
            c->setBounds ((i % columns) * cell_w + 2, (i / columns) * cell_h + 2, cell_w - 4, cell_h - 4);
            panel.attach_control (c, p->index, 0, 0);
            s.setValue (p->midi.min + (p->midi.max - p->midi.min) * ((i * 37) % 100) / 100.0,
                        juce::dontSendNotification);
            ++i;
        }
    }

    ~Page()
    {
        panel.detach_controls();
        panel.removeAllChildren();
        controls.clear();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        qdk_app::Skin().make_current();
    }

    void paint (juce::Image& image)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (page_width / 2, page_height / 2));
    }

    qdk_app::Skin skin;
    qdk_gui::VoxarelleLookAndFeel laf;
    qdk_vx::Zorva::AppState settings{nullptr};
    qdk_vx::Zorva::Parameters set{&settings};
    qdk_midi::MIDIProcessor engine{nullptr, nullptr, &set, nullptr, 113};
    qdk_gui::UIComponent_Base panel{"Page"};
    juce::OwnedArray<qdk_gui::LabelSlider> controls;
};

void repaint_page (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Page page ((int) state.range (0));
    state.counters["controls"] = (double) page.controls.size();

    juce::Image image (juce::Image::ARGB, page_width, page_height, true, juce::SoftwareImageType());
    for (auto _ : state)
        page.paint (image);
}

/** The first paint of a page just built, as when a page is first shown: a new page and look each
    time, so nothing the look keeps from an earlier paint serves.
*/
void first_paint_page (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image image (juce::Image::ARGB, page_width, page_height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        state.PauseTiming();
        auto page = std::make_unique<Page> ((int) state.range (0));
        state.counters["controls"] = (double) page->controls.size();
        image.clear (image.getBounds());
        state.ResumeTiming();

        page->paint (image);

        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
} // namespace

// Argument: the skin's slider style (-1 default look, 1 dashed, 2 drawable, 3 arc-only).
static void BM_RepaintPanelOf150Controls (benchmark::State& state)
{
    repaint_page (state);
}
BENCHMARK (BM_RepaintPanelOf150Controls)->Arg (-1)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMillisecond);

// The same page painted for the first time. Goal: under 8 ms.
static void BM_FirstPaintPanelOf150Controls (benchmark::State& state)
{
    first_paint_page (state);
}
BENCHMARK (BM_FirstPaintPanelOf150Controls)
    ->Arg (-1)
    ->Arg (1)
    ->Arg (2)
    ->Arg (3)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);
