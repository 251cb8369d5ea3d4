#include "audio_app/AudioApp_Base.h"
#include "audio_app/MidiPortInitialiser.h"

namespace qdk_audio_app
{
bool AudioApp_Base::initialise_midi()
{
    if (app_state == nullptr || midi_processor == nullptr)
        return false;

    // A second run (a restored state names another device) replaces the first, whose pending
    // output attempts end with it.
    port_initialiser = std::make_unique<MidiPortInitialiser> (*app_state, *midi_processor);
    return port_initialiser->start();
}
} // namespace qdk_audio_app
