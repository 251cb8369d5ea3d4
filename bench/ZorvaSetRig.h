#pragma once

#include "editions/zorva/AppState.h"
#include "editions/zorva/Parameters.h"
#include "midi/MIDIProcessor.h"
#include "midi/MIDIProcessor_Sysex_Engine.h"
#include "midi/Sysex_Processor.h"
#include "params/Parameter.h"

#include <memory>

namespace vx_bench
{
using Z = qdk_vx::Zorva::Parameters;

/** A MIDI engine with the generic SysEx processor, pointed at the edition's patch image, that
    builds the edition's whole parameter set.
*/
struct Zorva_Set_Rig
{
    Zorva_Set_Rig()
        : engine_link (engine)
    {
        engine.sysex_processor = &sysex;
        sysex.set_midi_processor (&engine);
        sysex.set_engine (&engine_link);
        engine.current_part = Z::patch_block_key;
        engine.current_patch_type = Z::patch_block_sub;
    }

    ~Zorva_Set_Rig() { engine.sysex_processor = nullptr; }

    /** A set with its table declared, the patch image registered and the codec's buffers loaded. */
    std::unique_ptr<Z> build()
    {
        auto set = std::make_unique<Z> (&settings);
        set->set_midi_processor (&engine);
        engine.parameters = set.get();
        set->create_parameters();
        sysex.load_buffers (*set);
        return set;
    }

    /** Every parameter to a random value of its range, so that every field is touched. */
    static void randomise_values (Z& set, int seed)
    {
        juce::Random random (seed);
        for (int i = 0; i < set.size(); ++i)
            if (auto* p = set.get_param (i))
                if (p->midi.max > p->midi.min)
                    p->set_val (p->midi.min + random.nextInt (p->midi.max - p->midi.min + 1));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    qdk_vx::Zorva::AppState settings{nullptr};
    qdk_midi::Sysex_Processor sysex;
    qdk_midi::MIDIProcessor engine;
    qdk_midi::MIDIProcessor_Sysex_Engine engine_link;
};
} // namespace vx_bench
