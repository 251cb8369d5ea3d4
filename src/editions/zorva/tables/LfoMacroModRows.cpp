#include "editions/zorva/tables/TableRow.h"
#include "editions/zorva/tables/ValueLists.h"

namespace qdk_vx::Zorva::tables
{
void declare_lfo_rows (qdk_midi::Parameters&, bool) {}
void declare_macro_rows (qdk_midi::Parameters&) {}
void declare_mod_rows (qdk_midi::Parameters&, bool) {}
void declare_misc_rows (qdk_midi::Parameters&) {}
} // namespace qdk_vx::Zorva::tables
