// The name of what plays, beside the patch bar's strip in the program's window as it starts: the
// first patch's name shows at once, readable on its field, and each step of the bar names the
// patch it reached, whatever its number.

#include "gui/main/MainGUI_Base.h"
#include "gui/panels/Presets_UI.h"
#include "gui/panels/StatusBar.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
class WhatPlays : public vx_test::StandaloneProcessorFixture
{
protected:
    // The bank's patches as a first start writes them, so that the bar has names to show.
    WhatPlays() { write_first_patch_files = true; }
};

TEST_F (WhatPlays, TheStatusBarNamesEachPatchTheBarReachesFromTheFirstStart)
{
    auto editor = make_editor();
    ASSERT_TRUE (wait_for_main_window (editor));
    auto* window = dynamic_cast<qdk_gui::MainGUI_Base*> (editor->get_main_gui());
    ASSERT_TRUE (window != nullptr && window->presets_ui != nullptr && window->status_bar != nullptr);
    auto& bar = *window->presets_ui;
    auto& label = window->status_bar->name_label;
    ASSERT_TRUE (runUntil ([&] { return bar.current_name.isNotEmpty(); }, 30000)) << "the bar shows no patch";

    ASSERT_TRUE (vx_test::shown_within (label, *editor));
    ASSERT_GT (label.getWidth(), 40);
    ASSERT_TRUE (editor->getLocalBounds().contains (editor->getLocalArea (&label, label.getLocalBounds())));
    const auto text = label.findColour (juce::Label::textColourId);
    const auto field = label.findColour (juce::Label::backgroundColourId);
    EXPECT_GT (std::abs (text.getPerceivedBrightness() - field.getPerceivedBrightness()), 0.5f);

    // The first patch, then two steps on: a patch's number must not be confused with the kind
    // of patch its collection reports with it.
    for (int step = 0; step < 3; ++step)
    {
        if (step > 0)
        {
            const int before = bar.current_index;
            ASSERT_TRUE (window->keyPressed (juce::KeyPress ('=', {}, '=')));
            ASSERT_TRUE (runUntil ([&] { return bar.current_index == before + 1; }, 10000)) << step;
            vx_test::runMessageLoopFor (100);
        }
        SCOPED_TRACE ("patch " + juce::String (bar.current_index + 1));
        EXPECT_TRUE (bar.current_name.isNotEmpty());
        EXPECT_EQ (label.getText(), bar.current_name);
    }
}
} // namespace
