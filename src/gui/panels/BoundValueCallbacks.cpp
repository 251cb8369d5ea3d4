/*
 * Keeps each callback's handle beside a weak token of its parameter's life, so that clear()
 * touches the stored pointer only while the token can still be locked.
 */
#include "gui/panels/BoundValueCallbacks.h"

namespace qdk_gui
{
void Bound_Value_Callbacks::add (qdk_midi::Parameter& parameter, qdk_midi::Parameter::Value_Callback fn, bool call_now)
{
    const int handle = parameter.add_removable_value_callback (std::move (fn), call_now);
    entries.push_back ({&parameter, parameter.get_liveness(), handle});
}

void Bound_Value_Callbacks::clear()
{
    for (const auto& e : entries)
        if (auto alive = e.alive.lock())
            e.parameter->remove_value_callback (e.handle);
    entries.clear();
}
} // namespace qdk_gui
