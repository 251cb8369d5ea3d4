// The step editor, the motion page and the step-sequencer page in the gallery, built from the
// tests' synthetic descriptions (the edition describes no motion lanes and no sequencer tracks).

#include "GalleryPanels.h"

#include "app/ProcessFlags.h"
#include "gui/sequence/Motion.h"
#include "gui/sequence/SynthSeq.h"
#include "gui/sequence/SequenceTestDescriptions.h"

namespace vx_gallery
{
namespace
{
/** The layout flags for one picture; the desktop again afterwards. */
struct Layout_Scope
{
    explicit Layout_Scope (bool tablet) { qdk_app::layout_tablet = tablet; }
    ~Layout_Scope() { qdk_app::layout_tablet = false; }
};

// Gives n values on a sine that is shifted to run from 0 to 1 and then stretched over lo to hi;
// one cycle takes about nine steps. The cast drops the fraction of the offset before lo is added,
// so the first value is 63 for 0 to 127 and -1 for -64 to 63, and no value leaves the range.
std::vector<int> wave (int n, int lo, int hi)
{
    std::vector<int> values;
    for (int i = 0; i < n; ++i)
        values.push_back (lo + (int) ((hi - lo) * (0.5 + 0.5 * std::sin (i * 0.7))));
    return values;
}

Panel_Section step_editors()
{
    Panel_Section section{"Step editor", {}};

    {
        qdk_gui::MultiSlider slider;
        slider.create_value_labels (16);
        slider.setSize (480, 160);
        slider.set_values (wave (16, 0, 127), false);
        section.tiles.push_back ({"linear 0..127, 16 steps with value labels", paint (slider)});
    }
    {
        // The slider receives the address of this vector, so the vector is declared first and
        // outlives it. It has one entry for each of the 16 steps, as does the separate list of
        // enables below.
        std::vector<bool> shared (16, true);
        qdk_gui::MultiSlider slider (&shared);
        slider.set_range (-64, 63);
        slider.create_value_labels (16);
        slider.build_enable_row (true);
        slider.setSize (480, 200);
        std::vector<bool> enables (16, true);
        // Indices count from 0, so 3 and 9 are the steps that the caption calls 4 and 10.
        enables[3] = enables[9] = false;
        slider.set_values (wave (16, -64, 63), enables, false);
        section.tiles.push_back ({"bipolar -64..63 with the toggle row, steps 4 and 10 off", paint (slider)});
    }
    {
        qdk_gui::MultiSlider slider;
        slider.set_range (-512, 512);
        // Labels are requested as in the other cases, but 64 steps in 480 px leave 7.5 px each,
        // and the tile shows the editor without them.
        slider.create_value_labels (64);
        slider.setSize (480, 140);
        slider.set_values (wave (64, -512, 512), false);
        section.tiles.push_back ({"bipolar -512..512, 64 steps: no labels", paint (slider)});
    }
    return section;
}

Panel_Section motion_pages()
{
    Panel_Section section{"Motion page", {}};

    for (const bool tablet : {false, true})
    {
        // Declared before the page, so the flag is set when the page is built and is cleared only
        // after the page has been destroyed.
        Layout_Scope layout (tablet);
        qdk_gui::Motion page;
        // The parameter names and the shape of the lanes are set before ui_post_create(), which
        // builds the page's controls from them.
        page.description.parameter_paths = {"Cutoff", "Resonance", "Pan", "Level"};
        page.lane_bank.configure (true, true, true, true);
        // Four lanes of eight steps with four values each make 32 values per lane, which is the
        // count the loop below fills in. The step enables hold one entry for each of the eight
        // steps.
        page.lane_bank.init (4, 8, 4, 127);
        page.ui_post_create();
        page.global_step_enables.assign (8, true);

        // One parameter index for each lane. The loop runs over the lanes and indexes this array,
        // so it needs at least as many entries as the bank has lanes.
        const int params[] = {0, 1, 2, 3};
        for (size_t i = 0; i < page.lane_bank.lanes.size(); ++i)
        {
            auto& lane = page.lane_bank.lanes[i];
            lane.param = params[i];
            std::vector<int> data;
            // The curve swings around 63.5 and stays within 0 to 127. Each lane is shifted by one
            // radian so that the lanes differ: lane 0 starts at 63 and lane 1 at 116.
            for (int k = 0; k < 32; ++k)
                data.push_back ((int) (63.5 + 63.5 * std::sin ((double) k * 0.2 + (double) i)));
            lane.set (data, {});
        }
        page.lane_bank.lanes[2].on = false;
        page.setSize (tablet ? 800 : 900, tablet ? 400 : 300);
        // The data and the switched-off lane were written straight into the bank, so it is
        // reloaded once they and the page size are set.
        page.lane_bank.reload();
        // The colour is set by hand to show the button as it looks after an edit, as no edit is
        // made through the page.
        page.send_button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8b0000));
        section.tiles.push_back ({tablet ? "tablet: lanes in a row, switches below, edited (Send dark red)"
                                         : "desktop: 4 lanes x 8 steps x 4 values, lane 3 off, edited (Send dark red)",
                                  paint (page)});
    }
    return section;
}

Panel_Section sequencer_pages()
{
    Panel_Section section{"Step-sequencer page", {}};

    for (const bool tablet : {false, true})
    {
        Layout_Scope layout (tablet);
        qdk_gui::SynthSeq page;
        page.step_bank.init (vx_test::sequencer_description());
        auto& track = page.current_seq.tracks[0];
        // Only the first track gets a pattern. Notes stay within 48 to 71 and wrap after 24
        // semitones, so step 5 gets 48 + 25 % 24 = 49. Velocities stay within 40 to 119, so step 8
        // gets 40 + 88 % 80 = 48. Steps 0, 3, 6 and so on are triggered.
        for (size_t s = 0; s < track.steps.size(); ++s)
        {
            track.steps[s].note = 48 + (int) (s * 5) % 24;
            track.steps[s].vel = 40 + (int) (s * 11) % 80;
            track.steps[s].trig = s % 3 == 0;
        }
        page.current_seq.bpm = 120.0f;
        page.current_seq.swing = 60;
        page.current_seq.gate = 50;
        page.current_seq.res = 2;
        page.current_seq.on[5] = false;
        // The bank gets a pointer to the page's own sequence, so both live equally long. It is
        // handed over once the steps and settings are filled in.
        page.step_bank.set_sequence (&page.current_seq);
        page.send_button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
        page.setSize (tablet ? 1000 : 1080, tablet ? 560 : 420);
        section.tiles.push_back ({tablet ? "tablet: settings in a row, tracks in a row"
                                         : "desktop: 4 tracks x 16 steps, trig row, note lane, velocity lane",
                                  paint (page)});
    }
    return section;
}
} // namespace

std::vector<Panel_Section> sequence_sections()
{
    return {step_editors(), motion_pages(), sequencer_pages()};
}
} // namespace vx_gallery
