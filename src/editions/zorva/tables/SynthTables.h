#pragma once

namespace qdk_midi
{
class Parameters;
}

namespace qdk_vx::Zorva::tables
{
/** Declares every synthesizer row, section by section, in the instrument's fixed order: patch,
    voice, arpeggiator, ribbon, system, oscillators, mutators, ring modulation and noise, mixer,
    filters, amplifier, envelopes, LFOs, macros, modulation matrix and the remaining settings.

    The order fixes the running indices that host automation and stored exclusions depend on, so
    rows are never reordered. `os2` is the edition's "os_2.0" flag, read once by the caller.
*/
void declare_synth_rows (qdk_midi::Parameters& set, bool os2);

/** The section defaults of the synthesizer's patch rows: block, port, value type, fourteen-bit
    NRPNs and the value box. */
void set_synth_section_defaults (qdk_midi::Parameters& set);

/** Declares the effect rows (group "fx"), after the synthesizer rows. */
void declare_effect_rows (qdk_midi::Parameters& set, bool os2);
} // namespace qdk_vx::Zorva::tables
