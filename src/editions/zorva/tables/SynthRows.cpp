/*
 * Sets the section defaults and then runs the section functions, which together build the
 * synthesizer part of the set. The sequence of calls is itself data: it fixes the running index of
 * every row, so a call can't be moved without renumbering the rows after it.
 */
#include "editions/zorva/tables/SynthTables.h"

#include "editions/zorva/tables/TableRow.h"

namespace qdk_vx::Zorva::tables
{
namespace
{
constexpr int patch_part = 1;
constexpr int patch_buffer_kind = 0;
constexpr int synth_port = 0;
constexpr int default_value_type = 3;
constexpr int default_bar_number = 50;
} // namespace

// Must run before the rows it is meant for: a row that calls no type() relies on type 3 from here,
// and nrpn() leaves the full-data flag to these defaults.
void set_synth_section_defaults (qdk_midi::Parameters& set)
{
    set.set_default_block_keys (patch_part, patch_buffer_kind);
    set.defaults.port = synth_port;
    set.defaults.type = default_value_type;
    set.defaults.fourteen_bit = true; // every NRPN value goes out as data entry MSB and LSB
    set.defaults.value_box_width = default_bar_number;
    set.defaults.prefix = {}; // synthesizer rows carry no group name
}

void declare_synth_rows (qdk_midi::Parameters& set, bool os2)
{
    set_synth_section_defaults (set);

    declare_patch_rows (set, os2);
    declare_voice_rows (set, os2);
    declare_arp_rows (set, os2);
    declare_ribbon_rows (set, os2);
    declare_system_rows (set);
    declare_oscillator_rows (set);
    declare_mutator_rows (set, os2);
    declare_ring_noise_rows (set);
    declare_mixer_rows (set);
    declare_filter_rows (set, os2);
    declare_amp_rows (set);
    declare_envelope_rows (set);
    declare_lfo_rows (set, os2);
    declare_macro_rows (set);
    declare_mod_rows (set, os2);
    declare_misc_rows (set);
}
} // namespace qdk_vx::Zorva::tables
