/*
 * Sets up the fake application's own settings, records host MIDI under a lock, and swaps the
 * process-wide settings object for the life of a scope.
 */
#include "support/FakeAudioApp.h"

namespace vx_test
{
FakeAudioApp::FakeAudioApp()
    : state ("Voxarelle-Zorva", "Zorvasynth", "Zorvasynth", 0, {})
{
}

void FakeAudioApp::queue_host_midi (const juce::MidiMessage& message)
{
    std::lock_guard lock (host_midi_lock);
    host_midi.push_back (message);
}

std::vector<juce::MidiMessage> FakeAudioApp::get_host_midi()
{
    std::lock_guard lock (host_midi_lock);
    return host_midi;
}

ScopedGlobalAppState::ScopedGlobalAppState()
    : previous (qdk_app::exchange_global_app_state (
          std::make_shared<qdk_app::AppState> ("Voxarelle-Zorva", "Zorvasynth", "Zorvasynth", 0, juce::StringArray())))
{
}

ScopedGlobalAppState::~ScopedGlobalAppState()
{
    // Puts the saved object back whatever is installed now, so a scope that called remove()
    // earlier ends the same way.
    qdk_app::exchange_global_app_state (previous);
}

void ScopedGlobalAppState::remove()
{
    qdk_app::exchange_global_app_state (nullptr);
}
} // namespace vx_test
