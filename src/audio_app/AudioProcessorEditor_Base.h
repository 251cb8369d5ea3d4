#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qdk_audio_app
{
class AudioProcessor_Base;

/** The editor the host (or the standalone window) shows for the processor.

    It holds no panels of its own: the application object's main window is attached to it as a
    child. Until that window exists it paints itself black.
*/
class AudioProcessorEditor_Base : public juce::AudioProcessorEditor
{
public:
    explicit AudioProcessorEditor_Base (AudioProcessor_Base& processor);
    ~AudioProcessorEditor_Base() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 800;

private:
    juce::Component content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditor_Base)
};
} // namespace qdk_audio_app
