/*
 * Gives every child an equal share of the width; with a margin of 2, neighbours stand 4 apart.
 */
#include "gui/sequence/StepContainer.h"

namespace qdk_gui
{
void StepContainer::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;

    for (auto* child : getChildren())
        row.items.add (juce::FlexItem (*child).withFlex (1.0f).withMargin ({0, (float) margin, 0, (float) margin}));

    row.performLayout (getLocalBounds());
}
} // namespace qdk_gui
