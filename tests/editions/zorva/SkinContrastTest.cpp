// Every skin, as the settings page applies it to the program's own window, keeps its knobs and
// their texts readable: measured on pictures of a knob on the synth page (kept beside the test's
// output for a person to look at), the caption text stands out from the panel by at least 4.5:1 and
// what a knob's turn moves (pointer, value ring) by at least 3:1.

#include "editions/zorva/MainGUI.h"
#include "editions/zorva/SessionKnobs.h"
#include "gui/main/Setup.h"
#include "params/Parameter.h"
#include "params/Parameters.h"
#include "support/PictureChecks.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using vx_test::contrast;

/** The colour most pixels of the picture have. */
juce::Colour most_common (const juce::Image& image)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    return juce::Colour (std::max_element (counts.begin(), counts.end(),
                                           [] (const auto& a, const auto& b) { return a.second < b.second; })
                             ->first);
}

class SkinContrast : public vx_test::StandaloneProcessorFixture
{
};
} // namespace

TEST_F (SkinContrast, KnobsAndTheirTextsStandOutInEverySkin)
{
    auto editor = make_editor();
    ASSERT_TRUE (editor != nullptr && wait_for_main_window (editor));
    auto* window = dynamic_cast<qdk_vx::Zorva::MainGUI*> (editor->get_main_gui());
    ASSERT_NE (window, nullptr);
    window->help_toggled (false);
    auto* page = window->get_setup();
    auto* set = app().get_parameters();
    ASSERT_TRUE (page != nullptr && set != nullptr);

    // The first knob in parameter order that shows, with its caption.
    juce::Slider* knob = nullptr;
    juce::Label* caption = nullptr;
    qdk_midi::Parameter* parameter = nullptr;
    for (int i = 0; i < set->size() && knob == nullptr; ++i)
    {
        auto* p = set->get_param (i);
        auto* slider = p != nullptr ? vx_test::knob_of (p->control) : nullptr;
        if (slider == nullptr || slider->getSliderStyle() != juce::Slider::RotaryVerticalDrag ||
            !vx_test::shown_within (*slider, *editor) || slider->getWidth() < 20)
            continue;
        for (auto* child : p->control->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->isVisible() && label->getText().isNotEmpty())
                caption = label;
        if (caption != nullptr)
            knob = slider, parameter = p;
    }
    ASSERT_NE (knob, nullptr) << "no knob with a caption shows";

    const auto output = juce::File (VX_TEST_BINARY_DIR).getChildFile ("session_output").getChildFile ("skin_contrast");
    output.createDirectory();

    for (int skin = 0; skin < page->skin.getNumItems(); ++skin)
    {
        const auto name = page->skin.getItemText (skin);
        SCOPED_TRACE (name);
        page->skin.setSelectedItemIndex (skin, juce::sendNotificationSync);
        vx_test::runMessageLoopFor (100);

        auto picture_at = [&] (double value)
        {
            knob->setValue (value, juce::dontSendNotification);
            return editor->createComponentSnapshot (editor->getLocalArea (knob, knob->getLocalBounds()), false);
        };
        const auto low = picture_at (knob->getMinimum()), high = picture_at (knob->getMaximum());
        knob->setValue (parameter->get_value(), juce::dontSendNotification);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (output.getChildFile ("skin_" + juce::String (skin) + "_knob.png"));
        out.setPosition (0);
        out.truncate();
        png.writeImageToStream (high, out);

        // What the turn moved (pointer, value ring), against the panel around the knob: its core,
        // leaving out the soft edges, must stand out.
        const auto panel = juce::Colour (low.getPixelAt (0, 0));
        std::vector<double> moved;
        for (int y = 0; y < low.getHeight(); ++y)
            for (int x = 0; x < low.getWidth(); ++x)
                if (low.getPixelAt (x, y) != high.getPixelAt (x, y))
                    moved.push_back (
                        std::max (contrast (low.getPixelAt (x, y), panel), contrast (high.getPixelAt (x, y), panel)));
        ASSERT_GT (moved.size(), 20u) << "a turn of the knob changes nothing on screen";
        std::sort (moved.begin(), moved.end());
        EXPECT_GE (moved[moved.size() * 3 / 4], 3.0) << "the knob's pointer is hard to see";

        // The caption: its brightest or darkest pixel is the text colour; the commonest is what it
        // stands on.
        const auto text =
            editor->createComponentSnapshot (editor->getLocalArea (caption, caption->getLocalBounds()), false);
        const auto ground = most_common (text);
        double best = 1.0;
        for (int y = 0; y < text.getHeight(); ++y)
            for (int x = 0; x < text.getWidth(); ++x)
                best = std::max (best, contrast (text.getPixelAt (x, y), ground));
        EXPECT_GE (best, 4.5) << "the caption " << caption->getText() << " is hard to read";
    }
}
