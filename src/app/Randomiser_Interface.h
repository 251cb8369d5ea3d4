#pragma once

#include <juce_core/juce_core.h>

namespace qdk_app
{
/** The randomiser panel that every Rand of the editor goes through, so that a section's or a
    virtual macro's Rand uses the mode and amounts the user set there. The main window that has one
    implements this; panels find it by asking their window.
*/
class Randomiser_Interface
{
public:
    virtual ~Randomiser_Interface() = default;

    /** One randomisation with the panel's mode and amounts: section -1 is the whole patch, prefix
        a path filter, all_controls ignores Dials Only. False when nothing ran.
    */
    virtual bool randomise (int section, const juce::String& prefix, bool all_controls, bool send) = 0;
};
} // namespace qdk_app
