#include "audio_app/AudioApp_Base.h"

namespace qdk_audio_app
{
// STAND-IN until the port initialiser lands: it opens no port, so port 0 keeps its initial state
// and every MIDI send is refused by the closed output.
bool AudioApp_Base::initialise_midi()
{
    return false;
}
} // namespace qdk_audio_app
