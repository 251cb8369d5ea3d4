#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qdk_gui
{
/** A plain row that lays its children side by side with equal widths. */
class StepContainer : public juce::Component
{
public:
    StepContainer() = default;

    void resized() override;

    /** The horizontal margin at each side of every child. */
    int margin = 0;
};
} // namespace qdk_gui
