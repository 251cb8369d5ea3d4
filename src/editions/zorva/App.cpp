#include "editions/zorva/App.h"

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "editions/zorva/ZorvaPreset.h"
#include "gui/controls/VoxarelleLookAndFeel.h"
#include "midi/MIDIProcessor.h"

namespace qdk_vx::Zorva
{
namespace
{
constexpr auto main_bank_item_tag = "Patch";
constexpr auto main_bank_list_tag = "Patches";
constexpr int main_bank_kind = 1;
constexpr auto parameter_set_name = "Default";

Presets* make_main_bank()
{
    return new Presets (App::main_bank_name, main_bank_item_tag, main_bank_list_tag, App::main_bank_size,
                        main_bank_kind, App::main_bank_banks);
}
} // namespace

App::App (qdk_audio_app::AudioProcessor_Base* owner)
    : AudioApp_Base (owner, version_text, make_main_bank(), 0, new AppState (owner))
{
    if (get_flag ("os_2.0"))
        presets->resize (os2_bank_size, os2_bank_banks);
}

App::~App() = default;

std::unique_ptr<juce::LookAndFeel> App::create_look_and_feel (int)
{
    return std::make_unique<qdk_gui::VoxarelleLookAndFeel>();
}

std::unique_ptr<qdk_midi::Preset> App::create_preset (int index, const juce::String& name, bool)
{
    // Placeholders leave the parameter set as it is; only a loaded patch resets it.
    return std::make_unique<Preset> (midi_processor.get(), index, name, false);
}

void App::build_data_model (bool)
{
    set_parameters (std::make_unique<Parameters> (app_state.get(), parameter_set_name));
    set_midi_processor (new qdk_midi::MIDIProcessor (this, nullptr, parameters.get()));
    parameters->set_midi_processor (midi_processor.get());
    initialise_midi();
}
} // namespace qdk_vx::Zorva
