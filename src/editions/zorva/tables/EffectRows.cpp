#include "editions/zorva/tables/SynthTables.h"

namespace qdk_vx::Zorva::tables
{
void declare_effect_rows (qdk_midi::Parameters&, bool)
{
}
} // namespace qdk_vx::Zorva::tables
