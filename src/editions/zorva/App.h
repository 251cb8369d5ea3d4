#pragma once

#include "audio_app/AudioApp_Base.h"

namespace qdk_vx::Zorva
{
/** The Zorvasynth edition's application object: its settings object, its main bank and the data
    model it builds (parameter set and MIDI processor).
*/
class App : public qdk_audio_app::AudioApp_Base
{
public:
    static constexpr auto version_text = "2.0.4";
    static constexpr auto main_bank_name = "ZorvaPatches";
    static constexpr int main_bank_size = 640;
    static constexpr int main_bank_banks = 5;
    static constexpr int os2_bank_size = 1024;
    static constexpr int os2_bank_banks = 8;

    explicit App (qdk_audio_app::AudioProcessor_Base* processor);
    ~App() override;

    std::unique_ptr<juce::LookAndFeel> create_look_and_feel (int skin_id) override;
    std::unique_ptr<qdk_midi::Preset> create_preset (int index, const juce::String& name, bool force) override;

    /** The parameter set "Default" and the MIDI processor, then the MIDI ports. */
    void build_data_model (bool first) override;

    /** The main window comes with a later step; until then the editor shows the placeholder. */
    void create_gui (bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (App)
};
} // namespace qdk_vx::Zorva
