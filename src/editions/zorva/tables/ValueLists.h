#pragma once

#include "params/Shared_Codes.h"
#include "params/Shared_Texts.h"

#include <juce_core/juce_core.h>

namespace qdk_vx::Zorva::tables
{
/** The value lists, code tables and label tables of the synthesizer rows.

    Every list is a process-wide constant, built once on first use behind the compiler's
    thread-safe static initialisation (one per "os_2.0" variant where the flag matters), so
    parameter sets of several plug-in instances and every rebuild of a set share one copy of
    the texts.
*/
namespace lists
{
// Voice, arpeggiator and ribbon.
const qdk_midi::Shared_Texts& voice_modes();
const qdk_midi::Shared_Texts& stereo_modes();
const qdk_midi::Shared_Texts& key_names();
const qdk_midi::Shared_Texts& scales();
const qdk_midi::Shared_Texts& vibrato_divisions();
const qdk_midi::Shared_Texts& glide_modes();
const qdk_midi::Shared_Texts& arp_modes();
const qdk_midi::Shared_Texts& ribbon_modes();
const qdk_midi::Shared_Texts& arp_octave_modes();

/** "1" .. "4"; with "os_2.0" "5" and "6" follow. */
const qdk_midi::Shared_Texts& arp_octaves (bool os2);
const qdk_midi::Shared_Texts& arp_divisions();

// Oscillators.
const qdk_midi::Shared_Texts& osc_modes();

/** The 219 wave names of the instrument's wavetables, in device order. */
const qdk_midi::Shared_Texts& waves();

/** "Off", "Silence", then `waves` (221 entries). */
const qdk_midi::Shared_Texts& waves_with_off();

// Mutators, ring modulation, noise, filters.
const qdk_midi::Shared_Texts& mutant_modes();
const qdk_midi::Shared_Texts& mutant_sources();
const qdk_midi::Shared_Texts& mutant_sync_sources();
const qdk_midi::Shared_Texts& ring_sources();
const qdk_midi::Shared_Texts& noise_types();

/** With "os_2.0" "Vowel" is shown last; the instrument still knows it as code 10. */
const qdk_midi::Shared_Texts& filter1_types (bool os2);
const qdk_midi::Shared_Texts& vowel_orders();
const qdk_midi::Shared_Texts& filter2_types();
const qdk_midi::Shared_Texts& filter_routings();
const qdk_midi::Shared_Texts& drive_routings();

// Envelopes and tempo sync.
const qdk_midi::Shared_Texts& env_triggers();
const qdk_midi::Shared_Codes& env_trigger_codes();
const qdk_midi::Shared_Texts& sync_times();
const qdk_midi::Shared_Codes& sync_time_codes();

/** Labels for the raw values 0..128 of the envelope and LFO time rows. */
const qdk_midi::Shared_Texts& delay_time_labels();
const qdk_midi::Shared_Texts& attack_time_labels();
const qdk_midi::Shared_Texts& decay_time_labels();

// LFOs.
const qdk_midi::Shared_Texts& lfo_waves();
const qdk_midi::Shared_Texts& lfo_trig_modes();
const qdk_midi::Shared_Texts& lfo_one_shot_modes();
const qdk_midi::Shared_Texts& lfo_sync_divisions();

/** 28 codes (0, 8, ..., 216) for the 27 divisions: the device's table is one entry longer. */
const qdk_midi::Shared_Codes& lfo_sync_division_codes();

/** 1025 rate texts in Hz with two decimals, one per raw value 0..1024. */
const qdk_midi::Shared_Texts& lfo_rate_labels();

/** 128 fade-in times in milliseconds, one per raw value 0..127. */
const juce::Array<int>& lfo_fadein_times();

/** `lfo_fadein_times` as texts, the value labels of the fade-in rows. */
const qdk_midi::Shared_Texts& lfo_fadein_labels();

// List codes.
/** Codes of a list whose entry k goes out over MIDI as k * 8 and sits in the image as k. */
struct Stepped_Codes
{
    qdk_midi::Shared_Codes midi, image;
};

constexpr int max_stepped_entries = 32;

/** The codes of the first `count` entries (0 .. max_stepped_entries). */
const Stepped_Codes& stepped_list_codes (int count);

// Modulation matrix.
struct Coded_List
{
    qdk_midi::Shared_Texts names;
    qdk_midi::Shared_Codes codes;
    qdk_midi::Shared_Codes positions;
};

/** The modulation sources with their device codes; 163 entries with "os_2.0", else 161. */
const Coded_List& mod_sources (bool os2);

//==============================================================================
/** Rounds to three significant figures, halves away from zero; 0 stays 0. */
double round_to_3_figures (double x);

/** A seconds label: three significant figures in the shortest decimal form, then " S". */
juce::String seconds_label (double seconds);
} // namespace lists
} // namespace qdk_vx::Zorva::tables
