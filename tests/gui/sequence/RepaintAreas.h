#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vx_test
{
/** Installed as a component's cached image, records each area the component asks to repaint
    (an empty one for a whole repaint) instead of drawing anything.
*/
struct Repaint_Areas : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({});
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
};
} // namespace vx_test
