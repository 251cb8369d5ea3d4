#pragma once

#include "audio_app/AudioProcessor_Base.h"

namespace qdk_vx::Zorva
{
/** The processor that is instantiated, in the standalone program and in the plug-in. */
class AudioProcessor : public qdk_audio_app::AudioProcessor_Base
{
public:
    AudioProcessor();
    ~AudioProcessor() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor)
};
} // namespace qdk_vx::Zorva
