#include "editions/zorva/tables/TableRow.h"
#include "editions/zorva/tables/ValueLists.h"

namespace qdk_vx::Zorva::tables
{
void declare_mutator_rows (qdk_midi::Parameters&, bool) {}
void declare_ring_noise_rows (qdk_midi::Parameters&) {}
void declare_mixer_rows (qdk_midi::Parameters&) {}
void declare_filter_rows (qdk_midi::Parameters&, bool) {}
void declare_amp_rows (qdk_midi::Parameters&) {}
void declare_envelope_rows (qdk_midi::Parameters&) {}
} // namespace qdk_vx::Zorva::tables
