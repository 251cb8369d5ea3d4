#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qdk_app
{
class AudioApp_Interface;

/** The parameter set as the application object holds it: it listens to the host's parameter
    changes and reads its settings from its owner.
*/
class Parameters_Interface : public juce::AudioProcessorListener
{
public:
    ~Parameters_Interface() override = default;

    /** The application object whose settings and flags the set reads from now on (null: the
        process-wide settings object again).
    */
    virtual void set_owner (AudioApp_Interface* owner) = 0;
};
} // namespace qdk_app
