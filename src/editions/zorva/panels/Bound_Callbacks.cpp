/*
 * Keeps each parameter's address together with its liveness token and callback handle, so that the
 * destructor dereferences an address only while its token still locks, and removes exactly what
 * add() registered.
 */
#include "editions/zorva/panels/Bound_Callbacks.h"

#include "params/RemovableCallbacks.h"

namespace qdk_vx::Zorva
{
Bound_Callbacks::~Bound_Callbacks()
{
    for (const auto& e : entries)
        if (e.liveness.lock() != nullptr)
            qdk_midi::removable_callbacks::remove (*e.parameter, e.handle);
}

void Bound_Callbacks::add (qdk_midi::Parameter& parameter, qdk_midi::Parameter::Value_Callback fn, bool call_now)
{
    const int handle = qdk_midi::removable_callbacks::add (parameter, std::move (fn), call_now);
    entries.push_back ({&parameter, parameter.get_liveness(), handle});
}
} // namespace qdk_vx::Zorva
