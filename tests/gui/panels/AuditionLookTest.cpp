// The audition panel's file list on the dark panel: its text boxes draw dark or see-through, never
// the framework's white, whatever look-and-feel the list is given later.

#include "gui/controls/VoxarelleLookAndFeel.h"
#include "gui/panels/PreviewFileBrowserComponent.h"

#include <gtest/gtest.h>

namespace
{
std::vector<juce::TextEditor*> text_boxes (juce::Component& root)
{
    std::vector<juce::TextEditor*> found;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (&c))
            found.push_back (editor);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (root);
    return found;
}

bool light_and_opaque (juce::Colour c)
{
    return c.getAlpha() > 0x40 && c.getPerceivedBrightness() > 0.5f;
}
} // namespace

TEST (AuditionLook, TheFileListsTextBoxesFollowTheDarkLook)
{
    // Built under the program's look, as the panel is, then given a look of its own.
    qdk_gui::VoxarelleLookAndFeel look, other;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    {
        qdk_gui::PreviewFileBrowserComponent list (nullptr, nullptr);
        for (const bool relooked : {false, true})
        {
            if (relooked)
                list.setLookAndFeel (&other);
            const auto boxes = text_boxes (list);
            ASSERT_FALSE (boxes.empty());
            for (auto* box : boxes)
            {
                EXPECT_FALSE (light_and_opaque (box->findColour (juce::TextEditor::backgroundColourId)))
                    << (relooked ? "after a new look" : "as built");
                EXPECT_GT (box->findColour (juce::TextEditor::textColourId).getPerceivedBrightness(), 0.5f);
            }
        }
        list.setLookAndFeel (nullptr);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
