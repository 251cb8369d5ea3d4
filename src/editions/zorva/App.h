#pragma once

#include "audio_app/AudioApp_Base.h"

#include "library/Presets.h"

namespace qdk_midi
{
class MIDIProcessor;
}

namespace qdk_vx::Zorva
{
/** The Zorvasynth edition's application object: its settings object, its main bank and
    sub-banks, the data model it builds (parameter set and MIDI processor), its browser database
    with the bank-archive handlers, and the restore of a plug-in state.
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

    static constexpr int sub_bank_kind = 2;
    static constexpr int mod_bank_size = 16;
    static constexpr int delay_bank_size = 8;
    static constexpr int reverb_bank_size = 8;
    static constexpr int osc_bank_size = 16;

    explicit App (qdk_audio_app::AudioProcessor_Base* processor);

    /** Gives a parameter set this edition's arrangement of the parameter menu (its group and
        group-name lists).
    */
    static void arrange_parameter_menu (qdk_midi::Parameters& set);

    /** Notes off on the instrument, then the sub-banks from the oscillators back to the mods. */
    ~App() override;

    std::unique_ptr<juce::LookAndFeel> create_look_and_feel (int skin_id) override;
    std::unique_ptr<qdk_midi::Preset> create_preset (int index, const juce::String& name, bool force) override;

    /** The parameter set "Default", the MIDI processor, the data initialisation, then the MIDI
        ports.
    */
    void build_data_model (bool first) override;

    /** The generic data initialisation, then the browser database's category and genre options. */
    void init_app_data (bool force) override;

    /** The edition's browser database with the bank-archive handlers, then the generic work. */
    void data_init_completed() override;

    /** true builds the edition's main window (once), false lets it build its views. */
    void create_gui (bool first_phase) override;

    qdk_midi::Presets& get_mods() noexcept { return mods; }
    qdk_midi::Presets& get_delays() noexcept { return delays; }
    qdk_midi::Presets& get_reverbs() noexcept { return reverbs; }
    qdk_midi::Presets& get_oscs() noexcept { return oscs; }

protected:
    /** The data model's MIDI processor, registered with this object by its constructor. */
    virtual qdk_midi::MIDIProcessor* make_midi_processor();

    /** The restored patch's effect types give the effect knobs their names and ranges. */
    void on_plugin_patch_read (qdk_midi::Preset& patch) override;

private:
    // Destroyed in reverse order: oscillators, reverbs, delays, mods.
    qdk_midi::Presets mods, delays, reverbs, oscs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (App)
};
} // namespace qdk_vx::Zorva
