#include "editions/zorva/AudioProcessor.h"
#include "editions/zorva/App.h"
#include "editions/zorva/AppState.h"
#include "editions/zorva/EmulatedSynthOffer.h"
#include "platform/Displays.h"

namespace qdk_vx::Zorva
{
AudioProcessor::AudioProcessor()
{
    // Before any thread of the instance runs: see make_desktop_before_threads.
    qdk_platform::make_desktop_before_threads();

    // The edition decides what the device list offers beside the system's devices.
    qdk_platform::offer_emulated_synth();

    // Every new processor gets a fresh process-wide settings object bound to itself. The previous
    // object lives on until the last thread still reading it lets go.
    qdk_app::exchange_global_app_state (std::make_shared<AppState> (this));

    app = std::make_unique<App> (this);
}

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
