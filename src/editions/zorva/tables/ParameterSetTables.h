#pragma once

#include "params/Shared_Texts.h"

#include <juce_core/juce_core.h>

namespace qdk_midi
{
class Parameters;
struct ValueList;
} // namespace qdk_midi

namespace qdk_vx::Zorva::tables
{
// Value lists of the rows that exist only with the instrument's second operating system.
const qdk_midi::Shared_Texts& os2_sus_pedal_modes();
const qdk_midi::Shared_Texts& os2_bit_depths();
const qdk_midi::Shared_Texts& os2_quantize_steps();

/** Declares the 28 rows of the second operating system, in the instrument's order. */
void declare_os2_rows (qdk_midi::Parameters& set);

/** Appends the modulation destinations, from "None" = 0 to "CC/127" = 767. The list's owner
    must be set: every target is looked up there and stamped with its entry's index.
*/
void add_destination_entries (qdk_midi::ValueList& list);
} // namespace qdk_vx::Zorva::tables
