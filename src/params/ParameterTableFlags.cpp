// A builder flag that the edition's tables set per row; kept apart from the core builders.
#include "params/Parameter.h"

namespace qdk_midi
{
Parameter& Parameter::set_panel_flag_a()
{
    midi.panel_flag_a = true;
    return *this;
}
} // namespace qdk_midi
