#pragma once

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "midi/MIDIProcessor.h"

namespace vx_gallery
{
/** The edition's set on a MIDI processor without ports, as panels find it through their links. */
struct Edition_Set
{
    Edition_Set()
        : settings (nullptr)
        , set (&settings)
        , engine (nullptr, nullptr, &set, nullptr, 113)
    {
        set.set_midi_processor (&engine);
        set.create_parameters();
    }

    qdk_vx::Zorva::AppState settings;
    qdk_vx::Zorva::Parameters set;
    qdk_midi::MIDIProcessor engine;
};
} // namespace vx_gallery
