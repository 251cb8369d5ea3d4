#pragma once

#include "params/Shared_Texts.h"

#include <juce_core/juce_core.h>

namespace qdk_midi
{
class Parameter;
}

namespace qdk_vx::Zorva::tables
{
// Value lists of the effect rows. Built once per process on first use; safe from any thread.
const qdk_midi::Shared_Texts& fx_types();
const qdk_midi::Shared_Texts& fx_sidechain_sources();
const qdk_midi::Shared_Texts& delay_types();
const qdk_midi::Shared_Texts& reverb_types();
const qdk_midi::Shared_Texts& fx_presets();
const qdk_midi::Shared_Texts& fx_sync_divisions();

/** Effect type numbers, as entries of `fx_types`. */
namespace Fx_Type
{
constexpr int bypass = 0;
constexpr int chorus = 1;
constexpr int flanger = 2;
constexpr int rotary = 3;
constexpr int phaser = 4;
constexpr int lo_fi = 5;
constexpr int tremelo = 6;
constexpr int eq = 7;
constexpr int compress = 8;
constexpr int distort = 9;
constexpr int count = 10;
} // namespace Fx_Type

/** The five knob names of an effect type; empty for "Bypass" and any number that is no type. */
juce::StringArray fx_param_names (int type);

// Label tables, one text per value 0 to 1024. Built once per process on first use.
constexpr int fx_label_count = 1025;
const qdk_midi::Shared_Texts& fx_delay_time_labels();
const qdk_midi::Shared_Texts& reverb_pre_delay_labels();
const qdk_midi::Shared_Texts& reverb_time_labels();

/** Gives one effect knob the range, display and unit that its knob name asks for in that effect
    type, the plain 0..1024 form where nothing else applies. Returns whether a unit was set.
    Writes only the parameter's own fields, each once with its final value, so the message thread
    may read them meanwhile; the caller decides about its control. Any thread (a patch decode
    calls it on the MIDI input thread).
*/
bool apply_fx_knob_rule (qdk_midi::Parameter& knob, const juce::String& knob_name, int type);
} // namespace qdk_vx::Zorva::tables
