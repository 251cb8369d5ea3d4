#pragma once

#include "audio_app/AppState.h"

namespace qdk_vx::Zorva
{
/** The Zorvasynth edition's settings object: its names, port names, colours and feature flags. */
class AppState : public qdk_audio_app::AppState
{
public:
    explicit AppState (qdk_audio_app::AudioProcessor_Base* processor);
    ~AppState() override;

    /** The program version as a number, for the update check. */
    static constexpr int program_version_number = 2040;

    static constexpr juce::uint32 edition_colour = 0xffcf4a20;
    static constexpr juce::uint32 accent_colour = 0xffff8c00;

    /** The instrument's patch categories, in the order of their numbers. */
    static juce::StringArray edition_patch_categories();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppState)
};
} // namespace qdk_vx::Zorva
