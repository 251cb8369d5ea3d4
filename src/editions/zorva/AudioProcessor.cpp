#include "editions/zorva/AudioProcessor.h"

namespace qdk_vx::Zorva
{
AudioProcessor::AudioProcessor() = default;
AudioProcessor::~AudioProcessor() = default;
} // namespace qdk_vx::Zorva

// The plug-in creation function, used by the VST3 wrapper and by the standalone holder alike:
// construction is followed at once by the processor's initialisation on the same thread.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new qdk_vx::Zorva::AudioProcessor();
    processor->initialise();
    return processor;
}
